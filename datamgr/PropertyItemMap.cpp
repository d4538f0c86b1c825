/*
 * Builds one table that says where each device-property item sits in the record and how its value
 * is coded, and hands out rows by id or as a whole array. Callers pass a row on to the shared row
 * coders; nothing here reads or writes a record except the two coders of item 151, which its row
 * carries as function pointers.
 */
#include "datamgr/PropertyItemMap.h"

#include <algorithm>
#include <vector>

#include "datamgr/PrivateRecords.h"

namespace ConvDev {

namespace {

using FW = FieldWidth;

constexpr WORD kW56 = PropertyPlace::Flags56;
constexpr WORD kW76 = 76;
// Bit words are read and written as 32 bits, so this one covers bytes 110 to 113 and reaches into
// the word at 112; coding items 190 and 191 must therefore keep the other bits.
constexpr WORD kW110 = 110;
constexpr WORD kW1340 = 1340;

// 151 keeps the value in the upper 22 bits of its word.
constexpr WORD kItem151 = 60;
constexpr int kItem151Shift = 10;

// Replaces the whole word, so the low ten bits become 0: value 5 is stored as 5120.
void Encode151(BYTE* image, LONG value) { WriteRecordU32(image, kItem151, static_cast<DWORD>(value) << kItem151Shift); }

// The shift is unsigned, so 5120 gives 5 and the result is never negative.
LONG Decode151(const BYTE* image) { return static_cast<LONG>(ReadRecordU32(image, kItem151) >> kItem151Shift); }

std::vector<SItemRow> BuildRows()
{
    // Item 152 codes 3 as no bits, 1 as bit 0 and other values as both bits; reading tests bit 0
    // first, so a word with only bit 1 set still reads as 3.
    return {
        WithCoders(FieldRow(151, kItem151, FW::U32), Encode151, Decode151),
        CodedRow(152, kW76, Bit(0) | Bit(1), {{3, 0}, {1, Bit(0)}}, Bit(0) | Bit(1),
                 {{Bit(0), 0, 3}, {Bit(0) | Bit(1), Bit(0) | Bit(1), 2}}, 1),
        CodedRow(153, kW76, Bit(3), {{0, Bit(3)}}, 0, {{Bit(3), 0, 1}}, 0),
        FieldRow(154, 72, FW::U32),
        FieldRow(155, 64, FW::U16),
        FieldRow(156, 66, FW::U16),
        FieldRow(157, 68, FW::U16),
        FieldRow(158, 70, FW::U16),
        FieldRow(160, PropertyPlace::Item160, FW::U16),
        FieldRow(161, 86, FW::U16),
        BitRow(162, kW76, 4),
        BitRow(163, kW76, 5),
        BitRow(164, kW76, 8),
        BitRow(165, kW76, 9),
        FieldRow(166, 80, FW::U32),
        FieldRow(167, PropertyPlace::Item167, FW::U16),
        BitRow(168, kW76, 10),
        FieldRow(169, 1336, FW::U16),
        BitRow(170, kW56, 0),
        BitRow(171, kW56, 5),
        FieldRow(172, 94, FW::U16),
        FieldRow(173, 96, FW::U8),
        FieldRow(174, 97, FW::U8),
        FieldRow(175, 98, FW::U8),
        FieldRow(176, 99, FW::U8),
        FieldRow(177, 100, FW::U8),
        FieldRow(178, 101, FW::U8),
        BitRow(179, kW56, 6),
        FieldRow(180, 102, FW::U16),
        BitRow(181, kW56, 7),
        FieldRow(182, 104, FW::U16),
        BitRow(183, kW56, 8),
        FieldRow(184, 106, FW::U16),
        BitRow(185, kW56, 4),
        FieldRow(186, 92, FW::U16),
        BitRow(187, kW56, 9),
        FieldRow(188, 108, FW::U16),
        BitRow(189, kW56, 10),
        BitRow(190, kW110, 0),
        BitRow(191, kW110, 1),
        BitRow(192, kW56, 11),
        FieldRow(193, 1338, FW::U16),
        BitRow(194, kW76, 15),
        CodedRow(196, kW1340, Bit(0), {{1, 0}}, Bit(0), {{Bit(0), Bit(0), 2}}, 1),
        BitRow(197, kW1340, 1),
        BitRow(198, kW76, 11),
        FieldRow(199, 1344, FW::U16),
        FieldRow(200, 1346, FW::U16),
    };
}

const std::vector<SItemRow>& Rows()
{
    // Built on the first call and constant afterwards, so row pointers given to callers stay
    // valid.
    static const std::vector<SItemRow> rows = BuildRows();
    return rows;
}

} // namespace

const SItemRow* FindPropertyItemRow(DWORD id)
{
    const auto& rows = Rows();
    // Ids 159 and 195 have no row and end in null.
    const auto found = std::find_if(rows.begin(), rows.end(), [id](const SItemRow& row) { return row.id == id; });
    return found != rows.end() ? &*found : nullptr;
}

const SItemRow* PropertyItemRows(std::size_t& count)
{
    count = Rows().size();
    return Rows().data();
}

} // namespace ConvDev
