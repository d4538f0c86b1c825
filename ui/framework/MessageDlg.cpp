#include "ui/framework/MessageDlg.h"

#include <climits>

#include "platform/ui/WinUser.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

constexpr int kNotShown = IDCANCEL;
constexpr int kWholeText = INT_MAX;

} // namespace

int CMessageDlg::Show(CDialogCommon* owner, const DataMgr::MessageDescription* info)
{
    if (!package_ || !package_->GetUIProcManager())
        return kNotShown;
    info_ = info;
    if (!info)
        return kNotShown;
    // The custom message dialog belongs to the product lines' message
    // dialogs; without it a custom message is not shown.
    if (info->custom == 1)
        return kNotShown;
    return ShowSystemBox(owner, *info);
}

int CMessageDlg::ShowSystemBox(CDialogCommon* owner, const DataMgr::MessageDescription& info)
{
    CUIProcManagerCommon* manager = package_->GetUIProcManager();
    UINT style = info.style;
    if (manager->HasNonAsciiChar(info.title.c_str(), kWholeText) ||
        manager->HasNonAsciiChar(info.text.c_str(), kWholeText))
        style |= MB_RTLREADING | MB_RIGHT;
    HWND window = owner ? owner->GetHwnd() : nullptr;
    return MessageBoxW(window, info.text.c_str(), info.title.c_str(), style);
}

} // namespace UIProc
