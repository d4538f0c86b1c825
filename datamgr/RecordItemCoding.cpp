/*
 * Turns a setting's integer value into record bytes and back, as directed by a row. The builders
 * fill rows for the tables, and the With functions take a finished row by value and return it with
 * more filled in. DecodeRow and EncodeRow are the way in: a row's own coder goes first, then the
 * general field or bit coder for its coding. No function here checks an offset against the
 * record's size.
 */
#include "datamgr/RecordItemCoding.h"

#include <algorithm>

#include "datamgr/PrivateRecords.h"

namespace ConvDev {

namespace {

DWORD BitsWord(const SItemRow& row, const BYTE* image) { return ReadRecordU32(image, row.offset); }

LONG DecodeBits(const SItemRow& row, const BYTE* image)
{
    const DWORD word = BitsWord(row, image);
    // The first matching test wins, so the order of a row's tests matters when their masks
    // overlap.
    for (std::size_t i = 0; i < row.testCount; ++i) {
        if ((word & row.tests[i].mask) == row.tests[i].expected) {
            return row.tests[i].value;
        }
    }
    return row.otherValue;
}

void EncodeBits(const SItemRow& row, BYTE* image, LONG value)
{
    // A value without a code of its own takes the other pattern; the first code that matches ends
    // the search.
    DWORD pattern = row.otherPattern;
    for (std::size_t i = 0; i < row.codeCount; ++i) {
        if (row.codes[i].value == value) {
            pattern = row.codes[i].pattern;
            break;
        }
    }
    // Only bits inside the mask change, since several items share one word and each must leave its
    // neighbours as they are.
    const DWORD word = (BitsWord(row, image) & ~row.mask) | (pattern & row.mask);
    WriteRecordU32(image, row.offset, word);
}

LONG Limited(const SItemRow& row, LONG value)
{
    if (row.limit == 0) {
        return value;
    }
    // The comparison is unsigned, so a negative value ends at the bound: with limit 100, both 250
    // and -1 become 100.
    return static_cast<LONG>(std::min<DWORD>(static_cast<DWORD>(value), row.limit));
}

} // namespace

std::size_t WidthBytes(FieldWidth width)
{
    switch (width) {
    case FieldWidth::U8: return 1;
    case FieldWidth::U16:
    case FieldWidth::I16: return 2;
    case FieldWidth::U32: return 4;
    }
    return 0;
}

LONG ReadField(const BYTE* image, std::size_t offset, FieldWidth width)
{
    switch (width) {
    case FieldWidth::U8: return image[offset];
    case FieldWidth::U16: return ReadRecordU16(image, offset);
    // Sign-extended, unlike U16: the bytes FF FF read as -1 here and as 65535 there.
    case FieldWidth::I16: return static_cast<SHORT>(ReadRecordU16(image, offset));
    case FieldWidth::U32: return static_cast<LONG>(ReadRecordU32(image, offset));
    }
    return 0;
}

void WriteField(BYTE* image, std::size_t offset, FieldWidth width, LONG value)
{
    switch (width) {
    case FieldWidth::U8: image[offset] = static_cast<BYTE>(value); break;
    case FieldWidth::U16:
    // Both 16-bit widths store the same low 16 bits, and higher bits are dropped: 65537 is stored
    // as 1.
    case FieldWidth::I16: WriteRecordU16(image, offset, static_cast<WORD>(value)); break;
    case FieldWidth::U32: WriteRecordU32(image, offset, static_cast<DWORD>(value)); break;
    }
}

// True when at least one bit of the mask is set, not only when all of them are.
bool TestBits(const BYTE* image, std::size_t word, DWORD mask) { return (ReadRecordU32(image, word) & mask) != 0; }

void SetBits(BYTE* image, std::size_t word, DWORD mask, bool on)
{
    const DWORD value = ReadRecordU32(image, word);
    WriteRecordU32(image, word, on ? (value | mask) : (value & ~mask));
}

std::size_t SItemRow::FieldBytes() const
{
    switch (coding) {
    case Coding::Field: return WidthBytes(width);
    case Coding::Bits: return 4;
    // The limit counts UTF-16 characters of two bytes each, so 64 characters take 128 bytes; for
    // 8-bit texts it is already a byte count.
    case Coding::Text: return static_cast<std::size_t>(limit) * 2;
    case Coding::Utf8Text:
    case Coding::AnsiText: return limit;
    case Coding::None:
    case Coding::Custom: break;
    }
    return 0;
}

// Coding stays None, so decoding gives 0 and encoding leaves the image alone.
SItemRow NoEffectRow(DWORD id)
{
    SItemRow row;
    row.id = id;
    return row;
}

SItemRow ZeroRow(DWORD id)
{
    SItemRow row;
    row.id = id;
    row.rules = RowRule::ZeroOnRead;
    return row;
}

SItemRow FieldRow(DWORD id, WORD offset, FieldWidth width, WORD limit)
{
    SItemRow row;
    row.id = id;
    row.coding = Coding::Field;
    row.offset = offset;
    row.width = width;
    row.limit = limit;
    return row;
}

SItemRow CodedRow(DWORD id, WORD offset, DWORD mask, std::initializer_list<SBitCode> codes, DWORD otherPattern,
                  std::initializer_list<SBitTest> tests, LONG otherValue)
{
    SItemRow row;
    row.id = id;
    row.coding = Coding::Bits;
    row.offset = offset;
    row.mask = mask;
    for (const SBitCode& code : codes) {
        // A row has room for six codes and three tests. Entries past that are left out, and their
        // values then fall to otherPattern or otherValue.
        if (row.codeCount < kMaxBitCodes) {
            row.codes[row.codeCount++] = code;
        }
    }
    row.otherPattern = otherPattern;
    for (const SBitTest& test : tests) {
        if (row.testCount < kMaxBitTests) {
            row.tests[row.testCount++] = test;
        }
    }
    row.otherValue = otherValue;
    return row;
}

SItemRow BitRow(DWORD id, WORD offset, int bit)
{
    const DWORD mask = Bit(bit);
    // Zero is the one listed value and clears the bit; the other pattern is the bit itself, so 1,
    // 2 or -1 all set it and read back as 1.
    return CodedRow(id, offset, mask, {{0, 0}}, mask, {{mask, mask, 1}}, 0);
}

SItemRow BitIfOneRow(DWORD id, WORD offset, int bit)
{
    const DWORD mask = Bit(bit);
    // The reverse default of BitRow: only 1 sets the bit, and a value such as 2 clears it.
    return CodedRow(id, offset, mask, {{1, mask}}, 0, {{mask, mask, 1}}, 0);
}

SItemRow TextRow(DWORD id, WORD offset, WORD chars, Coding coding)
{
    SItemRow row;
    row.id = id;
    row.coding = coding;
    row.offset = offset;
    row.limit = chars;
    return row;
}

SItemRow CustomRow(DWORD id, EncodeFn encode, DecodeFn decode)
{
    SItemRow row;
    row.id = id;
    row.coding = Coding::Custom;
    row.encode = encode;
    row.decode = decode;
    return row;
}

SItemRow WithRules(SItemRow row, BYTE rules)
{
    // Added to the flags already there, so calls can be nested without losing a rule.
    row.rules |= rules;
    return row;
}

SItemRow WithPublic(SItemRow row, WORD publicOffset, FieldWidth publicWidth, DWORD publicBit, DWORD publicWriteBit)
{
    row.publicOffset = publicOffset;
    row.publicWidth = publicWidth;
    row.publicBit = publicBit;
    row.publicWriteBit = publicWriteBit;
    return row;
}

SItemRow WithKeepBit(SItemRow row, WORD word, int bit)
{
    row.keepWord = word;
    row.keepBit = Bit(bit);
    return row;
}

SItemRow WithCoders(SItemRow row, EncodeFn encode, DecodeFn decode)
{
    row.encode = encode;
    row.decode = decode;
    return row;
}

LONG DecodeRow(const SItemRow& row, const BYTE* image)
{
    // A row's own decoder skips the general one and with it the limit, so it has to apply any
    // bound itself.
    if (row.decode != nullptr) {
        return row.decode(image);
    }
    switch (row.coding) {
    case Coding::Field: return Limited(row, ReadField(image, row.offset, row.width));
    case Coding::Bits: return DecodeBits(row, image);
    // Text rows and rows without a field come here and give 0.
    default: return 0;
    }
}

void EncodeRow(const SItemRow& row, BYTE* image, LONG value)
{
    if (row.encode != nullptr) {
        row.encode(image, value);
        return;
    }
    switch (row.coding) {
    case Coding::Field: WriteField(image, row.offset, row.width, Limited(row, value)); break;
    case Coding::Bits: EncodeBits(row, image, value); break;
    default: break;
    }
}

} // namespace ConvDev
