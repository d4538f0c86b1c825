// The bulk settings record of function 1601 on the sample printers.
#include <cstring>
#include <map>
#include <vector>

#include "tests/api_devmode/ZQDI2Fixture.h"

namespace zq::test {
namespace {

using ZQDI2SettingsRecordTest = ZQDI2Fixture;

// The tests reach the record only through GetData with this function. The call's last argument
// picks the contents: 0 for states, values and offered elements, 1 for driver information and
// element attributes.
constexpr uint32_t kRecordFunction = ZQDI2_FUNCTION_SETTINGS_RECORD;

// One entry copied out of the record. The payload holds the bytes after the entry's header, so its
// length is header.size minus the header's own size.
struct Entry {
    ZQDI2SettingsEntry header;
    std::vector<BYTE> payload;
};

// The entries of a record, walked by their sizes; a walk that leaves the
// record fails the test.
std::vector<Entry> Entries(const std::vector<BYTE>& record)
{
    // Headers are copied out with memcpy because a position in a byte buffer need not be aligned
    // for the struct. The record must hold at least this header.
    ZQDI2SettingsRecord header{};
    std::memcpy(&header, record.data(), sizeof header);
    std::vector<Entry> entries;
    std::size_t at = sizeof header;
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        Entry entry{};
        EXPECT_LE(at + sizeof entry.header, record.size());
        // EXPECT_LE records a failure but lets the function run on, so the same bound is tested
        // again to stop before reading past the record. The entries found so far are still
        // returned.
        if (at + sizeof entry.header > record.size()) {
            break;
        }
        std::memcpy(&entry.header, record.data() + at, sizeof entry.header);
        EXPECT_GE(entry.header.size, sizeof entry.header);
        EXPECT_LE(at + entry.header.size, record.size());
        // An entry's size counts its own header. A smaller size would give the payload an end
        // before its start, and a larger one than the record has left would copy past its end.
        if (entry.header.size < sizeof entry.header || at + entry.header.size > record.size()) {
            break;
        }
        entry.payload.assign(record.begin() + at + sizeof entry.header, record.begin() + at + entry.header.size);
        entries.push_back(entry);
        // Entries follow each other without a gap: one of size 40 at offset 16 puts the next at
        // 56.
        at += entry.header.size;
    }
    return entries;
}

// Builds the record the way a caller does: size, then the record, then a
// third call with the exact size when the estimate fell short.
std::vector<BYTE> Build(ZQDI2HANDLE handle, uint32_t request)
{
    // A null buffer with size 0 asks for the size only. The answer comes back in size and may be
    // an estimate that is too low or too high.
    uint32_t size = 0;
    EXPECT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetData(handle, kRecordFunction, nullptr, &size, request));
    std::vector<BYTE> record(size);
    int32_t built = ZQDI2::GetData(handle, kRecordFunction, record.data(), &size, request);
    // The failed call has put the needed size into size, so one retry is enough; a second refusal
    // fails the check below.
    if (built == ZQDI2_ERR_BUFFER_SMALL) {
        record.assign(size, 0);
        built = ZQDI2::GetData(handle, kRecordFunction, record.data(), &size, request);
    }
    EXPECT_EQ(ZQDI2_OK, built);
    ZQDI2SettingsRecord header{};
    std::memcpy(&header, record.data(), sizeof header);
    EXPECT_LE(header.neededSize, record.size());
    // Cuts off what a generous estimate left over, so that callers can take record.size() as the
    // exact need.
    record.resize(header.neededSize);
    return record;
}

TEST_F(ZQDI2SettingsRecordTest, BadRequestsAndSizes)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    std::vector<BYTE> record(64, 0xEE);
    uint32_t size = static_cast<uint32_t>(record.size());
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::GetData(handle, kRecordFunction, record.data(), &size, 2));
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::GetData(handle, kRecordFunction, nullptr, nullptr, 0));

    // Ten bytes: no header, only the size.
    std::vector<BYTE> tiny(10, 0xEE);
    // The size goes in as the buffer's capacity and comes back as the need, so it is set anew
    // before the call.
    size = 10;
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetData(handle, kRecordFunction, tiny.data(), &size, 0));
    EXPECT_GT(size, 16u);
    // The 0xEE filling makes this check mean something: zeros can only come from the call.
    EXPECT_EQ(std::vector<BYTE>(10, 0), tiny) << "cleared, no header";
}

TEST_F(ZQDI2SettingsRecordTest, ARecordOfExactlyTheNeededSizeIsComplete)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    for (uint32_t request : {0u, 1u}) {
        std::vector<BYTE> record = Build(handle, request);
        uint32_t exact = static_cast<uint32_t>(record.size());
        // The checks below read this record, so a failure here ends the test.
        ASSERT_EQ(ZQDI2_OK, ZQDI2::GetData(handle, kRecordFunction, record.data(), &exact, request));
        ZQDI2SettingsRecord header{};
        std::memcpy(&header, record.data(), sizeof header);
        EXPECT_EQ(6u, header.recordType);
        EXPECT_EQ(exact, header.neededSize) << request;
        const std::vector<Entry> entries = Entries(record);
        // Entries stops early on a broken walk, so equal counts show that the walk reached every
        // entry.
        EXPECT_EQ(header.entryCount, entries.size());
        EXPECT_GT(entries.size(), 40u);

        // A record one byte short keeps its leading entries and says how much.
        std::vector<BYTE> shortRecord(record.size() - 1);
        uint32_t size = static_cast<uint32_t>(shortRecord.size());
        EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetData(handle, kRecordFunction, shortRecord.data(), &size, request));
        EXPECT_EQ(record.size(), size);
        ZQDI2SettingsRecord shortHeader{};
        std::memcpy(&shortHeader, shortRecord.data(), sizeof shortHeader);
        // The count in the header covers the entries that fit whole. One missing byte costs
        // exactly the last entry: of 50 entries, 49 remain.
        EXPECT_EQ(header.entryCount - 1, shortHeader.entryCount);
    }
}

