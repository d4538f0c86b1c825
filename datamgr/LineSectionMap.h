// The line sections of the private DEVMODE (bytes 3796 to 4079): for every
// line function of the ink, page and third lines, where its value is stored
// and how, as rows of the item map's form (see RecordItemCoding.h). A row
// whose rule flag is set needs the settings engine or the converter's state
// in that direction; the line converter applies it. Also the places of the
// sections that the header builders and the final passes write, and the
// page line's bits of the device-property record (functions 400 to 402).
#pragma once

#include <cstddef>

#include "datamgr/RecordItemCoding.h"
#include "platform/WinTypes.h"

namespace ConvDev {

// Ink line section.
namespace InkPlace {
inline constexpr WORD CapsInk1 = 3796, CapsInk2 = 3800, FlagsA = 3804, FlagsB = 3808, FlagsC = 3812;
inline constexpr WORD FlagsD = 3816, FlagsE = 3820, Function214 = 3828, Function215 = 3830;
inline constexpr WORD InkGroupRect = 3832, Function203 = 3840, Function202 = 3848;
inline constexpr WORD MediaFlag = 3856, ColourFlag = 3860, SourceFlag = 3864, PaperFlag = 3868;
inline constexpr WORD ResolutionFlag = 3872, InkGroupValue = 3876, StructVersion = 3878;
inline constexpr WORD MarginBottom = 3880, MarginTop = 3882, Circle = 3884, ProfileFlags = 3892;
inline constexpr WORD ProfileIndex = 3894, MediaWord = 3896, SourceParam = 3898, FlagsF = 3904;
inline constexpr WORD Function246 = 3908, BandHeight = 3915, ClipLength = 3916, Marker = 3920;
} // namespace InkPlace

// Page line section (also the third line's).
namespace PagePlace {
inline constexpr WORD Word0 = 3796, Word1 = 3800, Word2 = 3804, Word3 = 3808, Word4 = 3812, Word5 = 3816;
inline constexpr WORD Kept3832 = 3832, Flags3834 = 3834, Flags3836 = 3836, Function301 = 3838;
inline constexpr WORD Function307 = 3840, Function308 = 3842, ColourMatching = 3844, Flags3908 = 3908;
inline constexpr WORD Function323 = 3910, Word3912 = 3912, Function310 = 3916, Text314 = 3920;
inline constexpr WORD Text312 = 3928, Text313 = 3944, DllName = 3960, Function324 = 3998;
inline constexpr WORD PageFlags = 4000, MediaFlag = 4024, ColourFlag = 4028, SourceFlag = 4032;
inline constexpr WORD PaperFlag = 4036, ResolutionFlag = 4040, Marker = 4076;
inline constexpr std::size_t DllNameBytes = 32;
} // namespace PagePlace

// Places of the common section that the line functions and passes use. The
// third line's function 228 is a 16-bit word at 3524, below function 73's word
// at 3526.
namespace LinePlace {
inline constexpr WORD Flags2308 = 2308, XAttributes = 3450, Function228LIJ = 3524;
inline constexpr WORD Flags3432 = 3432, Function203LIJ = 3428, Function242LIJ = 3444, Function241LIJ = 3446;
inline constexpr WORD MediaIidLIJ = 3426;
} // namespace LinePlace

// The page line's bits of the device-property record.
namespace PagePropertyPlace {
inline constexpr WORD Function400 = 1548, Functions401 = 1556;
} // namespace PagePropertyPlace

inline constexpr WORD kLineSectionSize = 284;

// Line function ranges.
inline constexpr DWORD kFirstInkLineId = 201, kLastInkLineId = 259;
inline constexpr DWORD kFirstPageLineId = 201, kLastPageLineId = 399;
inline constexpr DWORD kFirstPagePropertyId = 400, kLastPagePropertyId = 402;

// Ids of the line functions whose rows carry a rule.
namespace LineRuleId {
inline constexpr DWORD SilentMode = 210, FastFeed = 211, PaperSource = 213, Monitor = 222, PaperThick = 228;
inline constexpr DWORD PaperWidth = 230, SelectiveComp = 238, Barcode = 255, Clip = 257, PageBarcode = 323;
} // namespace LineRuleId

// The rows of a line; null for an id without a row. The third line's rows
// come before the page rows: an id they lack goes to the page rows.
const SItemRow* FindInkLineRow(DWORD id);
const SItemRow* InkLineRows(std::size_t& count);
const SItemRow* FindPageLineRow(DWORD id);
const SItemRow* PageLineRows(std::size_t& count);
const SItemRow* FindLIJLineRow(DWORD id);
const SItemRow* LIJLineRows(std::size_t& count);
const SItemRow* FindPagePropertyRow(DWORD id);
const SItemRow* PagePropertyRows(std::size_t& count);

// The line functions that the single-field access reads and writes; null for
// an id the line does not answer that way.
const SItemRow* FindInkAccessRow(DWORD id, bool forWriting);
const SItemRow* FindPageAccessRow(DWORD id);

} // namespace ConvDev
