/*
 * Feeds hand-built replies to CInkStatusReply and checks which ones Parse accepts and what the
 * accessors return afterwards. InkStatusReply joins a text header, a total and a run of fields,
 * each made of a type byte, a length byte and data; Parse gives 0 for an accepted reply and -1 for
 * a refused one. Several tests parse more than once with the same object, which also shows that
 * values from an earlier reply do not survive. Level data additionally depends on a model record
 * passed to Parse.
 */
#include "services/InkStatusReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using CommuUtil::CInkStatusReply;
using CommuUtil::ModelInkRecord;

namespace {

using InkStatusBytes = std::vector<BYTE>;

struct InkStatusField {
    int type;
    InkStatusBytes data;
};

// Header text, CR LF, u16 total counted from its own first byte, then fields.
InkStatusBytes InkStatusReply(const std::vector<InkStatusField>& fields, int total = -1)
{
    InkStatusBytes area;
    for (const auto& f : fields) {
        area.push_back(static_cast<BYTE>(f.type));
        // The length is a single byte, so a field can carry at most 255 data bytes before this
        // cast would wrap.
        area.push_back(static_cast<BYTE>(f.data.size()));
        area.insert(area.end(), f.data.begin(), f.data.end());
    }
    const std::string head = "@BDC ST2\r\n";
    InkStatusBytes out(head.begin(), head.end());
    // A negative total asks for the correct value, which includes its own two bytes: the single
    // field {1, {5}} takes 3 bytes, so the total is 5. Tests pass 0 or 0xFFFF to claim a wrong
    // size.
    const size_t value = total < 0 ? area.size() + 2 : static_cast<size_t>(total);
    // The total is stored low byte first.
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>(value >> 8));
    out.insert(out.end(), area.begin(), area.end());
    return out;
}

int Parse(CInkStatusReply& r, const InkStatusBytes& bytes, const ModelInkRecord* model = nullptr)
{
    return r.Parse(bytes.data(), static_cast<DWORD>(bytes.size()), model);
}

// Ink list field: entry size 3, entries {code, state}.
InkStatusField InkStatusInkList(const std::vector<std::pair<uint16_t, BYTE>>& inks)
{
    // Braces give a vector holding the one value 3; parentheses would give three zero bytes.
    InkStatusBytes data{3};
    // Ink codes are stored high byte first, unlike the total: 0x0301 becomes 03 01.
    for (const auto& [code, state] : inks)
        data.insert(data.end(), {static_cast<BYTE>(code >> 8), static_cast<BYTE>(code & 0xFF), state});
    return {15, data};
}

// With this record the tests expect four level bytes in field 11, two inks times two sets, after
// the leading byte.
const ModelInkRecord kTwoInksTwoSets{0, 2, 2, 0};

} // namespace

