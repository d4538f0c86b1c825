/*
 * Ties the combo's list to the quiet-mode choice: loading selects the entry whose item data equals
 * the choice, and a selection change stores the entry's element as the new choice. Both look the
 * choice up afresh on each call, so no pointer to it is held in between.
 */
#include "ui/productline/QuietModeComboBox.h"

#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/QuietModeChoice.h"

namespace UIProc {
namespace {

constexpr int kQuietModeOne = 1;
constexpr int kQuietModeTwo = 2;

} // namespace

void CQuietModeComboBox::LoadValue()
{
    // The base class goes first because the search below runs over the list entries and its
    // selection must come last.
    CCombo::LoadValue();
    const std::unique_ptr<IQuietModeChoice> choice = QuietModeChoiceOf(*this);
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!choice || !manager)
        return;
    const auto chosen = static_cast<DWORD>(choice->GetQuietModeChoice());
    // A choice that is not enabled, or not in the list, leaves the base class's selection
    // standing.
    if (!manager->IsElementEnabled(GetFid(), chosen))
        return;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (GetItemData(i) == chosen) {
            SetCurSel(i);
            return;
        }
    }
}

int CQuietModeComboBox::OnSelChange()
{
    const std::unique_ptr<IQuietModeChoice> choice = QuietModeChoiceOf(*this);
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!choice || !manager || GetCurSel() < 0)
        return 0;
    const auto chosen = static_cast<int>(GetElementID());
    choice->SetQuietModeChoice(chosen);
    // Both bits are cleared first so that at most one stays set: going from mode 1 to mode 2
    // leaves 0x80000 alone, and element 0 leaves neither.
    manager->SetChangeFlag(kQuietModeOneChangeFlag | kQuietModeTwoChangeFlag, FALSE);
    if (chosen == kQuietModeOne)
        manager->SetChangeFlag(kQuietModeOneChangeFlag, TRUE);
    else if (chosen == kQuietModeTwo)
        manager->SetChangeFlag(kQuietModeTwoChangeFlag, TRUE);
    return 1;
}

int CQuietModeComboBox::OnOK() { return CommitQuietModeChoice(*this); }

} // namespace UIProc
