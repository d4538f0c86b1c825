// What the setting-indicator icons read: the functions they look at and the
// entries of the product line's image records they pick.
#pragma once

#include <cstddef>

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

// Functions of the settings the indicators show.
namespace Item {
inline constexpr DWORD Quality = 3;
inline constexpr DWORD Color = 6;
inline constexpr DWORD PageOrder = 15;
inline constexpr DWORD Orientation = 16;
inline constexpr DWORD Collate = 17;
inline constexpr DWORD Rotate180 = 18;
inline constexpr DWORD Mirror = 19;
inline constexpr DWORD Sort = 459;
inline constexpr DWORD Group = 465;
} // namespace Item

// The colour function's element for colour printing.
inline constexpr DWORD kColorOn = 2;
inline constexpr std::size_t kQualityIds = 9;
inline constexpr std::size_t kFixedQualityEntry = 8;
inline constexpr std::size_t kPageOrderIds = 8;

// The quality record's entry: the product line's fixed one, else 0 to 2 for
// the qualities 3 to 5 and 3 for any other, four further on without colour.
std::size_t QualityIconIndex(CStaticIcon& icon);

// The page-order record's entry for the order, collation and reading
// direction; 0 (no image) without the settings.
WORD PageOrderIconId(CStaticIcon& icon);

} // namespace UIProc
