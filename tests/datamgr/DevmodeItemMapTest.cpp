/*
 * Checks the row tables that place numbered items inside a DEVMODE record, and the calls that read
 * and write a record through them. The row tests look up a row by id, write a value with
 * EncodeRow, inspect the raw word it landed in and read it back with DecodeRow. Later tests merge
 * the public fields of two records, then drive a converter's item and flag calls on one shared
 * image. Images start at zero, or at 0xFF where stale bits must be cleared, and later steps in a
 * test often build on what earlier ones left there.
 */
#include "datamgr/DevmodeItemMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "datamgr/PropertyItemMap.h"
#include "platform/DevMode.h"
#include "tests/datamgr/TestConvDevLine.h"

using namespace ConvDev;

namespace {

// A stray write is noticed only if it lands within this many bytes before or after the record.
constexpr std::size_t kGuard = 64;
constexpr BYTE kGuardByte = 0xA5;

// A record image with guard bytes on both sides.
class GuardedImage {
public:
    // For a record of 100 bytes the buffer holds 228: guard 0 to 63, record 64 to 163, guard 164
    // to 227. The record part starts at zero.
    explicit GuardedImage(std::size_t size) : bytes_(size + 2 * kGuard, 0)
    {
        std::fill(bytes_.begin(), bytes_.begin() + kGuard, kGuardByte);
        std::fill(bytes_.end() - kGuard, bytes_.end(), kGuardByte);
    }
    // Points at the record's first byte, past the leading guard, so row offsets apply to it
    // unchanged. The pointer is good for as long as the image lives.
    BYTE* data() { return bytes_.data() + kGuard; }
    bool GuardsIntact() const
    {
        return std::all_of(bytes_.begin(), bytes_.begin() + kGuard, [](BYTE b) { return b == kGuardByte; }) &&
               std::all_of(bytes_.end() - kGuard, bytes_.end(), [](BYTE b) { return b == kGuardByte; });
    }

private:
    std::vector<BYTE> bytes_;
};

// Every row of a table lies inside its record and touches nothing outside it
// when values are written, whatever the value.
void ExpectRowsInside(const SItemRow* rows, std::size_t count, std::size_t recordSize)
{
    for (std::size_t i = 0; i < count; ++i) {
        const SItemRow& row = rows[i];
        SCOPED_TRACE(row.id);
        // The strict comparison rejects a repeated id as well as one out of order; the first row
        // has no predecessor to compare with.
        if (i > 0) {
            EXPECT_LT(rows[i - 1].id, row.id) << "rows in id order, each id once";
        }
        // Equality is allowed: such a field ends on the record's last byte.
        EXPECT_LE(row.offset + row.FieldBytes(), recordSize);
        // A public offset of 0 means the row has no public field. Offset 0 of a DEVMODEW is the
        // device name, so no numeric field is lost by this.
        if (row.publicOffset != 0) {
            EXPECT_LE(row.publicOffset + WidthBytes(row.publicWidth), kPublicDevModeSize);
        }
        // Text rows and rows without a field get the bounds checks above but are not written to
        // here.
        if (row.IsText() || !row.HasField()) {
            continue;
        }
        // The values straddle the limits of a byte (255, 256), exceed 16 bits (70000) and go
        // negative, so a row that derives a position from the value or writes too wide a field
        // would hit a guard.
        for (LONG value : {0, 1, 2, 3, 9, 255, 256, 70000, -1, -70000}) {
            GuardedImage image(recordSize);
            // The record starts with all bits set, so the decode after the write also meets
            // leftover bits in places the row did not touch.
            std::memset(image.data(), 0xFF, recordSize);
            EncodeRow(row, image.data(), value);
            // The decoded value is dropped on purpose: many of these values have no code in a
            // given row, and only the guards are judged here.
            DecodeRow(row, image.data());
            EXPECT_TRUE(image.GuardsIntact()) << "value " << value;
        }
    }
}

} // namespace

