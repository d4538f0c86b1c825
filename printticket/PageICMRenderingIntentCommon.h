// PageICMRenderingIntent: the rendering intent (function 102).
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageICMRenderingIntentCommon : public CStandardFeatureKeyword {
public:
    explicit CPageICMRenderingIntentCommon(CPTDataManagerCommon* holder);

    // 1, 3 and 4 stand for themselves; any other intent is 2.
    LONG ToSettingValue(LONG value) override { return Convert(value); }
    LONG FromSettingValue(LONG value) override { return Convert(value); }

private:
    static LONG Convert(LONG value);
};

} // namespace PTProvider
