#include "ddi/ApiBackEnds.h"

#include "api/devmode/ZQDI2Exports.h"
#include "api/devmode/ZQDIWrapperByZQDI2.h"

namespace DDI {

SApiBackEnds ModuleApiBackEnds()
{
    SApiBackEnds rows{};
    rows.createZQDI2Wrapper = DevmodeAPI::kModuleWrappers;
    rows.createZQDIWrapperByZQDI2 = &DevmodeAPI::CreateZQDIWrapperByZQDI2;
    // The customisation, extended-UI and password-dialog back ends are not
    // part of this module yet: their rows stay null until they are
    // (DevmodeAPI::DispatchDRVUICustomizeFunc, UIExpFunc::CreateDRVUIExFuncInk,
    // UIExpFunc::CreatePasswordDialogPage).
    return rows;
}

SApiBackEnds& ApiBackEnds()
{
    static SApiBackEnds rows = ModuleApiBackEnds();
    return rows;
}

} // namespace DDI