TEST(DevmodeItemMap, EveryRowLiesInsideItsRecord)
{
    std::size_t count = 0;
    const SItemRow* rows = DevmodeItemRows(count);
    // Without a lower bound an empty table would pass, since the loops below would have nothing to
    // check.
    EXPECT_GT(count, 200u);
    ExpectRowsInside(rows, count, kDevModeSize);
    // Private rows stay in the common section; the one public row is 78.
    for (std::size_t i = 0; i < count; ++i) {
        // Rows coded as Custom are left out of the section check, as are rows without a field;
        // they still went through ExpectRowsInside.
        if (rows[i].HasField() && rows[i].coding != Coding::Custom && rows[i].id != 78) {
            EXPECT_GE(rows[i].offset, DevOffset::kCommon) << rows[i].id;
            EXPECT_LE(rows[i].offset + rows[i].FieldBytes(), DevOffset::kMarkerB) << rows[i].id;
        }
    }
    // The access table is held to the smaller size the item calls accept, not to the full record,
    // because GetDEVMODEItem answers for a record of exactly kItemAccessMinSize bytes.
    rows = DevmodeAccessRows(count);
    ExpectRowsInside(rows, count, kItemAccessMinSize);
    rows = PropertyItemRows(count);
    ExpectRowsInside(rows, count, kPropertyMinSize);
}

TEST(DevmodeItemMap, RangesWithAHomeOfTheirOwnHaveNoRow)
{
    // Having no row here does not make an id unreadable: 411 is in this list, yet GetDEVMODEItem
    // answers it in a test further down.
    for (DWORD id : {40u, 72u, 151u, 200u, 201u, 399u, 411u, 440u, 481u, 500u, 856u}) {
        EXPECT_EQ(nullptr, FindDevmodeItemRow(id)) << id;
    }
    // Ids 40 and 440 map to stamp slots 0 and 1. Id 73 has a row but no slot, and gets -1 rather
    // than a usable index.
    EXPECT_EQ(0, StampSlotOf(40));
    EXPECT_EQ(1, StampSlotOf(440));
    EXPECT_EQ(-1, StampSlotOf(73));
}

namespace {

struct SCodedCase {
    DWORD id;
    LONG value;
    // Byte offset in the record of the 32-bit word to inspect, not a word index.
    std::size_t word;
    DWORD bits;    // the bits of `word` the value sets
    LONG readBack; // what the record gives back
};

} // namespace

// Several codings are not one bit per value. For 26, value 1 sets bits 12 and 13 (0x3000), 2 sets
// bit 12 alone and 7 sets neither, which reads as 0. For 805 a clear bit is itself a value: 1
// writes nothing and reads back as 1.
TEST(DevmodeItemMap, CodedRowsWriteTheirBitsAndReadBack)
{
    // clang-format off
    const SCodedCase cases[] = {
        {18, 5, 1508, 0x4, 1},
        {30, 2, 1508, 0, 0},             // bit = value == 1
        {17, 1, 1508, 0x2, 1},
        {26, 1, 1508, 0x3000, 1},
        {26, 2, 1508, 0x1000, 2},
        {26, 7, 1508, 0, 0},
        {34, 2, 1508, 0x40, 2},
        {38, 5, 2308, 0x80, 1},
        {38, 2, 2308, 0x180, 2},
        {112, 2, 2308, 0x8, 2},
        {112, 4, 2308, 0x1, 1},
        {142, 1, 1512, 0x100000, 1},
        {146, 1, 2308, 0xA000, 1},
        {146, 2, 2308, 0x2000, 2},
        {462, 0, 2308, 0x20000000, 0},
        {462, 1, 2308, 0xC0000000, 1},
        {462, 5, 2308, 0xA0000000, 1},
        {805, 1, 3532, 0, 1},
        {805, 2, 3532, 0x8, 2},
        {820, 1, 3688, 0, 1},
        {820, 0, 3688, 0x1, 0},
        {852, 2, 3192, 0x10, 2},
        {852, 1, 3192, 0, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " with " << c.value);
        const SItemRow* row = FindDevmodeItemRow(c.id);
        ASSERT_NE(nullptr, row);
        // Each case needs a fresh zeroed record, because the whole word is compared and bits from
        // an earlier case would count as a failure.
        std::vector<BYTE> image(kDevModeSize, 0);
        EncodeRow(*row, image.data(), c.value);
        EXPECT_EQ(c.bits, ReadRecordU32(image.data(), c.word));
        // The value read back may differ from the one written: 18 with 5 sets its single bit and
        // returns 1, and 462 returns 1 for both 1 and 5 although their bits differ.
        EXPECT_EQ(c.readBack, DecodeRow(*row, image.data()));
    }
}

