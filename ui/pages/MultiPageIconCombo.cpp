/*
 * Puts pictures beside the entries of the shared page-layout list. Loading, storing and state come
 * from the CMultiPageEntries member, which works on this very combo; this class adds only the
 * mapping from an entry to its icon pair.
 */
#include "ui/pages/MultiPageIconCombo.h"

#include <array>

#include "ui/pages/PrintSettingIds.h"

namespace UIProc {
namespace {

// The off entry's icons, then those of function 20's elements 1 and 2 and
// function 23's elements 1 to 4; each greyed icon lies kGreyedOffset above
// its normal one.
constexpr DWORD kOffIcon = 57617;
// The seven normal icons run from 57617 to 57623, so the greyed ones run from 57624 to 57630.
constexpr DWORD kGreyedOffset = 7;
constexpr std::array<DWORD, 2> kPagesIcons = {57618, 57619};
constexpr std::array<DWORD, 4> kPosterIcons = {57620, 57621, 57622, 57623};

// Element ids start at 1 and the array at 0: poster element 3 reads index 2, icon 57622. An id
// outside the array gives 0, meaning no picture.
template <std::size_t N>
DWORD IconOfElement(const std::array<DWORD, N>& icons, DWORD eid)
{
    return eid >= 1 && eid <= N ? icons[eid - 1] : 0;
}

} // namespace

CMultiPageIconCombo::CMultiPageIconCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package)
    : CEntryIconComboEx(dialog, node, package), entries_(*this)
{
}

SEntryImage CMultiPageIconCombo::ImageOf(const MultiPageEntry& entry)
{
    DWORD icon = 0;
    // Tested before the function, so an off entry from either one gets the same icon.
    if (entry.eid == 0)
        icon = kOffIcon;
    else if (entry.functionId == SettingFid::PagesPerSheet)
        icon = IconOfElement(kPagesIcons, entry.eid);
    else if (entry.functionId == SettingFid::Poster)
        icon = IconOfElement(kPosterIcons, entry.eid);
    return icon ? SEntryImage{icon, icon + kGreyedOffset} : SEntryImage{};
}

// Entries without a picture still add a zero pair, which keeps image i aligned with entry i.
std::vector<SEntryImage> CMultiPageIconCombo::ItemImages()
{
    std::vector<SEntryImage> images;
    for (const MultiPageEntry& entry : entries_.Entries())
        images.push_back(ImageOf(entry));
    return images;
}

void CMultiPageIconCombo::LoadValue()
{
    // Must come before the images, because ItemImages reads the entries built here.
    entries_.Load();
    BuildImageLists();
}

int CMultiPageIconCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return entries_.Store(mode, messages, optionA, optionB, extra);
}

int CMultiPageIconCombo::IsValueChanged() { return entries_.IsValueChanged(); }

int CMultiPageIconCombo::AdjustState(int state) { return ShowState(entries_.AdjustState(state)); }

DWORD CMultiPageIconCombo::GetElementID() { return entries_.GetElementID(); }

} // namespace UIProc
