#include "ddi/ApiBackEnds.h"

#include "api/devmode/ZQDI2Exports.h"
#include "api/uiexp/PasswordDialogCommon.h"

namespace DDI {

SApiBackEnds ModuleApiBackEnds()
{
    SApiBackEnds rows{};
    rows.createZQDI2Wrapper = DevmodeAPI::kModuleWrappers;
    rows.createPasswordDialog = UIExpFunc::CreatePasswordDialogPage;
    // The forwarder, the customisation and extended-UI back ends are not part
    // of this module yet: their rows stay null until they are
    // (DevmodeAPI::CreateZQDIWrapperByZQDI2,
    // DevmodeAPI::DispatchDRVUICustomizeFunc, UIExpFunc::CreateDRVUIExFuncInk).
    return rows;
}

SApiBackEnds& ApiBackEnds()
{
    static SApiBackEnds rows = ModuleApiBackEnds();
    return rows;
}

} // namespace DDI