TEST(DevmodeItemMap, ValueTwoOf17KeepsBit1)
{
    const SItemRow& row = *FindDevmodeItemRow(17);
    std::vector<BYTE> image(kDevModeSize, 0);
    // Bit 1 is set beforehand, so the result 0x08000002 shows that value 2 turns on bit 27 and
    // leaves bit 1 standing. Value 0 then has to clear both.
    WriteRecordU32(image.data(), 1508, 0x2);
    EncodeRow(row, image.data(), 2);
    EXPECT_EQ(0x08000002u, ReadRecordU32(image.data(), 1508));
    EXPECT_EQ(2, DecodeRow(row, image.data()));
    EncodeRow(row, image.data(), 0);
    EXPECT_EQ(0u, ReadRecordU32(image.data(), 1508));
}

TEST(DevmodeItemMap, Function144IsCappedAt360BothWays)
{
    const SItemRow& row = *FindDevmodeItemRow(144);
    std::vector<BYTE> image(kDevModeSize, 0);
    EncodeRow(row, image.data(), 400);
    EXPECT_EQ(360, ReadRecordU16(image.data(), 2408));
    // Writes the field directly to get past the cap in EncodeRow, so that the cap in DecodeRow is
    // tested by itself.
    WriteRecordU16(image.data(), 2408, 500);
    EXPECT_EQ(360, DecodeRow(row, image.data()));
    // The comparison is unsigned: a negative value is a large one.
    EncodeRow(row, image.data(), -1);
    EXPECT_EQ(360, ReadRecordU16(image.data(), 2408));
}

TEST(DevmodeItemMap, PagesPerSheetAndPosterAreCodedFields)
{
    // The field holds a code, not the page count: 5 is stored as 9, with bit 8 of the word at 1508
    // marking the function as on.
    const SItemRow& pages = *FindDevmodeItemRow(20);
    std::vector<BYTE> image(kDevModeSize, 0);
    EncodeRow(pages, image.data(), 5);
    EXPECT_EQ(9, ReadRecordU16(image.data(), 1536));
    EXPECT_TRUE(TestBits(image.data(), 1508, Bit(8)));
    EXPECT_EQ(5, DecodeRow(pages, image.data()));
    // 3 is not a code that decodes to a value, so the row reads 0 even though bit 8 is still set
    // from the step before.
    WriteRecordU16(image.data(), 1536, 3);
    EXPECT_EQ(0, DecodeRow(pages, image.data()));
    // A value without a code switches the function off: the field goes to 0 and bit 8 is cleared,
    // so no old code stays behind.
    EncodeRow(pages, image.data(), 7);
    EXPECT_EQ(0, ReadRecordU16(image.data(), 1536));
    EXPECT_FALSE(TestBits(image.data(), 1508, Bit(8)));

    const SItemRow& poster = *FindDevmodeItemRow(23);
    EncodeRow(poster, image.data(), 3);
    // The poster code is negative and the field is read as an unsigned word, so -2 must be
    // compared as 65534.
    EXPECT_EQ(static_cast<WORD>(-2), ReadRecordU16(image.data(), 1540));
    EXPECT_TRUE(TestBits(image.data(), 1508, Bit(10)));
    EXPECT_EQ(3, DecodeRow(poster, image.data()));
    // Bit 10 clear reads 0 whatever the field holds.
    SetBits(image.data(), 1508, Bit(10), false);
    EXPECT_EQ(0, DecodeRow(poster, image.data()));
}

TEST(DevmodeItemMap, Functions73And134ShareBit10)
{
    std::vector<BYTE> image(kDevModeSize, 0);
    EncodeRow(*FindDevmodeItemRow(73), image.data(), 12);
    EXPECT_TRUE(TestBits(image.data(), 2308, Bit(10)));
    // Order matters: 73 has just set the shared bit, and 134 now clears it. The 12 of 73 survives
    // because it is kept in its own field at 3526 and is decoded without regard to the bit.
    EncodeRow(*FindDevmodeItemRow(134), image.data(), 0);
    EXPECT_EQ(12, ReadRecordU16(image.data(), 3526));
    EXPECT_FALSE(TestBits(image.data(), 2308, Bit(10)));
    EXPECT_EQ(12, DecodeRow(*FindDevmodeItemRow(73), image.data()));
}

