/*
 * Decides which functions get a row in the preset settings lists, lays out the three columns and
 * builds the text a function has in a user preset. UserPresetValueText finds the function's entry
 * among those of the preset and hands it to EntryText, which formats numbers and strings itself
 * and passes element values on to ListEntryText. A function the preset leaves open takes its text
 * from the current settings instead. The text builders return 0 when they could make no text, and
 * they keep nothing between calls.
 */
#include "ui/productline/PresetSettingsRows.h"

#include <array>
#include <cstdio>

#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/ui/CommCtrl.h"
#include "settings/CoreBaseInfo.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/ListView.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kPresetFunction = 111;
constexpr DWORD kResolutionFunction = 3;
constexpr DWORD kQualityFunction = 5;
constexpr int kFallbackColumnWidth = 195;
constexpr int kColumnPadding = 5;
constexpr int kColumns = 3;
// Index of the first title id in the preset record; the three titles are entries 3, 4 and 5 of its
// 8 words.
constexpr std::size_t kFirstColumnTitle = 3;
constexpr std::size_t kPresetRecordSize = 8;
// The two flag bits count only for a function that lacks the matching attribute, see
// AttributeOrFlag.
constexpr DWORD kPresetExcludedFlag = 0x4;
constexpr DWORD kPresetSettingHideFlag = 0x8;
constexpr SHORT kPresetSettingHide = 58;
constexpr DWORD kTextCapacity = 260;

bool ReadLong(UICore::CUICore& engine, const CNodeDataAccessor& accessor, SHORT attribute, LONG* value)
{
    return engine.GetAttribute(accessor, attribute, value) == S_OK;
}

// The attribute decides when the function has it, else the flag bit.
bool AttributeOrFlag(UICore::CUICore& engine, DWORD functionId, SHORT attribute, DWORD flag)
{
    // An attribute that is present wins even when it is 0: with attribute 0 and the flag bit set
    // the result is false.
    LONG value = 0;
    if (ReadLong(engine, CNodeDataAccessor::Function(functionId), attribute, &value))
        return value != 0;
    return (engine.GetFunctionFlags(functionId) & flag) != 0;
}

// The format must fit the type of the value, since snprintf cannot check it; a result of more than
// 63 characters is cut off.
std::u16string Formatted(const char* format, auto value)
{
    std::array<char, 64> number{};
    std::snprintf(number.data(), number.size(), format, value);
    return zq::Utf8ToWide(number.data());
}

int ListEntryText(UICore::CUICore& engine, IUIResource& resources, const UICore::AccessorList& entries,
                  const CNodeDataAccessor& entry, DWORD functionId, const QualityModeNamer& quality,
                  std::u16string& text)
{
    // An entry without an element id of its own is taken as a settings group and stands for its
    // main element. With neither id there is nothing to name, and the text stays as it was.
    LONG eid = 0;
    bool group = false;
    if (!ReadLong(engine, entry, UICore::NodeAttr::Eid, &eid)) {
        if (!ReadLong(engine, entry, UICore::EngineAttr::SetGroupMainEid, &eid))
            return 0;
        group = true;
    }
    // The name of a quality mode depends on the resolution, so the resolution is taken from the
    // same preset's entries and not from the current settings. A preset without a readable
    // resolution passes 0. The group mark is not added on this path.
    if (functionId == kQualityFunction) {
        LONG resolution = 0;
        for (const CNodeDataAccessor& other : entries)
            if (other.id1 == kResolutionFunction) {
                if (!ReadLong(engine, other, UICore::NodeAttr::Eid, &resolution))
                    resolution = 0;
                break;
            }
        return quality(static_cast<DWORD>(resolution), static_cast<DWORD>(eid), text);
    }
    // The name goes to a local first, so a failed lookup leaves the caller's text alone.
    std::u16string name;
    if (!resources.GetElementName(functionId, static_cast<DWORD>(eid), name))
        return 0;
    text = group ? name + kPresetGroupMark : name;
    return 1;
}

int EntryText(UICore::CUICore& engine, IUIResource& resources, const UICore::AccessorList& entries,
              const CNodeDataAccessor& entry, DWORD functionId, const QualityModeNamer& quality, std::u16string& text)
{
    // For integer, double and string functions a failed read still returns 1 and leaves the text
    // as the caller set it; UserPresetValueText therefore shows "-" for them.
    switch (engine.GetFunctionType(functionId)) {
    case UICore::FunctionValueType::Integer: {
        LONG value = 0;
        if (engine.GetValueInt(entry, 0, &value) == S_OK)
            text = Formatted("%d", static_cast<int>(value));
        return 1;
    }
    case UICore::FunctionValueType::Double: {
        double value = 0.0;
        if (engine.GetValueDouble(entry, 0, &value) == S_OK)
            text = zq::RealTextWide(value);
        return 1;
    }
    case UICore::FunctionValueType::String: {
        std::array<WCHAR, kTextCapacity + 1> buffer{};
        if (engine.GetValueString(entry, UICore::NodeKind::String, buffer.data(), static_cast<DWORD>(buffer.size())) ==
            S_OK)
            text = buffer.data();
        return 1;
    }
    case UICore::FunctionValueType::List:
        return ListEntryText(engine, resources, entries, entry, functionId, quality, text);
    default: return 0;
    }
}

} // namespace

