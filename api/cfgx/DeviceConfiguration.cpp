/*
 * Turns the raw bytes of a device configuration record into a DeviceItems. Read first checks the
 * size and the model name, then lets the bits of the field mask and of the flag words decide which
 * function ids get a value in the map. A paper-source table, if the mask announces one, goes
 * through CSourceAssignment, which fills the source block and gathers the presence bits. All
 * results collect in a local object that is moved to the caller at the very end, so a refused
 * record leaves the caller's items untouched.
 */
#include "api/cfgx/DeviceConfiguration.h"

#include <cstring>

#include "api/ZQDriverAPI.h"

namespace CFGXAPI {

namespace {

constexpr int kInkLine = 1;
constexpr int kPageLine = 2;
constexpr int kThirdLine = 3;
constexpr DWORD kInkRecordKind = 817;
constexpr DWORD kOtherRecordKind = 881;
constexpr std::size_t kPresenceBits = 32;

namespace Fn {
constexpr DWORD DeviceValue151 = 151, Unit152 = 152, Model155 = 155, Model156 = 156, SourceKind157 = 157,
                ProductLine158 = 158, Value160 = 160, Value161 = 161, Base154 = 154, SourcePresence166 = 166,
                Option167 = 167, Unit194 = 194, Option199 = 199, Option200 = 200;
} // namespace Fn

DWORD U32(const BYTE* record, std::size_t offset)
{
    // The copy through memcpy makes the read independent of the alignment of record + offset.
    DWORD value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

WORD U16(const BYTE* record, std::size_t offset)
{
    WORD value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

bool Bit(unsigned long long word, unsigned bit) { return ((word >> bit) & 1ULL) != 0; }

// Function 155 from product flags bits 0, 1 and 4.
LONG ModelCode(DWORD product)
{
    // Bit 0 picks the row and bit 1 the column: flags 0x13 (bits 0, 1 and 4) give 7, flags 0x01
    // give 1 and flags 0 give 2.
    const bool first = Bit(product, 0), second = Bit(product, 1);
    static constexpr LONG kWithBit4[2][2] = {{6, 8}, {5, 7}};
    static constexpr LONG kWithoutBit4[2][2] = {{2, 4}, {1, 3}};
    return Bit(product, 4) ? kWithBit4[first][second] : kWithoutBit4[first][second];
}

int LineOf(DWORD product)
{
    if (Bit(product, 3))
        return kInkLine;
    return Bit(product, 5) ? kThirdLine : kPageLine;
}

// Function 157 from the source-kind flags: the first flag that matches.
LONG SourceKind(DWORD kinds)
{
    struct Row {
        unsigned bit;
        LONG value;
    };
    // The row order is the priority, not the bit order: bit 9 stands before bit 8, so 0x300 gives
    // 33 and only 0x100 without bit 9 gives 32.
    static constexpr Row kRows[] = {{0, 4}, {1, 4}, {2, 8}, {4, 16}, {5, 17}, {9, 33}, {8, 32}};
    for (const Row& row : kRows) {
        if (Bit(kinds, row.bit))
            return row.value;
    }
    return 0;
}

void ReadOptions(DWORD options, std::map<DWORD, LONG>& values, bool switches, bool choices)
{
    if (switches) {
        struct Row {
            unsigned bit;
            DWORD function;
        };
        static constexpr Row kRows[] = {{0, 164}, {1, 162}, {2, 163}, {16, 165}, {17, 168}, {18, 198}};
        // A clear bit is stored as 0 and not left out, so each of these functions has a value once
        // the group is read.
        for (const Row& row : kRows)
            values[row.function] = Bit(options, row.bit) ? 1 : 0;
    }
    if (!choices)
        return;
    LONG lowest = 0;
    // The lowest set bit of 8 to 15 counts, numbered from 1: options 0x0C00 (bits 10 and 11) give
    // 3, and none set gives 0.
    for (unsigned bit = 8; bit <= 15 && lowest == 0; ++bit) {
        if (Bit(options, bit))
            lowest = static_cast<LONG>(bit - 8) + 1;
    }
    values[Fn::Option167] = lowest;
    // Bit 24 says whether there is a choice and bit 25 which one: bit 24 alone gives 2, both give
    // 1, and bit 25 alone gives 0. Bits 28 and 29 work alike for the next value, with 2 and 3.
    values[Fn::Option199] = !Bit(options, 24) ? 0 : (Bit(options, 25) ? 1 : 2);
    values[Fn::Option200] = !Bit(options, 28) ? 0 : (Bit(options, 29) ? 3 : 2);
}

void PutU16(BYTE* at, WORD value) { std::memcpy(at, &value, sizeof value); }

// Fills the first 16 bytes of a 76-byte record; the rest keeps the zeros the block was initialised
// with. The element id is cut to its low 16 bits.
void WriteSourceRecord(BYTE* record, DWORD kind, DWORD elementId, const BYTE* entry)
{
    std::memcpy(record, &kind, sizeof kind);
    PutU16(record + 4, static_cast<WORD>(elementId));
    PutU16(record + 6, U16(entry, 0));
    PutU16(record + 8, U16(entry, 2));
    PutU16(record + 10, kind == kOtherRecordKind ? entry[4] : 0);
    PutU16(record + 12, U16(entry, 10));
    PutU16(record + 14, U16(entry, 12));
}

// Hands the entries of one table to the model's sources and writes a record for each match. The
// count must have been checked before, because neither Entry nor AddRecord tests its position.
// Both assignment methods write at most count_ records.
class CSourceAssignment {
public:
    CSourceAssignment(const BYTE* record, LONG count, DeviceItems& out) : record_(record), count_(count), out_(out) {}

    void MarkPresent(std::size_t index)
    {
        // Bit i stands for the source at list position i, so positions 0 and 2 give 5. Positions
        // from 32 on have no bit and are passed over, which also keeps the shift within range.
        if (index < kPresenceBits)
            presence_ |= 1UL << index;
    }
    const BYTE* Entry(LONG index) const
    {
        return record_ + ZQ_CFGX_DEVCONFIG_SOURCES + static_cast<std::size_t>(index) * sizeof(SCfgXPaperSourceEntry);
    }
    void AddRecord(DWORD kind, DWORD elementId, const BYTE* entry)
    {
        WriteSourceRecord(out_.sourceBlock.data() + static_cast<std::size_t>(records_) * kPaperSourceRecordSize, kind,
                          elementId, entry);
        ++records_;
    }

    // The ink line: each source that an entry names gets that entry.
    void AssignByElement(const std::vector<PaperSourceElement>& sources)
    {
        // The outer loop runs over the sources, so records come out in the order of the source
        // list and not of the table. The first entry with the id wins, and an entry that names no
        // listed source is skipped without an error.
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].fixed) {
                MarkPresent(i);
                continue;
            }
            for (LONG e = 0; e < count_ && records_ < count_; ++e) {
                if (U16(Entry(e), offsetof(SCfgXPaperSourceEntry, elementId)) == sources[i].elementId) {
                    MarkPresent(i);
                    AddRecord(kInkRecordKind, sources[i].elementId, Entry(e));
                    break;
                }
            }
        }
    }

