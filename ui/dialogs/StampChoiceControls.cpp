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

namespace UIProc {
namespace {

constexpr DWORD kPrinterKindMask = 0xF0;
constexpr DWORD kSwitchingKinds[] = {0x20, 0x70};
constexpr DWORD kFunctionCondition = 70, kFunctionSwitched = 15;
constexpr DWORD kOn = 1;
// The caller kind of the printing preferences (1: the device settings).
constexpr DWORD kDocumentSheets = 0;

bool IsAdminLocked(UICore::CUICore& engine, DWORD functionId, DWORD eid)
{
    LONG lock = 0;
    return engine.GetAttribute(UICore::CNodeDataAccessor::Element(functionId, eid), UICore::EngineAttr::AdminLock,
                               &lock) == S_OK &&
           lock != 0;
}

} // namespace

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
        if (!manager->IsElementShown(fid, eid) || eid == StampId::NewStamp ||
            (eid > StampId::NewStamp && !IsAdminLocked(*engine, fid, eid)))
            continue;
        ids.push_back(eid);
        names.push_back(StampElementName(engine, data->GetUIResource(), fid, eid));
    }
    if (!ListMatches(ids, names)) {
        ResetContent();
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
    return data && data->GetItemValue(GetFid(), 0) >= StampId::FirstAdmin ? own : ControlState::Disabled;
}

} // namespace UIProc