TEST(InkStatusTest, TypeOneDecidesAcceptance)
{
    // A reply needs a field of type 1. Its value 0 is refused when it stands alone but accepted
    // next to a type 2 field, and type 2 by itself is not enough.
    const struct {
        std::vector<InkStatusField> fields;
        int expected;
        // clang-format off
    } cases[] = {
        {{{1, {0}}}, -1},
        {{{1, {5}}}, 0},
        {{{1, {0}}, {2, {7}}}, 0},
        {{{2, {7}}}, -1},
        {{}, -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        CInkStatusReply r;
        EXPECT_EQ(c.expected, Parse(r, InkStatusReply(c.fields)));
    }
    CInkStatusReply r;
    // The field is valid here, but a total of 0 cannot even cover its own two bytes.
    EXPECT_EQ(-1, Parse(r, InkStatusReply({{1, {5}}}, 0))) << "a total of 0";
    const std::string noCr = "@BDC ST2 no line end";
    EXPECT_EQ(-1, r.Parse(reinterpret_cast<const BYTE*>(noCr.data()), static_cast<DWORD>(noCr.size()), nullptr));
    EXPECT_EQ(-1, r.Parse(nullptr, 4, nullptr));
}

TEST(InkStatusTest, LongLengthByteSkipsForward)
{
    CInkStatusReply r;
    // The first field has 200 data bytes, a length that would turn into -56 if read as a signed
    // byte. Fields 1 and 20 come after it, so their values prove that the parser moved forward
    // past all 200.
    ASSERT_EQ(0, Parse(r, InkStatusReply({{99, InkStatusBytes(0xC8, 0x01)}, {1, {5}}, {20, {9}}})));
    EXPECT_EQ(5, r.Byte(1).value());
    EXPECT_EQ(9, r.Byte(20).value());
}

TEST(InkStatusTest, InkStatesAndLevels)
{
    CInkStatusReply r;
    // The state byte is either a level or a letter. 50, 100 and 0x9C are kept as levels with state
    // 0x10, while the letters give level 255 and a state bit of their own. 100 and 101 test the
    // boundary: 101 is no longer a level and ends up with the same state as 'x'.
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}},
                                          InkStatusInkList({{0x0100, 'w'},
                                                            {0x0200, 0x9C},
                                                            {0x0301, 50},
                                                            {0x0400, 'f'},
                                                            {0x0500, 'g'},
                                                            {0x0600, 'n'},
                                                            {0x0700, 'r'},
                                                            {0x0800, 's'},
                                                            {0x0900, 'x'},
                                                            {0x0A00, 101},
                                                            {0x0B00, 100}})})));
    const struct {
        uint32_t code;
        int level;
        uint32_t state;
    } expected[] = {{0x0100, 255, 0x02}, {0x0200, 0x9C, 0x10}, {0x0301, 50, 0x10},  {0x0400, 255, 0x40},
                    {0x0500, 255, 0x20}, {0x0600, 255, 0x04},  {0x0700, 255, 0x01}, {0x0800, 255, 0x80},
                    {0x0900, 255, 0x08}, {0x0A00, 255, 0x08},  {0x0B00, 100, 0x10}};
    // Stops the test on a wrong count, because the loop below indexes Inks() without a check.
    ASSERT_EQ(std::size(expected), r.Inks().size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].code, r.Inks()[i].code) << i;
        EXPECT_EQ(expected[i].level, r.Inks()[i].level) << i;
        EXPECT_EQ(expected[i].state, r.Inks()[i].state) << i;
    }
}

TEST(InkStatusTest, TwentyFourBitValues)
{
    CInkStatusReply r;
    // Three bytes make one value, low byte first: 80 00 00 gives 128 and 01 02 03 gives 0x030201.
    // The seventh byte does not fill a group and is dropped.
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}, {16, {0x80, 0x00, 0x00, 0x01, 0x02, 0x03, 0xFF}}})));
    ASSERT_TRUE(r.Values24().has_value());
    EXPECT_EQ((std::vector<uint32_t>{128, 0x030201}), *r.Values24());
}

TEST(InkStatusTest, LevelFieldNeedsTheModelsLevelCount)
{
    // The leading 7 is not a level. Four levels must follow it; one more byte is reported as
    // trailing, and three levels make the whole field absent.
    const struct {
        InkStatusBytes data;
        bool present;
        bool trailing;
    } cases[] = {
        {{7, 10, 20, 30, 40, 99}, true, true},
        {{7, 10, 20, 30, 40}, true, false},
        {{7, 10, 20, 30}, false, false},
    };
    for (const auto& c : cases) {
        CInkStatusReply r;
        ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}, {11, c.data}}), &kTwoInksTwoSets));
        ASSERT_EQ(c.present, r.Levels().has_value()) << c.data.size();
        if (!c.present)
            continue;
        EXPECT_EQ((InkStatusBytes{10, 20, 30, 40}), r.Levels()->levels);
        EXPECT_EQ(c.trailing, r.Levels()->hasTrailing);
        // 255 stands for a missing trailing byte.
        EXPECT_EQ(c.trailing ? 99 : 255, r.Levels()->trailing);
    }
    CInkStatusReply r;
    // The same five bytes that were accepted above yield no levels here, since their count cannot
    // be checked without a record.
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}, {11, {7, 10, 20, 30, 40}}})));
    EXPECT_FALSE(r.Levels().has_value()) << "no model record";
}