    // The other lines: the entries in order to the sources the configuration
    // describes, in list order.
    bool AssignInOrder(const std::vector<PaperSourceElement>& sources)
    {
        // With sources A (fixed), B, C (fixed), D and two entries, B gets entry 0, D gets entry 1
        // and all four are marked, presence 15. With one entry only B gets a record, the loop at
        // the end still marks C, and presence is 7.
        std::size_t i = 0;
        for (LONG e = 0; e < count_; ++e) {
            while (i < sources.size() && sources[i].fixed)
                MarkPresent(i++);
            // An entry is left but no source to take it, so the table does not fit the model.
            if (i == sources.size())
                return false;
            MarkPresent(i);
            AddRecord(kOtherRecordKind, sources[i].elementId, Entry(e));
            ++i;
        }
        for (; i < sources.size(); ++i) {
            if (sources[i].fixed)
                MarkPresent(i);
        }
        return true;
    }

    LONG Presence() const { return static_cast<LONG>(presence_); }

private:
    const BYTE* record_;
    LONG count_;
    DeviceItems& out_;
    unsigned long presence_ = 0;
    LONG records_ = 0;
};

bool ReadModelName(const BYTE* record, std::u16string* name)
{
    for (std::size_t i = 0; i < ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS; ++i) {
        const char16_t unit = static_cast<char16_t>(U16(record, ZQ_CFGX_DEVCONFIG_MODEL_NAME + 2 * i));
        if (unit == u'\0')
            return true;
        name->push_back(unit);
    }
    return false;
}

} // namespace

