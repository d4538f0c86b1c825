#include "ddi/ApiBackEnds.h"

#include "api/devmode/ZQDI2Exports.h"
#include "api/uiexp/DRVUIExFunc.h"

namespace DDI {

SApiBackEnds ModuleApiBackEnds()
{
    SApiBackEnds rows{};
    rows.createZQDI2Wrapper = DevmodeAPI::kModuleWrappers;
    rows.createDRVUIExFunc = &UIExpFunc::CreateDRVUIExFuncInk;
    // The forwarder, the customisation, extended-UI and password-dialog back
    // ends are not part of this module yet: their rows stay null until they
    // are (DevmodeAPI::CreateZQDIWrapperByZQDI2,
    // DevmodeAPI::DispatchDRVUICustomizeFunc,
    // UIExpFunc::CreatePasswordDialogPage).
    return rows;
}

SApiBackEnds& ApiBackEnds()
{
    static SApiBackEnds rows = ModuleApiBackEnds();
    return rows;
}

} // namespace DDI