bool IsPresetRowAllowed(UICore::CUICore& engine, DWORD functionId)
{
    // Either reason alone removes the row. After that a function without the show attribute counts
    // as shown, while one that has it must hold exactly 1; a value of 2 hides the row just as 0
    // does.
    if (AttributeOrFlag(engine, functionId, UICore::EngineAttr::PresetExclusion, kPresetExcludedFlag) ||
        AttributeOrFlag(engine, functionId, kPresetSettingHide, kPresetSettingHideFlag))
        return false;
    LONG show = 1;
    return !ReadLong(engine, CNodeDataAccessor::Function(functionId), UICore::EngineAttr::Show, &show) || show == 1;
}

int PresetColumnWidth(HWND list)
{
    // The width of the vertical scroll bar is taken off in advance, so the columns still fit once
    // it appears. For a list 620 wide and a scroll bar of 17 this gives (620 - 17 - 5) / 3 = 199,
    // the remainder being dropped.
    RECT frame{};
    const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
    if (!GetWindowRect(list, &frame) || scrollBar <= 0)
        return kFallbackColumnWidth;
    return (frame.right - frame.left - scrollBar - kColumnPadding) / kColumns;
}

bool InsertPresetColumns(CListView& list, CUIProcManagerCommon& manager, IUIResource& resources)
{
    std::array<WORD, kPresetRecordSize> record{};
    manager.GetPresetIds(record);
    // All titles are loaded before the first column is inserted, so a missing string leaves the
    // list without columns instead of with some of them.
    std::array<std::u16string, kColumns> titles;
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (!resources.LoadString(record[kFirstColumnTitle + i], titles[i]))
            return false;
    const int width = PresetColumnWidth(list.GetHwnd());
    for (int i = 0; i < kColumns; ++i) {
        const std::u16string& title = titles[static_cast<std::size_t>(i)];
        list.InsertColumn(i, title.c_str(), static_cast<int>(title.size()) + 1, width, i);
    }
    return true;
}

void SetPresetCell(HWND list, int row, int column, const std::u16string& text)
{
    // LVITEMW wants a writable text pointer, hence the copy. SendMessageW returns after the list
    // has handled the message, so the local copy lives long enough.
    std::u16string copy = text;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = copy.data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int UserPresetValueText(UICore::CUICore& engine, IUIResource& resources, CUIProcManagerCommon& manager, DWORD presetId,
                        DWORD functionId, const QualityModeNamer& quality, std::u16string& text)
{
    UICore::AccessorList entries;
    if (engine.GetRecommendEntryList(CNodeDataAccessor::Element(kPresetFunction, presetId), &entries) != S_OK)
        return 0;
    // The placeholder is set before the search, so it is what remains wherever a later step makes
    // no text.
    text = kNoPresetValue;
    for (const CNodeDataAccessor& entry : entries) {
        if (entry.id1 != functionId)
            continue;
        // An entry marked as "set default" names no value of its own; leaving the loop here sends
        // it down the same path as a function the preset does not mention. Either way the first
        // entry of the function decides, and later ones are not looked at.
        LONG setDefault = 0;
        if (ReadLong(engine, entry, UICore::EngineAttr::SetDefault, &setDefault) && setDefault == 1)
            break;
        return EntryText(engine, resources, entries, entry, functionId, quality, text);
    }
    // Functions the preset does not set show what they start with.
    if (functionId == kQualityFunction) {
        // An unknown resolution is passed on as 0, but without a current quality mode there is
        // nothing to name and the call fails.
        DWORD resolution = 0;
        DWORD mode = 0;
        if (engine.GetCurrentElementId(kResolutionFunction, &resolution, 1) != S_OK)
            resolution = 0;
        if (engine.GetCurrentElementId(kQualityFunction, &mode, 1) != S_OK)
            return 0;
        return quality(resolution, mode, text);
    }
    std::u16string value;
    if (!manager.GetFunctionValueText(functionId, value, 1))
        return 0;
    text = value;
    return 1;
}

} // namespace UIProc
