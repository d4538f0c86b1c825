/*
 * Builds resource files in memory, loads them into ResourceFile and checks what its lookups
 * return. Most tests start from the same sample tables, turned into bytes by BuildResourceFile and
 * loaded through a helper that reports a failed load. Some damage those bytes at fixed offsets
 * first, to separate faults that reject the whole file from faults that lose one table. Others
 * cover the widening of older paper records, the parsing of media ids from text and the changing
 * of loaded paper records by overrides.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pngout/ResourceFile.h"
#include "tests/fixtures/DriverFixture.h"

using namespace zq::pngout;
using namespace zq::pngout::test;

namespace {

// The order matters to the damage tests: the papers come first, so their directory entry directly
// follows the header, and the hairline widths come last, so cutting the file's end hits them. Two
// papers share id 9 on purpose and differ in the number at offset 108, 26 against 5, which shows
// which one a lookup chose.
std::vector<TableSpec> SampleTables()
{
    return {
        {kResPaperSizes, 128, {PaperRecord(9, "0x1A", 26), PaperRecord(256, "77", 77), PaperRecord(9, "5", 5)}},
        {kResMediaTypes, 62, {MediaTypeRecord(3, "-12", 40)}},
        {kResPaperSources, 32, {PaperSourceRecord(7, 4), PaperSourceRecord(1, 2)}},
        {kResHairlineWidths, 4, {Bytes{1, 0, 3, 0}, Bytes{2, 0, 5, 0}}},
    };
}

ResourceFile Loaded(const Bytes& bytes)
{
    ResourceFile file;
    EXPECT_TRUE(file.LoadBytes(bytes));
    return file;
}

TEST(ResourceFileTest, RecordsAreFoundByIndexAndById)
{
    const ResourceFile file = Loaded(BuildResourceFile(SampleTables()));
    ResourceTableEntry entry{};
    const auto second = file.GetResourceRecord(kResPaperSizes, 1, &entry);
    ASSERT_EQ(second.size(), 128u);
    EXPECT_EQ(RecordU16(second, 0), 256);
    EXPECT_EQ(entry.type, kResPaperSizes);
    EXPECT_EQ(entry.recordCount, 3);
    EXPECT_EQ(entry.recordSize, 128u);
    // Index 3 is one past the last of the three papers, and the sample has no table 3030. Both
    // give an empty record.
    EXPECT_TRUE(file.GetResourceRecord(kResPaperSizes, 3).empty());
    EXPECT_TRUE(file.GetResourceRecord(3030, 0).empty());

    // The first record with the id wins.
    EXPECT_EQ(RecordU16(file.FindResourceRecord(kResPaperSizes, 9), 108), 26);
    EXPECT_EQ(RecordU16(file.FindResourceRecord(kResPaperSources, 1), 14), 2);
    // A hairline record is two little-endian 16-bit numbers, id then width, so the bytes 2, 0, 5,
    // 0 are width 5 for id 2.
    EXPECT_EQ(RecordU16(file.FindResourceRecord(kResHairlineWidths, 2), 2), 5);
    EXPECT_TRUE(file.FindResourceRecord(kResPaperSources, 99).empty());
    EXPECT_TRUE(file.FindResourceRecord(3061, 1).empty());
}

TEST(ResourceFileTest, HeaderValuesAreKept)
{
    ResourceHeaderSpec header;
    header.format = 5;
    // Setting every bit shows which ones the reader drops.
    header.flags = 0xFFFFFFFF;
    header.value = 0x12345678;
    const ResourceFile file = Loaded(BuildResourceFile(SampleTables(), header));
    EXPECT_EQ(file.Format(), 5);
    EXPECT_EQ(file.Flags(), 0x6u); // bits 1 and 2 only
    EXPECT_EQ(file.HeaderValue(), 0x12345678u);
}

TEST(ResourceFileTest, DamagedFilesNeverLeadOutsideTheirBytes)
{
    const Bytes good = BuildResourceFile(SampleTables());
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool loads;
        bool papersPresent;
    };
    // The header takes 32 bytes and the first directory entry, the papers, follows it, with the
    // record size at 8, the count at 12 and the offset at 16 within the entry. A broken header or
    // directory fails the load, while a broken table is only treated as absent. A count of 0xFFFF
    // asks for 65535 * 128 = 8388480 bytes. Records of one or no bytes cannot hold a 16-bit id.
    const std::vector<Case> cases{
        {"shorter than a header", [](Bytes& b) { b.resize(31); }, false, false},
        {"directory past the end", [](Bytes& b) { PutU16(b, 2, 5000); }, false, false},
        {"records past the end", [](Bytes& b) { b.resize(b.size() - 1); }, true, true},
        {"paper table offset past the end", [](Bytes& b) { PutU32(b, 32 + 16, 0xFFFFFF00u); }, true, false},
        {"paper count past the end", [](Bytes& b) { PutU16(b, 32 + 12, 0xFFFF); }, true, false},
        {"paper records of one byte", [](Bytes& b) { PutU32(b, 32 + 8, 1); }, true, false},
        {"paper records of no bytes", [](Bytes& b) { PutU32(b, 32 + 8, 0); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so the damage does not add up.
        Bytes bytes = good;
        c.damage(bytes);
        ResourceFile file;
        ASSERT_EQ(file.LoadBytes(bytes), c.loads);
        EXPECT_EQ(file.IsLoaded(), c.loads);
        EXPECT_EQ(!file.FindResourceRecord(kResPaperSizes, 9).empty(), c.papersPresent);
        if (!c.loads) {
            EXPECT_TRUE(file.FindResourceRecord(kResMediaTypes, 3).empty());
        }
    }
    // The hairline table is the last one: cutting the file by a byte drops it alone.
    Bytes cut = good;
    cut.resize(cut.size() - 1);
    const ResourceFile file = Loaded(cut);
    // Id 1 is the first hairline record and the cut falls in the second, yet it is gone too: a
    // table that does not fit is dropped whole.
    EXPECT_TRUE(file.FindResourceRecord(kResHairlineWidths, 1).empty());
    EXPECT_FALSE(file.FindResourceRecord(kResPaperSources, 7).empty());
}

TEST(ResourceFileTest, FieldReadersStayInsideTheRecord)
{
    const Bytes record{1, 2, 3};
    const ResourceRecord view(record.data(), record.size());
    EXPECT_EQ(RecordU16(view, 0), 0x0201);
    EXPECT_EQ(RecordU16(view, 1), 0x0302);
    // A 16-bit read at 2 would need byte 3, which does not exist. The result is 0, not the half
    // value 3.
    EXPECT_EQ(RecordU16(view, 2), 0);
    EXPECT_EQ(RecordU16(view, 100), 0);
    EXPECT_EQ(RecordTail(view, 2).size(), 1u);
    EXPECT_TRUE(RecordTail(view, 3).empty());
    EXPECT_TRUE(RecordTail(view, 50).empty());
}

TEST(ResourceFileTest, OlderPaperRecordsAreWidened)
{
    // The fields get distinct values, so that one copied to the wrong place shows up.
    Bytes old(kOldPaperRecordBytes, 0);
    PutU16(old, 0, 12);
    PutU16(old, 2, 0xFFFE); // unsigned: stays 65534
    PutU16(old, 8, 400);
    for (int i = 0; i < 8; ++i)
        old[10 + i] = static_cast<BYTE>(0xA0 + i);
    PutU16(old, 20, 7);
    PutU16(old, 32, 9);
    old[34] = 0x5A;
    old[45] = 0x5B;
    PutU16(old, 46, static_cast<std::uint16_t>(-3)); // signed
    PutU32(old, 48, 0xCAFEBABE);
    PutU16(old, 54, static_cast<std::uint16_t>(-9));
    PutText(old, 56, "0x2B");
    PutU32(old, 80, 0x01020304);
    PutU16(old, 84, 1);
    PutU16(old, 90, static_cast<std::uint16_t>(-4));
    ResourceHeaderSpec header;
    // Layout 0 marks the paper table as holding the older, shorter records, which makes the loader
    // widen them.
    header.paperLayout = 0;
    const ResourceFile file = Loaded(BuildResourceFile({{kResPaperSizes, kOldPaperRecordBytes, {old}}}, header));
    ResourceTableEntry entry{};
    const auto wide = file.GetResourceRecord(kResPaperSizes, 0, &entry);
    ASSERT_EQ(wide.size(), kPaperRecordBytes);
    EXPECT_EQ(entry.recordSize, kPaperRecordBytes);
    // Several 16-bit fields become 32-bit, so later ones move up: old offset 8 goes to 14 and 20
    // to 30. From old offset 34 on the shift stays at 16 bytes, as in 46 to 62 and 90 to 106.
    const BYTE* w = wide.data();
    EXPECT_EQ(GetU16(w, 0), 12);
    EXPECT_EQ(GetI32(w, 2), 65534);
    EXPECT_EQ(GetI32(w, 14), 400);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w[18 + i], 0xA0 + i);
    EXPECT_EQ(GetI32(w, 30), 7);
    EXPECT_EQ(GetI32(w, 46), 9);
    EXPECT_EQ(w[50], 0x5A);
    EXPECT_EQ(w[61], 0x5B);
    EXPECT_EQ(static_cast<std::int16_t>(GetU16(w, 62)), -3);
    EXPECT_EQ(static_cast<std::uint32_t>(GetI32(w, 64)), 0xCAFEBABEu);
    EXPECT_EQ(static_cast<std::int16_t>(GetU16(w, 70)), -9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w + 72)), "0x2B");
    EXPECT_EQ(GetI32(w, 96), 0x01020304);
    EXPECT_EQ(GetU16(w, 100), 1);
    EXPECT_EQ(static_cast<std::int16_t>(GetU16(w, 106)), -4);
    // Nothing in the older record corresponds to these bytes, so they must be zero.
    for (std::size_t i = 108; i < kPaperRecordBytes; ++i)
        EXPECT_EQ(w[i], 0) << i;
    EXPECT_EQ(MediaIdFromText(RecordTail(wide, 72)), 43);
}

TEST(ResourceFileTest, ShortOlderPaperRecordsWidenWithZeros)
{
    Bytes old(10, 0);
    PutU16(old, 0, 5);
    PutU16(old, 8, 300);
    ResourceHeaderSpec header;
    header.paperLayout = 0;
    const ResourceFile file = Loaded(BuildResourceFile({{kResPaperSizes, 10, {old, old}}}, header));
    // Reading the second record proves that the file is stepped through 10 bytes at a time while
    // the result has the full size.
    const auto wide = file.GetResourceRecord(kResPaperSizes, 1);
    ASSERT_EQ(wide.size(), kPaperRecordBytes);
    EXPECT_EQ(GetI32(wide.data(), 14), 300);
    // The old record ends after the field at 8, which lands at 14 to 17, so everything from 18 on
    // has no source.
    for (std::size_t i = 18; i < kPaperRecordBytes; ++i)
        ASSERT_EQ(wide[i], 0) << i;
}

TEST(ResourceFileTest, MediaIdText)
{
    // Hex needs the 0x prefix, leading spaces are not skipped, and parsing stops at the first
    // character that is not a digit. Numbers too large are held at the 32-bit limits. The long
    // case has 29 zeros and then "12": the 30th character is the 1, and the 2 is not read.
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        {"0x1A", 26},
        {"0X1f", 31},
        {"-12", -12},
        {"+7", 7},
        {"A12", 0},
        {"", 0},
        {"12abc", 12},
        {"0x", 0},
        {"-", 0},
        {"0x1G", 1},
        {"  5", 0},
        // At most 30 characters are read.
        {std::string(29, '0') + "12", 1},
        {"99999999999999", 2147483647},
        {"-99999999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases) {
        const Bytes bytes(text.begin(), text.end());
        EXPECT_EQ(MediaIdFromText(bytes), value) << text;
    }
    // Text that fills its field without a terminator stops at the field's end.
    const Bytes unterminated{'4', '2'};
    EXPECT_EQ(MediaIdFromText(unterminated), 42);
}

TEST(ResourceFileTest, PaperOverridesSetFlagAndValue)
{
    ResourceFile file = Loaded(BuildResourceFile(SampleTables()));
    // Each entry starts with the paper id and the value to store. A third number of 1 gives flag 1
    // and a 2 gives flag 0. The second entry for id 9 must lose to the first, and id 42 matches no
    // paper in the file.
    const std::vector<PaperSizeOverride> overrides{{9, 500, 1, 0}, {256, 600, 2, 0}, {9, 700, 0, 0}, {42, 800, 0, 0}};
    file.ApplyPaperOverrides(overrides);
    struct Expected {
        DWORD index;
        std::int16_t flag;
        std::int16_t value;
    };
    // Record 0 and 2 both have id 9: each takes the first override of its id.
    const std::vector<Expected> expected{{0, 1, 500}, {1, 0, 600}, {2, 1, 500}};
    for (const auto& e : expected) {
        const auto record = file.GetResourceRecord(kResPaperSizes, e.index);
        EXPECT_EQ(RecordI16(record, kPaperOverrideFlagOffset), e.flag) << e.index;
        EXPECT_EQ(RecordI16(record, kPaperOverrideValueOffset), e.value) << e.index;
    }
    // Nothing else of the paper records moved.
    EXPECT_EQ(RecordU16(file.GetResourceRecord(kResPaperSizes, 0), 108), 26);
}

} // namespace
