// The device configuration record of ZQ_CFGXUpdateREGData modes 10 to 13
// read into device-property values, the model name and the paper sources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/DeviceConfiguration.h"

namespace zq::test {
namespace {

using CFGXAPI::CDeviceConfiguration;
using CFGXAPI::DeviceItems;
using CFGXAPI::PaperSourceElement;

// Builds the raw bytes of a device configuration record. The array starts as zeros, so the field
// mask is empty and a test turns on just the fields it sets with Mask. Values go in through
// memcpy, which works at any offset whatever its alignment. The constructor stores a name because
// a name without a terminator makes the read fail.
class Record {
public:
    Record() { SetName(u"Model X"); }
    void Mask(unsigned long long mask) { std::memcpy(bytes_ + ZQ_CFGX_DEVCONFIG_FIELD_MASK, &mask, sizeof mask); }
    void U32(std::size_t offset, DWORD value) { std::memcpy(bytes_ + offset, &value, sizeof value); }
    // Clears the whole field first, so a short name set after a longer one keeps nothing of it and
    // ends in zeros. A name of exactly ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS characters fills the
    // field and leaves no terminator; a longer one must not be passed, as the length is not
    // checked here.
    void SetName(const std::u16string& name)
    {
        std::memset(bytes_ + ZQ_CFGX_DEVCONFIG_MODEL_NAME, 0, 2 * ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS);
        std::memcpy(bytes_ + ZQ_CFGX_DEVCONFIG_MODEL_NAME, name.data(), 2 * name.size());
    }
    // An entry takes 16 bytes, with its first word at byte 0 and the element id at byte 8; the
    // other bytes stay zero. The index is not checked, so the caller keeps it within the table.
    void Source(int index, WORD elementId, WORD word0)
    {
        BYTE* entry = bytes_ + ZQ_CFGX_DEVCONFIG_SOURCES + 16 * index;
        std::memcpy(entry, &word0, 2);
        std::memcpy(entry + 8, &elementId, 2);
    }
    const BYTE* Data() const { return bytes_; }

private:
    BYTE bytes_[ZQ_CFGX_DEVCONFIG_SIZE] = {};
};

// Each pair is an element id and whether that source is fixed. Source 2 is the fixed one, placed
// between the others so that the tests can see it being passed over.
const std::vector<PaperSourceElement> kSources = {{1, false}, {2, true}, {3, false}, {4, false}};

LONG Read(const Record& record, int line, DeviceItems* out, const std::vector<PaperSourceElement>& sources = kSources,
          bool unit = false, bool base = false)
{
    return CDeviceConfiguration::Read(record.Data(), ZQ_CFGX_DEVCONFIG_SIZE, line, sources, unit, base, out);
}

TEST(DeviceConfigurationTest, ProductFlagsGiveTheModelCodesAndTheLine)
{
    struct Case {
        DWORD flags;
        LONG f155, f156, f158;
    };
    // Value 155 starts at 2; bit 0 takes 1 away, bit 1 adds 2 and bit 4 adds 4, so 0x13 gives 2 -
    // 1 + 2 + 4 = 7. Bit 2 turns value 156 from 2 into 1. For value 158, 0x08 gives 1 and 0x20
    // gives 3, and 0x28 shows that 0x08 wins when both are set.
    const Case cases[] = {{0x00, 2, 2, 2}, {0x01, 1, 2, 2}, {0x02, 4, 2, 2}, {0x03, 3, 2, 2},
                          {0x10, 6, 2, 2}, {0x11, 5, 2, 2}, {0x12, 8, 2, 2}, {0x13, 7, 2, 2},
                          {0x04, 2, 1, 2}, {0x08, 2, 2, 1}, {0x20, 2, 2, 3}, {0x28, 2, 2, 1}};
    for (const Case& c : cases) {
        Record record;
        record.Mask(ZQ_CFGX_FIELD_PRODUCT_FLAGS);
        record.U32(ZQ_CFGX_DEVCONFIG_PRODUCT_FLAGS, c.flags);
        DeviceItems items;
        ASSERT_EQ(Read(record, 2, &items), ZQ_CFGX_OK);
        EXPECT_EQ(items.values[155], c.f155) << c.flags;
        EXPECT_EQ(items.values[156], c.f156) << c.flags;
        EXPECT_EQ(items.values[158], c.f158) << c.flags;
        // The line can also be asked for straight from the record's bytes, and must agree with
        // value 158 of the full read.
        EXPECT_EQ(CDeviceConfiguration::ProductLineOf(record.Data()), c.f158);
    }
}

TEST(DeviceConfigurationTest, SourceKindsTakeTheFirstMatchingFlag)
{
    // The last two cases set two flags at once and fix the order of the tests: 0x300 has bits 8
    // and 9 and gives 33, so bit 9 goes before bit 8, while 0x5 has bits 0 and 2 and gives 4, so
    // bit 0 goes before bit 2.
    const std::pair<DWORD, LONG> cases[] = {{0, 0},        {1u << 0, 4},  {1u << 1, 4},  {1u << 2, 8}, {1u << 4, 16},
                                            {1u << 5, 17}, {1u << 9, 33}, {1u << 8, 32}, {0x300, 33},  {0x5, 4}};
    for (const auto& [flags, expected] : cases) {
        Record record;
        record.Mask(1ULL << 9);
        record.U32(ZQ_CFGX_DEVCONFIG_SOURCE_KIND_FLAGS, flags);
        DeviceItems items;
        ASSERT_EQ(Read(record, 2, &items), ZQ_CFGX_OK);
        EXPECT_EQ(items.values[157], expected) << flags;
    }
}

TEST(DeviceConfigurationTest, OptionsUnitsAndMarks)
{
    Record record;
    record.Mask(ZQ_CFGX_FIELD_OPTION_FLAGS | ZQ_CFGX_FIELD_VALUE_151 | ZQ_CFGX_FIELD_VALUE_160 |
                ZQ_CFGX_FIELD_VALUE_161);
    record.U32(ZQ_CFGX_DEVCONFIG_OPTION_FLAGS,
               0x1 | 0x4 | (1u << 17) | (1u << 11) | (1u << 13) | (1u << 24) | (1u << 28) | (1u << 29));
    // Each of these values equals its function id, so a field read into the wrong id shows up in
    // the comparison.
    record.U32(ZQ_CFGX_DEVCONFIG_VALUE_151, 151);
    record.U32(ZQ_CFGX_DEVCONFIG_VALUE_160, 160);
    record.U32(ZQ_CFGX_DEVCONFIG_VALUE_161, 161);
    record.U32(ZQ_CFGX_DEVCONFIG_UNIT_FLAGS, 0x1 | 0x8);
    DeviceItems items;
    ASSERT_EQ(Read(record, 2, &items, kSources, true, true), ZQ_CFGX_OK);
    const std::map<DWORD, LONG> expected = {{151, 151}, {152, 2}, {154, 1}, {160, 160}, {161, 161},
                                            {162, 0},   {163, 1}, {164, 1}, {165, 0},   {167, 4},
                                            {168, 1},   {194, 1}, {198, 0}, {199, 2},   {200, 3}};
    // Comparing the whole map also catches ids that should not be there, such as 155 or 166, whose
    // fields are not in the mask.
    EXPECT_EQ(items.values, expected);
    EXPECT_EQ(items.modelName, u"Model X");
}

TEST(DeviceConfigurationTest, TheUnitMarkSetsFunction152WhenTheRecordHasNoUnit)
{
    Record record;
    DeviceItems items;
    ASSERT_EQ(Read(record, 2, &items, kSources, true, false), ZQ_CFGX_OK);
    EXPECT_EQ(items.values, (std::map<DWORD, LONG>{{152, 1}}));
    // The same items object still holds function 152 from the read above. It must come back empty,
    // which shows that a successful read replaces the values instead of adding to them.
    ASSERT_EQ(Read(record, 2, &items), ZQ_CFGX_OK);
    EXPECT_TRUE(items.values.empty());
}

TEST(DeviceConfigurationTest, AModelNameWithoutItsTerminatorIsRefused)
{
    Record record;
    record.SetName(std::u16string(ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS, u'M'));
    // With this field in the mask, a read that went ahead would have stored 155, 156 and 158, so
    // the size check below would notice it.
    record.Mask(ZQ_CFGX_FIELD_PRODUCT_FLAGS);
    DeviceItems items;
    items.values[1] = 1;
    EXPECT_EQ(Read(record, 2, &items), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(items.values.size(), 1u); // untouched
    // One character less leaves the last place of the field zero, which is the longest name that
    // is accepted.
    record.SetName(std::u16string(ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS - 1, u'M'));
    ASSERT_EQ(Read(record, 2, &items), ZQ_CFGX_OK);
    EXPECT_EQ(items.modelName.size(), ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS - 1u);
}

TEST(DeviceConfigurationTest, AShortRecordIsRefused)
{
    Record record;
    DeviceItems items;
    // Calls the reader directly because the helper above passes the full record size.
    EXPECT_EQ(CDeviceConfiguration::Read(record.Data(), ZQ_CFGX_DEVCONFIG_SIZE - 1, 2, kSources, false, false, &items),
              ZQ_CFGX_ERR_ARGUMENT);
}

TEST(DeviceConfigurationTest, PaperSourceTablesThatDoNotFitFail)
{
    // The second count is -1 when taken as signed, so a signed comparison with the upper limit
    // would let it through. Both give the general failure code, not the argument error of a short
    // record.
    for (DWORD count : {17u, 0xFFFFFFFFu}) {
        Record record;
        record.Mask(ZQ_CFGX_FIELD_PAPER_SOURCES);
        record.U32(ZQ_CFGX_DEVCONFIG_SOURCE_COUNT, count);
        DeviceItems items;
        EXPECT_EQ(Read(record, 2, &items), ZQ_CFGX_ERR_FAILED) << count;
    }
    Record record;
    record.Mask(ZQ_CFGX_FIELD_PAPER_SOURCES);
    record.U32(ZQ_CFGX_DEVCONFIG_SOURCE_COUNT, 4); // three sources can be described
    DeviceItems items;
    EXPECT_EQ(Read(record, 2, &items), ZQ_CFGX_ERR_FAILED);
}

// Reads one word of the source block, which is made of 76-byte records. Nothing checks the range,
// so the block must reach past the word asked for; the tests also read the record after the last
// one in use.
WORD BlockWord(const DeviceItems& items, int record, std::size_t offset)
{
    WORD value = 0;
    std::memcpy(&value, items.sourceBlock.data() + 76 * record + offset, 2);
    return value;
}

TEST(DeviceConfigurationTest, OtherLinesAssignTheEntriesInOrderPassingFixedSources)
{
    Record record;
    record.Mask(ZQ_CFGX_FIELD_PAPER_SOURCES);
    record.U32(ZQ_CFGX_DEVCONFIG_SOURCE_COUNT, 2);
    record.Source(0, 0, 0x11);
    record.Source(1, 0, 0x22);
    DeviceItems items;
    ASSERT_EQ(Read(record, 2, &items), ZQ_CFGX_OK);
    // Bit n - 1 stands for source n. The entry 0x11 goes to source 1, source 2 is passed over but
    // keeps its bit, and 0x22 goes to source 3, which gives binary 0111. The entries' element ids
    // are all 0 here and play no part.
    EXPECT_EQ(items.values[166], 0b0111); // sources 1, 3 assigned, 2 fixed, 4 not
    // Counts the assigned entries; the fixed source has a bit in value 166 but no record in the
    // block.
    EXPECT_EQ(items.sourceCount, 2);
    EXPECT_EQ(BlockWord(items, 0, 0), 881);
    EXPECT_EQ(BlockWord(items, 0, 4), 1);
    EXPECT_EQ(BlockWord(items, 0, 6), 0x11);
    EXPECT_EQ(BlockWord(items, 1, 4), 3);
    EXPECT_EQ(BlockWord(items, 1, 6), 0x22);
    EXPECT_EQ(BlockWord(items, 2, 0), 0);
}

TEST(DeviceConfigurationTest, TheInkLineAssignsTheEntriesByElement)
{
    Record record;
    record.Mask(ZQ_CFGX_FIELD_PAPER_SOURCES);
    record.U32(ZQ_CFGX_DEVCONFIG_SOURCE_COUNT, 2);
    record.Source(0, 4, 0x44);
    record.Source(1, 9, 0x99); // no such source
    DeviceItems items;
    ASSERT_EQ(Read(record, 1, &items), ZQ_CFGX_OK);
    // Entry 0 names element 4 and sets bit 3, the fixed source sets bit 1, and the entry for
    // element 9 matches nothing and is dropped. Sources 1 and 3 stay off because no entry names
    // them.
    EXPECT_EQ(items.values[166], 0b1010); // fixed source 2 and source 4
    EXPECT_EQ(BlockWord(items, 0, 0), 817);
    EXPECT_EQ(BlockWord(items, 0, 4), 4);
    EXPECT_EQ(BlockWord(items, 0, 6), 0x44);
    // The dropped entry leaves no record behind, so the second record is still zero.
    EXPECT_EQ(BlockWord(items, 1, 0), 0);
}

} // namespace
} // namespace zq::test
