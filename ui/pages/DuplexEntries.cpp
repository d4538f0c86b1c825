/*
 * Merges two duplex functions and the variant into one flat list, and turns a chosen index back
 * into settings. Load runs Build, which filters the candidates through IsDuplexEntryAllowed, and
 * then fills the combo in the same order. FindSelection, IsValueChanged and Store all work on that
 * order, so Build must have run before them. Build also settles specialMode_, which decides
 * whether variants are told apart, both in the list and in the later comparisons. Store does not
 * write the variant itself; the variant only picks the rule by which the binding edge is refitted.
 */
#include "ui/pages/DuplexEntries.h"

#include <array>
#include <string>

#include "datamgr/MessageDataSource.h"
#include "services/LogPrinterSummary.h"
#include "settings/UICore.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/Combo.h"
#include "ui/pages/LayoutRules.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

// Entries of the product line's duplex string record.
namespace DuplexText {
inline constexpr std::size_t Off = 0, First = 1, FirstVariantThree = 2, Other = 3, OtherVariantThree = 4, Second = 5,
                             Special = 6, SpecialShort = 7, Count = 8;
} // namespace DuplexText

// Variant 1 needs no constant here: AddAutomaticEntries skips it, and Build gives it to the off
// and second-duplex entries.
inline constexpr DWORD kVariantTwo = 2;
inline constexpr DWORD kVariantThree = 3;
inline constexpr DWORD kSpecialPreview = 2;
inline constexpr DWORD kCapsSpecialDuplex = 0x8000;
inline constexpr DWORD kLockedStaysEnabled = 0x20;
inline constexpr int kStateHidden = 1;
inline constexpr int kStateDisabled = 2;

using DuplexTexts = std::array<WORD, DuplexText::Count>;

DuplexTexts ReadTexts(CUIProcManagerCommon& manager)
{
    DuplexTexts ids{};
    manager.GetDuplexIds(IdRecord(ids.data(), ids.size()));
    return ids;
}

std::vector<DWORD> SelectableElements(CUIProcManagerCommon& manager, DWORD functionId)
{
    UICore::AccessorList list;
    manager.GetFunctionElements(functionId, &list, 0, 0);
    std::vector<DWORD> ids;
    for (const UICore::CNodeDataAccessor& element : list)
        ids.push_back(element.id2);
    return ids;
}

// The variant of the current settings: the edge the sheet is turned over on.
DWORD CurrentVariant(IUIDataManager* data) { return ItemValue(data, LayoutFid::DuplexVariant); }

bool DuplexOnlyPrinter(IUIDataManager* data)
{
    const DWORD only = ItemValue(data, LayoutFid::DuplexOnly);
    return only == 1 || only == 2;
}

} // namespace

