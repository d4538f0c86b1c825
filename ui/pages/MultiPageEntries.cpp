/*
 * Merges the elements of two functions, pages per sheet and poster, into one combo list and
 * translates between a list position and the two stored values. Load builds the entries, refills
 * the combo where its texts differ and selects the current setting. The other methods go back from
 * the combo's selection through SelectedEntry, so they rely on combo item i and entry i staying in
 * step. Choosing the off entry clears both functions, while another entry writes only its own
 * function.
 */
#include "ui/pages/MultiPageEntries.h"

#include <string>

#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/Combo.h"
#include "ui/pages/LayoutRules.h"
#include "ui/pages/PrintSettingIds.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {

// Appends the function's enabled elements to entries_ but hands element 0 back through off, so
// that Load can place a single off entry for both functions. A function that is neither enabled
// nor locked adds nothing and returns the default result; a locked one is still listed.
CMultiPageEntries::SListed CMultiPageEntries::AppendFunction(DWORD functionId, MultiPageEntry& off)
{
    SListed listed;
    CUIProcManagerCommon* manager = combo_.GetUIProcManager();
    DWORD locked = 0;
    if (!manager->IsFunctionEnabled(functionId, &locked, nullptr) && !locked)
        return listed;
    UICore::AccessorList elements;
    manager->GetFunctionElements(functionId, &elements, 0, 0);
    listed.listed = true;
    // Counted before the filter below, so the off element and the disabled elements are included.
    // InsertOff relies on this: a count of 1 together with hasOff means that off is the only
    // element.
    listed.count = static_cast<DWORD>(elements.size());
    for (const UICore::CNodeDataAccessor& element : elements) {
        if (!manager->IsElementEnabled(functionId, element.id2))
            continue;
        const MultiPageEntry entry{functionId, element.id2, manager->GetRegionalRscID(element)};
        if (element.id2 == 0) {
            // Both calls from Load share this variable, so when both functions have an enabled off
            // element, the poster's entry replaces the one from pages per sheet.
            off = entry;
            listed.hasOff = true;
        } else {
            entries_.push_back(entry);
        }
    }
    return listed;
}

// The off entry is left out when the only choice of one function is its off
// element while the other offers no off element beside further choices.
static bool InsertOff(bool z20, DWORD k20, bool z23, DWORD k23)
{
    // With pages offering only off (true, 1) and poster not listed (false, 0) the result is false,
    // and Load then uses its fallback entry. With poster at (true, 5) the result is true and one
    // off entry leads the list.
    if (z20 && k20 == 1)
        return z23 && k23 > 1;
    if (z23 && k23 == 1)
        return z20 && k20 > 1;
    return z20 || z23;
}

bool CMultiPageEntries::ItemsMatch()
{
    IUIResource* resources = combo_.GetDataManager()->GetUIResource();
    // The count is compared first, so the loop below can read one combo item for each entry.
    if (!resources || combo_.GetCount() != static_cast<int>(entries_.size()))
        return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::u16string text;
        std::u16string name;
        combo_.GetItemText(static_cast<int>(i), text);
        resources->GetElementName(entries_[i].functionId, entries_[i].eid, name);
        if (text != name)
            return false;
    }
    return true;
}

void CMultiPageEntries::Load()
{
    IUIDataManager* data = combo_.GetDataManager();
    CUIProcManagerCommon* manager = combo_.GetUIProcManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!manager || !resources || !data->GetUICore())
        return;
    // The old entries are dropped only after the checks above, so a call without manager,
    // resources or engine leaves list and combo as they were.
    entries_.clear();
    fallback_ = false;
    MultiPageEntry off;
    const SListed pages = AppendFunction(SettingFid::PagesPerSheet, off);
    const SListed poster = AppendFunction(SettingFid::Poster, off);
    // The off entry goes in after both functions were appended, and at the front, so it precedes
    // the choices of either function.
    if (InsertOff(pages.hasOff, pages.count, poster.hasOff, poster.listed ? poster.count : 0))
        entries_.insert(entries_.begin(), off);
    // An empty list would leave the combo blank. The fallback puts element 0 of pages per sheet
    // there, and fallback_ makes SelectCurrent pick it without reading the stored values.
    if (entries_.empty()) {
        UICore::CNodeDataAccessor element = UICore::CNodeDataAccessor::Element(SettingFid::PagesPerSheet, 0);
        entries_.push_back({SettingFid::PagesPerSheet, 0, manager->GetRegionalRscID(element)});
        fallback_ = true;
    }
    if (!ItemsMatch()) {
        // An entry whose element is not shown leaves the list, so that item
        // i keeps showing entry i.
        std::vector<MultiPageEntry> shown;
        for (const MultiPageEntry& entry : entries_) {
            // The fallback entry skips the visibility test, since removing it would empty the list
            // again.
            if (fallback_ || manager->IsElementShown(entry.functionId, entry.eid))
                shown.push_back(entry);
        }
        entries_ = std::move(shown);
        combo_.ResetContent();
        for (const MultiPageEntry& entry : entries_) {
            std::u16string text;
            resources->LoadString(entry.nameId, text);
            combo_.AddString(text.c_str());
        }
    }
    SelectCurrent();
}

