// The line functions in both directions: every function of the ink, page and
// third-line sections written from the settings into the DEVMODE image and
// read back into the settings, with the edge cases of their rules; the
// routing of function ids; the page line's device-property bits; the
// single-field access of the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/LineConversions.h"
#include "datamgr/LineSectionMap.h"
#include "tests/datamgr/InstalledModel.h"
#include "tests/datamgr/LineRig.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

// (u32 at offset & mask) == bits.
struct Expect {
    // Byte offset of a 32-bit read; the mask cuts out fields narrower than that.
    WORD offset;
    // A mask wider than the expected bits also proves the others clear: function 210 with 1
    // expects bit 2 alone out of bits 1 to 4.
    DWORD mask;
    DWORD bits;
};

struct Preset {
    // An offset of 0 means that no preset is applied.
    WORD offset = 0;
    // Bits added to the image between write and read, to reach states that writing the function
    // alone does not produce.
    DWORD bits = 0;
};

struct LineCase {
    DriverLine line;
    DWORD id;
    // The value set and written. It can differ from readBack, because some values share a stored
    // form: 232 with 3 leaves only bit 16, which reads as 1.
    LONG value;
    std::vector<Expect> stored;
    LONG readBack;
    Preset beforeRead = {};
};

// Records are little-endian, so these masks pick the 16-bit or 8-bit field that starts at the
// offset out of the 32-bit read.
constexpr DWORD kWord = 0xFFFF;
constexpr DWORD kByte = 0xFF;
constexpr DWORD kAll = 0xFFFFFFFF;
// Offsets of the ink line's 32-bit flag words. Word D at 3816 lies between C and E and is covered
// by the header test.
constexpr WORD A = 3804, B = 3808, C = 3812, E = 3820;
// The word at 2308 takes flags from all three lines: function 245 on the ink and third lines, and
// 302, 303, 316, 317 and 321 on the page and third lines.
constexpr WORD kLineSectionFlags2308 = 2308, kLineSectionFlags3432 = 3432, kPage3908 = 3908, kPage4000 = 4000;
constexpr WORD kPage3834 = 3834, kPage3836 = 3836;
// Stands in readBack for a read that must not touch the setting; the test then expects the value
// held before the read.
constexpr LONG kLeftAlone = -100;