TEST(DevmodeItemMap, TwoWordRowsReadBackEveryValue)
{
    for (DWORD id : {76u, 149u}) {
        const SItemRow& row = *FindDevmodeItemRow(id);
        const std::vector<LONG> values = id == 76 ? std::vector<LONG>{0, 1, 2, 10, 13, 14}
                                                  : std::vector<LONG>{0, 1, 2, 3, 4};
        for (LONG value : values) {
            // Starting from all ones makes the row clear bits as well as set them in both words; a
            // leftover bit would decode as another value.
            std::vector<BYTE> image(kDevModeSize, 0xFF);
            EncodeRow(row, image.data(), value);
            EXPECT_EQ(value, DecodeRow(row, image.data())) << id << " with " << value;
        }
    }
    // 149 on any other value clears bits 27 and 28: "off" reads as 9.
    std::vector<BYTE> image(kDevModeSize, 0xFF);
    EncodeRow(*FindDevmodeItemRow(149), image.data(), 9);
    EXPECT_EQ(9, DecodeRow(*FindDevmodeItemRow(149), image.data()));
}

TEST(DevmodeItemMap, JobKindsShareBit8AndTheWordAt3188)
{
    std::vector<BYTE> image(kDevModeSize, 0);
    const auto decode = [&](DWORD id) { return DecodeRow(*FindDevmodeItemRow(id), image.data()); };
    // 442 is written first so that turning 441 on afterwards is shown to keep the 2 that 442
    // holds.
    EncodeRow(*FindDevmodeItemRow(442), image.data(), 2);
    EncodeRow(*FindDevmodeItemRow(441), image.data(), 1);
    EXPECT_EQ(1, decode(441));
    EXPECT_EQ(2, decode(442));
    EXPECT_EQ(0, decode(443));
    // Only the word changes; bit 8 of the word at 2448 stays set. The word then decides who owns
    // the bit: 3 gives it to 443, and 4, further down, to 850.
    WriteRecordU32(image.data(), 3188, 3);
    EXPECT_EQ(0, decode(441));
    EXPECT_EQ(0, decode(442));
    EXPECT_EQ(1, decode(443));
    EXPECT_EQ(0, decode(850));
    // 441 and 442 leave the word and bit alone while 443 or 850 hold them.
    EncodeRow(*FindDevmodeItemRow(441), image.data(), 0);
    EncodeRow(*FindDevmodeItemRow(442), image.data(), 5);
    EXPECT_EQ(3u, ReadRecordU32(image.data(), 3188));
    EXPECT_TRUE(TestBits(image.data(), 2448, Bit(8)));
    WriteRecordU32(image.data(), 3188, 4);
    EXPECT_EQ(1, decode(850));
}

TEST(DevmodeItemMap, MergeOfAUserPaperSizeSetsBothSizeBits)
{
    // The source is just the public part of a DEVMODE, so the merge must not read private data
    // from it.
    std::vector<BYTE> source(kPublicDevModeSize, 0);
    std::vector<BYTE> destination(kDevModeSize, 0);
    auto* src = reinterpret_cast<DEVMODEW*>(source.data());
    auto* dst = reinterpret_cast<DEVMODEW*>(destination.data());
    src->dmFields = DM_PAPERSIZE | DM_SCALE | DM_COPIES;
    // With this paper size the width and length come along although neither record declares them,
    // and the destination gains both field bits. The scale stays at 100 even though both sides
    // declare it.
    src->dmPaperSize = 256;
    src->dmPaperWidth = 2100;
    src->dmPaperLength = 2970;
    src->dmScale = 50;
    src->dmCopies = 4;
    dst->dmFields = DM_PAPERSIZE | DM_SCALE;
    dst->dmScale = 100;
    dst->dmCopies = 1;
    ASSERT_EQ(1, MergePublicFields(source.data(), destination.data()));
    EXPECT_EQ(DM_PAPERSIZE | DM_SCALE | DM_PAPERLENGTH | DM_PAPERWIDTH, dst->dmFields);
    EXPECT_EQ(256, dst->dmPaperSize);
    EXPECT_EQ(2100, dst->dmPaperWidth);
    EXPECT_EQ(2970, dst->dmPaperLength);
    EXPECT_EQ(100, dst->dmScale);
    // Copies is not declared by the destination.
    EXPECT_EQ(1, dst->dmCopies);
    EXPECT_EQ(0, MergePublicFields(nullptr, destination.data()));
}

