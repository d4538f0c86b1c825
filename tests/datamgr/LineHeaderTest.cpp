// The headers of the lines: markers, product codes and checks of each line's
// records; the ink header's next-page bits, capability presets and flag word
// F; the page header's module text and the summary words of the page and
// third lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datamgr/LineSectionMap.h"
#include "tests/datamgr/LineFixture.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

// Byte offsets in an ink record. Words D and F are read as 32 bits, the band height as the single
// byte at 3915.
constexpr WORD kFlagsD = 3816, kFlagsF = 3904, kBandHeight = 3915;

class LineHeaderTest : public LineFixture {
protected:
    // The fresh header of a line, built on the converter's work image.
    std::vector<BYTE> FreshHeader(DriverLine line)
    {
        // Each call opens a new rig, so a model or INI text changed beforehand is loaded here.
        auto rig = OpenRig(line);
        EXPECT_EQ(1, rig->access->Header(kBuildFresh));
        // The image belongs to the converter, which goes away with the local rig, so the bytes are
        // returned as a copy.
        return std::vector<BYTE>(rig->access->Image(), rig->access->Image() + kDevModeSize);
    }
};

} // namespace

TEST_F(LineHeaderTest, EachLineMarksItsRecordsAndChecksOnlyThem)
{
    // The page and third lines share the marker and its offset, so of the header values compared
    // here only the product code, 12 or 13, tells their records apart.
    const struct {
        DriverLine line;
        DWORD productCode;
        WORD markerOffset;
        DWORD marker;
    } lines[] = {
        {DriverLine::Ink, 11, 3920, 0x01010101},
        {DriverLine::Page, 12, 4076, 0x10101010},
        {DriverLine::UnivLIJ, 13, 4076, 0x10101010},
    };
    std::vector<std::vector<BYTE>> records;
    // All three rigs stay open, because each converter later checks the records of the other two
    // as well as its own.
    std::vector<std::unique_ptr<LineRig>> rigs;
    for (const auto& l : lines) {
        rigs.push_back(OpenRig(l.line));
        records.push_back(CurrentRecord(*rigs.back()));
        const BYTE* record = records.back().data();
        SCOPED_TRACE(l.productCode);
        EXPECT_EQ(l.productCode, ReadRecordU32(record, DevOffset::kProductCode));
        EXPECT_EQ(l.marker, ReadRecordU32(record, l.markerOffset));
        EXPECT_EQ(kDevModeSection3.offset, ReadRecordU32(record, DevOffset::kSection3));
        EXPECT_EQ(kDevModeSection3.size, ReadRecordU32(record, DevOffset::kSection3 + 4));
        EXPECT_EQ(kPrivateDevModeSize, ReadRecordU16(record, DevOffset::kDriverExtra));
    }
    // Nine pairs of converter and record, of which only the three on the diagonal are valid. A
    // good record of another line counts as damaged, not as invalid; kCheckInvalid is the answer
    // to a null pointer or a size of 0 below.
    for (std::size_t r = 0; r < rigs.size(); ++r) {
        for (std::size_t d = 0; d < records.size(); ++d) {
            const int expected = r == d ? kCheckValid : kCheckDamaged;
            EXPECT_EQ(expected, rigs[r]->converter->CheckDEVMODE(AsDevmode(records[d]), kDevModeSize))
                << "converter " << r << ", record " << d;
        }
    }
    EXPECT_EQ(kCheckInvalid, rigs[0]->converter->CheckDEVMODE(nullptr, kDevModeSize));
    EXPECT_EQ(kCheckInvalid, rigs[1]->converter->CheckPROPERTY(records[1].data(), 0));
}

TEST_F(LineHeaderTest, TheNextPageKeySetsBitsOneAndTwoOfWordD)
{
    // The first character decides: 20 acts like 2 and 12 like 1, while 3, x2, an empty value and a
    // missing key give no bits.
    const struct {
        const char16_t* value; // null: no key
        DWORD bits;
    } cases[] = {
        {u"2", Bit(1) | Bit(2)},
        {u"20", Bit(1) | Bit(2)},
        {u"1", Bit(1)},
        {u"12", Bit(1)},
        {u"3", 0},
        {u"x2", 0},
        {u"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        // A string cannot be built from a null pointer, so the case without a key gets its own
        // trace text.
        SCOPED_TRACE(c.value != nullptr ? std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value))
                                        : std::string("(none)"));
        // The INI file stays changed from one case to the next, so each case writes its value or
        // deletes the key before the header is built.
        SetIniValue(u"CommonDrvInfo", u"NXTPGEXT", c.value);
        const std::vector<BYTE> image = FreshHeader(DriverLine::Ink);
        // Comparing the whole word also shows that no bit other than 1 and 2 is set.
        EXPECT_EQ(c.bits, ReadRecordU32(image.data(), kFlagsD));
    }
}

