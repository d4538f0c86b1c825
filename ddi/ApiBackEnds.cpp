#include "ddi/ApiBackEnds.h"

#include "api/devmode/DRVUICustomize.h"
#include "api/devmode/ZQDI2Exports.h"

namespace DDI {

SApiBackEnds ModuleApiBackEnds()
{
    SApiBackEnds rows{};
    rows.createZQDI2Wrapper = DevmodeAPI::kModuleWrappers;
    rows.dispatchDRVUICustomizeFunc = &DevmodeAPI::DispatchDRVUICustomizeFunc;
    // The forwarder, extended-UI and password-dialog back ends are not part
    // of this module yet: their rows stay null until they are
    // (DevmodeAPI::CreateZQDIWrapperByZQDI2, UIExpFunc::CreateDRVUIExFuncInk,
    // UIExpFunc::CreatePasswordDialogPage).
    return rows;
}

SApiBackEnds& ApiBackEnds()
{
    static SApiBackEnds rows = ModuleApiBackEnds();
    return rows;
}

} // namespace DDI