TEST(DevmodeItemMap, MergeCopiesFieldsDeclaredByBoth)
{
    std::vector<BYTE> source(kPublicDevModeSize, 0);
    std::vector<BYTE> destination(kDevModeSize, 0);
    auto* src = reinterpret_cast<DEVMODEW*>(source.data());
    auto* dst = reinterpret_cast<DEVMODEW*>(destination.data());
    // Duplex is declared by the source alone and must not arrive. The length does arrive, although
    // the source declares just the width, because the destination declares it. The destination's
    // field bits end as they began.
    const DWORD both = DM_ORIENTATION | DM_COPIES | DM_COLOR | DM_MEDIATYPE | DM_ICMINTENT | DM_PAPERWIDTH;
    src->dmFields = both | DM_DUPLEX;
    dst->dmFields = both | DM_PAPERLENGTH;
    src->dmOrientation = 2;
    src->dmCopies = 7;
    src->dmColor = 1;
    src->dmDuplex = 3;
    // Needs more than 16 bits, so a merge that copied the media type as a WORD would give 0x2345.
    src->dmMediaType = 0x12345;
    src->dmICMIntent = 4;
    src->dmPaperWidth = 1000;
    src->dmPaperLength = 1500;
    ASSERT_EQ(1, MergePublicFields(source.data(), destination.data()));
    EXPECT_EQ(both | DM_PAPERLENGTH, dst->dmFields);
    EXPECT_EQ(2, dst->dmOrientation);
    EXPECT_EQ(7, dst->dmCopies);
    EXPECT_EQ(1, dst->dmColor);
    EXPECT_EQ(0, dst->dmDuplex);
    EXPECT_EQ(0x12345u, dst->dmMediaType);
    EXPECT_EQ(4u, dst->dmICMIntent);
    EXPECT_EQ(1000, dst->dmPaperWidth);
    EXPECT_EQ(1500, dst->dmPaperLength);
}

// The single-item access needs no engine: a converter that was never
// initialised answers it.
class DevmodeItemAccessTest : public testing::Test {
protected:
    // Record and Bytes view the same memory: one by public member name, the other by byte offset.
    DEVMODEW* Record() { return reinterpret_cast<DEVMODEW*>(image_.data()); }
    BYTE* Bytes() { return image_.data(); }

    std::vector<BYTE> image_ = std::vector<BYTE>(kDevModeSize, 0);
    zq::test::TestConvDevLine converter_{ProductLine::Ink};
};

TEST_F(DevmodeItemAccessTest, ReadsTheItemsLaunchersAskFor)
{
    WriteRecordU32(Bytes(), 1508, Bit(1));
    WriteRecordU32(Bytes(), 3532, Bit(3));
    WriteRecordU16(Bytes(), 86, 3);
    WriteRecordU16(Bytes(), 278, 1041);
    // Stored as 0xFFFB and expected back as 0xFFFFFFFB, so item 411 has to be sign-extended when
    // it is read.
    WriteRecordU16(Bytes(), 3036, static_cast<WORD>(-5));
    const struct {
        DWORD id;
        // The access items have a coding of their own: bit 1 of the word at 1508 reads as 2 for
        // item 17 here, while the coded row of the item map reads that bit as 1.
        DWORD value;
    } cases[] = {{17, 2}, {196, 2}, {197, 0}, {14, 3}, {114, 1041}, {411, static_cast<DWORD>(-5)}, {20, 0}};
    for (const auto& c : cases) {
        // A value no case expects, so the items that read 0 prove that the call really wrote its
        // result.
        DWORD value = 0xDEAD;
        ASSERT_TRUE(converter_.GetDEVMODEItem(Record(), kDevModeSize, c.id, &value)) << c.id;
        EXPECT_EQ(c.value, value) << c.id;
    }
    DWORD value = 0;
    EXPECT_FALSE(converter_.GetDEVMODEItem(Record(), kDevModeSize, 2, &value)) << "not an access item";
    // The size limit is exact: one byte less is refused, and the minimum itself is accepted.
    EXPECT_FALSE(converter_.GetDEVMODEItem(Record(), kItemAccessMinSize - 1, 17, &value));
    EXPECT_TRUE(converter_.GetDEVMODEItem(Record(), kItemAccessMinSize, 17, &value));
    EXPECT_FALSE(converter_.GetDEVMODEItem(Record(), kDevModeSize, 17, nullptr));
}

