/*
 * Builds the table that connects the exported API families to this module's own factories and
 * dispatcher. ModuleApiBackEnds returns a fresh table by value, while ApiBackEnds keeps one such
 * table and hands it out by reference, so a row changed through that reference stays changed for
 * later callers.
 */
#include "ddi/ApiBackEnds.h"

#include "api/devmode/DRVUICustomize.h"
#include "api/devmode/ZQDI2Exports.h"
#include "api/devmode/ZQDIWrapperByZQDI2.h"
#include "api/uiexp/DRVUIExFunc.h"
#include "api/uiexp/DRVUIExFuncInk.h"
#include "api/uiexp/PasswordDialogCommon.h"
#include "ui/dialogs/AuthenticationDialog.h"

namespace DDI {

namespace {

// The extended UI function's authentication always uses the ink holder and
// does not ask about the job arranger.
bool RunInkAuthentication(HANDLE printer, UICore::CUICore& engine)
{
    return UIProc::RunPrintTimeAuthentication(printer, engine, UIProc::AuthenticationHolder::Ink, false);
}

std::unique_ptr<UIExpFunc::IDRVUIExFunc> CreateDRVUIExFuncWithAuthentication()
{
    auto object = std::make_unique<UIExpFunc::CDRVUIExFuncInk>();
    object->SetAuthenticationRunner(&RunInkAuthentication);
    return object;
}

} // namespace

SApiBackEnds ModuleApiBackEnds()
{
    SApiBackEnds rows{};
    rows.createZQDI2Wrapper = DevmodeAPI::kModuleWrappers;
    rows.createZQDIWrapperByZQDI2 = &DevmodeAPI::CreateZQDIWrapperByZQDI2;
    rows.dispatchDRVUICustomizeFunc = &DevmodeAPI::DispatchDRVUICustomizeFunc;
    rows.createDRVUIExFunc = &CreateDRVUIExFuncWithAuthentication;
    rows.createPasswordDialog = &UIExpFunc::CreatePasswordDialogPage;
    return rows;
}

SApiBackEnds& ApiBackEnds()
{
    // Filled on the first call only. A caller that wants the module's own rows back has to assign
    // the result of ModuleApiBackEnds again.
    static SApiBackEnds rows = ModuleApiBackEnds();
    return rows;
}

} // namespace DDI