// Reads without a check of its own: the caller must pass a record that reaches past the product
// flags.
int CDeviceConfiguration::ProductLineOf(const BYTE* record)
{
    return LineOf(U32(record, ZQ_CFGX_DEVCONFIG_PRODUCT_FLAGS));
}

LONG CDeviceConfiguration::Read(const BYTE* record, std::size_t size, int productLine,
                                const std::vector<PaperSourceElement>& sources, bool unitMark, bool baseMark,
                                DeviceItems* out)
{
    if (record == nullptr || out == nullptr || size < ZQ_CFGX_DEVCONFIG_SIZE)
        return ZQ_CFGX_ERR_ARGUMENT;
    DeviceItems items;
    if (!ReadModelName(record, &items.modelName))
        return ZQ_CFGX_ERR_ARGUMENT;
    // The mask needs 64 bits, since bits 32 to 35 are tested below.
    unsigned long long mask = 0;
    std::memcpy(&mask, record + ZQ_CFGX_DEVCONFIG_FIELD_MASK, sizeof mask);
    const DWORD product = U32(record, ZQ_CFGX_DEVCONFIG_PRODUCT_FLAGS);
    const DWORD units = U32(record, ZQ_CFGX_DEVCONFIG_UNIT_FLAGS);
    const DWORD options = U32(record, ZQ_CFGX_DEVCONFIG_OPTION_FLAGS);
    auto& values = items.values;
    if (Bit(mask, 1)) {
        values[Fn::Model155] = ModelCode(product);
        values[Fn::Model156] = Bit(product, 2) ? 1 : 2;
        values[Fn::ProductLine158] = LineOf(product);
    }
    if (Bit(units, 0))
        values[Fn::Unit152] = Bit(units, 1) ? 1 : 2;
    if (Bit(units, 3))
        values[Fn::Unit194] = 1;
    if (Bit(mask, 9))
        values[Fn::SourceKind157] = SourceKind(U32(record, ZQ_CFGX_DEVCONFIG_SOURCE_KIND_FLAGS));
    if (Bit(mask, 10))
        values[Fn::Value160] = static_cast<LONG>(U32(record, ZQ_CFGX_DEVCONFIG_VALUE_160));
    if (Bit(mask, 30))
        values[Fn::Value161] = static_cast<LONG>(U32(record, ZQ_CFGX_DEVCONFIG_VALUE_161));
    // The mark only fills a gap: a value the record itself gave for this function stays.
    if (unitMark && !Bit(units, 0))
        values[Fn::Unit152] = 1;
    if (baseMark)
        values[Fn::Base154] = 1;
    // Bit 3 turns on both option groups; bits 32 to 34 turn on the switches alone and bit 35 the
    // choices alone.
    const bool firstOptions = Bit(mask, 3) || Bit(mask, 32) || Bit(mask, 33) || Bit(mask, 34);
    ReadOptions(options, values, firstOptions, Bit(mask, 3) || Bit(mask, 35));
    if (Bit(mask, 6))
        values[Fn::DeviceValue151] = static_cast<LONG>(U32(record, ZQ_CFGX_DEVCONFIG_VALUE_151));
    if (Bit(mask, 4)) {
        const LONG count = static_cast<LONG>(U32(record, ZQ_CFGX_DEVCONFIG_SOURCE_COUNT));
        // Has to come before the assignment, as it bounds both the reads from the table and the
        // writes to the block. A stored count of 0x80000000 or more turns negative here and is
        // refused.
        if (count < 0 || count > ZQ_CFGX_DEVCONFIG_MAX_SOURCES)
            return ZQ_CFGX_ERR_FAILED;
        CSourceAssignment assignment(record, count, items);
        if (productLine == kInkLine)
            assignment.AssignByElement(sources);
        else if (!assignment.AssignInOrder(sources))
            return ZQ_CFGX_ERR_FAILED;
        values[Fn::SourcePresence166] = assignment.Presence();
        items.sourceCount = count;
    }
    *out = std::move(items);
    return ZQ_CFGX_OK;
}

} // namespace CFGXAPI
