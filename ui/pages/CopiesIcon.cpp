/*
 * Chooses one of eight icons from the collate and group settings and the dialog's reading
 * direction, and sets it whenever the values are loaded.
 */
#include "ui/pages/CopiesIcon.h"

#include <array>

#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {
namespace {

constexpr DWORD kCollateFid = 15;
constexpr DWORD kGroupFid = 17;
constexpr std::size_t kRightToLeftEntries = 4;

} // namespace

std::size_t CCopiesIcon::ImageEntry()
{
    IUIDataManager* data = GetDataManager();
    const bool collate = ItemValue(data, kCollateFid) == 1;
    const bool group = ItemValue(data, kGroupFid) == 1;
    // Neither setting gives 0, collate 1, group 2 and both 3. Right-to-left adds 4, so group alone
    // becomes 6.
    std::size_t entry = collate && group ? 3 : collate ? 1 : group ? 2 : 0;
    CDialogCommon* dialog = GetDialog();
    if (dialog && (GetWindowLongW(dialog->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING))
        entry += kRightToLeftEntries;
    return entry;
}

void CCopiesIcon::LoadValue()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!manager || !GetDataManager())
        return;
    // Entries that the manager leaves unfilled stay 0.
    std::array<WORD, 8> ids{};
    manager->GetPageOrderIconIds(IdRecord(ids.data(), ids.size()));
    SetIcon(ids[ImageEntry()]);
}

} // namespace UIProc