std::vector<LineCase> InkCases()
{
    using L = DriverLine;
    const L k = L::Ink;
    // Function 210 sets one of these four bits. Its value 4 uses bit 1, which is also the bit of
    // function 211.
    const DWORD silent = Bit(1) | Bit(2) | Bit(3) | Bit(4);
    // Function 255 combines these bits: 17 for 1, 18 for 2, 18 and 21 for 3, 18 and 22 for 4.
    // Function 253 uses bit 17 as well.
    const DWORD barcode = Bit(17) | Bit(18) | Bit(21) | Bit(22);
    // Some rows do more than store a number or a bit. 223 is inverted, so 0 sets bit 5. 203 sets
    // bit 6 of word C beside its number. 216 and 217 read as on only while bit 0 of word E is set.
    // 257 stores 25 for its value 1 and 0 for 2, but both set bit 20, which reads as 1, so 2 does
    // not come back.
    return {
        {k, 201, 1, {{A, Bit(0), Bit(0)}}, 1},
        {k, 202, 1, {{3848, kWord, 1}}, 1},
        {k, 203, 2, {{3840, kWord, 2}, {C, Bit(6), Bit(6)}}, 2},
        {k, 204, 37, {{3842, kWord, 37}}, 37},
        {k, 205, 1, {{3844, kWord, 1}}, 1},
        {k, 206, 1, {{3846, kWord, 1}}, 1},
        {k, 207, 1, {{3850, kWord, 1}}, 1},
        {k, 208, 1, {{3852, kWord, 1}}, 1},
        {k, 209, 1, {{3854, kWord, 1}}, 1},
        {k, 210, 1, {{A, silent, Bit(2)}}, 1},
        {k, 210, 2, {{A, silent, Bit(3)}}, 2},
        {k, 210, 3, {{A, silent, Bit(4)}}, 3},
        {k, 210, 4, {{A, silent, Bit(1)}}, 0}, // its element's flag has bit 0
        {k, 211, 1, {{A, Bit(1), Bit(1)}}, 1},
        {k, 212, 1, {{B, Bit(2), Bit(2)}}, 1},
        {k, 213, 1, {{B, Bit(0), Bit(0)}}, 1},
        {k, 213, 0, {{B, Bit(0), 0}}, 0},
        {k, 214, 2, {{3828, kWord, 2}}, 2},
        {k, 215, 1, {{3830, kWord, 1}}, 1},
        {k, 216, 1, {{E, Bit(5), Bit(5)}}, 0},
        {k, 216, 1, {{E, Bit(5), Bit(5)}}, 1, {E, Bit(0)}},
        {k, 217, 1, {{E, Bit(6), Bit(6)}}, 0},
        {k, 217, 1, {{E, Bit(6), Bit(6)}}, 1, {E, Bit(0)}},
        {k, 220, 1, {{C, Bit(0), Bit(0)}}, 1},
        {k, 221, 1, {{C, Bit(2), Bit(2)}}, 1},
        {k, 222, 1, {}, 0}, // no status monitor installed
        {k, 223, 0, {{B, Bit(5), Bit(5)}}, 0},
        {k, 223, 1, {{B, Bit(5), 0}}, 1},
        {k, 225, 1, {{C, Bit(3), Bit(3)}}, 1},
        {k, 227, 1, {{B, Bit(6), Bit(6)}}, 1},
        {k, 228, 1, {{B, Bit(7), Bit(7)}}, 1},
        {k, 230, 1, {{B, Bit(8), Bit(8)}}, 1},
        {k, 232, 3, {{C, Bit(16) | Bit(17), Bit(16)}}, 1},
        {k, 232, 2, {{C, Bit(16) | Bit(17), Bit(16) | Bit(17)}}, 2},
        {k, 232, 0, {{C, Bit(16) | Bit(17), 0}}, 0},
        {k, 233, 1, {{C, Bit(18), Bit(18)}}, 1},
        {k, 234, 1, {{B, Bit(3), Bit(3)}}, 1},
        {k, 235, 1, {{B, Bit(12), Bit(12)}}, 1},
        {k, 236, 1, {{B, Bit(13), Bit(13)}}, 1},
        {k, 237, 1, {{B, Bit(15), Bit(15)}}, 1},
        {k, 238, 1, {{B, Bit(23), Bit(23)}}, 1},
        {k, 241, 500, {{3902, kWord, 500}}, 500},
        {k, 242, 600, {{3900, kWord, 600}}, 600},
        {k, 243, 1, {{B, Bit(14), Bit(14)}}, 1},
        {k, 245, 1, {{B, Bit(16), Bit(16)}, {kLineSectionFlags2308, Bit(26), Bit(26)}}, 1},
        {k, 246, 11, {{3908, kByte, 11}}, 11},
        {k, 247, 12, {{3909, kByte, 12}}, 12},
        {k, 248, 13, {{3910, kByte, 13}}, 13},
        {k, 249, 14, {{3911, kByte, 14}}, 14},
        {k, 250, 15, {{3912, kByte, 15}}, 15},
        {k, 251, 16, {{3913, kByte, 16}}, 16},
        {k, 252, 17, {{3914, kByte, 17}}, 17},
        {k, 253, 1, {{B, Bit(17), Bit(17)}}, 1},
        {k, 255, 1, {{B, barcode, Bit(17)}}, 1},
        {k, 255, 2, {{B, barcode, Bit(18)}}, 2},
        {k, 255, 3, {{B, barcode, Bit(18) | Bit(21)}, {3450, kWord, 0x0807}}, 3},
        {k, 255, 4, {{B, barcode, Bit(18) | Bit(22)}, {3450, kWord, 0x0A09}}, 4},
        {k, 255, 0, {{B, barcode, 0}}, 0, {B, Bit(22)}}, // bit 22 without 18: bit 17 decides
        {k, 255, 0, {{B, barcode, 0}}, 1, {B, Bit(22) | Bit(17)}},
        {k, 257, 1, {{3916, kWord, 25}, {B, Bit(20), Bit(20)}}, 1},
        {k, 257, 2, {{3916, kWord, 0}, {B, Bit(20), Bit(20)}}, 1},
        {k, 257, 0, {{3916, kWord, 0}, {B, Bit(20), 0}}, 0},
    };
}

