/*
 * Resets the print settings on a click. OnInit takes the settings engine and collects the
 * functions the model lets a reset touch; OnClick relies on that engine and list, asks the user,
 * resets function by function and then refreshes the dialog. The list is built during OnInit, so a
 * function's attributes are not read again at click time.
 */
#include "ui/dialogs/ButtonResetDefault.h"

#include "platform/Registry.h"
#include "services/ZQRegCtrl.h"
#include "settings/UICore.h"
#include "ui/dialogs/MessageNotShowFlags.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

// Model attributes of a function that decide whether the reset passes it.
constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kResetExclusionAttribute = 55;
constexpr DWORD kExcludedByFlag = 0x1;
// The engine's order of functions by priority.
constexpr DWORD kPriorityOrder = 1;

constexpr char16_t kMessageDialogFlag[] = u"MESDLG_FLAG";

} // namespace

int CButtonResetDefault::OnInit()
{
    IUIDataManager* data = GetDataManager();
    engine_ = data ? data->GetUICore() : nullptr;
    // A missing engine or an unreadable function list makes initialisation return 0 before the
    // base button is set up.
    if (!engine_ || !BuildResetList())
        return 0;
    return CButton::OnInit();
}

bool CButtonResetDefault::BuildResetList()
{
    functions_.clear();
    UICore::AccessorList accessors;
    if (engine_->GetFunctionAccessorList(&accessors, kPriorityOrder) != S_OK)
        return false;
    for (const UICore::CNodeDataAccessor& accessor : accessors) {
        // The explicit attribute wins over the flag bit.
        DWORD excluded = 0;
        DWORD flag = 0;
        if (engine_->GetAttribute(accessor, kFlagAttribute, &flag) == S_OK)
            excluded = flag & kExcludedByFlag;
        DWORD exclusion = 0;
        if (engine_->GetAttribute(accessor, kResetExclusionAttribute, &exclusion) == S_OK)
            excluded = exclusion;
        // With flag 3 and no exclusion attribute, 3 & 1 gives 1 and the function is left out; if
        // the attribute reads 0, it replaces that 1 and the function is listed.
        if (excluded == 0)
            functions_.push_back(accessor.id1);
    }
    return true;
}

int CButtonResetDefault::OnClick()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    CDialogCommon* dialog = GetDialog();
    if (!engine_ || !manager || !dialog)
        return 0;
    if (ShowFunctionMessage(kResetConfirmationMessage, {}) != IDOK)
        return 0;
    IUIDataManager* data = GetDataManager();
    ClearAllMessageNotShowFlags(data);
    // Read before the loop, because the resets could change the value that decides whether
    // function 112 is skipped. Without a data manager it is 0, so a listed 112 is reset like the
    // others.
    const DWORD kept = data ? data->GetItemValue(kResetKeptFunction, 0) : 0;
    for (DWORD functionId : functions_) {
        if (functionId == kResetKeptFunction && kept == kResetKeptValue)
            continue;
        engine_->ResetFunction(functionId);
    }
    ClearMessageDialogFlag();
    manager->OnSettingsReset();
    return dialog->RefreshControls(nullptr);
}

void CButtonResetDefault::ClearMessageDialogFlag()
{
    const std::u16string key = MessageNotShowKey(PrinterDriverName(GetDataManager()));
    CZQRegCtrl reg;
    if (key.empty() || !reg.Open(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, false))
        return;
    DWORD value = 0;
    // Never created: only a flag that exists is cleared.
    if (reg.QueryDWORD(kMessageDialogFlag, &value))
        reg.SetDWORD(kMessageDialogFlag, 0);
}

} // namespace UIProc
