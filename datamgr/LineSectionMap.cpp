/*
 * Builds the tables that tell where line functions keep their values in a private record image,
 * and how a value becomes bits, words or text there. Four tables serve the ink, page, third-line
 * and page-property functions; each is built on first use, sorted by id and then kept, so row
 * pointers handed out stay valid. Functions whose value is spread over several places have their
 * own encoder and decoder working straight on the image. Ink and page places overlap (3840 is
 * function 203 in one, 307 in the other), so the caller must pick the table that fits the record.
 */
#include "datamgr/LineSectionMap.h"

#include <algorithm>
#include <vector>

#include "datamgr/PrivateRecords.h"

namespace ConvDev {

namespace {

using FW = FieldWidth;
using namespace InkPlace;

constexpr BYTE kWrite = RowRule::WriteRule;
constexpr BYTE kRead = RowRule::ReadRule;

// Takes the row by value and returns the changed copy, so wrappers can be nested inside a table
// entry, as function 255 does with coders first and a rule outside.
SItemRow Rules(SItemRow row, BYTE rules) { return WithRules(row, rules); }

SItemRow Coders(SItemRow row, EncodeFn encode, DecodeFn decode) { return WithCoders(row, encode, decode); }

// --- ink coders ----------------------------------------------------------------------

void Encode202(BYTE* image, LONG value) { WriteRecordU16(image, Function202, value == 1 ? 1 : 0); }

// Mirrors the encoder: only a stored 1 counts as on, so a value of 5 is written as 0 and read back
// as 0.
LONG Decode202(const BYTE* image) { return ReadRecordU16(image, Function202) == 1 ? 1 : 0; }

// 203 also marks flag word C.
void Encode203(BYTE* image, LONG value)
{
    WriteRecordU16(image, Function203, static_cast<WORD>(value));
    // The mark is set for every value, 0 included, and this encoder never clears it.
    SetBits(image, FlagsC, Bit(6), true);
}

// 245 is mirrored by bit 26 of the word at 2308.
void Encode245(BYTE* image, LONG value)
{
    SetBits(image, FlagsB, Bit(16), value != 0);
    // The third line's row for 245 uses this same bit as its only place, so the bit number must
    // stay equal in both.
    SetBits(image, LinePlace::Flags2308, Bit(26), value != 0);
}

// 255: bits 18 with 22 or 21 give 4 or 3, bit 18 alone 2, else bit 17.
LONG Decode255(const BYTE* image)
{
    const DWORD word = ReadRecordU32(image, FlagsB);
    // Bit 17 counts only while bit 18 is clear. Function 253 is stored in that same bit, so with
    // bit 18 clear, 255 reads 1 whenever 253 is on.
    if ((word & Bit(18)) == 0) {
        return (word & Bit(17)) != 0 ? 1 : 0;
    }
    // Bit 22 is tested before bit 21, so a word holding both reads 4. Value 3 is stored as bits 18
    // and 21: it passes this test and gives 3 below.
    if ((word & Bit(22)) != 0) {
        return 4;
    }
    return (word & Bit(21)) != 0 ? 3 : 2;
}

// Flag bit 0 of word E opens 216 and 217 for reading.
SItemRow GatedByE(DWORD id, int bit)
{
    const DWORD mask = Bit(bit);
    // Writing changes the function's own bit alone, while reading wants bit 0 as well. For 216
    // (bit 5) a word of 0x21 reads 1, but 0x20 reads 0 although the function's bit is set.
    return CodedRow(id, FlagsE, mask, {{0, 0}}, mask, {{Bit(0) | mask, Bit(0) | mask, 1}}, 0);
}

// A bit set for every value but 1, read back as 1 when clear.
SItemRow BitUnlessOne(DWORD id, WORD word, int bit)
{
    const DWORD mask = Bit(bit);
    // The coding keeps only "1 or not": a value of 2 sets the bit and comes back as 0.
    return CodedRow(id, word, mask, {{1, 0}}, mask, {{mask, 0, 1}}, 0);
}

std::vector<SItemRow> BuildInkRows()
{
    // Some rows share or border on others. Function 210 covers bits 1 to 4 of FlagsA, and bit 1 is
    // also function 211's, so the order of writing those two matters. Functions 246 to 252 are
    // seven adjacent bytes, 3908 to 3914, with the band height right behind at 3915; a wider field
    // would overwrite a neighbour. In 232 a value of 1 sets bit 16 only, 2 sets bits 16 and 17,
    // and a clear bit 16 reads 0 whatever bit 17 holds.
    return {
        BitRow(201, FlagsA, 0),
        CustomRow(202, Encode202, Decode202),
        Coders(FieldRow(203, Function203, FW::U16), Encode203, nullptr),
        FieldRow(204, 3842, FW::U16),
        FieldRow(205, 3844, FW::U16),
        FieldRow(206, 3846, FW::U16),
        FieldRow(207, 3850, FW::U16),
        FieldRow(208, 3852, FW::U16),
        FieldRow(209, 3854, FW::U16),
        Rules(CodedRow(LineRuleId::SilentMode, FlagsA, Bit(1) | Bit(2) | Bit(3) | Bit(4),
                       {{1, Bit(2)}, {2, Bit(3)}, {3, Bit(4)}}, 0,
                       {{Bit(3), Bit(3), 2}, {Bit(2), Bit(2), 1}, {Bit(4), Bit(4), 3}}, 0),
              kWrite | kRead),
        Rules(BitRow(LineRuleId::FastFeed, FlagsA, 1), kRead),
        BitRow(212, FlagsB, 2),
        Rules(BitRow(LineRuleId::PaperSource, FlagsB, 0), kWrite | kRead),
        FieldRow(214, Function214, FW::U16),
        FieldRow(215, Function215, FW::U16),
        GatedByE(216, 5),
        GatedByE(217, 6),
        BitRow(220, FlagsC, 0),
        BitRow(221, FlagsC, 2),
        Rules(NoEffectRow(LineRuleId::Monitor), kRead),
        BitUnlessOne(223, FlagsB, 5),
        BitRow(225, FlagsC, 3),
        BitRow(227, FlagsB, 6),
        Rules(BitRow(LineRuleId::PaperThick, FlagsB, 7), kRead),
        Rules(BitRow(LineRuleId::PaperWidth, FlagsB, 8), kRead),
        CodedRow(232, FlagsC, Bit(16) | Bit(17), {{0, 0}, {2, Bit(16) | Bit(17)}}, Bit(16),
                 {{Bit(16), 0, 0}, {Bit(17), Bit(17), 2}}, 1),
        BitRow(233, FlagsC, 18),
        BitRow(234, FlagsB, 3),
        BitRow(235, FlagsB, 12),
        BitRow(236, FlagsB, 13),
        BitRow(237, FlagsB, 15),
        Rules(BitRow(LineRuleId::SelectiveComp, FlagsB, 23), kRead),
        FieldRow(241, 3902, FW::U16),
        FieldRow(242, 3900, FW::U16),
        BitRow(243, FlagsB, 14),
        Coders(BitRow(245, FlagsB, 16), Encode245, nullptr),
        FieldRow(246, Function246, FW::U8),
        FieldRow(247, Function246 + 1, FW::U8),
        FieldRow(248, Function246 + 2, FW::U8),
        FieldRow(249, Function246 + 3, FW::U8),
        FieldRow(250, Function246 + 4, FW::U8),
        FieldRow(251, Function246 + 5, FW::U8),
        FieldRow(252, Function246 + 6, FW::U8),
        BitRow(253, FlagsB, 17),
        Rules(Coders(CodedRow(LineRuleId::Barcode, FlagsB, Bit(17) | Bit(18) | Bit(21) | Bit(22),
                              {{1, Bit(17)}, {2, Bit(18)}, {3, Bit(18) | Bit(21)}, {4, Bit(18) | Bit(22)}}, 0, {}, 0),
                     nullptr, Decode255),
              kWrite),
        Rules(BitRow(LineRuleId::Clip, FlagsB, 20), kWrite),
    };
}

// --- page coders ----------------------------------------------------------------------

using PagePlace::Flags3836;
using PagePlace::PageFlags;

// Functions 309, 310 and 311 share bit 20 of PageFlags and the word at 3916. Bit 20 with a 3 in
// the word means 311 is on; bit 20 with any other word means 309 is on. The coders below keep the
// two states apart, so a change to one of them must be checked against the others.
constexpr DWORD kPaired = 3; // 3916 while function 311 is on

bool PairedWith311(const BYTE* image)
{
    return TestBits(image, PageFlags, Bit(20)) && ReadRecordU32(image, PagePlace::Function310) == kPaired;
}

// A bit of the page section mirrored by a bit of the word at 2308.
template <WORD Word, int WordBit, int MirrorBit, bool OnlyForOne>
void EncodeMirrored(BYTE* image, LONG value)
{
    // Both places get the same answer, so they cannot disagree after a write. A value of 2 sets
    // both bits in the plain form and clears both when OnlyForOne is true.
    const bool on = OnlyForOne ? value == 1 : value != 0;
    SetBits(image, Word, Bit(WordBit), on);
    SetBits(image, LinePlace::Flags2308, Bit(MirrorBit), on);
}

// The stored numbers are swapped against the values: 1 is kept as 2, and everything else as 1. A
// zeroed word therefore reads as 2.
void Encode307(BYTE* image, LONG value) { WriteRecordU16(image, PagePlace::Function307, value == 1 ? 2 : 1); }

LONG Decode307(const BYTE* image) { return ReadRecordU16(image, PagePlace::Function307) == 2 ? 1 : 2; }

void Encode309(BYTE* image, LONG value)
{
    // While the word holds 3, bit 20 belongs to function 311, so a write of 309 is dropped without
    // notice.
    if (ReadRecordU32(image, PagePlace::Function310) != kPaired) {
        SetBits(image, PageFlags, Bit(20), value != 0);
    }
}

LONG Decode309(const BYTE* image)
{
    return TestBits(image, PageFlags, Bit(20)) && ReadRecordU32(image, PagePlace::Function310) != kPaired ? 1 : 0;
}

void Encode310(BYTE* image, LONG value)
{
    // Overwriting the 3 while bit 20 is set would turn 311 into 309, so the value is ignored until
    // 311 is off.
    if (!PairedWith311(image)) {
        WriteRecordU32(image, PagePlace::Function310, static_cast<DWORD>(value));
    }
}

LONG Decode310(const BYTE* image)
{
    const DWORD stored = ReadRecordU32(image, PagePlace::Function310);
    // The 3 is 311's marker and not a value of 310, so it is shown as 0.
    return stored == kPaired ? 0 : static_cast<LONG>(stored);
}

void Encode311(BYTE* image, LONG value)
{
    // Bit 20 follows the value whichever function set it before, so writing 0 here also makes an
    // earlier 309 read 0. The word at 3916 is left as it is; a 3 remaining there still reads as 0
    // through Decode310.
    SetBits(image, PageFlags, Bit(20), value != 0);
    if (value == 1) {
        WriteRecordU32(image, PagePlace::Function310, kPaired);
    }
}

LONG Decode311(const BYTE* image) { return PairedWith311(image) ? 1 : 0; }

// Value 1 sets the bit in Flags3836 and its mirror in the word at 2308; value 2 adds bit 5 of
// PageFlags. Any other value clears all three, so nothing of an earlier setting remains.
void Encode321(BYTE* image, LONG value)
{
    const bool on = value == 1 || value == 2;
    SetBits(image, Flags3836, Bit(3), on);
    SetBits(image, LinePlace::Flags2308, Bit(11), on);
    SetBits(image, PageFlags, Bit(5), value == 2);
}

LONG Decode321(const BYTE* image)
{
    // Bit 3 decides first: bit 5 of PageFlags without it still reads 0.
    if (!TestBits(image, Flags3836, Bit(3))) {
        return 0;
    }
    return TestBits(image, PageFlags, Bit(5)) ? 2 : 1;
}

LONG Decode323(const BYTE* image)
{
    // Bit 19 of Word4 tells which form the record uses: the full 16-bit value at 3910 when set,
    // otherwise just on or off from bit 21 of PageFlags.
    if (TestBits(image, PagePlace::Word4, Bit(19))) {
        return ReadRecordU16(image, PagePlace::Function323);
    }
    return TestBits(image, PageFlags, Bit(21)) ? 1 : 0;
}

void Encode325(BYTE* image, LONG value)
{
    // The three values give these pairs of bit 2 and bit 6: 0 is clear and set, 1 is clear and
    // clear, 2 is set and set.
    SetBits(image, Flags3836, Bit(2), value == 2);
    SetBits(image, PageFlags, Bit(6), value != 1);
}

LONG Decode325(const BYTE* image)
{
    // Must come before the bit 6 test, because value 2 sets bit 6 too and would otherwise read as
    // 0.
    if (TestBits(image, Flags3836, Bit(2))) {
        return 2;
    }
    return TestBits(image, PageFlags, Bit(6)) ? 0 : 1;
}

std::vector<SItemRow> BuildPageRows()
{
    using namespace PagePlace;
    // In 306 the bits run against the values: 0 sets bits 5 and 6, 1 sets bit 5, and other values
    // clear both, which reads as 2. Bit 6 has to be tested first, since bit 5 is set for 0 and 1
    // alike. The mirrored rows repeat their word and bit in the template arguments, and the two
    // must match.
    return {
        FieldRow(301, Function301, FW::U16),
        Coders(BitRow(302, Flags3908, 4), EncodeMirrored<Flags3908, 4, 26, false>, nullptr),
        Coders(BitRow(303, Flags3908, 3), EncodeMirrored<Flags3908, 3, 25, false>, nullptr),
        BitRow(304, Flags3908, 7),
        BitRow(305, Flags3908, 10),
        CodedRow(306, Flags3908, Bit(5) | Bit(6), {{0, Bit(5) | Bit(6)}, {1, Bit(5)}}, 0,
                 {{Bit(6), Bit(6), 0}, {Bit(5), Bit(5), 1}}, 2),
        CustomRow(307, Encode307, Decode307),
        FieldRow(308, Function308, FW::U16),
        CustomRow(309, Encode309, Decode309),
        CustomRow(310, Encode310, Decode310),
        CustomRow(311, Encode311, Decode311),
        TextRow(312, Text312, 16, Coding::AnsiText),
        TextRow(313, Text313, 16, Coding::AnsiText),
        TextRow(314, Text314, 5, Coding::AnsiText),
        BitRow(315, PageFlags, 4),
        Coders(BitIfOneRow(316, Flags3834, 0), EncodeMirrored<Flags3834, 0, 24, true>, nullptr),
        Coders(BitIfOneRow(317, PageFlags, 3), EncodeMirrored<PageFlags, 3, 18, true>, nullptr),
        BitRow(318, Flags3836, 0),
        CustomRow(321, Encode321, Decode321),
        BitRow(322, Flags3836, 8),
        Rules(CustomRow(LineRuleId::PageBarcode, nullptr, Decode323), kWrite),
        FieldRow(324, Function324, FW::U16),
        CustomRow(325, Encode325, Decode325),
        BitRow(326, PageFlags, 22),
        BitRow(327, PageFlags, 23),
        BitUnlessOne(330, PageFlags, 25),
    };
}

// --- third-line coders -------------------------------------------------------------------

void Encode228LIJ(BYTE* image, LONG value)
{
    // Both flags are rewritten each time, so at most one is set afterwards; a value of 3 clears
    // both and is kept only in the word.
    SetBits(image, LinePlace::Flags3432, Bit(0), value == 1);
    SetBits(image, LinePlace::Flags3432, Bit(6), value == 2);
    // The value takes the low half of the place only: the half above it (byte
    // 3526) is where function 73 keeps its value, which a 32-bit write would
    // wipe whenever the line section is written after the common items.
    WriteRecordU16(image, LinePlace::Function228LIJ, static_cast<WORD>(value));
}

LONG Decode228LIJ(const BYTE* image)
{
    // The flags win over the stored word, which is used only when both are clear. After writing 3
    // it is the word that returns 3.
    if (TestBits(image, LinePlace::Flags3432, Bit(0))) {
        return 1;
    }
    if (TestBits(image, LinePlace::Flags3432, Bit(6))) {
        return 2;
    }
    return static_cast<LONG>(ReadRecordU16(image, LinePlace::Function228LIJ));
}

std::vector<SItemRow> BuildLIJRows()
{
    using namespace LinePlace;
    // These ids do not occur among the page rows, so the fallback to those never meets two rows
    // for one function. Apart from 222, which stores nothing, the values lie in the common
    // section, outside the page section.
    return {
        FieldRow(203, Function203LIJ, FW::U16),
        BitRow(212, Flags3432, 3),
        NoEffectRow(222),
        BitRow(227, Flags3432, 4),
        CustomRow(228, Encode228LIJ, Decode228LIJ),
        FieldRow(241, Function241LIJ, FW::U16),
        FieldRow(242, Function242LIJ, FW::U16),
        BitRow(243, Flags3432, 1),
        BitRow(245, Flags2308, 26),
        BitRow(329, Flags3432, 2),
    };
}

std::vector<SItemRow> BuildPagePropertyRows()
{
    using namespace PagePropertyPlace;
    // These offsets count from the start of the device-property record, not the DEVMODE, so the
    // rows must not be applied to a DEVMODE image.
    return {
        BitRow(400, Function400, 0),
        BitRow(401, Functions401, 0),
        BitRow(402, Functions401, 1),
    };
}

std::vector<SItemRow> Sorted(std::vector<SItemRow> rows)
{
    // The search in FindIn relies on this order. Sorting here lets the tables be written in any
    // order, but an id must appear only once per table.
    std::sort(rows.begin(), rows.end(), [](const SItemRow& a, const SItemRow& b) { return a.id < b.id; });
    return rows;
}

const std::vector<SItemRow>& InkRows()
{
    // Built on the first call, which the language makes thread-safe, and not changed afterwards.
    static const std::vector<SItemRow> rows = Sorted(BuildInkRows());
    return rows;
}

const std::vector<SItemRow>& PageRows()
{
    static const std::vector<SItemRow> rows = Sorted(BuildPageRows());
    return rows;
}

const std::vector<SItemRow>& LIJRows()
{
    static const std::vector<SItemRow> rows = Sorted(BuildLIJRows());
    return rows;
}

const std::vector<SItemRow>& PagePropertyRowList()
{
    static const std::vector<SItemRow> rows = Sorted(BuildPagePropertyRows());
    return rows;
}

const SItemRow* FindIn(const std::vector<SItemRow>& rows, DWORD id)
{
    // Finds the first row whose id is not below the wanted one, so the id must still be compared.
    // Asking the ink rows for 218 lands on 220 and gives null.
    const auto found = std::lower_bound(rows.begin(), rows.end(), id,
                                        [](const SItemRow& row, DWORD wanted) { return row.id < wanted; });
    return found != rows.end() && found->id == id ? &*found : nullptr;
}

const SItemRow* Listed(const std::vector<SItemRow>& rows, std::size_t& count)
{
    count = rows.size();
    return rows.data();
}

bool Holds(std::initializer_list<DWORD> ids, DWORD id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

} // namespace

const SItemRow* FindInkLineRow(DWORD id) { return FindIn(InkRows(), id); }

const SItemRow* InkLineRows(std::size_t& count) { return Listed(InkRows(), count); }

const SItemRow* FindPageLineRow(DWORD id) { return FindIn(PageRows(), id); }

const SItemRow* PageLineRows(std::size_t& count) { return Listed(PageRows(), count); }

const SItemRow* FindLIJLineRow(DWORD id) { return FindIn(LIJRows(), id); }

const SItemRow* LIJLineRows(std::size_t& count) { return Listed(LIJRows(), count); }

const SItemRow* FindPagePropertyRow(DWORD id) { return FindIn(PagePropertyRowList(), id); }

const SItemRow* PagePropertyRows(std::size_t& count) { return Listed(PagePropertyRowList(), count); }

// The ink line answers these from its flag words as the rows store them;
// 257 is read only.
const SItemRow* FindInkAccessRow(DWORD id, bool forWriting)
{
    constexpr DWORD kClip = LineRuleId::Clip;
    // Function 257 carries the write rule, so it cannot be written through its row alone; reading
    // it is allowed.
    if (!Holds({221, 228, 230, 236, 237, 243, kClip}, id) || (forWriting && id == kClip)) {
        return nullptr;
    }
    return FindInkLineRow(id);
}

const SItemRow* FindPageAccessRow(DWORD id)
{
    constexpr DWORD kSeparatePages = 311;
    // Reading and writing are answered alike here, and every id but 311 gives null.
    return id == kSeparatePages ? FindPageLineRow(id) : nullptr;
}

} // namespace ConvDev
