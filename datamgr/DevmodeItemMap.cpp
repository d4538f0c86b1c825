/*
 * Ties numeric print items to their places in a devmode image and copies public fields from one
 * image to another. Two row tables serve the lookups by id: the item map and the launchers' view,
 * the second filled partly with rows copied out of the first. Each is built on first use, stays
 * unchanged afterwards and has to be in ascending id order, because lookups are binary searches.
 * Items that no plain field or bit can express bring their own coder functions, which keep no
 * state outside the image, so items sharing bits see each other's writes. The public merge works
 * on the images directly and uses neither table.
 */
#include "datamgr/DevmodeItemMap.h"

#include <algorithm>
#include <array>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/DevMode.h"

namespace ConvDev {

namespace {

using FW = FieldWidth;
using namespace ItemPlace;

constexpr BYTE kWrite = RowRule::WriteRule;
constexpr BYTE kRead = RowRule::ReadRule;

// --- coders of the rows that fit no general form ------------------------------

constexpr DWORD kBitClientOption2 = Bit(27);

// 17: the value 2 sets bit 27 and keeps bit 1.
void Encode17(BYTE* image, LONG value)
{
    // The early return is what leaves bit 1 alone, so the choice it held before is still in the
    // image while the value is 2.
    if (value == 2) {
        SetBits(image, Flags1508, kBitClientOption2, true);
        return;
    }
    // Bit 27 has to be cleared here, or an earlier 2 would still show in the image. After that 0
    // leaves both bits clear, and any other value, such as 1, leaves only bit 1 set.
    SetBits(image, Flags1508, kBitClientOption2, false);
    SetBits(image, Flags1508, Bit(1), value != 0);
}

// A value stored as one of a few codes in a field, with an enable bit.
struct SFieldCode {
    // The item's value as callers pass and receive it.
    LONG value;
    // The number kept in the record field for that value.
    LONG code;
};
// The stored code differs from the item value: value 3 is stored as 6 and value 5 as 9. Value 0
// has no entry and therefore means off.
constexpr SFieldCode kPagesPerSheetCodes[] = {{1, 2}, {2, 4}, {3, 6}, {4, 8}, {5, 9}, {6, 16}};
// The codes are negative, so the field must be read back as signed. Value 1 is stored as -4, which
// is 0xFFFC in 16 bits; read unsigned it would be 65532 and match no entry.
constexpr SFieldCode kPosterCodes[] = {{1, -4}, {2, -1}, {3, -2}, {4, -3}};
constexpr DWORD kPagesPerSheetOn = Bit(8);
constexpr DWORD kPosterOn = Bit(10);

// Writes the code and its enable bit together so that they cannot disagree. A value missing from
// the table, 0 included, stores code 0 and clears the bit, so an unknown value and off look the
// same afterwards.
template <std::size_t N>
void EncodeCodedField(BYTE* image, WORD field, DWORD enableBit, const SFieldCode (&codes)[N], LONG value)
{
    const auto found = std::find_if(std::begin(codes), std::end(codes),
                                    [value](const SFieldCode& c) { return c.value == value; });
    const bool known = found != std::end(codes);
    WriteRecordU16(image, field, static_cast<WORD>(known ? found->code : 0));
    SetBits(image, Flags1508, enableBit, known);
}

// The enable bit is tested first, so a code left in the field while the bit is clear is ignored. A
// code that is not in the table reads as 0 even with the bit set.
template <std::size_t N>
LONG DecodeCodedField(const BYTE* image, WORD field, FieldWidth width, DWORD enableBit, const SFieldCode (&codes)[N])
{
    if (!TestBits(image, Flags1508, enableBit)) {
        return 0;
    }
    // Codes are compared as signed LONG values, so the width passed in has to match the sign of
    // the table's codes.
    const LONG stored = ReadField(image, field, width);
    const auto found = std::find_if(std::begin(codes), std::end(codes),
                                    [stored](const SFieldCode& c) { return c.code == stored; });
    return found != std::end(codes) ? found->value : 0;
}

// For example, value 4 writes 8 and sets bit 8 of the word at 1508, while value 7 writes 0 and
// clears that bit.
void Encode20(BYTE* image, LONG value)
{
    EncodeCodedField(image, PagesPerSheet, kPagesPerSheetOn, kPagesPerSheetCodes, value);
}

LONG Decode20(const BYTE* image)
{
    return DecodeCodedField(image, PagesPerSheet, FW::U16, kPagesPerSheetOn, kPagesPerSheetCodes);
}

// For example, value 2 writes -1 and sets bit 10 of the word at 1508; value 0 writes 0 and clears
// it.
void Encode23(BYTE* image, LONG value) { EncodeCodedField(image, Poster, kPosterOn, kPosterCodes, value); }

// Uses I16 where item 20 uses U16, because the poster codes are negative.
LONG Decode23(const BYTE* image) { return DecodeCodedField(image, Poster, FW::I16, kPosterOn, kPosterCodes); }

// 24 is kept as the 16-bit complement of the value.
LONG Decode24(const BYTE* image) { return static_cast<LONG>(static_cast<WORD>(~ReadRecordU16(image, Function24))); }

constexpr LONG kLastFunction27Value = 3;

// The range is checked on the full LONG before the cast to 16 bits. 65537 is therefore stored as 0
// and not cut down to 1; negative values also become 0.
void Encode27(BYTE* image, LONG value)
{
    const bool known = value >= 0 && value <= kLastFunction27Value;
    WriteRecordU16(image, Function27, static_cast<WORD>(known ? value : 0));
}

constexpr WORD kField37 = 1534;

// Only the value 1 counts as on. Any other value, 2 for example, is stored as 0.
void Encode37(BYTE* image, LONG value) { WriteRecordU16(image, kField37, value == 1 ? 1 : 0); }

// A field holding something other than 0 or 1 reads as 0, so the answer is limited to those two
// values.
LONG Decode37(const BYTE* image) { return ReadRecordU16(image, kField37) == 1 ? 1 : 0; }

// 73 and 134 share bit 10 of the word at 2308.
constexpr DWORD kShared73And134 = Bit(10);

// Keeps the value in its own field and repeats whether it is non-zero in the shared bit. Writing
// 73 thus also changes the bit on which item 134 is based: 5 stores 5 and sets it, 0 stores 0 and
// clears it.
void Encode73(BYTE* image, LONG value)
{
    WriteRecordU16(image, Function73, static_cast<WORD>(value));
    SetBits(image, Flags2308, kShared73And134, value != 0);
}

// 76: bits 22 and 23 of the word at 2308 with bits 16 and 17 of the word at
// 3432.
struct STwoWordCode {
    LONG value;
    DWORD first;  // bits of the first word
    DWORD second; // bits of the second word
};

// The masks name every bit the item owns in each word. A new entry in the code table must stay
// inside them, or its bits would not be cleared when the value changes.
constexpr DWORD k76First = Bit(22) | Bit(23);
constexpr DWORD k76Second = Bit(16) | Bit(17);
constexpr STwoWordCode k76Codes[] = {
    {1, Bit(22), 0},
    {10, Bit(22), Bit(17)},
    {2, Bit(22) | Bit(23), 0},
    {14, Bit(22) | Bit(23), Bit(17)},
    {13, Bit(22), Bit(16) | Bit(17)},
};

// Stores a value as a bit pattern spread over two words. A value not found in the table takes the
// pattern of the entry passed as the fallback; bits outside the two masks keep their state.
void EncodeTwoWords(BYTE* image, WORD firstWord, DWORD firstMask, WORD secondWord, DWORD secondMask,
                    const STwoWordCode* codes, std::size_t count, LONG value, const STwoWordCode& other)
{
    const STwoWordCode* code = std::find_if(codes, codes + count,
                                            [value](const STwoWordCode& c) { return c.value == value; });
    if (code == codes + count) {
        // The fallback may be a temporary made in the call, so this pointer must not outlive the
        // function.
        code = &other;
    }
    // All owned bits are cleared before the new ones are set, because setting alone would keep old
    // ones. Going from 14 to 1 for item 76 has to drop bit 23 here and bit 17 in the second word.
    SetBits(image, firstWord, firstMask, false);
    SetBits(image, firstWord, code->first, true);
    SetBits(image, secondWord, secondMask, false);
    SetBits(image, secondWord, code->second, true);
}

// Value 10 sets bit 22 in the first word and bit 17 in the second. 0 and any value outside the
// table clear all four bits, which reads back as 0.
void Encode76(BYTE* image, LONG value)
{
    EncodeTwoWords(image, Flags2308, k76First, Flags3432, k76Second, k76Codes, std::size(k76Codes), value, {0, 0, 0});
}

LONG Decode76(const BYTE* image)
{
    // Each table entry has bit 22 set, so without it the item is off whatever the other three bits
    // hold.
    if (!TestBits(image, Flags2308, Bit(22))) {
        return 0;
    }
    // Bit 23 separates 2 and 14 from the rest, and bit 17 then tells those two apart.
    if (TestBits(image, Flags2308, Bit(23))) {
        return TestBits(image, Flags3432, Bit(17)) ? 14 : 2;
    }
    // Bit 16 must be tested before bit 17: the pattern of 13 has both, and testing bit 17 first
    // would turn 13 into 10.
    if (TestBits(image, Flags3432, Bit(16))) {
        return 13;
    }
    return TestBits(image, Flags3432, Bit(17)) ? 10 : 1;
}

// 145: the level digit or bit 12, chosen by bit 26 of the printer flags.
constexpr DWORD kPrinterFlagLevelDigit = Bit(26);
constexpr DWORD kFunction145Bit = Bit(12);

LONG Decode145(const BYTE* image)
{
    // With the printer flag set the whole 16-bit field is returned, so levels above 1 are
    // possible; without it the answer is only 0 or 1.
    if (TestBits(image, PrinterFlags, kPrinterFlagLevelDigit)) {
        return ReadRecordU16(image, Function145);
    }
    return TestBits(image, Flags2308, kFunction145Bit) ? 1 : 0;
}

// 149: bits 27 and 28 of the word at 2308 with bits 18 and 19 of 3432.
constexpr DWORD k149First = Bit(27) | Bit(28);
constexpr DWORD k149Second = Bit(18) | Bit(19);
// Here 0 is a real setting with bits 27 and 28 set, not the off state. Off is the empty pattern,
// which no entry has.
constexpr STwoWordCode k149Codes[] = {
    {0, k149First, 0},
    {1, Bit(27), 0},
    {2, k149First, Bit(18)},
    {3, k149First, Bit(19)},
    {4, k149First, Bit(18) | Bit(19)},
};

// A value outside the table, among them the 9 that the decoder gives for off, clears all four
// bits. So 9 survives a write and a read, and 7 comes back as 9.
void Encode149(BYTE* image, LONG value)
{
    EncodeTwoWords(image, Flags2308, k149First, Flags3432, k149Second, k149Codes, std::size(k149Codes), value,
                   {0, 0, 0});
}

LONG Decode149(const BYTE* image)
{
    constexpr LONG kOff = 9;
    if (!TestBits(image, Flags2308, Bit(27))) {
        return kOff;
    }
    // Value 1 is the one entry without bit 28, so the second word need not be looked at.
    if (!TestBits(image, Flags2308, Bit(28))) {
        return 1;
    }
    // With bits 27 and 28 set, bits 18 and 19 choose the value: neither gives 0, bit 18 alone 2,
    // bit 19 alone 3, and both 4.
    const bool b18 = TestBits(image, Flags3432, Bit(18));
    if (TestBits(image, Flags3432, Bit(19))) {
        return b18 ? 4 : 3;
    }
    return b18 ? 2 : 0;
}

// 441, 442, 443 and 850 share bit 8 of the word at 2448 and the job kind at
// 3188: kinds 3 and 4 belong to 443 and 850.
constexpr DWORD kJobKindOn = Bit(8);
constexpr DWORD kJobKind443 = 3;
constexpr DWORD kJobKind850 = 4;

// Looks at the kind alone, not at bit 8. Callers for which the on state matters test the bit
// themselves.
bool JobKindIsSpecial(const BYTE* image)
{
    const DWORD kind = ReadRecordU32(image, JobKind);
    return kind == kJobKind443 || kind == kJobKind850;
}

// While the kind is 3 or 4 the shared bit belongs to 443 or 850, so the write is dropped.
// Otherwise writing 0 to 441 would switch one of those off.
void Encode441(BYTE* image, LONG value)
{
    if (!JobKindIsSpecial(image)) {
        SetBits(image, Flags2448, kJobKindOn, value != 0);
    }
}

// Together with the decoders of 443 and 850 this makes the three exclusive: with bit 8 set, kind 3
// reads as 443, kind 4 as 850, and any other kind as 441.
LONG Decode441(const BYTE* image) { return TestBits(image, Flags2448, kJobKindOn) && !JobKindIsSpecial(image) ? 1 : 0; }

// The kind is protected only while a special job is really on. With bit 8 clear, a leftover 3 or 4
// may be overwritten, unlike in the write of 441, which looks at the kind alone.
void Encode442(BYTE* image, LONG value)
{
    if (!(TestBits(image, Flags2448, kJobKindOn) && JobKindIsSpecial(image))) {
        WriteRecordU32(image, JobKind, static_cast<DWORD>(value));
    }
}

// A special kind is hidden as 0 whether bit 8 is set or not, so callers do not take 3 or 4 for a
// value of this item.
LONG Decode442(const BYTE* image)
{
    return JobKindIsSpecial(image) ? 0 : static_cast<LONG>(ReadRecordU32(image, JobKind));
}

// Both conditions are needed: kind 3 with bit 8 clear is only a leftover and reads as 0.
LONG Decode443(const BYTE* image)
{
    return TestBits(image, Flags2448, kJobKindOn) && ReadRecordU32(image, JobKind) == kJobKind443 ? 1 : 0;
}

LONG Decode850(const BYTE* image)
{
    return TestBits(image, Flags2448, kJobKindOn) && ReadRecordU32(image, JobKind) == kJobKind850 ? 1 : 0;
}

// 812: the colour bytes as 0x00RRGGBB (red at 2394, green 2393, blue 2392).
LONG Decode812(const BYTE* image)
{
    // The bytes widen to int before the shifts, so nothing is lost and the top byte stays 0. Red
    // 0x12, green 0x34 and blue 0x56 give 0x123456.
    return static_cast<LONG>((image[Colour812 + 2] << 16) | (image[Colour812 + 1] << 8) | image[Colour812]);
}

// --- the table ----------------------------------------------------------------

SItemRow Public(SItemRow row, WORD field, FieldWidth width, DWORD bit, DWORD writeBit = 0)
{
    // Adds the PublicWins rule along with the public field. Rows 15 and 16 call WithPublic
    // directly and so name a public field without getting that rule here.
    return WithPublic(WithRules(row, RowRule::PublicWins), field, width, bit, writeBit);
}

SItemRow Rules(SItemRow row, BYTE rules) { return WithRules(row, rules); }

SItemRow Coders(SItemRow row, EncodeFn encode, DecodeFn decode) { return WithCoders(row, encode, decode); }

// Item 26 stores 1 as both bits and 2 as bit 12 alone. A test for bit 12 also holds for the pair,
// which is why the pair stands first in that row's read list.
constexpr DWORD kBoth = Bit(12) | Bit(13);

// Nothing sorts these rows, so a new one must be inserted at its place by id, or the binary search
// may miss it and others. Ids in the gaps, such as 40 to 72, have no row and are not found,
// whereas an id with a ZeroRow is found.
std::vector<SItemRow> BuildItemMap()
{
    std::vector<SItemRow> rows = {
        ZeroRow(0),
        Public(FieldRow(1, MediaType, FW::U16), PublicField::MediaType, FW::U32, DM_MEDIATYPE),
        FieldRow(2, 366, FW::U16),
        Rules(FieldRow(3, Quality, FW::U16), kWrite | kRead),
        FieldRow(4, 372, FW::U16),
        Rules(FieldRow(5, Resolution, FW::U16), kWrite | kRead),
        Rules(FieldRow(6, Colour6, FW::U16), kWrite | kRead),
        Rules(FieldRow(7, Source, FW::U16), kWrite | kRead),
        FieldRow(8, 382, FW::U16),
        Rules(FieldRow(9, Paper, FW::U16), kWrite | kRead),
        Rules(FieldRow(10, UserWidth, FW::U16), kRead),
        Rules(FieldRow(11, UserLength, FW::U16), kRead),
        Rules(FieldRow(12, UserWidthInch, FW::U16), kRead),
        Rules(FieldRow(13, UserLengthInch, FW::U16), kRead),
        Public(FieldRow(14, Copies, FW::U16), PublicField::Copies, FW::I16, DM_COPIES),
        Rules(WithPublic(BitRow(15, Flags1508, 0), PublicField::Collate, FW::I16, DM_COLLATE), kRead),
        Rules(WithPublic(CodedRow(16, Flags1508, Bit(5), {{1, 0}}, Bit(5), {{Bit(5), Bit(5), 2}}, 1),
                         PublicField::Orientation, FW::I16, DM_ORIENTATION),
              kRead),
        Coders(CodedRow(17, Flags1508, Bit(1) | kBitClientOption2, {}, 0,
                        {{kBitClientOption2, kBitClientOption2, 2}, {Bit(1), Bit(1), 1}}, 0),
               Encode17, nullptr),
        BitRow(18, Flags1508, 2),
        BitRow(19, Flags1508, 3),
        Coders(FieldRow(20, PagesPerSheet, FW::U16), Encode20, Decode20),
        FieldRow(21, 1538, FW::U16),
        BitRow(22, Flags1508, 9),
        Coders(FieldRow(23, Poster, FW::I16), Encode23, Decode23),
        Rules(Coders(FieldRow(24, Function24, FW::U32), nullptr, Decode24), kWrite),
        Rules(CodedRow(25, Flags1548, 0x7, {}, 0, {{Bit(1), Bit(1), 1}, {Bit(2), Bit(2), 1}, {Bit(0), Bit(0), 2}}, 0),
              kWrite),
        Rules(CodedRow(26, Flags1508, kBoth, {{1, kBoth}, {2, Bit(12)}}, 0, {{kBoth, kBoth, 1}, {Bit(12), Bit(12), 2}},
                       0),
              kRead),
        Rules(Coders(FieldRow(27, Function27, FW::U16), Encode27, nullptr), kRead),
        Rules(FieldRow(28, Function28, FW::I16), kRead),
        FieldRow(29, 1556, FW::I16),
        BitIfOneRow(30, Flags1508, 14),
        BitRow(31, Flags1508, 16),
        BitRow(32, Flags1508, 17),
        FieldRow(33, 1558, FW::U16),
        CodedRow(34, Flags1508, Bit(6) | Bit(7), {{1, Bit(6) | Bit(7)}, {2, Bit(6)}}, 0,
                 {{Bit(6) | Bit(7), Bit(6) | Bit(7), 1}, {Bit(6), Bit(6), 2}}, 0),
        Rules(FieldRow(35, Paper2, FW::U16), kWrite | kRead),
        Rules(FieldRow(36, 1516, FW::U16), kWrite),
        Coders(FieldRow(37, kField37, FW::U16), Encode37, Decode37),
        CodedRow(38, Flags2308, Bit(7) | Bit(8), {{2, Bit(7) | Bit(8)}, {0, 0}}, Bit(7),
                 {{Bit(7) | Bit(8), Bit(7) | Bit(8), 2}, {Bit(7), Bit(7), 1}}, 0),
        CodedRow(39, Flags1512, Bit(3) | Bit(4), {{2, Bit(3) | Bit(4)}, {0, 0}}, Bit(4),
                 {{Bit(3) | Bit(4), Bit(3) | Bit(4), 2}, {Bit(4), Bit(4), 1}}, 0),
        Coders(FieldRow(73, Function73, FW::U16), Encode73, nullptr),
        BitRow(74, Flags2308, 19),
        NoEffectRow(75),
        Coders(CustomRow(76, nullptr, nullptr), Encode76, Decode76),
        BitIfOneRow(77, Flags1512, 6),
        Rules(FieldRow(78, PublicField::Color, FW::I16), kWrite),
        BitIfOneRow(79, Flags2308, 18),
        BitRow(80, 452, 9),
        FieldRow(81, 408, FW::U16),
        FieldRow(82, 410, FW::U16),
        FieldRow(83, 412, FW::U16),
        FieldRow(84, 414, FW::U16),
        FieldRow(85, 416, FW::I16),
        FieldRow(86, 418, FW::I16),
        FieldRow(87, 420, FW::I16),
        FieldRow(88, 422, FW::I16),
        FieldRow(89, 424, FW::I16),
        FieldRow(90, 426, FW::I16),
        FieldRow(91, 434, FW::U16),
        FieldRow(92, 428, FW::I16),
        FieldRow(93, 430, FW::I16),
        FieldRow(94, 432, FW::I16),
        FieldRow(95, 438, FW::U16),
        FieldRow(96, 444, FW::U32),
        FieldRow(97, 448, FW::U32),
        BitRow(98, 440, 0),
        BitRow(99, 440, 2),
        Public(FieldRow(100, 456, FW::U32), PublicField::IcmMethod, FW::U32, DM_ICMMETHOD, DM_ICMMETHOD),
        TextRow(101, 464, 260),
        Public(FieldRow(102, 460, FW::U32), PublicField::IcmIntent, FW::U32, DM_ICMINTENT, DM_ICMINTENT),
        TextRow(103, 984, 260),
        BitRow(104, JobFlags, 0),
        FieldRow(105, 2298, FW::I16),
        FieldRow(106, 2296, FW::I16),
        FieldRow(107, 2302, FW::I16),
        FieldRow(108, 2300, FW::I16),
        FieldRow(109, 384, FW::U16),
        NoEffectRow(110),
        Rules(FieldRow(111, 2304, FW::U32), kRead),
        CodedRow(112, Flags2308, Bit(0) | Bit(3), {{2, Bit(3)}, {0, 0}}, Bit(0),
                 {{Bit(3), Bit(3), 2}, {Bit(0), Bit(0), 1}}, 0),
        BitRow(113, Flags2308, 1),
        FieldRow(114, 278, FW::U16),
        ZeroRow(115),
        ZeroRow(116),
        WithKeepBit(Public(FieldRow(117, 2320, FW::U16), PublicField::Duplex, FW::I16, DM_DUPLEX), Flags1508, 16),
        FieldRow(118, 346, FW::U16),
        FieldRow(119, 348, FW::U32),
        BitRow(120, Flags2308, 16),
        BitRow(121, Flags2308, 2),
        BitRow(122, Flags2308, 5),
        BitRow(123, Flags2308, 6),
        FieldRow(124, 2322, FW::U8),
        FieldRow(125, 2323, FW::U8),
        FieldRow(126, 2324, FW::U8),
        FieldRow(127, 2325, FW::U8),
        FieldRow(128, 2326, FW::U8),
        FieldRow(129, 2327, FW::U8),
        BitRow(130, Flags2308, 17),
        BitRow(131, Flags1512, 1),
        FieldRow(132, Function132, FW::U16),
        BitRow(133, Flags2308, 9),
        BitRow(134, Flags2308, 10),
        ZeroRow(135),
        FieldRow(136, 2424, FW::U16),
        FieldRow(137, 2426, FW::U16),
        FieldRow(138, 2434, FW::U16),
        FieldRow(139, 2432, FW::U16),
        FieldRow(140, 2428, FW::U16),
        FieldRow(141, 2430, FW::U16),
        CodedRow(142, Flags1512, Bit(20) | Bit(21), {{2, Bit(20) | Bit(21)}, {1, Bit(20)}}, 0,
                 {{Bit(20) | Bit(21), Bit(20) | Bit(21), 2}, {Bit(20), Bit(20), 1}}, 0),
        BitRow(143, Flags2308, 20),
        FieldRow(144, 2408, FW::U16, 360),
        Rules(Coders(FieldRow(145, Function145, FW::U16), nullptr, Decode145), kWrite),
        CodedRow(146, Flags2308, Bit(13) | Bit(15), {{2, Bit(13)}, {1, Bit(13) | Bit(15)}}, 0,
                 {{Bit(13) | Bit(15), Bit(13) | Bit(15), 1}, {Bit(13), Bit(13), 2}}, 0),
        BitRow(147, Flags2308, 25),
        BitIfOneRow(148, Flags2308, 24),
        Coders(CustomRow(149, nullptr, nullptr), Encode149, Decode149),
        Rules(FieldRow(150, Function150, FW::U16), kRead),
        Coders(BitRow(441, Flags2448, 8), Encode441, Decode441),
        Coders(FieldRow(442, JobKind, FW::U32), Encode442, Decode442),
        Rules(Coders(CustomRow(443, nullptr, nullptr), nullptr, Decode443), kWrite),
        TextRow(444, 3212, 16),
        TextRow(445, 3244, 16),
        TextRow(446, 3196, 5),
        BitRow(447, Flags2448, 9),
        BitRow(448, Flags3192, 0),
        BitRow(449, Flags3192, 1),
        BitRow(450, Flags2448, 12),
        Rules(TextRow(451, 3276, 16), kRead),
        Rules(TextRow(452, 3308, 21), kRead),
        ZeroRow(453),
        ZeroRow(454),
        ZeroRow(455),
        ZeroRow(456),
        ZeroRow(457),
        BitRow(458, Flags1512, 7),
        FieldRow(459, 2440, FW::U16),
        BitRow(460, Flags2308, 29),
        BitRow(461, Flags2308, 30),
        CodedRow(462, Flags2308, Bit(29) | Bit(30) | Bit(31), {{0, Bit(29)}, {1, Bit(31) | Bit(30)}}, Bit(31) | Bit(29),
                 {{Bit(31), Bit(31), 1}}, 0),
        FieldRow(463, 3440, FW::U16),
        FieldRow(464, 3442, FW::U16),
        BitRow(465, Flags3432, 5),
        FieldRow(466, 3448, FW::U16),
        BitRow(467, Flags3432, 7),
        TextRow(468, 3460, 24),
        BitRow(469, Flags3432, 10),
        BitRow(470, Flags3432, 15),
        BitRow(471, Flags3432, 13),
        BitRow(472, Flags3432, 14),
        FieldRow(473, 2406, FW::U16),
        FieldRow(474, 3702, FW::U16),
        FieldRow(475, 1542, FW::U16),
        BitRow(476, Flags3432, 22),
        FieldRow(477, 2401, FW::U8),
        ZeroRow(478),
        ZeroRow(479),
        ZeroRow(480),
        BitRow(801, Flags3532, 1),
        TextRow(802, 3536, 84, Coding::Utf8Text),
        ZeroRow(803),
        Rules(BitRow(804, Flags3532, 0), kWrite),
        CodedRow(805, Flags3532, Bit(3), {{1, 0}}, Bit(3), {{Bit(3), Bit(3), 2}}, 1),
        BitRow(806, Flags3532, 4),
        ZeroRow(807),
        ZeroRow(808),
        ZeroRow(809),
        ZeroRow(810),
        TextRow(811, 3644, 22),
        Rules(Coders(CustomRow(812, nullptr, nullptr), nullptr, Decode812), kWrite | kRead),
        TextRow(813, 2328, 32),
        FieldRow(814, 2400, FW::U8),
        ZeroRow(815),
        BitRow(816, 2396, 0),
        BitRow(817, 2396, 1),
        BitRow(818, 2396, 2),
        BitRow(819, Flags3432, 9),
        CodedRow(820, 3688, Bit(0), {{1, 0}}, Bit(0), {{Bit(0), 0, 1}}, 0),
        CodedRow(821, 3688, Bit(1), {{1, 0}}, Bit(1), {{Bit(1), 0, 1}}, 0),
        BitRow(822, 3688, 2),
        FieldRow(823, 3692, FW::U16),
        BitRow(824, 3688, 3),
        BitRow(825, 3688, 16),
        FieldRow(826, 3696, FW::U16),
        FieldRow(827, 3694, FW::U16),
        BitRow(828, 3688, 17),
        FieldRow(829, 3698, FW::U16),
        FieldRow(830, 3700, FW::U16),
    };
    // These ids must follow 830 and precede 841, so they are added between the two lists to keep
    // the order ascending.
    for (DWORD id = 831; id <= 840; ++id) {
        rows.push_back(ZeroRow(id));
    }
    const SItemRow tail[] = {
        FieldRow(841, 2402, FW::U16),
        FieldRow(842, 2404, FW::U16),
        Rules(BitRow(843, Flags3432, 11), kWrite | kRead),
        BitRow(844, Flags3432, 12),
        BitRow(845, Flags3432, 20),
        NoEffectRow(846),
        BitRow(847, Flags3432, 23),
        BitRow(848, Flags3432, 24),
        ZeroRow(849),
        Rules(Coders(CustomRow(850, nullptr, nullptr), nullptr, Decode850), kWrite),
        BitRow(851, Flags3192, 6),
        CodedRow(852, Flags3192, Bit(4), {{2, Bit(4)}}, 0, {{Bit(4), Bit(4), 2}}, 1),
        FieldRow(853, 3704, FW::U16),
        TextRow(854, 3706, 21, Coding::AnsiText),
        BitRow(855, Flags3192, 7),
    };
    // Appended last because its ids, 841 to 855, are the highest in the table.
    rows.insert(rows.end(), std::begin(tail), std::end(tail));
    return rows;
}

// The launchers' view reads most items as the item map stores them; the
// rows here are those it reads otherwise or that the map does not hold.
std::vector<SItemRow> BuildAccessRows()
{
    // Each id here must have a row in the item map, since the result of the lookup below is
    // dereferenced without a test. None may also appear in the list that follows, or the view
    // would hold two rows for one id.
    constexpr DWORD kAsInTheMap[] = {20,  22,  26,  28,  29,  30,  31,  82,  83,  112, 113, 114, 117, 121,
                                     122, 123, 124, 125, 126, 127, 128, 129, 131, 150, 443, 450, 470, 850};
    // Examples of the differences: 14 comes from the public copies field, 441 is bit 8 with no
    // check of the job kind, and 478 and 479 are real fields here but zero rows in the map.
    std::vector<SItemRow> rows = {
        FieldRow(14, PublicField::Copies, FW::I16),
        CodedRow(17, Flags1508, Bit(1), {}, 0, {{Bit(1), Bit(1), 2}}, 0),
        FieldRow(40, StampId0, FW::I16),
        BitRow(192, Flags3532, 0),
        BitRow(193, Flags3532, 2),
        CodedRow(196, Flags3532, Bit(3), {}, 0, {{Bit(3), Bit(3), 2}}, 1),
        BitRow(197, Flags3532, 4),
        FieldRow(411, StampId1, FW::I16),
        BitRow(441, Flags2448, 8),
        FieldRow(478, ResolutionH, FW::U16),
        FieldRow(479, ResolutionV, FW::U16),
    };
    for (DWORD id : kAsInTheMap) {
        // The row is copied, and the first call builds the item map if it does not exist yet. The
        // map must therefore never depend on this view while it is being built.
        rows.push_back(*FindDevmodeItemRow(id));
    }
    // The copied rows were appended after 479 although their ids start at 20, so the binary search
    // needs this sort.
    std::sort(rows.begin(), rows.end(), [](const SItemRow& a, const SItemRow& b) { return a.id < b.id; });
    return rows;
}

const std::vector<SItemRow>& ItemMap()
{
    // Built once on the first call, which C++ makes safe for several threads at a time. The vector
    // is const, so row pointers handed out from it stay valid while the static lives.
    static const std::vector<SItemRow> rows = BuildItemMap();
    return rows;
}

const std::vector<SItemRow>& AccessRows()
{
    static const std::vector<SItemRow> rows = BuildAccessRows();
    return rows;
}

const SItemRow* FindIn(const std::vector<SItemRow>& rows, DWORD id)
{
    // Finds the first row whose id is not below the wanted one, which need not be a match: in the
    // item map, 50 lands on the row of 73.
    const auto found = std::lower_bound(rows.begin(), rows.end(), id,
                                        [](const SItemRow& row, DWORD wanted) { return row.id < wanted; });
    // The end test comes first because an id above the last row, such as 900, gives an iterator
    // that must not be dereferenced.
    return found != rows.end() && found->id == id ? &*found : nullptr;
}

// --- public merge ---------------------------------------------------------------

struct SMergedField {
    // The bit of the public fields mask that must be set in both images before this field is
    // copied.
    DWORD bit;
    WORD offset;
    FieldWidth width;
};

// Orientation and the paper fields are left out because the merge handles them separately. The
// 16-bit widths are unsigned even for signed fields, which does no harm as the same 16 bits are
// written back.
constexpr SMergedField kMergedFields[] = {
    {DM_COPIES, PublicField::Copies, FW::U16},
    {DM_DEFAULTSOURCE, PublicField::DefaultSource, FW::U16},
    {DM_PRINTQUALITY, PublicField::PrintQuality, FW::U16},
    {DM_COLOR, PublicField::Color, FW::U16},
    {DM_DUPLEX, PublicField::Duplex, FW::U16},
    {DM_YRESOLUTION, PublicField::YResolution, FW::U16},
    {DM_COLLATE, PublicField::Collate, FW::U16},
    {DM_ICMMETHOD, PublicField::IcmMethod, FW::U32},
    {DM_ICMINTENT, PublicField::IcmIntent, FW::U32},
    {DM_MEDIATYPE, PublicField::MediaType, FW::U32},
};

// One offset serves both sides, so both images must have the same public layout.
void CopyField(const BYTE* source, BYTE* destination, WORD offset, FieldWidth width)
{
    WriteField(destination, offset, width, ReadField(source, offset, width));
}

constexpr DWORD kPaperSizeBits = DM_PAPERLENGTH | DM_PAPERWIDTH;
// Equals DMPAPER_USER, the Windows paper size code for a user-defined size.
constexpr LONG kUserPaper = 256;

} // namespace

bool IsPropertyFunction(DWORD id) { return id >= kFirstPropertyId && id <= kLastPropertyId; }

bool IsExtraAreaFunction(DWORD id) { return id >= kFirstExtraId && id <= kLastExtraId; }

// Slot 0 is a valid answer, so callers must test for a negative result, not for zero, to recognise
// an id that is no stamp item.
int StampSlotOf(DWORD id)
{
    if (id >= kFirstStampId0 && id <= kLastStampId0) {
        return 0;
    }
    if (id >= kFirstStampId1 && id <= kLastStampId1) {
        return 1;
    }
    return -1;
}

// Gives null for an id without a row. The row belongs to the static table and must not be freed.
const SItemRow* FindDevmodeItemRow(DWORD id) { return FindIn(ItemMap(), id); }

// The rows lie in one block in ascending id order; the pointer is good for exactly count entries.
const SItemRow* DevmodeItemRows(std::size_t& count)
{
    count = ItemMap().size();
    return ItemMap().data();
}

// Null here does not mean that the item is unknown: 18 has a row only in the item map, while 40
// has one only in this view.
const SItemRow* FindDevmodeAccessRow(DWORD id) { return FindIn(AccessRows(), id); }

const SItemRow* DevmodeAccessRows(std::size_t& count)
{
    count = AccessRows().size();
    return AccessRows().data();
}

// Copies a public field only when both images declare it, apart from the paper width and length.
// The result is 0 only for a null image; 1 does not mean that anything was copied.
int MergePublicFields(const BYTE* source, BYTE* destination)
{
    if (source == nullptr || destination == nullptr) {
        return 0;
    }
    const DWORD sourceFields = ReadRecordU32(source, PublicField::Fields);
    DWORD destinationFields = ReadRecordU32(destination, PublicField::Fields);
    const auto inBoth = [&](DWORD bit) { return (sourceFields & bit) != 0 && (destinationFields & bit) != 0; };

    if (inBoth(DM_ORIENTATION)) {
        CopyField(source, destination, PublicField::Orientation, FW::U16);
    }
    if (inBoth(DM_PAPERSIZE)) {
        CopyField(source, destination, PublicField::PaperSize, FW::U16);
    }
    // Either of the two size bits is enough to count as having sizes.
    const bool sizesInSource = (sourceFields & kPaperSizeBits) != 0;
    const bool sizesInDestination = (destinationFields & kPaperSizeBits) != 0;
    // The paper code is read whether or not the source declares it in its fields mask.
    const bool userPaper = ReadField(source, PublicField::PaperSize, FW::I16) == kUserPaper;
    // Sizes are copied when both sides declare them, or when the destination declares none and the
    // source paper is 256. With source paper 9 and no size bits in the destination nothing is
    // copied; with 256 both sizes are, even if the source has no size bits.
    if ((sizesInSource && sizesInDestination) || (!sizesInDestination && userPaper)) {
        // The destination has to declare the sizes it is about to receive, or a reader that goes
        // by the fields mask would ignore them. These are the only bits the merge adds to the
        // mask.
        if (!sizesInDestination) {
            destinationFields |= kPaperSizeBits;
            WriteRecordU32(destination, PublicField::Fields, destinationFields);
        }
        // Width and length travel as a pair, even if only one of the two bits is set, so the
        // destination does not end up with one measure from each image.
        CopyField(source, destination, PublicField::PaperWidth, FW::U16);
        CopyField(source, destination, PublicField::PaperLength, FW::U16);
    }
    for (const SMergedField& field : kMergedFields) {
        if (inBoth(field.bit)) {
            CopyField(source, destination, field.offset, field.width);
        }
    }
    return 1;
}

} // namespace ConvDev
