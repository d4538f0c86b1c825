/*
 * Fills the quality combo from the selectable elements and stores the user's choice, sending the
 * custom quality through its own dialog first. LoadValue lists the shown elements and selects the
 * one SelectionFor picks; IsValueChanged and StoreValue together make the custom entry reopen its
 * dialog. The ink variant wraps the store in an edit level, so that a message the user answers
 * negatively can roll it back, and then refreshes the dialog's controls.
 */
#include "ui/pages/QualityModeCombo.h"

#include <array>

#include "api/devmode/QualityNames.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/productline/UIProcManagerLine.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr int kCancelled = 2;

} // namespace

WORD CQualityModeCombo::QualityNameField(std::size_t field)
{
    // The table starts zeroed, so without a manager the result is 0, as it is for a field past the
    // end.
    std::array<WORD, UIProc::QualityNameField::Count> table{};
    if (GetUIProcManager())
        GetUIProcManager()->GetQualityNameTable(table);
    return field < table.size() ? table[field] : 0;
}

// With the custom quality not on offer, a current value of 0 stands for the
// resolution element that recommends the current quality mode.
DWORD CQualityModeCombo::SelectionFor(bool customSelectable)
{
    const DWORD current = CurrentValue();
    if (customSelectable || current != kCustomQuality)
        return current;
    DataMgr::CDataManagerCommon* lineData = LineDataManagerOf(*this);
    DWORD element = 0;
    const DWORD quality = GetDataManager()->GetItemValue(SettingFid::QualityMode, 0);
    // If no element recommends the current quality mode, the current value 0 is returned, for
    // which LoadValue then finds no entry.
    if (!lineData || !DevmodeAPI::FindResolutionElementForQuality(&element, quality, lineData))
        return current;
    return element;
}

void CQualityModeCombo::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!manager || !resources || !data->GetUICore())
        return;
    UICore::AccessorList elements;
    const bool customSelectable = ListElements(elements);
    const DWORD fid = GetFid();
    std::vector<DWORD> ids;
    std::vector<std::u16string> names;
    for (const UICore::CNodeDataAccessor& element : elements) {
        if (!manager->IsElementShown(fid, element.id2))
            continue;
        ids.push_back(element.id2);
        names.emplace_back();
        if (element.id2 == kCustomQuality)
            resources->LoadString(QualityNameField(UIProc::QualityNameField::CustomQualityString), names.back());
        else
            resources->GetElementName(fid, element.id2, names.back());
    }
    // The list is rebuilt only when ids or names differ; otherwise just the selection below is
    // brought up to date.
    if (!ListMatches(ids, names)) {
        ResetContent();
        // Each entry carries its element id because hidden elements shift the positions: of 0, 4
        // and 7 with 4 hidden, id 7 sits at index 1.
        for (std::size_t i = 0; i < ids.size(); ++i)
            SetItemData(AddString(names[i].c_str()), ids[i]);
    }
    const DWORD selection = SelectionFor(customSelectable);
    for (int i = 0, count = GetCount(); i < count; ++i) {
        if (GetItemData(i) == selection) {
            SetCurSel(i);
            return;
        }
    }
}

int CQualityModeCombo::IsValueChanged()
{
    // Picking the custom entry again counts as a change; otherwise OnSelChange below would return
    // before StoreValue could open the dialog.
    if (GetCurSel() >= 0 && GetElementID() == kCustomQuality)
        return 1;
    return CCombo::IsValueChanged();
}

int CQualityModeCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    if (!GetDataManager() || !GetUIProcManager())
        return 0;
    if (GetElementID() == kCustomQuality) {
        // Preset to cancelled, so a dialog that leaves the result untouched stores nothing.
        int result = kCancelled;
        OpenDialog(&result, GetPackage(), QualityNameField(UIProc::QualityNameField::CustomQualityDialog));
        if (result == kCancelled)
            return 0;
    }
    return CCheckBox::StoreElement(*this, mode, messages, optionA, optionB, extra);
}

// ---- The ink line's selection ----

int CQualityModeComboInternalCIJ::OnSelChange()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!data || !manager || !GetDialog() || !IsValueChanged())
        return 0;
    const int level = OpenFirstFreeEditLevel(*manager);
    const bool duplex = data->GetItemValue(SettingFid::Duplex, 0) == 1;
    // Read before StoreValue, which may change it; without duplex the value is not needed, as
    // qualityChanged is then false anyway.
    const DWORD quality = duplex ? data->GetItemValue(SettingFid::QualityMode, 0) : 0;
    std::vector<DWORD> messages;
    const DWORD optionB = (GetFlag() & ControlFlag::StoreWithOptionBZero) ? 0 : 1;
    const int stored = StoreValue(1, &messages, 0, optionB, 0);
    if (stored) {
        const bool qualityChanged = duplex && data->GetItemValue(SettingFid::QualityMode, 0) != quality;
        // With duplex at 1, a message with flag 0x40 is skipped if the quality was 2 and still is,
        // and shown if it went from 2 to 3. Messages without that bit are not held back here.
        const auto skip = [qualityChanged](DWORD flag) { return (flag & kConditionalMessage) && !qualityChanged; };
        ShowMessagesOfChange(*this, messages, skip, level, false);
    }
    // A level of -1 means none was opened, so there is none to end; the store has still taken
    // place.
    if (level >= 0)
        manager->EndEditLevel(level);
    GetDialog()->RefreshControls(nullptr);
    return stored;
}

} // namespace UIProc
