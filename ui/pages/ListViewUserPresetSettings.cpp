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
#include "ui/productline/UIProcManagerLine.h"
#include "ui/resources/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;
using UICore::FunctionValueType::Double;
using UICore::FunctionValueType::Integer;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

constexpr DWORD kPresetFunction = 111;
constexpr DWORD kResolutionFunction = 3;
constexpr DWORD kQualityFunction = 5;
constexpr char16_t kNoValue[] = u"-";
constexpr char16_t kGroupMark[] = u"...";
constexpr int kFallbackColumnWidth = 195;
constexpr int kColumnPadding = 5;
constexpr int kColumns = 3;
constexpr std::size_t kFirstColumnTitle = 3;
constexpr std::size_t kPresetRecordSize = 8;
constexpr DWORD kPresetSettingHideFlag = 0x8;
constexpr SHORT kPresetSettingHide = 58;
constexpr DWORD kTextCapacity = 260;

bool ReadLong(UICore::CUICore& engine, const CNodeDataAccessor& accessor, SHORT attribute, LONG* value)
{
    return engine.GetAttribute(accessor, attribute, value) == S_OK;
}

std::u16string Formatted(const char* format, auto value)
{
    std::array<char, 64> number{};
    std::snprintf(number.data(), number.size(), format, value);
    return zq::Utf8ToWide(number.data());
}

} // namespace

CListViewUserPresetSettings::CListViewUserPresetSettings(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                         CUIDataPackageCommon* package, DWORD qualityNamesFromTable)
    : CListView(dialog, node, package, 0), qualityNamesFromTable_(qualityNamesFromTable)
{
}

CDialogUserPreset* CListViewUserPresetSettings::Owner() { return dynamic_cast<CDialogUserPreset*>(GetDialog()); }

bool CListViewUserPresetSettings::IsRowAllowed(UICore::CUICore& engine, DWORD functionId)
{
    const CNodeDataAccessor function = CNodeDataAccessor::Function(functionId);
    if (CIconListViewPreset::IsExcludedFromPresets(engine, functionId))
        return false;
    LONG hidden = 0;
    if (ReadLong(engine, function, kPresetSettingHide, &hidden)
            ? hidden != 0
            : (engine.GetFunctionFlags(functionId) & kPresetSettingHideFlag) != 0)
        return false;
    LONG show = 1;
    return !ReadLong(engine, function, UICore::EngineAttr::Show, &show) || show == 1;
}

int CListViewUserPresetSettings::ColumnWidthFor(HWND list)
{
    RECT frame{};
    const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    if (!GetWindowRect(list, &frame) || scrollBar <= 0)
        return kFallbackColumnWidth;
    return (frame.right - frame.left - scrollBar - kColumnPadding) / kColumns;
}

bool CListViewUserPresetSettings::InsertPresetColumns(CListView& list, CUIProcManagerCommon* manager,
                                                      IUIResource* resources)
{
    std::array<WORD, kPresetRecordSize> record{};
    manager->GetPresetIds(record);
    std::array<std::u16string, kColumns> titles;
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (!resources->LoadString(record[kFirstColumnTitle + i], titles[i]))
            return false;
    const int width = ColumnWidthFor(list.GetHwnd());
    for (int i = 0; i < kColumns; ++i) {
        const std::u16string& title = titles[static_cast<std::size_t>(i)];
        list.InsertColumn(i, title.c_str(), static_cast<int>(title.size()) + 1, width, i);
    }
    return true;
}

int CListViewUserPresetSettings::OnInit()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    resources_ = data ? data->GetUIResource() : nullptr;
    engine_ = data ? data->GetUICore() : nullptr;
    if (!Owner() || !manager || !resources_ || !engine_)
        return 0;
    CListView::OnInit();
    if (!InsertPresetColumns(*this, manager, resources_))
        return 0;
    UICore::AccessorList functions;
    if (engine_->GetFunctionAccessorList(&functions, 1) != S_OK)
        return 0;
    rows_.clear();
    for (const CNodeDataAccessor& function : functions)
        if (IsRowAllowed(*engine_, function.id1))
            rows_.push_back(function.id1);
    rowsFilled_ = 0;
    return 1;
}

