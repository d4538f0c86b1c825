// PageMediaType: the media type (function 1). A media type from a ticket
// wins against the settings that forbid it; the keyword tells the quality,
// resolution and paper-size keywords that run after it what it changed.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageMediaTypeCommon : public CStandardFeatureKeyword {
public:
    explicit CPageMediaTypeCommon(CPTDataManagerCommon* holder);

    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;

private:
    // Whether the current paper source is flagged as one that the media type
    // steers; false when anything needed is missing.
    bool PaperSourceFlagged() const;
};

} // namespace PTProvider