// The rules that the page and third lines share; AllCases runs them once for each line. Function
// 323 is left to AllCases, because the two models store it differently.
std::vector<LineCase> PageCases(DriverLine p)
{
    // Several rows do not store the value as it is. 306 counts down: 0 sets bits 5 and 6, 1 only
    // bit 5, 2 neither. 307 swaps 1 and 2. 330 sets its bit for 0. 325 uses two words: 0 sets bit
    // 6 at 4000, 2 adds bit 2 at 3836, 1 clears both. 309 and 311 share bit 20 at 4000, and a 3 at
    // 3916 marks the bit as belonging to 311.
    return {
        {p, 301, 2, {{3838, kWord, 2}}, 2},
        {p, 302, 1, {{kPage3908, Bit(4), Bit(4)}, {kLineSectionFlags2308, Bit(26), Bit(26)}}, 1},
        {p, 303, 1, {{kPage3908, Bit(3), Bit(3)}, {kLineSectionFlags2308, Bit(25), Bit(25)}}, 1},
        {p, 304, 1, {{kPage3908, Bit(7), Bit(7)}}, 1},
        {p, 305, 1, {{kPage3908, Bit(10), Bit(10)}}, 1},
        {p, 306, 0, {{kPage3908, Bit(5) | Bit(6), Bit(5) | Bit(6)}}, 0},
        {p, 306, 1, {{kPage3908, Bit(5) | Bit(6), Bit(5)}}, 1},
        {p, 306, 2, {{kPage3908, Bit(5) | Bit(6), 0}}, 2},
        {p, 307, 1, {{3840, kWord, 2}}, 1},
        {p, 307, 2, {{3840, kWord, 1}}, 2},
        {p, 308, 2, {{3842, kWord, 2}}, 2},
        {p, 309, 1, {{kPage4000, Bit(20), Bit(20)}}, 1},
        {p, 310, 5, {{3916, kAll, 5}}, 5},
        {p, 311, 1, {{kPage4000, Bit(20), Bit(20)}, {3916, kAll, 3}}, 1},
        {p, 311, 0, {{kPage4000, Bit(20), 0}}, 0},
        {p, 315, 1, {{kPage4000, Bit(4), Bit(4)}}, 1},
        {p, 316, 1, {{kPage3834, Bit(0), Bit(0)}, {kLineSectionFlags2308, Bit(24), Bit(24)}}, 1},
        {p, 317, 1, {{kPage4000, Bit(3), Bit(3)}, {kLineSectionFlags2308, Bit(18), Bit(18)}}, 1},
        {p, 318, 1, {{kPage3836, Bit(0), Bit(0)}}, 1},
        {p,
         321,
         2,
         {{kPage3836, Bit(3), Bit(3)}, {kPage4000, Bit(5), Bit(5)}, {kLineSectionFlags2308, Bit(11), Bit(11)}},
         2},
        {p,
         321,
         1,
         {{kPage3836, Bit(3), Bit(3)}, {kPage4000, Bit(5), 0}, {kLineSectionFlags2308, Bit(11), Bit(11)}},
         1},
        {p, 321, 0, {{kPage3836, Bit(3), 0}, {kPage4000, Bit(5), 0}, {kLineSectionFlags2308, Bit(11), 0}}, 0},
        {p, 322, 1, {{kPage3836, Bit(8), Bit(8)}}, 1},
        {p, 324, 42, {{3998, kWord, 42}}, 42},
        {p, 325, 2, {{kPage3836, Bit(2), Bit(2)}, {kPage4000, Bit(6), Bit(6)}}, 2},
        {p, 325, 0, {{kPage3836, Bit(2), 0}, {kPage4000, Bit(6), Bit(6)}}, 0},
        {p, 325, 1, {{kPage3836, Bit(2), 0}, {kPage4000, Bit(6), 0}}, 1},
        {p, 326, 1, {{kPage4000, Bit(22), Bit(22)}}, 1},
        {p, 327, 1, {{kPage4000, Bit(23), Bit(23)}}, 1},
        {p, 330, 0, {{kPage4000, Bit(25), Bit(25)}}, 0},
        {p, 330, 1, {{kPage4000, Bit(25), 0}}, 1},
    };
}