// The pointer leads into entries_ and is valid only until the next Build. For a negative index,
// such as the -1 Win32 uses for no selection, IsValueChanged and Store get null and answer 0.
const DuplexEntry* CDuplexEntries::At(int index) const
{
    return index >= 0 && index < static_cast<int>(entries_.size()) ? &entries_[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

// Off and second-duplex entries need to pass only the capability test; automatic entries must also
// pass the binding-switch and binding-edge tests.
int CDuplexEntries::IsDuplexEntryAllowed(CComCtrl& control, DWORD functionId, DWORD elementId, DWORD variant)
{
    IUIDataManager* data = control.GetDataManager();
    const DWORD capsA = ItemValue(data, LayoutFid::DuplexCapsA);
    const DWORD capsB = ItemValue(data, LayoutFid::DuplexCapsB);
    // With both capability values 1, off and second duplex are refused here and element 2 just
    // below, while element 1 goes on to the binding tests.
    if (functionId != LayoutFid::Duplex || elementId == 0)
        return (capsA == 1 && capsB == 1) || DuplexOnlyPrinter(data) ? 0 : 1;
    if ((capsA == 1 && capsB == 0) || (elementId == 2 && capsA == 1))
        return 0;
    if (variant == kVariantThree && ItemValue(data, LayoutFid::BindingSwitch) != 0)
        return 0;
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    const int keeps = KeepsBindingEdge(data);
    if (!engine || keeps < 0)
        return 0;
    if (keeps == 1)
        return 1;
    // The current binding edge would not be kept, so the edge the rule would choose is tried
    // instead, and the entry is allowed only if the engine reports state 0 for it. For variants 2
    // and 3 this is the same rule Store later passes to RefitBindingEdge, so the two choices must
    // be changed together.
    const DWORD mode = variant == kVariantThree ? kBindingRuleVariant : kBindingRuleLongEdge;
    const DWORD edge = FittingBindingEdge(data, mode);
    return engine->GetElementState(UICore::CNodeDataAccessor::Element(LayoutFid::BindingEdge, edge), 0, nullptr) == 0
               ? 1
               : 0;
}

// Needs a control whose manager is not null, which Build checks first. With elements 0, 1, 2 and
// variants 1, 2, 3, all enabled and allowed outside special mode, it adds the element and variant
// pairs (1,2), (1,3), (2,2), (2,3) in that order.
void CDuplexEntries::AddAutomaticEntries(CComCtrl& control, const std::vector<DWORD>& variants, bool* wantsOff)
{
    CUIProcManagerCommon& manager = *control.GetUIProcManager();
    const DuplexTexts texts = ReadTexts(manager);
    for (DWORD element : SelectableElements(manager, LayoutFid::Duplex)) {
        // Only noted here, because the second duplex function can offer an off element too and the
        // list must show just one.
        if (element == 0) {
            *wantsOff = true;
            continue;
        }
        if (!manager.IsElementEnabled(LayoutFid::Duplex, element))
            continue;
        const bool first = element == 1;
        for (DWORD variant : variants) {
            if (variant == 1 || !IsDuplexEntryAllowed(control, LayoutFid::Duplex, element, variant))
                continue;
            std::size_t text = 0;
            if (variant == kVariantThree) {
                // Leaving variant three out keeps an element offered with variants 2 and 3 from
                // appearing twice, which lets FindSelection ignore the variant in special mode.
                if (specialMode_)
                    continue;
                text = first ? DuplexText::FirstVariantThree : DuplexText::OtherVariantThree;
            } else if (specialMode_) {
                text = first ? DuplexText::Special : DuplexText::SpecialShort;
            } else {
                text = first ? DuplexText::First : DuplexText::Other;
            }
            entries_.push_back({LayoutFid::Duplex, element, variant, texts[text]});
        }
    }
}

void CDuplexEntries::Build(CComCtrl& control)
{
    // Reset before the checks, so that a control without data or manager is left with an empty
    // list and not the previous one.
    entries_.clear();
    specialMode_ = 0;
    IUIDataManager* data = control.GetDataManager();
    CUIProcManagerCommon* manager = control.GetUIProcManager();
    if (!data || !manager)
        return;
    DataMgr::ILogPrinterSummary* summary = data->GetLogPrinter();
    const DWORD caps = summary ? summary->GetPrinterCapsCommon() : 0;
    // Must be settled before AddAutomaticEntries, which reads it for each variant. Without a
    // printer summary the capabilities count as 0 and special mode stays off.
    specialMode_ = ItemValue(data, LayoutFid::PreviewMode) == kSpecialPreview && (caps & kCapsSpecialDuplex) ? 1 : 0;
    const DuplexTexts texts = ReadTexts(*manager);
    // The single entry leaves nothing to choose, and AdjustDuplexState disables a control with
    // fewer than two items.
    if (DuplexOnlyPrinter(data)) {
        entries_.push_back({LayoutFid::Duplex, 1, 0, texts[DuplexText::Special]});
        return;
    }
    bool wantsOff = false;
    AddAutomaticEntries(control, SelectableElements(*manager, LayoutFid::DuplexVariant), &wantsOff);
    for (DWORD element : SelectableElements(*manager, LayoutFid::SecondDuplex)) {
        if (element == 0)
            wantsOff = true;
        else if (manager->IsElementEnabled(LayoutFid::SecondDuplex, element) &&
                 IsDuplexEntryAllowed(control, LayoutFid::SecondDuplex, element, 1))
            entries_.push_back({LayoutFid::SecondDuplex, element, 1, texts[DuplexText::Second]});
    }
    // Inserted last but at index 0, the index FindSelection falls back to when no entry matches.
    if (wantsOff && IsDuplexEntryAllowed(control, LayoutFid::Duplex, 0, 1))
        entries_.insert(entries_.begin(), {LayoutFid::Duplex, 0, 1, texts[DuplexText::Off]});
}

int CDuplexEntries::FindSelection(CComCtrl& control) const
{
    IUIDataManager* data = control.GetDataManager();
    const DWORD duplex = ItemValue(data, LayoutFid::Duplex);
    const DWORD second = ItemValue(data, LayoutFid::SecondDuplex);
    const DWORD variant = CurrentVariant(data);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const DuplexEntry& e = entries_[i];
        // When both functions are off, the element alone decides. With duplex 1, second duplex 0
        // and variant 3, only the entry (1,3) matches outside special mode, while in special mode
        // the first automatic entry of element 1 does. With both functions on, neither branch can
        // match.
        const bool match = duplex == 0 && second == 0
                               ? e.elementId == 0
                               : (e.functionId == LayoutFid::Duplex && e.elementId == duplex && second == 0 &&
                                  (specialMode_ || e.variant == variant)) ||
                                     (e.functionId == LayoutFid::SecondDuplex && e.elementId == second && duplex == 0);
        if (match)
            return static_cast<int>(i);
    }
    return 0;
}

int CDuplexEntries::IsValueChanged(CComCtrl& control, int index) const
{
    const DuplexEntry* entry = At(index);
    if (!entry)
        return 0;
    IUIDataManager* data = control.GetDataManager();
    // A second-duplex entry is compared with its own function alone. An automatic entry also
    // counts as changed while second duplex is 1, even if its element and variant already match.
    if (entry->functionId == LayoutFid::SecondDuplex)
        return entry->elementId != ItemValue(data, LayoutFid::SecondDuplex) ? 1 : 0;
    return entry->elementId != ItemValue(data, LayoutFid::Duplex) ||
                   (!specialMode_ && entry->variant != CurrentVariant(data)) ||
                   ItemValue(data, LayoutFid::SecondDuplex) == 1
               ? 1
               : 0;
}

int CDuplexEntries::Store(CComCtrl& control, int index, DWORD mode, std::vector<DWORD>* messages, DWORD optionA,
                          DWORD optionB, DWORD extra)
{
    IUIDataManager* data = control.GetDataManager();
    const DuplexEntry* entry = At(index);
    if (!data || !control.GetUIProcManager() || !data->GetUICore() || !data->GetLogPrinter() || !entry)
        return 0;
    const DWORD element = entry->elementId;
    const DWORD duplex = ItemValue(data, LayoutFid::Duplex);
    const DWORD second = ItemValue(data, LayoutFid::SecondDuplex);
    // Going from 0 to element 1 or 2, or from a non-zero value to off, resets the binding margin;
    // going from 1 to 2 keeps it. Both current values are read before any write, so the tests
    // further down still see the state before the choice.
    const bool switched = element != duplex && (element == 0 || (duplex == 0 && (element == 1 || element == 2)));
    if (switched)
        SetQuietly(data, LayoutFid::BindingMargin, 0);
    // The off entry switches both duplex functions off, and the booklet that
    // is printed on both sides only, and is done: going on to the
    // automatic-duplex step would switch duplex on again.
    if (element == 0) {
        SwitchTwoSidedOff(data, mode, messages, optionA, optionB, extra);
        data->SetItemValue(LayoutFid::SecondDuplex, 0, mode, messages, optionA, optionB, extra);
        return 1;
    }
    if (entry->functionId == LayoutFid::Duplex) {
        // Any element other than 1 is written as 2, even when 2 is already set. An element 1
        // already in force is not written again, and the message list is emptied instead.
        if (element != 1)
            data->SetItemValue(LayoutFid::Duplex, 2, mode, messages, optionA, optionB, extra);
        else if (duplex != 1)
            data->SetItemValue(LayoutFid::Duplex, 1, mode, messages, optionA, optionB, extra);
        else if (messages)
            messages->clear();
        // Runs after the duplex write, so that the edge is refitted to the new setting.
        RefitBindingEdge(data, entry->variant == kVariantTwo ? kBindingRuleLongEdge : kBindingRuleVariant);
        return 1;
    }
    // The second duplex unit prints both sides in place of automatic
    // two-sided printing: the engine keeps only one of them on and would
    // refuse the unit while automatic two-sided printing stays on.
    if (duplex != 0)
        SwitchTwoSidedOff(data, mode, messages, optionA, optionB, extra);
    // Comes after the switch-off above, since the engine would refuse the unit before it.
    if (second != 1)
        data->SetItemValue(LayoutFid::SecondDuplex, 1, mode, messages, optionA, optionB, extra);
    else if (messages)
        messages->clear();
    return 1;
}

void CDuplexEntries::Load(CCombo& combo)
{
    IUIDataManager* data = combo.GetDataManager();
    if (!data || !combo.GetUIProcManager())
        return;
    Build(combo);
    IUIResource* resources = data->GetUIResource();
    std::vector<std::u16string> names;
    for (const DuplexEntry& entry : entries_) {
        // A name is added even if its string cannot be loaded, so that names and entries_ keep the
        // same indices.
        names.emplace_back();
        if (resources)
            resources->LoadString(entry.nameId, names.back());
    }
    // The combo is refilled only if the count or a text differs; otherwise its items stay and just
    // the selection is set again.
    bool same = combo.GetCount() == static_cast<int>(entries_.size());
    for (std::size_t i = 0; same && i < names.size(); ++i) {
        std::u16string text;
        combo.GetItemText(static_cast<int>(i), text);
        same = text == names[i];
    }
    if (!same) {
        combo.ResetContent();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int index = combo.InsertString(-1, names[i].c_str());
            combo.SetItemData(index, entries_[i].elementId);
        }
    }
    combo.SetCurSel(combo.GetCount() == 0 ? 0 : FindSelection(combo));
}

// The item count must come from a list that is already loaded, since a count below two disables
// the control.
int AdjustDuplexState(CComCtrl& control, int state, int itemCount)
{
    IUIDataManager* data = control.GetDataManager();
    CUIProcManagerCommon* manager = control.GetUIProcManager();
    if (!data || !manager)
        return state;
    if (!data->IsItemAvailable(LayoutFid::Duplex) && !data->IsItemAvailable(LayoutFid::SecondDuplex))
        return kStateHidden;
    DWORD lockedA = 0;
    DWORD lockedB = 0;
    const bool enabledA = manager->IsFunctionEnabled(LayoutFid::Duplex, &lockedA, nullptr) != 0;
    const bool enabledB = manager->IsFunctionEnabled(LayoutFid::SecondDuplex, &lockedB, nullptr) != 0;
    // Applies only if both functions are disabled, neither reports a lock and the control carries
    // the flag; in other cases the Lock item and the item count decide.
    if (!enabledA && !enabledB && (control.GetFlag() & kLockedStaysEnabled) && !lockedA && !lockedB)
        return kStateDisabled;
    if (ItemValue(data, LayoutFid::Lock) == 1 || itemCount < 2)
        return kStateDisabled;
    return state;
}

} // namespace UIProc