// Finds the entry for the stored values. A nonzero pages value takes precedence: with pages 2 and
// poster 3 the pages entry 2 is selected. When both are 0 the off entry matches, and a value
// without an entry clears the selection.
void CMultiPageEntries::SelectCurrent()
{
    if (fallback_) {
        combo_.SetCurSel(0);
        return;
    }
    IUIDataManager* data = combo_.GetDataManager();
    const DWORD x20 = data->GetItemValue(SettingFid::PagesPerSheet, 0);
    const DWORD x23 = data->GetItemValue(SettingFid::Poster, 0);
    const auto matches = [&](const MultiPageEntry& entry) {
        if (x20 != 0)
            return entry.functionId == SettingFid::PagesPerSheet && entry.eid == x20;
        if (x23 != 0)
            return entry.functionId == SettingFid::Poster && entry.eid == x23;
        return entry.eid == 0;
    };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (matches(entries_[i])) {
            combo_.SetCurSel(static_cast<int>(i));
            return;
        }
    }
    combo_.SetCurSel(-1);
}

// The pointer leads into entries_, so it holds only until the next Load rebuilds that vector.
const MultiPageEntry* CMultiPageEntries::SelectedEntry()
{
    const int index = combo_.GetCurSel();
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return nullptr;
    return &entries_[static_cast<std::size_t>(index)];
}

// Returns 0 both for the off entry and for no valid selection; callers cannot tell the two apart
// by this value.
DWORD CMultiPageEntries::GetElementID()
{
    const MultiPageEntry* entry = SelectedEntry();
    return entry ? entry->eid : 0;
}

// Compares the selection with both stored values, because one entry stands for a state of the
// pair. With pages 2 and poster 0 stored, the off entry and poster 1 count as changed, while pages
// 2 does not.
int CMultiPageEntries::IsValueChanged()
{
    const MultiPageEntry* entry = SelectedEntry();
    IUIDataManager* data = combo_.GetDataManager();
    if (!entry || !data || !combo_.GetUIProcManager())
        return 0;
    const DWORD x20 = data->GetItemValue(SettingFid::PagesPerSheet, 0);
    const DWORD x23 = data->GetItemValue(SettingFid::Poster, 0);
    if (entry->eid == 0)
        return x20 != 0 || x23 != 0 ? 1 : 0;
    if (entry->functionId == SettingFid::PagesPerSheet)
        return entry->eid != x20 || x23 != 0 ? 1 : 0;
    return x20 != 0 || entry->eid != x23 ? 1 : 0;
}

int CMultiPageEntries::Store(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    const MultiPageEntry* entry = SelectedEntry();
    IUIDataManager* data = combo_.GetDataManager();
    if (!entry || !data || !combo_.GetUIProcManager())
        return 0;
    // Constructed before the first write, and restored only once the whole store has succeeded.
    CBindingEdgeKeeper binding(combo_);
    bool stored = false;
    if (entry->eid != 0) {
        // What the entry means for the other layout and the page order is
        // the model's: its recommendations, prohibitions and priorities.
        stored = data->SetItemValue(entry->functionId, entry->eid, mode, messages, optionA, optionB, extra) != FALSE;
    } else {
        // Both functions are written even if the first write fails, and the store succeeds only
        // when both do.
        const bool pagesOff = data->SetItemValue(SettingFid::PagesPerSheet, 0, mode, messages, optionA, optionB,
                                                 extra) != FALSE;
        const bool posterOff = data->SetItemValue(SettingFid::Poster, 0, mode, messages, optionA, optionB, extra) !=
                               FALSE;
        stored = pagesOff && posterOff;
    }
    if (stored)
        binding.Restore();
    return stored ? 1 : 0;
}

// Works the state out anew from the two functions; the state passed in is returned only without a
// manager. The combo hides when neither function is shown, and one enabled function is enough to
// keep it usable.
int CMultiPageEntries::AdjustState(int state)
{
    CUIProcManagerCommon* manager = combo_.GetUIProcManager();
    if (!manager)
        return state;
    if (!manager->IsFunctionShown(SettingFid::PagesPerSheet, nullptr) &&
        !manager->IsFunctionShown(SettingFid::Poster, nullptr))
        return ControlState::Hidden;
    DWORD locked20 = 0;
    DWORD locked23 = 0;
    const bool enabled20 = manager->IsFunctionEnabled(SettingFid::PagesPerSheet, &locked20, nullptr) != 0;
    const bool enabled23 = manager->IsFunctionEnabled(SettingFid::Poster, &locked23, nullptr) != 0;
    if (!enabled20 && !enabled23) {
        const bool lockedStaysEnabled = (combo_.GetFlag() & ControlFlag::LockedStaysEnabled) && (locked20 || locked23);
        return lockedStaysEnabled ? ControlState::Normal : ControlState::Disabled;
    }
    // A list with fewer than two items offers no choice, which also covers the fallback entry.
    return combo_.GetCount() < 2 ? ControlState::Disabled : ControlState::Normal;
}

} // namespace UIProc