std::vector<LineCase> AllCases()
{
    using L = DriverLine;
    const L j = L::UnivLIJ;
    std::vector<LineCase> cases = InkCases();
    for (LineCase& c : PageCases(L::Page)) {
        cases.push_back(c);
    }
    // The page model leaves bit 19 of the fifth summary word clear: 323 is a bit.
    cases.push_back({L::Page, 323, 1, {{kPage4000, Bit(21), Bit(21)}}, 1});
    for (LineCase& c : PageCases(j)) {
        cases.push_back(c);
    }
    // Ids from the ink range have places of their own on the third line: 203 is at 3428 here but
    // at 3840 on ink. 228 stores its value at 3524 together with a flag: bit 0 for 1, bit 6 for 2,
    // neither for 3.
    const std::vector<LineCase> thirdLine = {
        {j, 203, 2, {{3428, kWord, 2}}, 2},
        {j, 212, 1, {{kLineSectionFlags3432, Bit(3), Bit(3)}}, 1},
        {j, 222, 0, {}, kLeftAlone},
        {j, 227, 1, {{kLineSectionFlags3432, Bit(4), Bit(4)}}, 1},
        {j, 228, 1, {{kLineSectionFlags3432, Bit(0) | Bit(6), Bit(0)}, {3524, kWord, 1}}, 1},
        {j, 228, 2, {{kLineSectionFlags3432, Bit(0) | Bit(6), Bit(6)}, {3524, kWord, 2}}, 2},
        {j, 228, 3, {{kLineSectionFlags3432, Bit(0) | Bit(6), 0}, {3524, kWord, 3}}, 3},
        {j, 241, 300, {{3446, kWord, 300}}, 300},
        {j, 242, 400, {{3444, kWord, 400}}, 400},
        {j, 243, 1, {{kLineSectionFlags3432, Bit(1), Bit(1)}}, 1},
        {j, 245, 1, {{kLineSectionFlags2308, Bit(26), Bit(26)}}, 1},
        {j, 329, 1, {{kLineSectionFlags3432, Bit(2), Bit(2)}}, 1},
        // Bit 19 of the third line's fifth summary word: the element and its
        // extended attributes.
        {j, 323, 2, {{3910, kWord, 2}, {3450, kWord, 0x0403}}, 2},
    };
    cases.insert(cases.end(), thirdLine.begin(), thirdLine.end());
    return cases;
}

std::string CaseName(const LineCase& c)
{
    // Indexed by the number of the line, so the order has to follow the enumerators of DriverLine.
    const char* lines[] = {"ink", "page", "third line"};
    return std::string(lines[static_cast<int>(c.line)]) + " function " + std::to_string(c.id) + " with " +
           std::to_string(c.value);
}

class LineSectionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver_.Ready()) << driver_.Error(); }

    // Opens the rig of a line at its first use and keeps it for the rest of the test. googletest
    // makes a new fixture for each test, so rigs are not shared between tests, and a model change
    // has to come before the first call for its line.
    LineRig& Rig(DriverLine line)
    {
        auto& rig = rigs_[static_cast<int>(line)];
        if (!rig) {
            rig = std::make_unique<LineRig>(driver_, line);
            // EXPECT and not ASSERT, since a fatal assertion returns without a value and this
            // method has to return a rig.
            EXPECT_TRUE(rig->Open());
        }
        return *rig;
    }

    // A value of the function other than `value`, so that a read shows.
    static LONG OtherValue(LineRig& rig, DWORD id, LONG value)
    {
        // An integer function takes one end of its range: the lower one, or the upper one if the
        // value is already the lower.
        if (rig.TypeOf(id) == UICore::FunctionValueType::Integer) {
            LONG low = 0;
            LONG high = 0;
            rig.Engine().GetIntValue(id, nullptr, &low, &high, 0);
            return value == low ? high : low;
        }
        // A function with elements takes the first one whose id2 differs from the value.
        UICore::AccessorList elements;
        rig.Engine().GetElementList(id, &elements, 0);
        for (const auto& element : elements) {
            if (static_cast<LONG>(element.id2) != value) {
                return static_cast<LONG>(element.id2);
            }
        }
        // Without a differing element the caller gets its own value back, and a read would then
        // show nothing.
        return value;
    }

    // Members are destroyed in reverse order, so the rigs go before the installation they were
    // opened on, and the system root goes last.
    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    std::unique_ptr<LineRig> rigs_[3];
};

} // namespace

