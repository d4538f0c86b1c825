/*
 * Compares current settings with those of a selected preset, one function per row. OnInit collects
 * the function ids, whose order in rows_ is also the row order, and LoadValue follows the owner's
 * selection. Names and current values are filled on the first load; later loads rewrite only
 * column 2. A user preset's values are looked up directly, while a model preset is applied in a
 * temporary edit level, read back as current values and undone.
 */
#include "ui/pages/ListViewUserPresetSettings.h"

#include <array>
#include <cstdio>

#include "api/devmode/QualityNames.h"
#include "platform/WideString.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/OwnerDrawList.h"
#include "settings/CoreBaseInfo.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogUserPreset.h"
#include "ui/pages/DialogUserPresetControls.h"
#include "ui/pages/PrintSettingIds.h"
#include "ui/productline/PresetSettingsRows.h"
#include "ui/productline/UIProcManagerLine.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kPresetFunction = 111;
constexpr DWORD kResolutionFunction = 3;
constexpr DWORD kQualityFunction = 5;
constexpr const char16_t* kNoValue = kNoPresetValue;
constexpr const char16_t* kGroupMark = kPresetGroupMark;

bool ReadLong(UICore::CUICore& engine, const CNodeDataAccessor& accessor, SHORT attribute, LONG* value)
{
    return engine.GetAttribute(accessor, attribute, value) == S_OK;
}

} // namespace

// The flag selects where GetQualityModeText finds its names: 0 for the element names of the
// resources, otherwise the manager's quality-name table.
CListViewUserPresetSettings::CListViewUserPresetSettings(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                         CUIDataPackageCommon* package, DWORD qualityNamesFromTable)
    : CListView(dialog, node, package, 0), qualityNamesFromTable_(qualityNamesFromTable)
{
}

CDialogUserPreset* CListViewUserPresetSettings::Owner() { return dynamic_cast<CDialogUserPreset*>(GetDialog()); }

// Fails with 0 if the owner, manager, resources or engine is missing, so the row methods can use
// these pointers untested. The base class is initialized before the columns are inserted.
int CListViewUserPresetSettings::OnInit()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    resources_ = data ? data->GetUIResource() : nullptr;
    engine_ = data ? data->GetUICore() : nullptr;
    if (!Owner() || !manager || !resources_ || !engine_)
        return 0;
    CListView::OnInit();
    if (!InsertPresetColumns(*this, *manager, *resources_))
        return 0;
    UICore::AccessorList functions;
    if (engine_->GetFunctionAccessorList(&functions, 1) != S_OK)
        return 0;
    rows_.clear();
    for (const CNodeDataAccessor& function : functions)
        if (IsPresetRowAllowed(*engine_, function.id1))
            rows_.push_back(function.id1);
    // Makes LoadValue fill the names and current values again for the new set of rows.
    rowsFilled_ = 0;
    return 1;
}

void CListViewUserPresetSettings::SetCell(int row, int column, const std::u16string& text)
{
    SetPresetCell(GetHwnd(), row, column, text);
}

// The text starts as the no-value mark and keeps it on failure, so callers may show it whatever
// the result. A nonzero resolution returns 1 with that mark, since no quality name is looked up
// then.
int CListViewUserPresetSettings::GetQualityModeText(DWORD resolution, DWORD quality, std::u16string& text)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    text = kNoValue;
    if (!manager || !resources_)
        return 0;
    if (resolution != 0)
        return 1;
    if (!qualityNamesFromTable_) {
        std::u16string name;
        if (!resources_->GetElementName(kQualityFunction, quality, name))
            return 0;
        text = name;
        return 1;
    }
    std::array<WORD, QualityNameField::Count> table{};
    manager->GetQualityNameTable(table);
    LONG index = -1;
    // The index must lie below the table's own count before it is added to the start of the names:
    // with a count of 5, index 4 is accepted and 5 is refused.
    if (!DevmodeAPI::GetQualityLevelIndex(&index, quality, LineDataManagerOf(*this)) || index < 0 ||
        static_cast<std::size_t>(index) >= table[QualityNameField::SecondLevelNameCount])
        return 0;
    const WORD stringId = table[QualityNameField::SecondLevelNames + static_cast<std::size_t>(index)];
    // A zero entry is treated as a level without a name.
    if (stringId == 0)
        return 0;
    std::u16string name;
    if (!resources_->LoadString(stringId, name))
        return 0;
    text = name;
    return 1;
}

// The quality text depends on two functions, so both elements are read. An unreadable resolution
// counts as 0, which still allows a name; an unreadable quality leaves the no-value mark.
std::u16string CListViewUserPresetSettings::CurrentValueText(DWORD functionId)
{
    std::u16string text = kNoValue;
    if (functionId == kQualityFunction) {
        DWORD resolution = 0;
        DWORD quality = 0;
        if (engine_->GetCurrentElementId(kResolutionFunction, &resolution, 0) != S_OK)
            resolution = 0;
        if (engine_->GetCurrentElementId(kQualityFunction, &quality, 0) == S_OK)
            GetQualityModeText(resolution, quality, text);
        return text;
    }
    std::u16string value;
    if (GetUIProcManager() && GetUIProcManager()->GetFunctionValueText(functionId, value, 0))
        text = value;
    return text;
}

