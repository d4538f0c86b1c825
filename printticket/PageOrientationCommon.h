// PageOrientation: portrait and landscape (function 16).
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CPageOrientationCommon : public CStandardFeatureKeyword {
public:
    explicit CPageOrientationCommon(CPTDataManagerCommon* holder);

    // Only portrait (1) and landscape (2) pass; anything else is 0.
    LONG ToSettingValue(LONG value) override;
    LONG FromSettingValue(LONG value) override;
};

} // namespace PTProvider