TEST_F(LineSectionTest, EveryLineFunctionIsWrittenAndReadByItsRule)
{
    for (const LineCase& c : AllCases()) {
        SCOPED_TRACE(CaseName(c));
        LineRig& rig = Rig(c.line);
        // The cases of a line share one rig, so the image starts again from the default record; a
        // bit left by an earlier case could otherwise pass for one written here.
        BYTE* image = rig.FreshImage();
        ASSERT_TRUE(rig.Set(c.id, c.value));
        // If the engine held another value, the stored bits would say nothing about the rule under
        // test.
        ASSERT_EQ(c.value, rig.Value(c.id)) << "the model holds the value";
        ASSERT_EQ(1, rig.access->Write(c.id, 0));
        for (const Expect& e : c.stored) {
            EXPECT_EQ(e.bits, ReadRecordU32(image, e.offset) & e.mask) << "at " << e.offset;
        }
        // Applied after the stored bits are compared, so it affects only the read.
        if (c.beforeRead.offset != 0) {
            SetBits(image, c.beforeRead.offset, c.beforeRead.bits, true);
        }
        // The setting must differ from the expected result, or a read that does nothing would
        // pass. For 232 with 3 the expected result is 1, so the setting moves to a value other
        // than 1. Where the read must leave the setting alone, it moves off the written value and
        // has to stay there.
        const LONG before = OtherValue(rig, c.id, c.readBack == kLeftAlone ? c.value : c.readBack);
        ASSERT_TRUE(rig.Set(c.id, before));
        ASSERT_EQ(1, rig.access->Read(c.id));
        EXPECT_EQ(c.readBack == kLeftAlone ? before : c.readBack, rig.Value(c.id));
    }
}

TEST_F(LineSectionTest, AFunctionOfTheLineRangeWithoutAPlaceWritesNothingAndReadsZero)
{
    for (const auto& [line, id] : {std::pair{DriverLine::Ink, DWORD{218}}, std::pair{DriverLine::Page, DWORD{320}}}) {
        LineRig& rig = Rig(line);
        BYTE* image = rig.FreshImage();
        // The whole record is compared, so a write to any place in it would show. Both calls still
        // return 1: a function without a place is no error, and reading it replaces the 2 by 0.
        const std::vector<BYTE> before(image, image + kDevModeSize);
        ASSERT_TRUE(rig.Set(id, 2));
        ASSERT_EQ(1, rig.access->Write(id, 0));
        EXPECT_EQ(before, std::vector<BYTE>(image, image + kDevModeSize));
        ASSERT_EQ(1, rig.access->Read(id));
        EXPECT_EQ(0, rig.Value(id));
    }
}

// The second duplex unit is on at 1 only: a model that gives function 202 a
// further element stores that value as off, and it reads back as off.
TEST_F(LineSectionTest, InkFunction202StoresOnlyItsOnValue)
{
    // Has to come before the Rig call, which loads the model; a rig opened earlier would not know
    // element 2.
    ChangeInstalledModel(DriverLine::Ink, "<N li=\"1033\">Second Duplex Unit</N>",
                         "<N li=\"1033\">Second Duplex Unit</N><E e=\"2\"><N li=\"1033\">Both</N></E>");
    LineRig& rig = Rig(DriverLine::Ink);
    // The second number is both the word expected in the record and the value read back: 1 stays
    // 1, while 2 is stored as 0.
    for (const auto& [value, stored] : {std::pair{LONG{1}, DWORD{1}}, std::pair{LONG{2}, DWORD{0}}}) {
        SCOPED_TRACE(value);
        BYTE* image = rig.FreshImage();
        ASSERT_TRUE(rig.Set(202, value));
        ASSERT_EQ(value, rig.Value(202)) << "the model holds the value";
        ASSERT_EQ(1, rig.access->Write(202, 0));
        EXPECT_EQ(stored, ReadRecordU32(image, 3848) & kWord);
        // Moves the setting to a value the read must replace: 2 where 1 is expected, 1 where 0 is
        // expected.
        ASSERT_TRUE(rig.Set(202, value == 1 ? 2 : 1));
        ASSERT_EQ(1, rig.access->Read(202));
        EXPECT_EQ(LONG(stored), rig.Value(202));
    }
}

