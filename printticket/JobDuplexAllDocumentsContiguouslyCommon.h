// JobDuplexAllDocumentsContiguously: one-sided, long-edge and short-edge
// printing (function 117). While the duplex unit (function 26) is missing or
// off only one-sided printing is offered and a ticket cannot change it; a
// change of the unit is told to later keywords of the pass (DuplexChanged).
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CJobDuplexAllDocumentsContiguouslyCommon : public CStandardFeatureKeyword {
public:
    explicit CJobDuplexAllDocumentsContiguouslyCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    // The duplex unit's name (function 26).
    HRESULT GetDisplayName(std::u16string* text) override;

private:
    // Whether a rule of the model keeps the request from the engine: short
    // edge while the unit is on and function 31 is on element 1, or the side
    // fixed by function 182 while function 181 is on element 1. S_FALSE when
    // the fixed side cannot be read.
    HRESULT RefusedByPrinter(LONG value, DWORD unit, bool* refused);
};

} // namespace PTProvider
