// PageFixRedEye: red-eye correction (function 212), on or off, in the
// driver's private namespace. Made for a ticket that holds it; no pass walks
// it.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageFixRedEyeCommon : public CStandardFeatureKeyword {
public:
    explicit CPageFixRedEyeCommon(CPTDataManagerCommon* holder);

    LONG ToSettingValue(LONG value) override { return value == 1 ? 1 : 0; }
    LONG FromSettingValue(LONG value) override { return value == 1 ? 1 : 0; }
};

} // namespace PTProvider
