/*
 * Fills, stores and enables the stamp choice controls. Storing a choice in CStampmarkCombo is
 * bracketed by CBuiltInStampText, which reads the old stamp's words before the base store and
 * offers them to the new one after it. CStampAdminLockCombo builds its list from the elements of
 * its function and selects the current value, while the two AdjustState overrides narrow what
 * their base class allows.
 */
#include "ui/dialogs/StampChoiceControls.h"

#include <string>
#include <vector>

#include "services/LogPrinterSummary.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "ui/dialogs/StampSettingsStore.h"
#include "ui/dialogs/StampTables.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// Keeps the upper half of the low byte: 0x25 gives 0x20 and 0x7A gives 0x70, the two kinds OnOK
// compares with.
constexpr DWORD kPrinterKindMask = 0xF0;
constexpr DWORD kSwitchingKinds[] = {0x20, 0x70};
constexpr DWORD kFunctionCondition = 70, kFunctionSwitched = 15;
constexpr DWORD kOn = 1;
// The caller kind of the printing preferences (1: the device settings).
constexpr DWORD kDocumentSheets = 0;

bool IsAdminLocked(UICore::CUICore& engine, DWORD functionId, DWORD eid)
{
    // An attribute that cannot be read counts as not locked.
    LONG lock = 0;
    return engine.GetAttribute(UICore::CNodeDataAccessor::Element(functionId, eid), UICore::EngineAttr::AdminLock,
                               &lock) == S_OK &&
           lock != 0;
}

constexpr DWORD kResourceChars = 128;

// The stamp functions of the slot whose stamp choice the control names.
const SStampFunctionIds* SlotOfChoice(DWORD fid)
{
    // Null for a control whose function is neither slot's stamp choice; both the constructor and
    // GiveToEditedStamp then do nothing.
    for (int slot : {0, 1})
        if (StampFunctions(slot).choice == fid)
            return &StampFunctions(slot);
    return nullptr;
}

} // namespace

CBuiltInStampText::CBuiltInStampText(CComCtrl& control) : control_(control)
{
    IUIDataManager* data = control.GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    const SStampFunctionIds* f = SlotOfChoice(control.GetFid());
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    // An empty text_ is the sign that there are no words to pass on, whether the type is different
    // or a lookup fails.
    if (!engine || !f || !resources || data->GetItemValue(f->type, 0) != StampType::BuiltInText)
        return;
    LONG id = 0;
    WCHAR text[kResourceChars] = {};
    if (engine->GetAttribute(UICore::CNodeDataAccessor::Element(f->text, 0), UICore::EngineAttr::DataRscid, &id) ==
            S_OK &&
        id > 0 && resources->GetString(static_cast<UINT>(id), text, kResourceChars))
        text_ = text;
}

void CBuiltInStampText::GiveToEditedStamp()
{
    IUIDataManager* data = control_.GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    const SStampFunctionIds* f = SlotOfChoice(control_.GetFid());
    // The values are read afresh, since the store may have changed them after the constructor ran:
    // now the edited stamp must be chosen and be of the text type.
    if (text_.empty() || !engine || !f || data->GetItemValue(f->choice, 0) != StampId::NewStamp ||
        data->GetItemValue(f->type, 0) != StampType::Text)
        return;
    WCHAR now[kStampTextMax + 1] = {};
    engine->GetStringValue(f->text, now, kStampTextMax + 1, nullptr, 0);
    // Words the edited stamp already has are kept.
    if (now[0] != 0)
        return;
    const std::u16string text = text_.substr(0, kStampTextMax);
    engine->SetStringValue(f->text, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0);
}

int CStampmarkCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    // Built before the base store, which can replace the type and text it reads.
    CBuiltInStampText builtIn(*this);
    const int stored = CCombo::StoreValue(mode, messages, optionA, optionB, extra);
    if (stored)
        builtIn.GiveToEditedStamp();
    return stored;
}

int CStampmarkCombo::OnOK()
{
    IUIDataManager* data = GetDataManager();
    DataMgr::ILogPrinterSummary* printer = data ? data->GetLogPrinter() : nullptr;
    if (!printer)
        return 1;
    const DWORD kind = printer->GetPrinterType() & kPrinterKindMask;
    const bool switching = kind == kSwitchingKinds[0] || kind == kSwitchingKinds[1];
    if (switching && data->GetItemValue(kFunctionCondition, 0) == kOn)
        data->SetItemValue(kFunctionSwitched, kOn, 0, nullptr, 0, 1, 0);
    return 1;
}

void CStampAdminLockCombo::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine || !manager)
        return;
    const DWORD fid = GetFid();
    UICore::AccessorList elements;
    manager->GetFunctionElements(fid, &elements, 0, 0);
    std::vector<DWORD> ids;
    std::vector<std::u16string> names;
    for (const UICore::CNodeDataAccessor& element : elements) {
        const DWORD eid = element.id2;
        // Elements below NewStamp pass if shown, NewStamp itself is left out, and those above it
        // need the administrator lock: with NewStamp at 9999, a shown 10000 is listed only when
        // locked.
        if (!manager->IsElementShown(fid, eid) || eid == StampId::NewStamp ||
            (eid > StampId::NewStamp && !IsAdminLocked(*engine, fid, eid)))
            continue;
        ids.push_back(eid);
        names.push_back(StampElementName(engine, data->GetUIResource(), fid, eid));
    }
    // An unchanged list keeps its items, and just the selection is set again.
    if (!ListMatches(ids, names)) {
        ResetContent();
        // InsertString returns the new item's index, which SetItemData needs to attach the id
        // compared below.
        for (std::size_t i = 0; i < ids.size(); ++i)
            SetItemData(InsertString(-1, names[i].c_str()), ids[i]);
    }
    const DWORD current = CurrentValue();
    for (int i = 0, count = GetCount(); i < count; ++i) {
        if (GetItemData(i) == current) {
            SetCurSel(i);
            return;
        }
    }
    // Reached when the current value is not listed, such as a user stamp without the lock.
    SetCurSel(-1);
}

// The administrator's stamp is a setting of the printer, kept by the device
// settings: the printing preferences show it but cannot store a change, so
// there the list is greyed rather than taking a choice that OK would drop.
int CStampAdminLockCombo::AdjustState(int state)
{
    const int own = CCombo::AdjustState(state);
    if (own == ControlState::Hidden)
        return own;
    IUIDataManager* data = GetDataManager();
    return data && data->GetCallerKind() != kDocumentSheets ? own : ControlState::Disabled;
}

int CStampAdminLockSettingButton::AdjustState(int state)
{
    const int own = CButton::AdjustState(state);
    if (own == ControlState::Hidden)
        return own;
    IUIDataManager* data = GetDataManager();
    // Without a data manager the button is disabled; a base state of disabled stays so even with
    // an administrator stamp chosen.
    return data && data->GetItemValue(GetFid(), 0) >= StampId::FirstAdmin ? own : ControlState::Disabled;
}

} // namespace UIProc
