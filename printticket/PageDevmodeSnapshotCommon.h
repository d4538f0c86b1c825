// PageDevmodeSnapshot: the whole private DEVMODE as Base64 text in a private
// ParameterInit, so that every setting survives a trip through a ticket. It
// keeps nothing: reading applies a record at once, writing converts the
// current settings anew.
#pragma once

#include "printticket/ParameterKeywordBase.h"

namespace PTProvider {

class CPTDataManagerCommon;

// The longest snapshot text capabilities announce.
inline constexpr LONG kSnapshotMaxLength = 174760;

class CPageDevmodeSnapshotCommon : public CParameterKeywordBase {
public:
    explicit CPageDevmodeSnapshotCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    // Decodes and loads a record (blanks and line breaks between the Base64
    // characters are skipped); E_FAIL for text that is no Base64 or a record
    // shorter than a public DEVMODE or its own size fields (nothing changes
    // then, and the ticket's other keywords still apply).
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    HRESULT GetStringLimits(StringLimits* record) override;
};

} // namespace PTProvider
