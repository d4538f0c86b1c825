#include "ddi/ApiBackEnds.h"

#include "api/devmode/ZQDI2Exports.h"

namespace DDI {

SApiBackEnds ModuleApiBackEnds()
{
    SApiBackEnds rows{};
    rows.createZQDI2Wrapper = DevmodeAPI::kModuleWrappers;
    // The forwarder, the customisation, extended-UI and password-dialog back
    // ends are not part of this module yet: their rows stay null until they
    // are (DevmodeAPI::CreateZQDIWrapperByZQDI2,
    // DevmodeAPI::DispatchDRVUICustomizeFunc, UIExpFunc::CreateDRVUIExFuncInk,
    // UIExpFunc::CreatePasswordDialogPage).
    return rows;
}

SApiBackEnds& ApiBackEnds()
{
    static SApiBackEnds rows = ModuleApiBackEnds();
    return rows;
}

} // namespace DDI
