/*
 * Tests of the fixed-size stamp record and of the wrapper that reads and writes it by item number.
 * Most build a cleared Record, write an item through the wrapper, and check it by reading the item
 * back, by reading another item over the same storage, or by looking at the raw bytes of the set.
 * Together they pin the layout: text limits, shared fields, bit positions, byte order and narrow
 * fields. The rest cover the free functions for storing a record, folding angles, sorting ids into
 * kinds and erasing text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stamp/StampWrapper.h"
#include "tests/stamp/StampTestSupport.h"

using namespace Stamp;

namespace {

// A cleared record of the current version, and a wrapper over it.
struct Record {
    // The clearing comes first, because StoreStampSet then fills in the version and size that the
    // memset would wipe out.
    Record()
    {
        std::memset(&set, 0, sizeof(set));
        StoreStampSet(&set, nullptr, 0);
    }
    SStampSet set;
    // Works directly on the set above, so a test may change either and see it through the other. A
    // copied Record would keep pointing at the set of the original; use it in place.
    CStampWrapper items{&set, sizeof(SStampSet)};
};

using stamptest::Int;
using stamptest::Text;

// Overlong text is cut, not refused: SetItem still returns 1. Of 100 characters 63 stay and
// textArea[63] holds the terminator; a path of 300 is cut to 287 and a face name of 40 to 31.
TEST(StampRecord, TextIsCutTo63Characters)
{
    Record r;
    const std::u16string hundred(100, u'x');
    ASSERT_EQ(r.items.SetItem(Text(hundred), Stamp::Text), 1);
    EXPECT_EQ(r.items.GetItem(Stamp::Text).GetText(), std::u16string(63, u'x'));
    EXPECT_EQ(r.set.textArea[63], 0);
    ASSERT_EQ(r.items.SetItem(Text(std::u16string(300, u'p')), ImagePath), 1);
    EXPECT_EQ(r.items.GetItem(ImagePath).GetText().size(), 287u);
    ASSERT_EQ(r.items.SetItem(Text(std::u16string(40, u'f')), FaceName), 1);
    EXPECT_EQ(r.items.GetItem(FaceName).GetText().size(), 31u);
}

TEST(StampRecord, TextAreaItemsShareTheirStorage)
{
    Record r;
    // The id fills the first two UTF-16 units, low half first: 500 gives one unit of 500 and then
    // a zero, which ends the string. The other way round, "AB" reads as 0x00420041.
    ASSERT_EQ(r.items.SetItem(Int(500), TextResourceId), 1);
    EXPECT_EQ(r.items.GetItem(Stamp::Text).GetText(), std::u16string(1, char16_t(500)));
    ASSERT_EQ(r.items.SetItem(Text(u"AB"), Stamp::Text), 1);
    EXPECT_EQ(r.items.GetInt(TextResourceId), 'A' | ('B' << 16));
    EXPECT_EQ(r.items.GetItem(ImagePath).GetText(), u"AB");
}

TEST(StampRecord, DensityAndItsAliasAreOneField)
{
    Record r;
    r.items.SetItem(Int(40), DensityAlias);
    EXPECT_EQ(r.items.GetInt(Density), 40);
    r.items.SetItem(Int(70), Density);
    EXPECT_EQ(r.items.GetInt(DensityAlias), 70);
}

TEST(StampRecord, OffsetIsWrittenOnlyFromA64BitValue)
{
    Record r;
    // The DWORD cast keeps the sign of -7 out of the high half; the value is 0x0000000CFFFFFFF9.
    const LONGLONG both = static_cast<LONGLONG>(static_cast<ULONGLONG>(static_cast<DWORD>(-7)) | (ULONGLONG{12} << 32));
    ASSERT_EQ(r.items.SetItem(CStampDataValue::FromInt64(both), Offset), 1);
    EXPECT_EQ(r.items.GetInt(OffsetX), -7);
    EXPECT_EQ(r.items.GetInt(OffsetY), 12);
    EXPECT_EQ(r.items.GetItem(Offset).GetInt64(), both);
    // A 32-bit value is accepted, but its 5 lands in neither half: both offsets become 0.
    ASSERT_EQ(r.items.SetItem(Int(5), Offset), 1);
    EXPECT_EQ(r.items.GetInt(OffsetX), 0);
    EXPECT_EQ(r.items.GetInt(OffsetY), 0);
}

TEST(StampRecord, ColourIsStoredInQuadOrderAndReadAsColorref)
{
    Record r;
    // A COLORREF has red in its lowest byte, while the record stores blue, green, red, zero. Pure
    // red thus becomes the bytes 00 00 FF 00, which read as a DWORD are 0x00FF0000.
    ASSERT_EQ(r.items.SetItem(Int(0x0000FF), Color), 1);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&r.set.color);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(r.set.color, 0x00FF0000u);
    EXPECT_EQ(r.items.GetItem(Color).GetInt(), 0x0000FF);
    // The colour view of a colour value is written unchanged.
    ASSERT_EQ(r.items.SetItem(CStampDataValue::FromStoredColor(0x00123456), Color), 1);
    // The stored 0x00123456 has red 0x12, green 0x34 and blue 0x56, so the COLORREF read back has
    // them in reverse.
    EXPECT_EQ(r.items.GetItem(Color).GetInt(), 0x563412);
}

// Asking a value for a view it does not have gives zero or an empty string, never a failure. A
// null text still makes a value of type Text, which is different from a none value.
TEST(StampRecord, ValueViews)
{
    EXPECT_EQ(Int(0x112233).GetColor(), 0x332211u);
    EXPECT_EQ(Text(u"x").GetInt(), 0);
    EXPECT_EQ(Text(u"x").GetColor(), 0u);
    EXPECT_EQ(Int(3).GetText(), u"");
    EXPECT_EQ(CStampDataValue::FromInt64(99).GetInt(), 0);
    BYTE block[16] = {1};
    EXPECT_EQ(CStampDataValue::FromBlock(block).GetInt(), 0);
    CStampDataValue v;
    v.AssignText(nullptr);
    EXPECT_EQ(v.type(), CStampDataValue::Text);
    EXPECT_TRUE(v.GetText().empty());
}

TEST(StampRecord, NarrowFieldsAreSignExtendedAndTruncated)
{
    Record r;
    // Only the low 16 bits fit, so 0x12345 is stored as 0x2345. The fields are read back signed,
    // which keeps -3 intact, except for the language id, where 0xFFFF must not turn into -1.
    r.items.SetItem(Int(0x12345), Angle);
    EXPECT_EQ(r.items.GetInt(Angle), 0x2345);
    r.items.SetItem(Int(-3), Scale);
    EXPECT_EQ(r.items.GetInt(Scale), -3);
    r.items.SetItem(Int(0xFFFF), LanguageId);
    EXPECT_EQ(r.items.GetInt(LanguageId), 0xFFFF) << "the language id is unsigned";
    r.items.SetItem(Int(3700), Angle);
    EXPECT_EQ(r.items.GetInt(Angle), 3700) << "not normalised on write";
}

// One flag item, with the byte offset of its DWORD in the record and the mask it must set there.
struct BitCase {
    int item;
    std::size_t offset;
    DWORD mask;
};

class BitItems : public ::testing::TestWithParam<BitCase> {};

TEST_P(BitItems, SetAndClearOneBit)
{
    const BitCase c = GetParam();
    Record r;
    DWORD field = 0;
    // Any nonzero value counts as on: 7 sets the single bit and reads back as 1. The record starts
    // cleared, so comparing the whole DWORD also shows that no neighbouring bit was touched.
    ASSERT_EQ(r.items.SetItem(Int(7), c.item), 1);
    std::memcpy(&field, reinterpret_cast<const BYTE*>(&r.set) + c.offset, 4);
    EXPECT_EQ(field, c.mask);
    EXPECT_EQ(r.items.GetInt(c.item), 1);
    ASSERT_EQ(r.items.SetItem(Int(0), c.item), 1);
    std::memcpy(&field, reinterpret_cast<const BYTE*>(&r.set) + c.offset, 4);
    EXPECT_EQ(field, 0u);
}

INSTANTIATE_TEST_SUITE_P(All, BitItems,
                         ::testing::Values(BitCase{Bold, 676, 1}, BitCase{Italic, 676, 2}, BitCase{Underline, 676, 4},
                                           BitCase{CircleFrame, 676, 8}, BitCase{BoxFrame, 676, 16},
                                           BitCase{Flag37, 716, 1}, BitCase{Flag39, 716, 4}, BitCase{Flag40, 716, 8},
                                           BitCase{Flag41, 716, 16}, BitCase{UsesIdentityFields, 720, 1},
                                           BitCase{UsesCountField, 720, 2}, BitCase{Render300Dpi, 720, 8},
                                           BitCase{OwnText, 720, 0x80}, BitCase{ScaleByPaperClass, 720, 0x10000}));

// Category 1 keeps its level in bit 1 alone: clear is 1, set is 2. Category 2 uses bits 5 and 6:
// 0x40 is level 1, both clear is 2, and 0x60 is 3. Other categories have no level and read as
// none.
struct LevelCase {
    SHORT category;
    DWORD flags; // bits 1, 5, 6 before
    LONG read;   // -1: none value
    LONG write;
    DWORD flagsAfter; // bits 1, 5, 6 after the write
};

class Level38Rule : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Level38Rule, ReadsAndWritesByCategory)
{
    const LevelCase c = GetParam();
    Record r;
    r.set.category = c.category;
    r.set.flags1 = c.flags | 1u; // an unrelated bit stays
    const CStampDataValue v = r.items.GetItem(Level38);
    if (c.read < 0)
        EXPECT_TRUE(v.isNone());
    else
        EXPECT_EQ(v.GetInt(), c.read);
    // The write succeeds even where there is no level to store, and then just clears the three
    // bits: category 0 goes from 0x62 to 0. A level the category cannot hold, such as 3 in
    // category 1, does the same.
    ASSERT_EQ(r.items.SetItem(Int(c.write), Level38), 1);
    EXPECT_EQ(r.set.flags1, c.flagsAfter | 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, Level38Rule,
                         ::testing::Values(LevelCase{1, 0, 1, 2, 0x2}, LevelCase{1, 0x2, 2, 1, 0},
                                           LevelCase{1, 0x60, 1, 3, 0}, LevelCase{2, 0, 2, 1, 0x40},
                                           LevelCase{2, 0x60, 3, 3, 0x60}, LevelCase{2, 0x40, 1, 2, 0},
                                           LevelCase{0, 0x62, -1, 2, 0}, LevelCase{3, 0, -1, 1, 0}));

TEST(StampRecord, BlockAndItsWords)
{
    Record r;
    BYTE block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<BYTE>(i + 1);
    ASSERT_EQ(r.items.SetItem(CStampDataValue::FromBlock(block), Stamp::Block), 1);
    // The third word covers bytes 8 to 11, which hold 9, 10, 11 and 12, lowest byte first.
    EXPECT_EQ(r.items.GetInt(BlockWord3), 0x0C0B0A09);
    r.items.SetItem(Int(-1), BlockWord4);
    EXPECT_EQ(r.items.GetItem(Stamp::Block).GetBlock()[12], 0xFF);
    ASSERT_EQ(r.items.SetItem(Int(1), Stamp::Block), 1);
    EXPECT_EQ(r.items.GetInt(BlockWord3), 0) << "any other value writes zeros";
}

TEST(StampRecord, RefusedAccess)
{
    Record r;
    r.set.id = 5;
    EXPECT_EQ(r.items.GetInt(Kind), 2);
    EXPECT_EQ(r.items.SetItem(Int(1), Kind), 0);
    EXPECT_EQ(r.items.SetItem(CStampDataValue{}, Scale), 0) << "a none value is refused";
    EXPECT_EQ(r.items.SetItem(Int(1), 50), 0);
    EXPECT_EQ(r.items.SetItem(Int(1), -1), 0);
    EXPECT_TRUE(r.items.GetItem(50).isNone());

    // One byte less than the 736 of a full record makes every item unavailable, even those that
    // lie wholly inside the buffer. A null record is refused whatever size is claimed for it.
    std::vector<BYTE> shortRecord(735, 0);
    CStampWrapper tooShort(reinterpret_cast<SStampSet*>(shortRecord.data()), shortRecord.size());
    for (int item = 0; item < kStampItemCount; ++item)
        EXPECT_TRUE(tooShort.GetItem(item).isNone()) << item;
    EXPECT_EQ(tooShort.SetItem(Int(1), Scale), 0);
    CStampWrapper none(nullptr, 736);
    EXPECT_TRUE(none.GetItem(Scale).isNone());
}

// A source one byte short is copied as far as it goes: byte 734 holds 0xAB, and byte 735 keeps the
// zero from the memset. Version and size are set to the current ones instead of the 0xAB pattern.
TEST(StampRecord, StoreCompletesAShortRecord)
{
    std::vector<BYTE> source(735, 0xAB);
    SStampSet dest;
    std::memset(&dest, 0, sizeof(dest));
    ASSERT_EQ(StoreStampSet(&dest, source.data(), source.size()), 1);
    EXPECT_EQ(dest.version, kStampSetVersion);
    EXPECT_EQ(dest.size, kStampSetSize);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&dest)[735], 0);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&dest)[734], 0xAB);
}

struct AngleCase {
    LONG in;
    LONG out;
};

class AngleFolding : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleFolding, FoldsIntoHalfTurns) { EXPECT_EQ(NormalizeStampAngle(GetParam().in), GetParam().out); }

// The result lies from -1800 to 1800, and both ends stay as they are. Beyond them whole turns of
// 3600 are added or taken away: 1801 gives -1799 and -2700 gives 900.
INSTANTIATE_TEST_SUITE_P(Table, AngleFolding,
                         ::testing::Values(AngleCase{1800, 1800}, AngleCase{-1800, -1800}, AngleCase{1801, -1799},
                                           AngleCase{3600, 0}, AngleCase{-2700, 900}, AngleCase{3700, 100},
                                           AngleCase{0, 0}, AngleCase{-450, -450}));

TEST(StampRecord, TextAngleOnlyForTextStamps)
{
    Record r;
    // The record keeps the raw 3700; folding to 100 happens only when the text angle is asked for.
    r.items.SetItem(Int(3700), Angle);
    r.items.SetItem(Int(kTypeUserText), Type);
    EXPECT_EQ(r.items.GetTextAngle(), 100);
    r.items.SetItem(Int(kTypeImage), Type);
    EXPECT_EQ(r.items.GetTextAngle(), 0);
}

TEST(StampRecord, StampKinds)
{
    // Kind 1 is 0, -9999 to -1 as sampled here, and 9999; kind 2 covers 1 and 9998; kind 3 starts
    // at 10000 in either direction. The sign matters for small ids: 1 is kind 2, but -1 is kind 1.
    const std::pair<LONG, int> cases[] = {{0, 1},    {9999, 1},  {-1, 1},     {-9999, 1}, {1, 2},
                                          {9998, 2}, {10000, 3}, {-10000, 3}, {32000, 3}};
    for (auto [id, kind] : cases)
        EXPECT_EQ(GetStampKind(id), kind) << id;
}

TEST(StampRecord, InvisibleAndStyleQueries)
{
    Record r;
    r.items.SetItem(Int(kTypeUserText), Type);
    r.items.SetItem(Int(100), Scale);
    r.items.SetItem(Int(0), Density);
    r.items.SetItem(Int(1), Category);
    EXPECT_TRUE(r.items.IsInvisible());
    r.items.SetItem(Int(2), Category);
    EXPECT_FALSE(r.items.IsInvisible()) << "category 2 ignores density";
    r.items.SetItem(Int(3), Style);
    EXPECT_TRUE(r.items.IsTextStyle2Or3());
    // Style is still 3 here, so the changed answer comes from the type alone.
    r.items.SetItem(Int(kTypeImage), Type);
    EXPECT_FALSE(r.items.IsTextStyle2Or3());
    EXPECT_TRUE(r.items.IsImageStamp());
}

TEST(StampRecord, EraseAllOccurrencesSearchesAgainFromTheStart)
{
    // Taking "ab" out of the middle of "aabb" leaves "ab", which a single forward pass would miss.
    // An empty pattern erases nothing and returns false, as it would otherwise match at the start
    // forever.
    std::u16string text = u"aabb";
    EXPECT_TRUE(EraseAllOccurrences(text, u"ab"));
    EXPECT_EQ(text, u"") << "removing one occurrence makes the next";
    std::u16string keep = u"abc";
    EXPECT_FALSE(EraseAllOccurrences(keep, u""));
    std::u16string empty;
    EXPECT_FALSE(EraseAllOccurrences(empty, u"a"));
    EXPECT_EQ(keep, u"abc");
}

} // namespace
