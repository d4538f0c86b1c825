// PageColorManagement: who manages colour (function 100). What it offers and
// what it reports depend on the colour mode (function 6) and on the colour
// adjustment (function 82); choosing "none" or "system" also selects the
// matching colour adjustment mode (functions 81 and 82).
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageColorManagementCommon : public CStandardFeatureKeyword {
public:
    explicit CPageColorManagementCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    // 1, 2 and 4 stand for themselves; anything else is 3.
    LONG ToSettingValue(LONG value) override { return Convert(value); }
    LONG FromSettingValue(LONG value) override { return Convert(value); }

private:
    static LONG Convert(LONG value);
};

} // namespace PTProvider
