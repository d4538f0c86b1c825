// PageDestinationColorProfile on the ink line and the third line: when the
// application names the profile, the profile's lookup-table id and whether it
// is a custom profile are written into the private DEVMODE too. The profile
// is looked up in the machine's colour folder only.
#pragma once

#include "printticket/PageDestinationColorProfileCommon.h"

namespace PTProvider {

class CPageDestinationColorProfileInk : public CPageDestinationColorProfileCommon {
public:
    explicit CPageDestinationColorProfileInk(CPTDataManagerCommon* holder);

    HRESULT UpdateDevMode(DEVMODEW* devMode, DWORD size) override;
};

} // namespace PTProvider
