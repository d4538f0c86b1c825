// PageBorderless: printing without borders (function 213), on or off. Made
// for a ticket that holds it; no pass walks it.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageBorderlessCommon : public CStandardFeatureKeyword {
public:
    explicit CPageBorderlessCommon(CPTDataManagerCommon* holder);

    LONG ToSettingValue(LONG value) override { return value == 1 ? 1 : 0; }
    LONG FromSettingValue(LONG value) override { return value == 1 ? 1 : 0; }
};

} // namespace PTProvider