TEST_F(LineSectionTest, PageFunction310LeavesTheWordOfAn311ThatIsOn)
{
    LineRig& rig = Rig(DriverLine::Page);
    BYTE* image = rig.FreshImage();
    ASSERT_TRUE(rig.Set(311, 1));
    ASSERT_TRUE(rig.Set(310, 5));
    ASSERT_TRUE(rig.Set(309, 1));
    // 311 is written first, so that 310 and 309 get the chance to disturb its pair, bit 20 at 4000
    // and the 3 at 3916. While 311 is on, 310 must not put its 5 there.
    ASSERT_EQ(1, rig.access->Write(311, 0));
    ASSERT_EQ(1, rig.access->Write(310, 0));
    ASSERT_EQ(1, rig.access->Write(309, 0));
    EXPECT_EQ(3u, ReadRecordU32(image, 3916));
    // The 3 says that bit 20 belongs to 311, so 309 reads 0, and 310 reads 0 as well instead of
    // taking the 3 for its own value.
    ASSERT_EQ(1, rig.access->Read(309));
    ASSERT_EQ(1, rig.access->Read(310));
    EXPECT_EQ(0, rig.Value(309));
    EXPECT_EQ(0, rig.Value(310));
}

TEST_F(LineSectionTest, ThirdLineFunction228LeavesTheWordOfFunction73)
{
    // Function 73 keeps its value in the word at 3526, right above the third
    // line's word of function 228 at 3524; the line section is written after
    // the common items, so 228 must not reach into 73's word.
    LineRig& rig = Rig(DriverLine::UnivLIJ);
    BYTE* image = rig.FreshImage();
    for (const LONG value228 : {1, 2, 3}) {
        SCOPED_TRACE(value228);
        ASSERT_TRUE(rig.Set(73, 0));
        // Function 73 needs a value other than 0, since a 0 at 3526 would look the same whether it
        // was stored or wiped.
        const LONG value73 = OtherValue(rig, 73, 0);
        ASSERT_NE(0, value73);
        ASSERT_TRUE(rig.Set(73, value73));
        ASSERT_TRUE(rig.Set(228, value228));
        // The same order as in a full write, the common item first. If 228 were stored as 32 bits,
        // its value 1 would put a 0 in the upper half, at 3524 + 2 = 3526, and wipe the value of
        // 73.
        ASSERT_EQ(1, rig.access->Write(73, 0));
        ASSERT_EQ(1, rig.access->Write(228, 0));
        EXPECT_EQ(static_cast<DWORD>(value73), ReadRecordU16(image, 3526));
        // Both settings move away, so the values compared below can come only from the image.
        ASSERT_TRUE(rig.Set(73, OtherValue(rig, 73, value73)));
        ASSERT_TRUE(rig.Set(228, OtherValue(rig, 228, value228)));
        ASSERT_EQ(1, rig.access->Read(73));
        ASSERT_EQ(1, rig.access->Read(228));
        EXPECT_EQ(value73, rig.Value(73));
        EXPECT_EQ(value228, rig.Value(228));
    }
}

TEST_F(LineSectionTest, PageTextsTravelInTheirByteFields)
{
    LineRig& rig = Rig(DriverLine::Page);
    BYTE* image = rig.FreshImage();
    const struct {
        DWORD id;
        WORD offset;
        std::u16string text;
    } texts[] = {{312, 3928, u"Accounting"}, {313, 3944, u"Floor 3"}, {314, 3920, u"AB12"}};
    // The settings hold UTF-16 text, the record one byte for each character. The length passed to
    // the engine counts the terminator, and the field is read up to its first zero byte, so it has
    // to be terminated too.
    for (const auto& t : texts) {
        SCOPED_TRACE(t.id);
        ASSERT_EQ(S_OK,
                  rig.Engine().SetStringValue(t.id, t.text.c_str(), static_cast<DWORD>(t.text.size() + 1), nullptr, 0));
        ASSERT_EQ(1, rig.access->Write(t.id, 0));
        EXPECT_EQ(std::string(t.text.begin(), t.text.end()), std::string(reinterpret_cast<char*>(image + t.offset)));
        // Emptied first, the 1 counting the terminator alone, so the text can come back only from
        // the image.
        ASSERT_EQ(S_OK, rig.Engine().SetStringValue(t.id, u"", 1, nullptr, 0));
        ASSERT_EQ(1, rig.access->Read(t.id));
        WCHAR back[32] = {};
        ASSERT_EQ(S_OK, rig.Engine().GetStringValue(t.id, back, 32, nullptr, 0));
        EXPECT_EQ(t.text, std::u16string(back));
    }
}