TEST(InkStatusTest, ShortType54RejectsTheReply)
{
    CInkStatusReply r;
    // Three bytes cannot hold one 32-bit value, and this refuses the entire reply although field 1
    // is valid.
    EXPECT_EQ(-1, Parse(r, InkStatusReply({{1, {5}}, {54, {1, 2, 3}}})));
    // Nine bytes hold two values, low byte first, and the ninth is ignored. The object also
    // accepts a good reply after a refused one.
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}, {54, {1, 0, 0, 0, 2, 0, 0, 0, 9}}})));
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), *r.Values54());
}

TEST(InkStatusTest, OtherFieldsAreKept)
{
    CInkStatusReply r;
    // Byte order differs by field: field 10 reads 01 02 as 0x0102, while field 40 reads 78 56 34
    // 12 as 0x12345678. Field 18 comes back with "SB:" in front, and field 32 keeps its type and
    // length bytes.
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}},
                                          {6, {3, 4}},
                                          {10, {3, 0x01, 0x02, 5, 6, 0x07, 0x08, 9, 10, 11}},
                                          {18, {'a', 'b'}},
                                          {31, {'S', 'N', '1'}},
                                          {32, {1, 2}},
                                          {40, {0x78, 0x56, 0x34, 0x12}},
                                          {72, {2}},
                                          {21, {4, 5, 6}}})));
    EXPECT_EQ(3, r.Field6First());
    EXPECT_EQ(4, r.Field6Second());
    EXPECT_EQ(0x0102, r.Timer().value12);
    EXPECT_EQ(0x0708, r.Timer().value56);
    EXPECT_EQ(11, r.Timer().b9);
    EXPECT_EQ("SB:ab", r.SheetText().value());
    EXPECT_EQ("SN1", r.SerialNumber().value());
    EXPECT_EQ((InkStatusBytes{32, 2, 1, 2}), r.Field32().value());
    EXPECT_EQ(0x12345678u, r.Field40().value());
    EXPECT_TRUE(r.SupportAd().value());
    EXPECT_EQ((InkStatusBytes{4, 5, 6}), r.List(21).value());

    // Parses a second reply with the same object, so absent fields must return to their defaults
    // instead of keeping the values above.
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}, {10, {2, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {72, {1}}})));
    EXPECT_EQ(255, r.Field6First()) << "absent";
    EXPECT_EQ(255, r.Field6Second());
    EXPECT_EQ(2, r.Timer().first);
    EXPECT_EQ(0, r.Timer().b9) << "detail only for first byte 3";
    EXPECT_FALSE(r.SupportAd().value());
    EXPECT_FALSE(r.List(21).has_value()) << "cleared by the new parse";
}

TEST(InkStatusTest, FieldsRunningPastTheReplyAreNotRead)
{
    // The total is computed before the last byte is removed, so both it and the length of field 20
    // claim one byte too many.
    InkStatusBytes reply = InkStatusReply({{1, {5}}, {20, {9}}});
    reply.pop_back(); // field 20 claims one byte that was not received
    CInkStatusReply r;
    ASSERT_EQ(0, Parse(r, reply));
    EXPECT_FALSE(r.Byte(20).has_value());
    // Even a total of 65535 is accepted, so reading has to be limited by the number of bytes
    // passed to Parse.
    EXPECT_EQ(0, Parse(r, InkStatusReply({{1, {5}}}, 0xFFFF))) << "total beyond the reply";
}

TEST(InkStatusTest, ErrorBits)
{
    CInkStatusReply none;
    // An object that has parsed nothing answers with just the top bit, which is not set in the
    // result for the reply below.
    EXPECT_EQ(0x80000000u, none.GetInkErrorBits());
    CInkStatusReply r;
    // Ink 1 empty, ink 2 letter state, ink 3 at 40; warnings 16 (ink 1), 18, 30.
    ASSERT_EQ(
        0, Parse(r, InkStatusReply(
                        {{1, {5}}, InkStatusInkList({{0x0100, 0}, {0x0200, 'w'}, {0x0300, 40}}), {4, {16, 18, 30}}})));
    EXPECT_EQ((1u << 21) | (1u << 2) | (1u << 10), r.GetInkErrorBits());
}

