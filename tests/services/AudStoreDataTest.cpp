/*
 * Exercises a store of nested keys and values that lives in one flat run of bytes. The helpers
 * encode records by hand, FromString loads them, and ToString gives the bytes back for comparison
 * with a second hand encoding. SearchKey or CreateKey turns a path into the byte offset of a key
 * record, and the value and enumeration calls take that offset. It is a plain position, so it goes
 * stale once bytes in front of it are added or removed.
 */
#include "services/AudStoreData.h"

#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using AUDF::CAudStoreData;
using zq::test::Utf16;

namespace {

constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;

// Hand encoding of the file format, independent of the code under test.
void PutU32(std::string& out, DWORD v)
{
    // The low byte goes first whatever the byte order of the host, so 0xFFFF becomes FF FF 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// A value record is a 16-byte header (marker 0xFFFF, type, name size, data size), then the UTF-16
// name without a terminator, then the data. Sizes count bytes: TraceMode with a DWORD takes 16 +
// 18 + 4 = 38.
std::string AudStoreDataValue(const std::string& name, DWORD type, const std::string& data)
{
    std::string out;
    PutU32(out, 0xFFFF);
    PutU32(out, type);
    PutU32(out, static_cast<DWORD>(name.size() * 2));
    PutU32(out, static_cast<DWORD>(data.size()));
    return out + Utf16(name) + data;
}
// A key record is a 16-byte header (level, name size, value count, size of the value area), then
// the name and the value records. Level and order alone express the nesting. The count is a
// separate argument so that a test can make it disagree with the values.
std::string AudStoreDataKey(DWORD level, const std::string& name, const std::string& values = "", DWORD count = 0)
{
    std::string out;
    PutU32(out, level);
    PutU32(out, static_cast<DWORD>(name.size() * 2));
    PutU32(out, count);
    PutU32(out, static_cast<DWORD>(values.size()));
    return out + Utf16(name) + values;
}
std::string Dword(DWORD v)
{
    std::string out;
    PutU32(out, v);
    return out;
}
CAudStoreData FromString(const std::string& s) { return CAudStoreData(std::vector<BYTE>(s.begin(), s.end())); }
std::string ToString(const CAudStoreData& d) { return std::string(d.Bytes().begin(), d.Bytes().end()); }
std::string TraceModeFixture()
{
    return zq::test::ReadFileBytes(std::filesystem::path(ZQ_TEST_DATA_DIR) / "store" / "tracemode1.aud");
}

} // namespace

TEST(AudStoreDataTest, FixtureMatchesHandEncodingAndReadsTraceMode)
{
    const std::string fixture = TraceModeFixture();
    // SOFTWARE takes 32 bytes, ORVIX 26, and PRINTER with its value 30 + 38 = 68.
    ASSERT_EQ(126u, fixture.size());
    EXPECT_EQ(AudStoreDataKey(0, "SOFTWARE") + AudStoreDataKey(1, "ORVIX") +
                  AudStoreDataKey(2, "PRINTER", AudStoreDataValue("TraceMode", kRegDword, Dword(1)), 1),
              fixture);

    const CAudStoreData data = FromString(fixture);
    EXPECT_TRUE(data.IsSound());
    std::size_t key = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"SOFTWARE\\ORVIX\\PRINTER\\", key));
    EXPECT_EQ(58u, key);
    DWORD type = 0, value = 0, size = 4;
    ASSERT_EQ(ERROR_SUCCESS, data.QueryValue(key, u"TraceMode", &type, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(kRegDword, type);
    EXPECT_EQ(1u, value);
}

TEST(AudStoreDataTest, KeySearchPaths)
{
    const CAudStoreData data = FromString(TraceModeFixture());
    struct Row {
        const char16_t* path;
        LONG result;
        std::size_t offset;
    };
    // Case, doubled separators and separators at either end do not matter, but a component must
    // match a whole name exactly one level further down. PRINTER starts at 32 + 26 = 58. A path
    // with no component at all gives ERROR_INVALID_DATA, not ERROR_FILE_NOT_FOUND.
    const Row rows[] = {
        {u"SOFTWARE\\ORVIX\\PRINTER", ERROR_SUCCESS, 58},
        {u"software\\orvix\\printer", ERROR_SUCCESS, 58},
        {u"\\SOFTWARE\\\\ORVIX\\PRINTER\\", ERROR_SUCCESS, 58},
        {u"SOFTWARE", ERROR_SUCCESS, 0},
        {u"SOFTWARE\\ORVIX", ERROR_SUCCESS, 32},
        {u"ORVIX", ERROR_FILE_NOT_FOUND, AUDF::kAudNoKey},             // level 1 name at level 0
        {u"SOFTWARE\\PRINTER", ERROR_FILE_NOT_FOUND, AUDF::kAudNoKey}, // skips a level
        {u"SOFTWARE\\ORVIX\\PRINTE", ERROR_FILE_NOT_FOUND, AUDF::kAudNoKey},
        {u"SOFTWARE\\ORVIX\\PRINTER\\X", ERROR_FILE_NOT_FOUND, AUDF::kAudNoKey},
        {u"", ERROR_INVALID_DATA, AUDF::kAudNoKey},
        {u"\\\\", ERROR_INVALID_DATA, AUDF::kAudNoKey},
    };
    for (const Row& row : rows) {
        // No row expects this number, so a failed search has to store kAudNoKey itself and may not
        // leave the caller's variable alone.
        std::size_t offset = 12345;
        EXPECT_EQ(row.result, data.SearchKey(row.path, offset)) << std::string(row.path, row.path + 1);
        EXPECT_EQ(row.offset, offset);
    }
}

TEST(AudStoreDataTest, SearchStopsAtALowerLevelRecord)
{
    // SOFTWARE\A and OTHER\B: B must not be found below SOFTWARE.
    const CAudStoreData data = FromString(AudStoreDataKey(0, "SOFTWARE") + AudStoreDataKey(1, "A") +
                                          AudStoreDataKey(0, "OTHER") + AudStoreDataKey(1, "B"));
    std::size_t offset = 0;
    // The subtree of SOFTWARE ends at OTHER. A scan that just looked for the next level 1 record
    // named B would run on into the wrong tree.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, data.SearchKey(u"SOFTWARE\\B", offset));
    EXPECT_EQ(ERROR_SUCCESS, data.SearchKey(u"OTHER\\B", offset));
}

TEST(AudStoreDataTest, ValueNameMatchesWithoutCaseButNotPrefix)
{
    const CAudStoreData data = FromString(TraceModeFixture());
    std::size_t key = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"SOFTWARE\\ORVIX\\PRINTER", key));
    DWORD size = 0;
    EXPECT_EQ(ERROR_SUCCESS, data.QueryValue(key, u"tracemode", nullptr, nullptr, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, data.QueryValue(key, u"TraceMod", nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, data.QueryValue(key, u"TraceModeX", nullptr, nullptr, &size));
}

TEST(AudStoreDataTest, QueryWithSmallBufferReportsMoreDataAndSize)
{
    const CAudStoreData data = FromString(TraceModeFixture());
    std::size_t key = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"SOFTWARE\\ORVIX\\PRINTER", key));
    // There is room for two of the four data bytes. The call must put the needed 4 in size and not
    // start copying, which the 0xAA fill makes visible.
    BYTE buffer[2] = {0xAA, 0xAA};
    DWORD size = sizeof(buffer);
    EXPECT_EQ(ERROR_MORE_DATA, data.QueryValue(key, u"TraceMode", nullptr, buffer, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(0xAA, buffer[0]);
}

TEST(AudStoreDataTest, SameSizeSetOverwritesInPlace)
{
    CAudStoreData data = FromString(TraceModeFixture());
    std::size_t key = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"SOFTWARE\\ORVIX\\PRINTER", key));
    const DWORD three = 3;
    // Old and new data are both 4 bytes, so the record is overwritten where it stands. It keeps
    // its stored spelling TraceMode; the caller's TRACEMODE only serves to find it.
    ASSERT_EQ(ERROR_SUCCESS, data.SetValue(key, u"TRACEMODE", kRegDword, reinterpret_cast<const BYTE*>(&three), 4));
    EXPECT_EQ(AudStoreDataKey(0, "SOFTWARE") + AudStoreDataKey(1, "ORVIX") +
                  AudStoreDataKey(2, "PRINTER", AudStoreDataValue("TraceMode", kRegDword, Dword(3)), 1),
              ToString(data));
}