TEST_F(LineSectionTest, FunctionIdsGoWhereTheirLineKeepsThem)
{
    // Many ids sit at the edge of a range: 259 still belongs to the ink section and 260 does not,
    // 1200 is a common item and 1201 is not. A line function has no place in a property record and
    // gives Nothing there, while an id outside the known ranges gives Nothing for a DEVMODE and
    // Other for a property record.
    const struct {
        ProductLine line;
        DWORD id;
        LineRoute devmode;
        LineRoute property;
    } cases[] = {
        {ProductLine::Ink, 14, LineRoute::CommonItem, LineRoute::CommonItem},
        {ProductLine::Ink, 440, LineRoute::CommonItem, LineRoute::CommonItem},
        {ProductLine::Ink, 481, LineRoute::ExtraArea, LineRoute::ExtraArea},
        {ProductLine::Ink, 259, LineRoute::LineSection, LineRoute::Nothing},
        {ProductLine::Ink, 260, LineRoute::Nothing, LineRoute::Other},
        {ProductLine::Ink, 400, LineRoute::Nothing, LineRoute::Other},
        {ProductLine::Ink, 600, LineRoute::Nothing, LineRoute::Other},
        {ProductLine::Page, 399, LineRoute::LineSection, LineRoute::Nothing},
        {ProductLine::Page, 401, LineRoute::Nothing, LineRoute::PageProperty},
        {ProductLine::Page, 403, LineRoute::Nothing, LineRoute::Other},
        {ProductLine::UnivLIJ, 245, LineRoute::LineSection, LineRoute::Nothing},
        {ProductLine::UnivLIJ, 402, LineRoute::Nothing, LineRoute::PageProperty},
        {ProductLine::Page, 1200, LineRoute::CommonItem, LineRoute::CommonItem},
        {ProductLine::Page, 1201, LineRoute::Nothing, LineRoute::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.devmode, DevmodeRouteOf(c.line, c.id));
        EXPECT_EQ(c.property, PropertyRouteOf(c.line, c.id));
    }
}