TEST_F(DevmodeItemAccessTest, SetsTheFourWritableItems)
{
    // A resolution is written twice, to the private word and to the public DEVMODE field, and the
    // two must agree afterwards.
    ASSERT_EQ(1, converter_.SetDEVMODEItem(Record(), kDevModeSize, 478, 600));
    EXPECT_EQ(600, ReadRecordU16(Bytes(), 376));
    EXPECT_EQ(600, Record()->dmPrintQuality);
    ASSERT_EQ(1, converter_.SetDEVMODEItem(Record(), kDevModeSize, 479, 1200));
    EXPECT_EQ(1200, ReadRecordU16(Bytes(), 378));
    EXPECT_EQ(1200, Record()->dmYResolution);
    ASSERT_EQ(1, converter_.SetDEVMODEItem(Record(), kDevModeSize, 443, 1));
    EXPECT_EQ(3u, ReadRecordU32(Bytes(), 3188));
    EXPECT_TRUE(TestBits(Bytes(), 2448, Bit(8)));
    ASSERT_EQ(1, converter_.SetDEVMODEItem(Record(), kDevModeSize, 443, 0));
    EXPECT_FALSE(TestBits(Bytes(), 2448, Bit(8)));
    // Any 7 will do as "on" here: the item is kept as bit 1 of the word at 1512.
    ASSERT_EQ(1, converter_.SetDEVMODEItem(Record(), kDevModeSize, 131, 7));
    EXPECT_TRUE(TestBits(Bytes(), 1512, Bit(1)));
    // Item 14 can be read but not set. The next call names a writable item, so its failure is due
    // to the size alone.
    EXPECT_EQ(0, converter_.SetDEVMODEItem(Record(), kDevModeSize, 14, 2));
    EXPECT_EQ(0, converter_.SetDEVMODEItem(Record(), kItemAccessMinSize - 1, 131, 1));
}

TEST_F(DevmodeItemAccessTest, UserDefinedIdsOfPapersAndStamps)
{
    EXPECT_EQ(0, converter_.HasUserDefinedId(Record(), kDevModeSize));
    WriteRecordU16(Bytes(), 3036, 10000);
    EXPECT_EQ(1, converter_.HasUserDefinedId(Record(), kDevModeSize));
    // Cleared so that the paper field at 3036 no longer answers and the later checks depend on the
    // other two fields.
    WriteRecordU16(Bytes(), 3036, 0);
    // 20000 does not count as user-defined here, while 19999 in the field at 1532 does; the value
    // at 386 is still in place when that is checked.
    WriteRecordU16(Bytes(), 386, 20000);
    EXPECT_EQ(0, converter_.HasUserDefinedId(Record(), kDevModeSize));
    WriteRecordU16(Bytes(), 1532, 19999);
    EXPECT_EQ(1, converter_.HasUserDefinedId(Record(), kDevModeSize));
    EXPECT_EQ(0, converter_.HasUserDefinedId(Record(), kItemAccessMinSize - 1));
}

TEST_F(DevmodeItemAccessTest, FlagWordsOfTheRecord)
{
    DWORD flags = 0;
    // The value has bits in both halves, so storing or returning only 16 bits would lose 0x10000.
    ASSERT_EQ(1, converter_.SetDEVMODEStateFlags(Record(), kDevModeSize, 0x10004));
    ASSERT_EQ(1, converter_.GetDEVMODEStateFlags(Record(), kDevModeSize, &flags));
    EXPECT_EQ(0x10004u, flags);
    ASSERT_EQ(1, converter_.SetDEVMODEJobFlags(Record(), kDevModeSize, 0x4));
    EXPECT_EQ(0x4u, ReadRecordU32(Bytes(), 1504));
    // Two different values are planted at the raw offsets, so getters that mixed up the two words
    // would be caught.
    WriteRecordU32(Bytes(), 3528, 0x77);
    WriteRecordU32(Bytes(), 2312, 0x88);
    ASSERT_EQ(1, converter_.GetDEVMODEModelFlags(Record(), kDevModeSize, &flags));
    EXPECT_EQ(0x77u, flags);
    ASSERT_EQ(1, converter_.GetDEVMODEPrinterFlags(Record(), kDevModeSize, &flags));
    EXPECT_EQ(0x88u, flags);
    EXPECT_EQ(0, converter_.GetDEVMODEStateFlags(Record(), kDevModeSize, nullptr));
    EXPECT_EQ(0, converter_.SetDEVMODEStateFlags(Record(), 100, 1));
}