// Writes columns 0 and 1 only; the preset column is left to LoadValue. Existing rows are deleted
// first, so a second run does not add duplicates.
void CListViewUserPresetSettings::FillRows()
{
    SendMessageW(GetHwnd(), LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        std::u16string name;
        resources_->GetFunctionName(rows_[i], name);
        // The length passed includes the terminating null.
        const int row = InsertItem(static_cast<int>(i), name.c_str(), static_cast<int>(name.size()) + 1);
        SetCell(row, 1, CurrentValueText(rows_[i]));
    }
    rowsFilled_ = 1;
}

int CListViewUserPresetSettings::GetUserPresetValueText(DWORD presetId, DWORD functionId, std::u16string& text)
{
    if (!engine_ || !resources_ || !GetUIProcManager())
        return 0;
    // The quality text is passed in as a callback, so the shared helper names quality modes from
    // the same source as this list's current values.
    return UserPresetValueText(
        *engine_, *resources_, *GetUIProcManager(), presetId, functionId,
        [this](DWORD resolution, DWORD quality, std::u16string& out) {
            return GetQualityModeText(resolution, quality, out);
        },
        text);
}

// Relies on the preset being applied already: the current value is then the preset's value. If the
// engine recommends an element for the function and it has a name, that name with the group mark
// replaces the text; the quality mode is exempt.
std::u16string CListViewUserPresetSettings::ModelPresetValueText(DWORD functionId, DWORD presetId)
{
    std::u16string text = CurrentValueText(functionId);
    if (functionId == kQualityFunction)
        return text;
    DWORD group = 0;
    std::u16string name;
    if (engine_->GetRecommendedElementIdAlt(CNodeDataAccessor::Element(kPresetFunction, presetId), functionId,
                                            &group) == S_OK &&
        resources_->GetElementName(functionId, group, name))
        text = name + kGroupMark;
    return text;
}

// The preset's id comes from the manager's cache at the selected list position, not from the
// owner's selection value. Without a preset list position 0 is used; a position outside the cache
// fills the column with the no-value mark.
void CListViewUserPresetSettings::ShowModelPreset(CDialogUserPreset& owner)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    auto* cache = manager ? &manager->PresetCache() : nullptr;
    CIconListViewUserPreset* list = owner.GetPresetList();
    const int index = list ? list->GetSelectedIndex() : 0;
    if (!manager || !data || !cache || index < 0 || index >= static_cast<int>(cache->size())) {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            SetCell(static_cast<int>(i), 2, kNoValue);
        return;
    }
    const DWORD presetId = (*cache)[static_cast<std::size_t>(index)]->id;
    // The preset is applied in a scratch level that is always rolled back.
    const int scratch = owner.GetPresetEditLevel() + 1;
    manager->BeginEditLevel(scratch, 0);
    const DWORD function = GetFid();
    if (presetId != PresetId::New) {
        LONG shortcut = 0;
        // The rows' functions are reset first so that current settings do not show through as
        // preset values. Only a readable, nonzero shortcut attribute skips this; a failed read
        // resets too.
        if (!(ReadLong(*engine_, CNodeDataAccessor::Element(function, presetId), UICore::EngineAttr::ShortcutPreset,
                       &shortcut) &&
              shortcut != 0))
            for (DWORD f : rows_)
                engine_->ResetFunction(f);
    }
    data->SetItemValue(function, presetId, 1, nullptr, 0, 0, 0);
    // The texts have to be read before the undo below, which takes the applied preset away again.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        SetCell(static_cast<int>(i), 2, ModelPresetValueText(rows_[i], presetId));
    manager->UndoEditLevel(scratch);
    manager->EndEditLevel(scratch);
}

// User presets are tested first, then the model range between 0 and Several; other selections show
// the no-value mark in each row.
void CListViewUserPresetSettings::LoadValue()
{
    CDialogUserPreset* owner = Owner();
    if (!owner || !engine_ || !resources_)
        return;
    const LONG selection = owner->GetSelection();
    // An unchanged selection returns at once, which spares the trial application of a model preset
    // on repeated loads. To force a refresh, the owner's last shown value must differ from its
    // selection.
    if (selection == owner->GetLastShown())
        return;
    owner->SetLastShown(selection);
    if (!rowsFilled_)
        FillRows();
    if (selection >= static_cast<LONG>(PresetId::FirstUser)) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            std::u16string text = kNoValue;
            // The helper may have changed the text before failing, so the mark is restored.
            if (!GetUserPresetValueText(static_cast<DWORD>(selection), rows_[i], text))
                text = kNoValue;
            SetCell(static_cast<int>(i), 2, text);
        }
        return;
    }
    if (selection > 0 && selection < static_cast<LONG>(PresetId::Several)) {
        ShowModelPreset(*owner);
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i)
        SetCell(static_cast<int>(i), 2, kNoValue);
}

} // namespace UIProc