TEST(InkStatusTest, SupplyWarningFlagsSplitByGroup)
{
    CInkStatusReply r;
    // Slot 0 group A empty, slot 1 group B empty; warnings for slot 0 (A) and slot 1 (B).
    ASSERT_EQ(0,
              Parse(r, InkStatusReply(
                           {{1, {5}}, InkStatusInkList({{0x0100, 0}, {0x0201, 0}, {0x0300, 50}}), {4, {0x10, 0x11}}})));
    // Group A uses the low 16 bits and group B the high 16. In each half, bit 0 marks a warning
    // and bit 1 an empty ink, so both conditions in both groups add up to 0x30003.
    EXPECT_EQ(0x2u | 0x20000u | 0x1u | 0x10000u, r.GetSupplyWarningFlags());
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}, InkStatusInkList({{0x0100, 60}}), {4, {0x10, 0x20}}})));
    // With the ink at 60 nothing is empty, so both empty bits disappear and the warning bit of
    // group A remains.
    EXPECT_EQ(0x1u, r.GetSupplyWarningFlags());
}

TEST(InkStatusTest, InkListStaysInsideItsDestination)
{
    CInkStatusReply r;
    // Two bytes longer than the eight that GetInkList writes, and filled with 0xAA, so a write
    // past the end would be visible.
    BYTE destination[10];
    std::fill(std::begin(destination), std::end(destination), 0xAA);
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}, {27, {1, 2, 3, 4, 5, 6, 7, 8, 9}}})));
    ASSERT_TRUE(r.GetInkList(destination));
    // The first byte is the full field length, 9, although just the first seven data bytes fit
    // after it.
    EXPECT_EQ((InkStatusBytes{9, 1, 2, 3, 4, 5, 6, 7, 0xAA, 0xAA}), InkStatusBytes(destination, destination + 10));
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}})));
    EXPECT_FALSE(r.GetInkList(destination));
    // A missing field returns false and still clears the eight bytes, so old contents do not
    // remain.
    EXPECT_EQ(InkStatusBytes(8, 0), InkStatusBytes(destination, destination + 8));
}

TEST(InkStatusTest, LevelSummary)
{
    CInkStatusReply r;
    ASSERT_EQ(0, Parse(r,
                       InkStatusReply(
                           {{1, {5}}, {11, {7, 10, 20, 30, 40}}, {6, {0, 1}}, {10, {3, 0, 0, 0, 0, 0, 0, 0, 0, 42}}}),
                       &kTwoInksTwoSets));
    uint32_t summary[CommuUtil::kInkSummaryWords];
    // Levels 10 and 20 land in words 2 and 3, and the second set, 30 and 40, sixteen words later
    // in 18 and 19. Word 13 receives 42, the last byte of field 10.
    r.GetInkLevelSummary(summary, &kTwoInksTwoSets);
    EXPECT_EQ(1u, summary[0]);
    EXPECT_EQ(2u, summary[1]);
    EXPECT_EQ(10u, summary[2]);
    EXPECT_EQ(20u, summary[3]);
    EXPECT_EQ(1u, summary[12]);
    EXPECT_EQ(42u, summary[13]);
    EXPECT_EQ(1u, summary[14]);
    EXPECT_EQ(1u, summary[15]);
    EXPECT_EQ(30u, summary[18]);
    EXPECT_EQ(40u, summary[19]);
    r.GetInkLevelSummary(summary, nullptr);
    // Word 0 held 1 from the previous call, so the call without a model record must have
    // overwritten it.
    EXPECT_EQ(0u, summary[0]);
}

TEST(InkStatusTest, Field15IsCopiedWhole)
{
    CInkStatusReply r;
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}, InkStatusInkList({{0x0100, 20}})})));
    BYTE destination[CommuUtil::kStatusFieldMaxBytes] = {};
    DWORD size = 0;
    ASSERT_TRUE(r.GetStatusField15(destination, &size));
    // Six bytes are the type, the length 4, the entry size 3 and one three-byte entry.
    EXPECT_EQ(6u, size);
    EXPECT_EQ((InkStatusBytes{15, 4, 3, 0x01, 0x00, 20}), InkStatusBytes(destination, destination + 6));
    ASSERT_EQ(0, Parse(r, InkStatusReply({{1, {5}}})));
    EXPECT_FALSE(r.GetStatusField15(nullptr, &size));
}
