/*
 * Keeps a check box and the quiet mode choice in step: loading shows the choice, a click stores it
 * and marks the settings as changed, and OK commits it.
 */
#include "ui/productline/QuietModeCheckBox.h"

#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/QuietModeChoice.h"

namespace UIProc {
namespace {

constexpr int kQuietOn = 1;
constexpr int kQuietOff = 0;

} // namespace

void CQuietModeCheckBox::LoadValue()
{
    const std::unique_ptr<IQuietModeChoice> choice = QuietModeChoiceOf(*this);
    CUIProcManagerCommon* manager = GetUIProcManager();
    // An "on" that is currently not enabled shows as unchecked, but the stored choice is left as
    // it is.
    const bool checked = choice && manager && choice->GetQuietModeChoice() == kQuietOn &&
                         manager->IsElementEnabled(GetFid(), kQuietOn);
    SendMessageW(GetHwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int CQuietModeCheckBox::OnClick()
{
    const std::unique_ptr<IQuietModeChoice> choice = QuietModeChoiceOf(*this);
    if (!choice)
        return 0;
    choice->SetQuietModeChoice(IsChecked() ? kQuietOn : kQuietOff);
    // Without a manager the choice is still stored; just the change mark is skipped.
    if (CUIProcManagerCommon* manager = GetUIProcManager())
        manager->SetChangeFlag(GetChangeBits(), TRUE);
    return 1;
}

int CQuietModeCheckBox::OnOK() { return CommitQuietModeChoice(*this); }

} // namespace UIProc