TEST(AudStoreDataTest, OtherSizeSetMovesValueToFirstPlace)
{
    CAudStoreData data = FromString(AudStoreDataKey(0, "SOFTWARE") + AudStoreDataKey(1, "ORVIX") +
                                    AudStoreDataKey(2, "PRINTER",
                                                    AudStoreDataValue("Other", kRegSz, Utf16("ab")) +
                                                        AudStoreDataValue("TraceMode", kRegDword, Dword(1)),
                                                    2) +
                                    AudStoreDataKey(2, "NEXT"));
    const std::size_t before = data.Size();
    std::size_t key = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"SOFTWARE\\ORVIX\\PRINTER", key));
    const std::string eight = "12345678";
    ASSERT_EQ(ERROR_SUCCESS,
              data.SetValue(key, u"TraceMode", kRegBinary, reinterpret_cast<const BYTE*>(eight.data()), 8));
    // The name is unchanged and the data grows from 4 to 8 bytes. The size of the key's value area
    // must grow by the same 4 while its count stays 2, or NEXT would no longer be found where the
    // record ends.
    EXPECT_EQ(before + 4, data.Size());
    EXPECT_EQ(AudStoreDataKey(0, "SOFTWARE") + AudStoreDataKey(1, "ORVIX") +
                  AudStoreDataKey(2, "PRINTER",
                                  AudStoreDataValue("TraceMode", kRegBinary, eight) +
                                      AudStoreDataValue("Other", kRegSz, Utf16("ab")),
                                  2) +
                  AudStoreDataKey(2, "NEXT"),
              ToString(data));
    EXPECT_TRUE(data.IsSound());
}

