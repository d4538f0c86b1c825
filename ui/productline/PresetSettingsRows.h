// What the preset settings lists of both lines share: which functions get
// a row, the three columns, and the text of a function in a user preset.
#pragma once

#include <functional>
#include <string>

#include "platform/WinTypes.h"

class IUIResource;

namespace UICore {
class CUICore;
}

namespace UIProc {

class CListView;
class CUIProcManagerCommon;

inline constexpr char16_t kNoPresetValue[] = u"-";
inline constexpr char16_t kPresetGroupMark[] = u"...";

// Whether the function shows in the preset settings lists: neither excluded
// from presets nor hidden from their settings, and shown.
bool IsPresetRowAllowed(UICore::CUICore& engine, DWORD functionId);
// (width - vertical scroll bar - 5) / 3, or 195 when that cannot be had.
int PresetColumnWidth(HWND list);
// The three column titles of the preset resource table; false when one is missing.
bool InsertPresetColumns(CListView& list, CUIProcManagerCommon& manager, IUIResource& resources);

// Writes the text into a cell of the list.
void SetPresetCell(HWND list, int row, int column, const std::u16string& text);

// The quality mode's text for the elements of resolution and quality mode.
using QualityModeNamer = std::function<int(DWORD resolution, DWORD quality, std::u16string& text)>;
// The text of a function in the user preset: its entry's value, element
// name (a group's main element with "..."), or the default when the preset
// does not name it; 1 when a text was made.
int UserPresetValueText(UICore::CUICore& engine, IUIResource& resources, CUIProcManagerCommon& manager, DWORD presetId,
                        DWORD functionId, const QualityModeNamer& quality, std::u16string& text);

} // namespace UIProc
