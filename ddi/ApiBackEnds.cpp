#include "ddi/ApiBackEnds.h"

#include "api/devmode/DRVUICustomize.h"
#include "api/devmode/ZQDI2Exports.h"
#include "api/devmode/ZQDIWrapperByZQDI2.h"
#include "api/uiexp/DRVUIExFunc.h"
#include "api/uiexp/PasswordDialogCommon.h"

namespace DDI {

SApiBackEnds ModuleApiBackEnds()
{
    SApiBackEnds rows{};
    rows.createZQDI2Wrapper = DevmodeAPI::kModuleWrappers;
    rows.createZQDIWrapperByZQDI2 = &DevmodeAPI::CreateZQDIWrapperByZQDI2;
    rows.dispatchDRVUICustomizeFunc = &DevmodeAPI::DispatchDRVUICustomizeFunc;
    rows.createDRVUIExFunc = &UIExpFunc::CreateDRVUIExFuncInk;
    rows.createPasswordDialog = &UIExpFunc::CreatePasswordDialogPage;
    return rows;
}

SApiBackEnds& ApiBackEnds()
{
    static SApiBackEnds rows = ModuleApiBackEnds();
    return rows;
}

} // namespace DDI