TEST_F(LineSectionTest, PageDevicePropertyBitsGoBothWays)
{
    LineRig& rig = Rig(DriverLine::Page);
    std::vector<BYTE> record(kPropertySize, 0);
    // 400 is bit 0 of the word at 1548; 401 and 402 are bits 0 and 1 of the byte at 1556, which
    // together make 3.
    for (DWORD id : {400u, 401u, 402u}) {
        ASSERT_TRUE(rig.Set(id, 1));
        ASSERT_EQ(1, rig.access->WriteProperty(record.data(), id));
    }
    EXPECT_EQ(1u, ReadRecordU32(record.data(), 1548));
    EXPECT_EQ(3, record[1556]);
    // Clears the bit of 401 and keeps that of 402. Both settings are still 1, so 401 turning to 0
    // shows that the record was read.
    record[1556] = 0x2;
    for (DWORD id : {401u, 402u}) {
        ASSERT_EQ(1, rig.access->ReadProperty(record.data(), id));
    }
    EXPECT_EQ(0, rig.Value(401));
    EXPECT_EQ(1, rig.Value(402));

    // The single-item calls work on the record passed in: 402 answers from the byte just set to 2,
    // and setting 400 to 0 clears its bit at 1548.
    LONG value = -1;
    EXPECT_EQ(1, rig.converter->GetPROPERTYItem(record.data(), kPropertySize, 402, &value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(1, rig.converter->SetPROPERTYItem(record.data(), kPropertySize, 400, 0));
    EXPECT_EQ(0u, ReadRecordU32(record.data(), 1548) & 1);
    // A record one byte short of the full size is refused.
    EXPECT_EQ(0, rig.converter->SetPROPERTYItem(record.data(), kPropertySize - 1, 400, 1));
    EXPECT_EQ(0, Rig(DriverLine::Ink).converter->GetPROPERTYItem(record.data(), kPropertySize, 402, &value))
        << "the ink line has no such item";
}

TEST_F(LineSectionTest, InkSingleFieldsAnswerTheirFlagBits)
{
    LineRig& rig = Rig(DriverLine::Ink);
    std::vector<BYTE> record(kDevModeSize, 0);
    auto* devmode = reinterpret_cast<DEVMODEW*>(record.data());
    // Bits 7 and 20 of B are functions 228 and 257, and bit 2 of C is 221; the other functions
    // read below must answer 0.
    WriteRecordU32(record.data(), B, Bit(7) | Bit(20));
    WriteRecordU32(record.data(), C, Bit(2));
    const struct {
        DWORD id;
        DWORD expected;
    } reads[] = {{221, 1}, {228, 1}, {230, 0}, {236, 0}, {237, 0}, {243, 0}, {257, 1}};
    for (const auto& r : reads) {
        // Starts at 7, so an expected 0 has to be written by the call itself.
        DWORD value = 7;
        EXPECT_TRUE(rig.converter->GetDEVMODEItem(devmode, kDevModeSize, r.id, &value)) << r.id;
        EXPECT_EQ(r.expected, value) << r.id;
    }
    // A value other than 0 counts as on: 5 is stored as the flag bit and reads back as 1.
    for (DWORD id : {221u, 228u, 230u, 236u, 237u, 243u}) {
        EXPECT_EQ(1, rig.converter->SetDEVMODEItem(devmode, kDevModeSize, id, 5)) << id;
        DWORD value = 0;
        rig.converter->GetDEVMODEItem(devmode, kDevModeSize, id, &value);
        EXPECT_EQ(1u, value) << id;
    }
    EXPECT_EQ(0, rig.converter->SetDEVMODEItem(devmode, kDevModeSize, 257, 0)) << "257 is read only";
    // The refused write has left bit 20 as it was.
    EXPECT_EQ(1u, ReadRecordU32(record.data(), B) >> 20 & 1);
    EXPECT_EQ(0, rig.converter->SetDEVMODEItem(devmode, kDevModeSize, 201, 1)) << "201 has no single field";
    DWORD value = 0;
    EXPECT_FALSE(rig.converter->GetDEVMODEItem(devmode, kDevModeSize - 1, 221, &value)) << "a line needs 4080 bytes";
    // Function 17 is not an ink function; with bit 1 set in the word at 1508 the common access
    // answers 2 for it.
    SetBits(record.data(), 1508, Bit(1), true);
    EXPECT_TRUE(rig.converter->GetDEVMODEItem(devmode, kDevModeSize, 17, &value));
    EXPECT_EQ(2u, value) << "common functions go to the common access";
}

TEST_F(LineSectionTest, PageSingleField311PairsWithTheWordAt3916)
{
    for (DriverLine line : {DriverLine::Page, DriverLine::UnivLIJ}) {
        LineRig& rig = Rig(line);
        std::vector<BYTE> record(kDevModeSize, 0);
        auto* devmode = reinterpret_cast<DEVMODEW*>(record.data());
        // Switching 311 on writes both halves of its pair: bit 20 at 4000 and the 3 at 3916.
        EXPECT_EQ(1, rig.converter->SetDEVMODEItem(devmode, kDevModeSize, 311, 1));
        EXPECT_EQ(3u, ReadRecordU32(record.data(), 3916));
        DWORD value = 0;
        EXPECT_TRUE(rig.converter->GetDEVMODEItem(devmode, kDevModeSize, 311, &value));
        EXPECT_EQ(1u, value);
        // Bit 20 is still set, but 4 is not the 3 that marks 311, so the value is 0 while the call
        // itself succeeds.
        WriteRecordU32(record.data(), 3916, 4);
        EXPECT_TRUE(rig.converter->GetDEVMODEItem(devmode, kDevModeSize, 311, &value));
        EXPECT_EQ(0u, value) << "bit 20 alone is not 311";
        // Switching off clears only the bit. The 4 stays, because the word at 3916 is also where
        // function 310 keeps its value.
        EXPECT_EQ(1, rig.converter->SetDEVMODEItem(devmode, kDevModeSize, 311, 0));
        EXPECT_EQ(0u, ReadRecordU32(record.data(), 4000) & Bit(20));
        EXPECT_EQ(4u, ReadRecordU32(record.data(), 3916));
        EXPECT_EQ(0, rig.converter->SetDEVMODEItem(devmode, kDevModeSize, 221, 1)) << "an ink function";
    }
}
