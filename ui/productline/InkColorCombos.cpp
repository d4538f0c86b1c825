/*
 * Fills two combos from the function elements the UI manager lists and, for the colour method,
 * stores the choice back. The method combo merges two functions into one list, so each item's data
 * packs a function id with an element id; LoadValue builds these items and StoreValue takes them
 * apart. The tonality combo first settles whether element 0 stays, which may change the current
 * value, and only then fills and selects. Both start with ResourcesToFill and stop when it gives
 * null.
 */
#include "ui/productline/InkColorCombos.h"

#include <string>
#include <vector>

#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kColorModeFunction = 6;
constexpr DWORD kColorModeOne = 1;
constexpr DWORD kItemFunctionShift = 16;
constexpr DWORD kItemElementMask = 0xFFFF;

// The function id sits in the upper 16 bits and the element id in the lower: 0x00060003 splits
// into function 6 and element 3.
DWORD ItemFunction(DWORD data) { return data >> kItemFunctionShift; }
DWORD ItemElement(DWORD data) { return data & kItemElementMask; }

// The resources to fill the combo from; null when there is nothing to fill
// (the combo is emptied for a node flagged 0x800 while function 112 is 2).
IUIResource* ResourcesToFill(CCombo& combo)
{
    IUIDataManager* data = combo.GetDataManager();
    CUIProcManagerCommon* manager = combo.GetUIProcManager();
    // The core is tested here although it is not used, because KeepsElementZero later calls it
    // without a check.
    if (!data || !manager || !data->GetUICore())
        return nullptr;
    if (manager->IsFlagged800(combo.GetNode()) == 1) {
        combo.ResetContent();
        return nullptr;
    }
    return data->GetUIResource();
}

// Without a matching item the selection stays as it is.
void SelectItemWithData(CCombo& combo, DWORD data)
{
    for (int i = 0, count = combo.GetCount(); i < count; ++i) {
        if (combo.GetItemData(i) == data) {
            combo.SetCurSel(i);
            return;
        }
    }
}

} // namespace

// Finds the choices that apply under method 0, whatever method is set now. The method is set to 0
// on a free edit level, the list is read while that holds, and then the level is undone and ended.
// Undoing before reading would give the choices of the current method instead.
UICore::AccessorList CColorManagementMethodCombo::ChoicesOfMethodZero()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    const int level = OpenFirstFreeEditLevel(*manager);
    GetDataManager()->SetItemValue(kColorMethodFunction, 0, 0, nullptr, 0, 0, 0);
    UICore::AccessorList choices;
    manager->GetFunctionElements(kColorMethodChoiceFunction, &choices, 0, 0);
    if (level >= 0) {
        manager->UndoEditLevel(level);
        manager->EndEditLevel(level);
    }
    return choices;
}

void CColorManagementMethodCombo::LoadValue()
{
    IUIResource* resources = ResourcesToFill(*this);
    if (!resources)
        return;
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    UICore::AccessorList methods;
    manager->GetFunctionElements(kColorMethodFunction, &methods, 0, 0);
    const UICore::AccessorList choices = ChoicesOfMethodZero();
    ResetContent();
    const bool colorOne = data->GetItemValue(kColorModeFunction, 0) == kColorModeOne;
    const auto add = [&](DWORD functionId, DWORD eid) {
        std::u16string name;
        resources->GetElementName(functionId, eid, name);
        SetItemData(InsertString(-1, name.c_str()), ColorMethodItem(functionId, eid));
    };
    for (const CNodeDataAccessor& method : methods) {
        // Method 0 is not listed itself but replaced by its choices, unless colour mode is 1. With
        // methods {0, 1, 2} and choices {0, 3} the items are choice 0, choice 3, method 1, method
        // 2; in colour mode 1 they are methods 0, 1, 2.
        if (method.id2 != 0 || colorOne) {
            add(kColorMethodFunction, method.id2);
            continue;
        }
        for (const CNodeDataAccessor& choice : choices)
            add(kColorMethodChoiceFunction, choice.id2);
    }
    // Follows the same rule as the filling: under method 0 outside colour mode 1 the current
    // choice is looked up, since no item for method 0 exists then.
    const DWORD method = data->GetItemValue(kColorMethodFunction, 0);
    if (method != 0 || colorOne)
        SelectItemWithData(*this, ColorMethodItem(kColorMethodFunction, method));
    else
        SelectItemWithData(
            *this, ColorMethodItem(kColorMethodChoiceFunction, data->GetItemValue(kColorMethodChoiceFunction, 0)));
}

int CColorManagementMethodCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                                            DWORD extra)
{
    IUIDataManager* data = GetDataManager();
    const int index = GetCurSel();
    if (!data || index < 0)
        return 0;
    const DWORD item = GetItemData(index);
    const DWORD eid = ItemElement(item);
    // A choice item stands for two settings: the method goes to 0 first, then the choice is
    // stored. LoadValue looks at the choice only while the method is 0, so storing the choice
    // alone would not bring this item back.
    if (ItemFunction(item) == kColorMethodChoiceFunction) {
        data->SetItemValue(kColorMethodFunction, 0, mode, messages, optionA, optionB, extra);
        return data->SetItemValue(kColorMethodChoiceFunction, eid, mode, messages, optionA, optionB, extra) ? 1 : 0;
    }
    if (ItemFunction(item) == kColorMethodFunction)
        return data->SetItemValue(kColorMethodFunction, eid, mode, messages, optionA, optionB, extra) ? 1 : 0;
    return 0;
}

// ---- tonality ----

bool CTonalityTypeCombo::KeepsElementZero()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data->GetUICore();
    const DWORD current = CurrentValue();
    if (current == 0)
        return true;
    UICore::AccessorList recommended;
    engine->GetRecommendedElementList(CNodeDataAccessor::Element(GetFid(), current), &recommended);
    for (const CNodeDataAccessor& element : recommended) {
        if (data->GetItemValue(element.id1, 0) != element.id2) {
            data->SetItemValue(GetFid(), 0, 0, nullptr, 0, 0, 0);
            return true;
        }
    }
    return false;
}

void CTonalityTypeCombo::LoadValue()
{
    IUIResource* resources = ResourcesToFill(*this);
    if (!resources)
        return;
    CUIProcManagerCommon* manager = GetUIProcManager();
    // Must run before the elements and the current value are read, as it may set the value to 0.
    const bool keepZero = KeepsElementZero();
    const DWORD fid = GetFid();
    UICore::AccessorList elements;
    manager->GetFunctionElements(fid, &elements, 0, 0);
    std::vector<DWORD> ids;
    std::vector<std::u16string> names;
    for (const CNodeDataAccessor& element : elements) {
        if (element.id2 == 0 && !keepZero)
            continue;
        ids.push_back(element.id2);
        names.emplace_back();
        resources->GetElementName(fid, element.id2, names.back());
    }
    // The list is rebuilt only when it differs from the wanted entries; the selection below is
    // renewed either way, since the value may have changed alone.
    if (!ListMatches(ids, names)) {
        ResetContent();
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (manager->IsElementShown(fid, ids[i]))
                SetItemData(InsertString(-1, names[i].c_str()), ids[i]);
    }
    SelectItemWithData(*this, CurrentValue());
}

} // namespace UIProc
