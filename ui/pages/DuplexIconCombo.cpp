/*
 * Gives a duplex combo on an extended combo box its entries and their pictures. Loading, storing
 * and the change check go to one merged entry list, from which ItemImages derives the icon pairs
 * in item order.
 */
#include "ui/pages/DuplexIconCombo.h"

#include "ui/pages/PrintSettingIds.h"

namespace UIProc {
namespace {

// Each greyed icon lies kGreyedOffset above its normal one.
constexpr DWORD kOffIcon = 57611;
constexpr DWORD kVariantTwoIcon = 57612;
constexpr DWORD kVariantThreeIcon = 57613;
constexpr DWORD kGreyedOffset = 3;
constexpr DWORD kVariantTwo = 2;
constexpr DWORD kVariantThree = 3;

// 0 means no picture. Element 0 gets the off icon whatever its function; beyond that, element 1 of
// the duplex function counts. Variant 2 gives 57612, which ImageOf pairs with 57612 + 3 = 57615.
DWORD IconOf(const DuplexEntry& entry)
{
    if (entry.elementId == 0)
        return kOffIcon;
    if (entry.functionId != SettingFid::Duplex || entry.elementId != 1)
        return 0;
    if (entry.variant == kVariantTwo)
        return kVariantTwoIcon;
    return entry.variant == kVariantThree ? kVariantThreeIcon : 0;
}

} // namespace

SEntryImage CDuplexIconCombo::ImageOf(const DuplexEntry& entry)
{
    const DWORD icon = IconOf(entry);
    return icon ? SEntryImage{icon, icon + kGreyedOffset} : SEntryImage{};
}

std::vector<SEntryImage> CDuplexIconCombo::ItemImages()
{
    std::vector<SEntryImage> images;
    for (const DuplexEntry& entry : entries_.Entries())
        images.push_back(ImageOf(entry));
    return images;
}

void CDuplexIconCombo::LoadValue()
{
    // Entries first: BuildImageLists reads them through ItemImages and would otherwise picture the
    // old list.
    entries_.Load(*this);
    BuildImageLists();
}

int CDuplexIconCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return entries_.Store(*this, GetCurSel(), mode, messages, optionA, optionB, extra);
}

int CDuplexIconCombo::IsValueChanged() { return entries_.IsValueChanged(*this, GetCurSel()); }

int CDuplexIconCombo::AdjustState(int state) { return ShowState(AdjustDuplexState(*this, state, GetCount())); }

} // namespace UIProc
