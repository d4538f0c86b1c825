// PageOutputQuality: the print quality (function 3). After a media type
// change of the same pass, a ticket that keeps the quality it had before the
// change leaves the quality the engine chose; another quality is set with
// priority and recorded for the resolution that follows.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageOutputQualityCommon : public CStandardFeatureKeyword {
public:
    explicit CPageOutputQualityCommon(CPTDataManagerCommon* holder);

    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
};

} // namespace PTProvider
