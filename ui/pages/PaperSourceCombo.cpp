/*
 * Fills the paper source list, selects the current entry and stores the user's choice. OnInit
 * decides once whether the settings entry is offered, and LoadValue, IsValueChanged and StoreValue
 * branch on that flag, so OnInit has to run before them. A store takes one of two paths: the
 * settings entry opens a dialog and stores no source, while a real source first resets the
 * settings group and then goes through StoreSource, which checks the paper against the new source.
 */
#include "ui/pages/PaperSourceCombo.h"

#include <array>
#include <string>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/pages/PrintSettingIds.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// Positions in the id array that GetPaperSourceIds fills. Each must stay below kSourceIdCount,
// because SourceId indexes the array without a range check.
constexpr std::size_t kSettingsDialogEntry = 0;
constexpr std::size_t kSettingsStringEntry = 1;
constexpr std::size_t kSettingsDialog820Entry = 3;
constexpr std::size_t kSourceIdCount = 8;
constexpr int kCancelled = 2;

// The group the settings dialog writes; a real source leaves it.
constexpr DWORD kSourceSettingsGroup[] = {SettingFid::SourceSettings821, SettingFid::SourceSettings,
                                          SettingFid::SourceSettings822, SettingFid::SourceSettings823,
                                          SettingFid::SourceSettings824};

} // namespace

CPaperSourceCombo::CPaperSourceCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                     int mode)
    : CCombo(dialog, node, package), mode_(mode)
{
}

// A hidden function still counts as existing here, whereas OnInit treats hidden like not found.
// Without an engine the answer is false.
bool CPaperSourceCombo::FunctionExists(DWORD functionId)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    return engine &&
           engine->GetFunctionState(UICore::CNodeDataAccessor::Function(functionId)) != UICore::NodeState::NotFound;
}

int CPaperSourceCombo::OnInit()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return 1;
    const LONG state = engine->GetFunctionState(UICore::CNodeDataAccessor::Function(SettingFid::SourceSettings));
    sourceSettings_ = state != UICore::NodeState::Hidden && state != UICore::NodeState::NotFound;
    return 1;
}

// The array starts zeroed, so without a manager the id returned is 0.
WORD CPaperSourceCombo::SourceId(std::size_t entry)
{
    std::array<WORD, kSourceIdCount> ids{};
    if (GetUIProcManager())
        GetUIProcManager()->GetPaperSourceIds(ids);
    return ids[entry];
}

// Either the main settings function is nonzero, or function 823 exists, 822 is 1 and 823 is
// anything but 1. For example, 822 = 1 with 823 = 2 counts as in use, and 822 = 1 with 823 = 1
// does not.
bool CPaperSourceCombo::SettingsInUse()
{
    IUIDataManager* data = GetDataManager();
    if (data->GetItemValue(SettingFid::SourceSettings, 0) != 0)
        return true;
    return FunctionExists(SettingFid::SourceSettings823) && data->GetItemValue(SettingFid::SourceSettings822, 0) == 1 &&
           data->GetItemValue(SettingFid::SourceSettings823, 0) != 1;
}

void CPaperSourceCombo::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!resources || !manager)
        return;
    if (!sourceSettings_) {
        CCombo::LoadValue();
        return;
    }
    const DWORD fid = GetFid();
    UICore::AccessorList elements;
    manager->GetFunctionElements(fid, &elements, 0, 0);
    // Mode 0 has one entry more than the function has elements: four elements must match a list of
    // five. The loop compares the item data of the elements only, in order, and any difference
    // forces a rebuild.
    const int extra = mode_ == 0 ? 1 : 0;
    bool keep = GetCount() == static_cast<int>(elements.size()) + extra;
    for (std::size_t i = 0; keep && i < elements.size(); ++i)
        keep = GetItemData(static_cast<int>(i)) == elements[i].id2;
    if (!keep) {
        ResetContent();
        for (const UICore::CNodeDataAccessor& element : elements) {
            if (!manager->IsElementShown(fid, element.id2))
                continue;
            std::u16string name;
            resources->GetElementName(fid, element.id2, name);
            SetItemData(AddString(name.c_str()), element.id2);
        }
        if (mode_ == 0) {
            std::u16string text;
            resources->LoadString(SourceId(kSettingsStringEntry), text);
            SetItemData(AddString(text.c_str()), kPaperSourceSettingsEntry);
        }
    }
    // The settings entry is no element of the function, so CurrentValue cannot stand for it and
    // its own item data is searched for instead. If no item matches, the selection stays as it
    // was.
    const DWORD current = mode_ == 0 && SettingsInUse() ? kPaperSourceSettingsEntry : CurrentValue();
    for (int i = 0, count = GetCount(); i < count; ++i) {
        if (GetItemData(i) == current) {
            SetCurSel(i);
            return;
        }
    }
}

// The settings entry always goes through the store: choosing it again opens
// the dialog again.
int CPaperSourceCombo::IsValueChanged() { return UsesSettingsEntry() ? 1 : CCombo::IsValueChanged(); }

int CPaperSourceCombo::OpenSettingsDialog()
{
    const std::size_t entry = FunctionExists(SettingFid::SourceSettings820) ? kSettingsDialog820Entry
                                                                            : kSettingsDialogEntry;
    // Starts as cancelled, so a dialog that leaves the result alone counts as cancelled and the
    // method returns 0.
    int result = kCancelled;
    OpenDialog(&result, GetPackage(), SourceId(entry));
    return result != kCancelled ? 1 : 0;
}

void CPaperSourceCombo::ResetSourceSettings()
{
    for (const DWORD functionId : kSourceSettingsGroup)
        GetUIProcManager()->ResetFunctionToDefault(functionId);
}

int CPaperSourceCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    if (!GetDataManager() || !GetUIProcManager() || !GetDataManager()->GetUICore())
        return 0;
    if (UsesSettingsEntry()) {
        // Item data 9999 is only a marker of this list and must not reach the store as a paper
        // source, hence the early return.
        if (GetElementID() == kPaperSourceSettingsEntry)
            return OpenSettingsDialog();
        // The group is reset before the source is stored; otherwise SettingsInUse could stay true
        // and the next LoadValue would select the settings entry instead of the chosen source.
        ResetSourceSettings();
    }
    return StoreSource(mode, messages, optionA, optionB, extra);
}

// A source that rules out the paper in use sets the paper back to its
// default, and leaves the scaling only when it was not in force.
int CPaperSourceCombo::StoreSource(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    IUIDataManager* data = GetDataManager();
    const bool scaling = IsScaling(*this);
    const DWORD paperFid = scaling ? SettingFid::OutputPaperSize : SettingFid::PaperSize;
    // Scaling state and paper are read before the store, so the check below is about the paper
    // that was in use when the user chose the source.
    const DWORD paper = data->GetItemValue(paperFid, 0);
    const int stored = CCheckBox::StoreElement(*this, mode, messages, optionA, optionB, extra);
    // A result of 1 means the paper is ruled out under the new source, which is why this runs
    // after the store. Both paper functions are reset, whichever of them was checked.
    if (data->GetUICore()->EvaluateLogical(UICore::CNodeDataAccessor::Element(paperFid, paper)) == 1) {
        GetUIProcManager()->ResetFunctionToDefault(SettingFid::PaperSize);
        GetUIProcManager()->ResetFunctionToDefault(SettingFid::OutputPaperSize);
        if (!scaling)
            data->SetItemValue(SettingFid::ScalingMode, 0, 0, nullptr, 0, 0, 0);
    }
    // Reports the store of the source alone; a paper reset does not show in the result.
    return stored;
}

} // namespace UIProc