void CListViewUserPresetSettings::SetCell(int row, int column, const std::u16string& text)
{
    std::u16string copy = text;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = copy.data();
    SendMessageW(GetHwnd(), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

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
    if (!DevmodeAPI::GetQualityLevelIndex(&index, quality, LineDataManagerOf(*this)) || index < 0 ||
        static_cast<std::size_t>(index) >= table[QualityNameField::SecondLevelNameCount])
        return 0;
    const WORD stringId = table[QualityNameField::SecondLevelNames + static_cast<std::size_t>(index)];
    if (stringId == 0)
        return 0;
    std::u16string name;
    if (!resources_->LoadString(stringId, name))
        return 0;
    text = name;
    return 1;
}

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

void CListViewUserPresetSettings::FillRows()
{
    SendMessageW(GetHwnd(), LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        std::u16string name;
        resources_->GetFunctionName(rows_[i], name);
        const int row = InsertItem(static_cast<int>(i), name.c_str(), static_cast<int>(name.size()) + 1);
        SetCell(row, 1, CurrentValueText(rows_[i]));
    }
    rowsFilled_ = 1;
}

int CListViewUserPresetSettings::GetUserPresetValueText(DWORD presetId, DWORD functionId, std::u16string& text)
{
    if (!engine_ || !resources_)
        return 0;
    UICore::AccessorList entries;
    if (engine_->GetRecommendEntryList(CNodeDataAccessor::Element(kPresetFunction, presetId), &entries) != S_OK)
        return 0;
    text = kNoValue;
    const CNodeDataAccessor* found = nullptr;
    const CNodeDataAccessor* resolutionEntry = nullptr;
    for (const CNodeDataAccessor& entry : entries) {
        if (entry.id1 == functionId && !found)
            found = &entry;
        if (entry.id1 == kResolutionFunction && !resolutionEntry)
            resolutionEntry = &entry;
    }
    LONG setDefault = 0;
    if (found && !(ReadLong(*engine_, *found, UICore::EngineAttr::SetDefault, &setDefault) && setDefault == 1)) {
        switch (engine_->GetFunctionType(functionId)) {
        case Integer: {
            LONG value = 0;
            if (engine_->GetValueInt(*found, 0, &value) == S_OK)
                text = Formatted("%d", static_cast<int>(value));
            return 1;
        }
        case Double: {
            double value = 0.0;
            if (engine_->GetValueDouble(*found, 0, &value) == S_OK)
                text = Formatted("%lf", value);
            return 1;
        }
        case String: {
            std::array<WCHAR, kTextCapacity + 1> buffer{};
            if (engine_->GetValueString(*found, UICore::NodeKind::String, buffer.data(),
                                        static_cast<DWORD>(buffer.size())) == S_OK)
                text = buffer.data();
            return 1;
        }
        case List: {
            LONG eid = 0;
            bool group = false;
            if (!ReadLong(*engine_, *found, UICore::NodeAttr::Eid, &eid)) {
                if (!ReadLong(*engine_, *found, UICore::EngineAttr::SetGroupMainEid, &eid))
                    return 0;
                group = true;
            }
            if (functionId == kQualityFunction) {
                LONG resolution = 0;
                if (!resolutionEntry || !ReadLong(*engine_, *resolutionEntry, UICore::NodeAttr::Eid, &resolution))
                    resolution = 0;
                return GetQualityModeText(static_cast<DWORD>(resolution), static_cast<DWORD>(eid), text);
            }
            std::u16string name;
            if (!resources_->GetElementName(functionId, static_cast<DWORD>(eid), name))
                return 0;
            text = group ? name + kGroupMark : name;
            return 1;
        }
        default: return 0;
        }
    }
    // Functions the preset does not set show what they start with.
    if (functionId == kQualityFunction) {
        DWORD resolution = 0;
        DWORD quality = 0;
        if (engine_->GetCurrentElementId(kResolutionFunction, &resolution, 1) != S_OK)
            resolution = 0;
        if (engine_->GetCurrentElementId(kQualityFunction, &quality, 1) != S_OK)
            return 0;
        return GetQualityModeText(resolution, quality, text);
    }
    std::u16string value;
    if (!GetUIProcManager() || !GetUIProcManager()->GetFunctionValueText(functionId, value, 1))
        return 0;
    text = value;
    return 1;
}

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
        if (!(ReadLong(*engine_, CNodeDataAccessor::Element(function, presetId), UICore::EngineAttr::ShortcutPreset,
                       &shortcut) &&
              shortcut != 0))
            for (DWORD f : rows_)
                engine_->ResetFunction(f);
    }
    data->SetItemValue(function, presetId, 1, nullptr, 0, 0, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        SetCell(static_cast<int>(i), 2, ModelPresetValueText(rows_[i], presetId));
    manager->UndoEditLevel(scratch);
    manager->EndEditLevel(scratch);
}

void CListViewUserPresetSettings::LoadValue()
{
    CDialogUserPreset* owner = Owner();
    if (!owner || !engine_ || !resources_)
        return;
    const LONG selection = owner->GetSelection();
    if (selection == owner->GetLastShown())
        return;
    owner->SetLastShown(selection);
    if (!rowsFilled_)
        FillRows();
    if (selection >= static_cast<LONG>(PresetId::FirstUser)) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            std::u16string text = kNoValue;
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
