/*
 * Chooses how a message is displayed and returns the button that ended it. Show settles which
 * description is current, then hands it to the custom dialog when its custom field is 1 and to
 * MessageBoxW otherwise. Without a description, a UI manager or a usable custom dialog the answer
 * is IDCANCEL, the same value a cancelled message gives.
 */
#include "ui/framework/MessageDlg.h"

#include <climits>
#include <memory>
#include <string>

#include "platform/ui/WinUser.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

constexpr int kNotShown = IDCANCEL;
constexpr int kWholeText = INT_MAX;
constexpr int kTitleChars = 256;

std::u16string OwnerTitle(CDialogCommon* owner)
{
    WCHAR title[kTitleChars] = {};
    if (owner && owner->GetHwnd())
        GetWindowTextW(owner->GetHwnd(), title, kTitleChars);
    return title;
}

} // namespace

int CMessageDlg::Show(CDialogCommon* owner, const DataMgr::MessageDescription* info)
{
    if (!package_ || !package_->GetUIProcManager())
        return kNotShown;
    info_ = info;
    if (!info)
        return kNotShown;
    if (info->ownerTitle) {
        // The caller's description is const, so the title goes into a copy held by this object;
        // both pointers move to it, and GetInfo then returns the retitled message.
        titled_ = *info;
        titled_->title = OwnerTitle(owner);
        info_ = &*titled_;
        info = info_;
    }
    if (info->custom == 1)
        return ShowCustomDialog(owner);
    return ShowSystemBox(owner, *info);
}

int CMessageDlg::ShowCustomDialog(CDialogCommon* owner)
{
    CUIProcManagerCommon* manager = package_->GetUIProcManager();
    const CustomMessageMaker make = manager->Factories().GetCustomMessageMaker();
    const UINT dialogId = manager->GetCustomMessageDialogID();
    if (!make || dialogId == 0)
        return kNotShown;
    std::unique_ptr<CDialogCommon> dialog = make(static_cast<WORD>(dialogId), this, package_);
    // A null dialog also casts to null, so a failed maker, a dialog of another kind and a message
    // switched off all end here.
    auto* custom = dynamic_cast<ICustomMessageDialog*>(dialog.get());
    if (!custom || !custom->IsMessageEnabled())
        return kNotShown;
    return static_cast<int>(dialog->DoModal(owner));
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