TEST(AudStoreDataTest, SoundnessTable)
{
    const std::string good = TraceModeFixture();
    std::string oddName = AudStoreDataKey(0, "A");
    // Byte 4 is the low byte of the name size. It goes from 2 to 3, which is no whole number of
    // UTF-16 units.
    oddName[4] = 3;
    std::string hugeValueBytes = AudStoreDataKey(0, "A");
    // Bytes 12 to 15 hold the size of the value area, which becomes 0x7F0000FF in a store of 18
    // bytes.
    hugeValueBytes[12] = static_cast<char>(0xFF);
    hugeValueBytes[15] = static_cast<char>(0x7F);
    struct Row {
        const char* what;
        std::string bytes;
        bool sound;
    };
    // A sound store starts at level 0 and goes down at most one level per record, but may return
    // to level 0. PRINTER's header runs from 58 to 74 and its record to 126, so the cuts at 70 and
    // 120 fall inside them. The last row shows that the check does not stop after the first few
    // records.
    const Row rows[] = {
        {"empty", "", true},
        {"fixture", good, true},
        {"first record at level 1", AudStoreDataKey(1, "SOFTWARE"), false},
        {"level jumps by two", AudStoreDataKey(0, "A") + AudStoreDataKey(2, "B"), false},
        {"level back to 0", AudStoreDataKey(0, "A") + AudStoreDataKey(1, "B") + AudStoreDataKey(0, "C"), true},
        {"empty name", AudStoreDataKey(0, ""), false},
        {"odd name size", oddName, false},
        {"truncated inside a record", good.substr(0, 120), false},
        {"truncated inside a header", good.substr(0, 70), false},
        {"value bytes beyond the end", hugeValueBytes, false},
        {"broken fourth record",
         AudStoreDataKey(0, "A") + AudStoreDataKey(1, "B") + AudStoreDataKey(2, "C") + AudStoreDataKey(5, "D"), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.sound, CAudStoreData::IsSound(reinterpret_cast<const BYTE*>(row.bytes.data()), row.bytes.size()))
            << row.what;
    }
}

TEST(AudStoreDataTest, ValueWalkStaysInsideItsKey)
{
    // The key claims two values but holds one; the second "record" would be
    // read from the next key. The walk must stop at the key's end.
    std::string bytes = AudStoreDataKey(0, "A", AudStoreDataValue("V", kRegDword, Dword(7)), 2) +
                        AudStoreDataKey(1, "B");
    CAudStoreData data = FromString(bytes);
    // IsSound accepts a value count that is too high, so a walk over the values must also keep to
    // the size of the value area.
    ASSERT_TRUE(data.IsSound());
    std::size_t key = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"A", key));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, data.QueryValue(key, u"B", nullptr, nullptr, nullptr));
    DWORD size = 0;
    EXPECT_EQ(ERROR_SUCCESS, data.QueryValue(key, u"V", nullptr, nullptr, &size));
    EXPECT_EQ(4u, size);
}

TEST(AudStoreDataTest, ValueRecordWithoutMarkerEndsTheWalk)
{
    std::string first = AudStoreDataValue("X", kRegDword, Dword(1));
    // The marker now reads 0xFF00 while the sizes behind it are intact. A walk could step over the
    // record, but the rule is to end there, so V is not found.
    first[0] = 0; // marker destroyed
    CAudStoreData data = FromString(AudStoreDataKey(0, "A", first + AudStoreDataValue("V", kRegDword, Dword(7)), 2));
    std::size_t key = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"A", key));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, data.QueryValue(key, u"V", nullptr, nullptr, nullptr));
}