TEST_F(ZQDI2SettingsRecordTest, TheStateRequestGivesStateValueAndOfferedElementsPerFunction)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    const std::vector<Entry> entries = Entries(Build(handle, 0));
    std::map<uint32_t, int> kinds;
    bool paperValue = false, presetRange = false;
    int paperLogical = 0;
    for (const Entry& entry : entries) {
        ++kinds[entry.header.kind];
        if (entry.header.kind == ZQDI2_ENTRY_VALUE && entry.header.functionId == 9) {
            ZQDI2DataRecord value{};
            std::memcpy(&value, entry.payload.data(), sizeof value);
            paperValue = value.value.element == Value(handle, 9);
        }
        if (entry.header.kind == ZQDI2_ENTRY_RANGE && entry.header.functionId == 111) {
            // Function 111 may have several range entries; one with argument 10 is enough, so the
            // result is accumulated.
            presetRange = presetRange || entry.header.argument == 10;
        }
        // Attribute 1006 may appear for function 9 alone, and the count is later held against the
        // papers offered.
        if (entry.header.kind == ZQDI2_ENTRY_ATTRIBUTE && entry.header.attributeId == 1006) {
            EXPECT_EQ(9u, entry.header.functionId);
            ++paperLogical;
        }
    }
    // Indexing the map creates an absent kind with count 0, so this passes when no such entry was
    // seen.
    EXPECT_EQ(0, kinds[ZQDI2_ENTRY_DRIVER_INFO]);
    EXPECT_EQ(44, kinds[ZQDI2_ENTRY_FUNCTION_INFO]) << "one state per function row";
    EXPECT_TRUE(paperValue);
    EXPECT_TRUE(presetRange);
    EXPECT_EQ(static_cast<int>(Offered(handle, 9).size()), paperLogical) << "one per offered paper";
}

TEST_F(ZQDI2SettingsRecordTest, TheFullRequestGivesDriverInformationAndElementAttributes)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    const std::vector<Entry> entries = Entries(Build(handle, 1));
    int driverInfo = 0, missing = 0, subElements = 0;
    // limitsWithoutIds starts true and a single attribute entry of function 10 turns it false for
    // good. The check that missing is above 0 keeps it from passing on a record without attribute
    // entries.
    bool paperSize = false, limitsWithoutIds = true;
    for (const Entry& entry : entries) {
        if (entry.header.kind == ZQDI2_ENTRY_DRIVER_INFO) {
            ++driverInfo;
        }
        if (entry.header.kind == ZQDI2_ENTRY_ATTRIBUTE) {
            ZQDI2AttributeRecord attribute{};
            std::memcpy(&attribute, entry.payload.data(), sizeof attribute);
            // An attribute that an element lacks still gets an entry, marked by its record type
            // and the id -1 in the payload.
            if (attribute.recordType == ZQDI2_ATTRIBUTE_MISSING) {
                EXPECT_EQ(-1, attribute.attributeId);
                ++missing;
            }
            if (entry.header.functionId == 9 && entry.header.elementId == 1 && entry.header.attributeId == 1000) {
                paperSize = attribute.value.values[0] == 2159 && attribute.value.values[1] == 2794;
            }
            // Counted by the entry header alone, so an entry marked as missing counts too.
            if (entry.header.functionId == 7 && entry.header.attributeId == 64) {
                ++subElements;
            }
            // Function 10 is an integer: its range has limits, no elements.
            limitsWithoutIds = limitsWithoutIds && entry.header.functionId != 10;
        }
    }
    EXPECT_GE(driverInfo, 5);
    EXPECT_GT(missing, 0) << "the elements of function 7 lack attribute 1004's limits";
    EXPECT_TRUE(paperSize);
    EXPECT_TRUE(limitsWithoutIds);
    // No element of function 7 names a sub-element: each appears once.
    EXPECT_EQ(static_cast<int>(Offered(handle, 7, 1).size()), subElements);
}

TEST_F(ZQDI2SettingsRecordTest, ThePageLineHasNoRecord)
{
    ZQDI2HANDLE handle = Open(DriverLine::Page);
    std::vector<BYTE> record(64);
    uint32_t size = static_cast<uint32_t>(record.size());
    // The same function answers differently by buffer: unknown when there is one to fill, not
    // supported when only the size is asked for.
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetData(handle, kRecordFunction, record.data(), &size, 0));
    EXPECT_EQ(ZQDI2_ERR_NOT_SUPPORTED, ZQDI2::GetData(handle, kRecordFunction, nullptr, &size, 0));
}

} // namespace
} // namespace zq::test
