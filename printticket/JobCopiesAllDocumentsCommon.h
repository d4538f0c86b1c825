// JobCopiesAllDocuments: the copy count (function 14) as an integer parameter.
// Its ParameterDef shows the model's default, not the current count.
#pragma once

#include "printticket/ParameterKeywordBase.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CJobCopiesAllDocumentsCommon : public CParameterKeywordBase {
public:
    explicit CJobCopiesAllDocumentsCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    HRESULT GetIntegerLimits(IntegerLimits* record) override;

private:
    IntegerLimits limits_;
};

} // namespace PTProvider