TEST_F(LineHeaderTest, TheInkCapabilityWordPresetsFunction132AndWordF)
{
    // The driver model has functions 203 and 228 (bits 0 and 7 of word F)
    // and LogPrinterData item 108 of 64.
    const struct {
        // Bits 12 and 13 of this word choose the preset: neither gives 3, bit 12 alone 16, both
        // 17. Bit 14 on top of them adds bit 16 of word F and the band height 64.
        const char* caps;
        WORD preset;
        // With preset 3 or 17 the word holds the bits of functions 203 and 228, unless bit 4 of
        // the capability word is set: then it starts from 0x201 for preset 3 and 0x1000 for preset
        // 17. Preset 16 leaves it 0 although the model has both functions.
        DWORD flagsF;
        BYTE bandHeight;
    } cases[] = {
        {"0x10000000", 3, Bit(0) | Bit(7), 0},
        {"0x10000010", 3, 0x201, 0},
        {"0x10001000", 16, 0, 0},
        {"0x10003000", 17, Bit(0) | Bit(7), 0},
        {"0x10003010", 17, 0x1000, 0},
        {"0x10007000", 17, Bit(0) | Bit(7) | Bit(16), 64},
        {"0x10007010", 17, 0x1000 | Bit(16), 64},
    };
    // The capability text now in the installed model. ChangeModel replaces one text by another, so
    // this has to follow each change, or the next replacement would look for a text that is gone.
    std::string current = "0x10000000";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caps);
        ChangeModel(DriverLine::Ink, "<C1 v=\"" + current + "\"/>", std::string("<C1 v=\"") + c.caps + "\"/>");
        current = c.caps;
        const std::vector<BYTE> image = FreshHeader(DriverLine::Ink);
        EXPECT_EQ(c.preset, ReadRecordU16(image.data(), DevOffset::kFunction132));
        EXPECT_EQ(c.flagsF, ReadRecordU32(image.data(), kFlagsF));
        EXPECT_EQ(c.bandHeight, image[kBandHeight]);
        // The capability word goes into the header as it stands; the second word and the marker
        // are the same in each case.
        EXPECT_EQ(std::stoul(c.caps, nullptr, 16), ReadRecordU32(image.data(), InkPlace::CapsInk1));
        EXPECT_EQ(0x80003u, ReadRecordU32(image.data(), InkPlace::CapsInk2));
        EXPECT_EQ(0x01010101u, ReadRecordU32(image.data(), InkPlace::Marker));
    }
}

TEST_F(LineHeaderTest, APageHeaderNamesTheDevmodeApiModuleWhenTheIniHasOne)
{
    const std::vector<BYTE> named = FreshHeader(DriverLine::Page);
    EXPECT_EQ(std::string("DLLName32=ZQDI64.DLL"), reinterpret_cast<const char*>(named.data() + PagePlace::DllName));

    // With the key deleted the whole field is zero; not even the prefix is written.
    SetIniValue(u"ExportAPI", u"ZQDIModule64", nullptr);
    const std::vector<BYTE> unnamed = FreshHeader(DriverLine::Page);
    EXPECT_EQ(std::vector<BYTE>(PagePlace::DllNameBytes, 0),
              std::vector<BYTE>(unnamed.begin() + PagePlace::DllName,
                                unnamed.begin() + PagePlace::DllName + PagePlace::DllNameBytes));

    SetIniValue(u"ExportAPI", u"ZQDIModule64", u"AVeryLongModuleNameForTheDevmodeApi.DLL");
    const std::vector<BYTE> cut = FreshHeader(DriverLine::Page);
    // The prefix takes 10 characters and 21 of the module name remain, 31 in all, followed by the
    // terminator that ends this read.
    EXPECT_EQ(std::string("DLLName32=AVeryLongModuleNameFo"),
              reinterpret_cast<const char*>(cut.data() + PagePlace::DllName))
        << "cut to the field, terminated";
}

TEST_F(LineHeaderTest, PageHeadersCarryTheSummaryWordsOfTheirLine)
{
    const std::vector<BYTE> page = FreshHeader(DriverLine::Page);
    const std::vector<BYTE> lij = FreshHeader(DriverLine::UnivLIJ);
    // Page: items 300 to 305. Third line: items 300 and 301, type and number
    // of 102, 304, number of 104.
    const DWORD pageWords[] = {1, 2, 3, 4, 5, 6};
    // 0x80055 has bit 19 set, while the page line's fifth word, 5, has it clear. With the bit set
    // function 323 is stored as an element, otherwise as a single bit.
    const DWORD lijWords[] = {0x11, 0x22, 2, 3, 0x80055, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pageWords[i], ReadRecordU32(page.data(), PagePlace::Word0 + 4 * i)) << i;
        EXPECT_EQ(lijWords[i], ReadRecordU32(lij.data(), PagePlace::Word0 + 4 * i)) << i;
    }
    for (const std::vector<BYTE>* image : {&page, &lij}) {
        EXPECT_EQ(3, ReadRecordU16(image->data(), DevOffset::kFunction132)) << "function 157's default";
        EXPECT_EQ(Bit(6), ReadRecordU32(image->data(), PagePlace::PageFlags));
        EXPECT_EQ(2, ReadRecordU16(image->data(), PagePlace::Flags3836));
        EXPECT_EQ(0x10101010u, ReadRecordU32(image->data(), PagePlace::Marker));
    }
    EXPECT_EQ(12u, ReadRecordU32(page.data(), DevOffset::kProductCode));
    EXPECT_EQ(13u, ReadRecordU32(lij.data(), DevOffset::kProductCode));
}

TEST_F(LineHeaderTest, ARefreshKeepsTheLineSectionAndRenewsTheSummaryWords)
{
    auto rig = OpenRig(DriverLine::Page);
    BYTE* image = rig->FreshImage();
    // Two marks in the image: the summary word is built from the model again, so 0xDEAD must give
    // way to 1, while the 7 belongs to a line function and must survive.
    WriteRecordU32(image, PagePlace::Word0, 0xDEAD);
    WriteRecordU16(image, PagePlace::Function308, 7);
    ASSERT_EQ(1, rig->access->Header(kBuildRefresh));
    EXPECT_EQ(1u, ReadRecordU32(image, PagePlace::Word0));
    EXPECT_EQ(7, ReadRecordU16(image, PagePlace::Function308));
}