TEST(AudStoreDataTest, CreateKeyAddsMissingComponentsBehindTheParentSubtree)
{
    CAudStoreData data = FromString(AudStoreDataKey(0, "SOFTWARE") + AudStoreDataKey(1, "ORVIX") +
                                    AudStoreDataKey(2, "PRINTER") + AudStoreDataKey(0, "ZZZ"));
    std::size_t key = 0;
    bool created = false;
    // The first two components exist and the last two are added. New keys go behind the parent's
    // whole subtree, after PRINTER but before ZZZ; behind ZZZ they would no longer be below ORVIX.
    ASSERT_EQ(ERROR_SUCCESS, data.CreateKey(u"software\\ORVIX\\Driver A\\Printer,1", key, created));
    EXPECT_TRUE(created);
    EXPECT_EQ(AudStoreDataKey(0, "SOFTWARE") + AudStoreDataKey(1, "ORVIX") + AudStoreDataKey(2, "PRINTER") +
                  AudStoreDataKey(2, "Driver A") + AudStoreDataKey(3, "Printer,1") + AudStoreDataKey(0, "ZZZ"),
              ToString(data));
    std::size_t found = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"SOFTWARE\\ORVIX\\Driver A\\Printer,1", found));
    // The offset returned is that of the last component, 58 + 30 + 32 = 120, not of the first key
    // added.
    EXPECT_EQ(key, found);

    ASSERT_EQ(ERROR_SUCCESS, data.CreateKey(u"SOFTWARE\\ORVIX", key, created));
    EXPECT_FALSE(created);

    CAudStoreData empty;
    // Built up from no bytes at all, the store must equal the fixture, so SetValue also has to
    // update the key's count and value size.
    ASSERT_EQ(ERROR_SUCCESS, empty.CreateKey(u"SOFTWARE\\ORVIX\\PRINTER\\", key, created));
    const DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS, empty.SetValue(key, u"TraceMode", kRegDword, reinterpret_cast<const BYTE*>(&one), 4));
    EXPECT_EQ(TraceModeFixture(), ToString(empty));
}

TEST(AudStoreDataTest, DeleteKeyRefusesKeysWithSubkeys)
{
    CAudStoreData data = FromString(AudStoreDataKey(0, "A") +
                                    AudStoreDataKey(1, "B", AudStoreDataValue("V", kRegDword, Dword(1)), 1) +
                                    AudStoreDataKey(0, "C"));
    // Subkeys block a deletion but values do not: B goes together with V, and after that A can go
    // too.
    EXPECT_EQ(ERROR_ACCESS_DENIED, data.DeleteKey(u"A"));
    EXPECT_EQ(ERROR_SUCCESS, data.DeleteKey(u"A\\B"));
    EXPECT_EQ(ERROR_SUCCESS, data.DeleteKey(u"A"));
    EXPECT_EQ(AudStoreDataKey(0, "C"), ToString(data));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, data.DeleteKey(u"A"));
}

TEST(AudStoreDataTest, EnumerationAndKeyInformation)
{
    CAudStoreData data = FromString(
        AudStoreDataKey(0, "R", AudStoreDataValue("Long name", kRegSz, Utf16("xyz") + std::string(2, '\0')), 1) +
        AudStoreDataKey(1, "a") + AudStoreDataKey(2, "deep") + AudStoreDataKey(1, "longer") +
        AudStoreDataKey(0, "Other"));
    std::size_t key = 0;
    ASSERT_EQ(ERROR_SUCCESS, data.SearchKey(u"R", key));
    std::u16string name;
    // The index counts direct subkeys in store order. The key deep, at level 2, is passed over,
    // and Other, at level 0, ends the subtree.
    ASSERT_EQ(ERROR_SUCCESS, data.EnumKey(key, 0, name));
    EXPECT_EQ(u"a", name);
    ASSERT_EQ(ERROR_SUCCESS, data.EnumKey(key, 1, name));
    EXPECT_EQ(u"longer", name);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, data.EnumKey(key, 2, name));

    AUDF::AudKeyInfo info;
    // Names are measured in characters and data in bytes: "longer" gives 6, "Long name" gives 9,
    // and "xyz" with its two-byte terminator gives 3 * 2 + 2 = 8.
    ASSERT_EQ(ERROR_SUCCESS, data.QueryKeyInfo(key, info));
    EXPECT_EQ(2u, info.subkeyCount);
    EXPECT_EQ(6u, info.longestSubkeyName);
    EXPECT_EQ(1u, info.valueCount);
    EXPECT_EQ(9u, info.longestValueName);
    EXPECT_EQ(8u, info.longestValueData);

    DWORD type = 0;
    std::vector<BYTE> bytes;
    ASSERT_EQ(ERROR_SUCCESS, data.EnumValue(key, 0, name, type, bytes));
    EXPECT_EQ(u"Long name", name);
    EXPECT_EQ(kRegSz, type);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, data.EnumValue(key, 1, name, type, bytes));

    // The offset is still good because R is the first record. Its count and value size must both
    // fall back to 0.
    ASSERT_EQ(ERROR_SUCCESS, data.DeleteValue(key, u"LONG NAME"));
    EXPECT_EQ(AudStoreDataKey(0, "R") + AudStoreDataKey(1, "a") + AudStoreDataKey(2, "deep") +
                  AudStoreDataKey(1, "longer") + AudStoreDataKey(0, "Other"),
              ToString(data));
}
