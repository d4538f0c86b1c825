// The items of the device-property record (functions 151 to 200): where each
// sits in the record and how its value is coded (see RecordItemCoding.h).
#pragma once

#include <cstddef>

#include "datamgr/RecordItemCoding.h"
#include "platform/WinTypes.h"

namespace ConvDev {

// Places of the device-property record beside the items.
namespace PropertyPlace {
inline constexpr WORD Flags56 = 56, Copies = 90, Item160 = 88, Item167 = 84, Flags = 112, BlockWord = 116;
inline constexpr WORD Block = 120, BlockSize = 1216, Extra = 1420, ExtraSize = 64;
} // namespace PropertyPlace

// Item 195 is read from the job user record (printer data Data002).
inline constexpr DWORD kPropertyUserIdItem = 195;

// The row of an item; null for ids the record does not hold by item.
const SItemRow* FindPropertyItemRow(DWORD id);
const SItemRow* PropertyItemRows(std::size_t& count);

} // namespace ConvDev
