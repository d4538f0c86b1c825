// The item map of the private DEVMODE: for every function id of the common
// section, where its value is stored and how (see RecordItemCoding.h), which
// public field mirrors it and whether the converter applies a rule of its own
// in either direction. Also the single-item view that launchers read and the
// merge of public fields into the converter's image.
#pragma once

#include <cstddef>

#include "datamgr/RecordItemCoding.h"
#include "platform/WinTypes.h"

namespace ConvDev {

// Public DEVMODE fields the item map uses.
namespace PublicField {
inline constexpr WORD Orientation = 76, PaperSize = 78, PaperLength = 80, PaperWidth = 82, Copies = 86;
inline constexpr WORD DefaultSource = 88, PrintQuality = 90, Color = 92, Duplex = 94, YResolution = 96;
inline constexpr WORD Collate = 100, IcmMethod = 188, IcmIntent = 192, MediaType = 196, Fields = 72;
} // namespace PublicField

// Places of the private part the rules of the converter read or write.
namespace ItemPlace {
inline constexpr WORD Function132 = 276, Level = 344, Function160 = 356, Function161 = 358, Colour = 360;
inline constexpr WORD MediaType = 364, Colour6 = 368, Quality = 370, Resolution = 374, ResolutionH = 376;
inline constexpr WORD ResolutionV = 378, Source = 380, Paper = 386, PaperWidth = 388, PaperLength = 390;
inline constexpr WORD Margins = 392, UserWidth = 400, UserLength = 402, UserWidthInch = 404;
inline constexpr WORD UserLengthInch = 406, JobFlags = 1504, Flags1508 = 1508, Flags1512 = 1512;
inline constexpr WORD Paper2Width = 1520, Paper2Length = 1522, Margins2 = 1524, Paper2 = 1532;
inline constexpr WORD PagesPerSheet = 1536, Poster = 1540, Function24 = 1544, Flags1548 = 1548;
inline constexpr WORD Function27 = 1552, Function28 = 1554, StampSlot0 = 1560, StampText0 = 1568;
inline constexpr WORD StampId0 = 2144, StampFlags0 = 2280, Flags2308 = 2308, PrinterFlags = 2312;
inline constexpr WORD StateWord = 2316, Colour812 = 2392, Copies = 2410, Words2412 = 2412;
inline constexpr WORD Words2416 = 2416, Words2418 = 2418, Function167 = 2422, Flags2448 = 2448;
inline constexpr WORD StampSlot1 = 2452, StampId1 = 3036, JobKind = 3188, Flags3192 = 3192;
inline constexpr WORD MarginIndex = 3356, MarginIndex2 = 3362, Function145 = 3420, Function145Digit = 3422;
inline constexpr WORD Function150 = 3424, Flags3432 = 3432, SkipProhibit = 3436, Function73 = 3526;
inline constexpr WORD ModelFlags = 3528, Flags3532 = 3532;
} // namespace ItemPlace

// The DEVMODE sizes the single-item access needs.
inline constexpr DWORD kItemAccessMinSize = 3924;

// Function-id ranges with a home of their own.
inline constexpr DWORD kFirstPropertyId = 151, kLastPropertyId = 200;
inline constexpr DWORD kFirstLineId = 201, kLastLineId = 399;
inline constexpr DWORD kFirstStampId0 = 40, kLastStampId0 = 72, kFirstStampId1 = 411, kLastStampId1 = 440;
inline constexpr DWORD kFirstExtraId = 481, kLastExtraId = 500;

bool IsPropertyFunction(DWORD id);
bool IsExtraAreaFunction(DWORD id);
// The stamp slot (0 or 1) of a stamp function; -1 for other ids.
int StampSlotOf(DWORD id);

// The row of a function in the item map; null for an id without a row.
const SItemRow* FindDevmodeItemRow(DWORD id);
// All rows, in id order.
const SItemRow* DevmodeItemRows(std::size_t& count);
// The row of the single-item access (IConvDev::GetDEVMODEItem); null when
// the item is not readable that way.
const SItemRow* FindDevmodeAccessRow(DWORD id);
const SItemRow* DevmodeAccessRows(std::size_t& count);

// Copies the public fields that both records declare in dmFields from a
// caller's DEVMODE into the converter's image. Both hold at least the 220
// public bytes. 0 for a null pointer, else 1.
int MergePublicFields(const BYTE* source, BYTE* destination);

} // namespace ConvDev
