// Settings into the private DEVMODE, one function at a time, and the common
// half of the final pass.
#include "datamgr/ConvDevCommon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "platform/DevMode.h"
#include "tests/datamgr/ConvDevFixture.h"
#include "tests/datamgr/InlineModel.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

// Each test sets functions in the engine, converts one function into image_ and then reads the
// record's raw offsets. Open has to come first, because rig_ is null until then and the helpers
// that reach the engine or the converter go through it. What is expected depends on the engine's
// state at the moment of Write, so a selection made afterwards needs another Write.
class ItemToDevmodeTest : public ConvDevFixture {
protected:
    void Open(DriverLine line)
    {
        // Only the rig is replaced here. image_ keeps its bytes, so a test that opens a second
        // line has to reset the record itself.
        rig_ = OpenRig(line);
        ASSERT_NE(nullptr, rig_->converter);
    }
    void Select(DWORD id, DWORD eid)
    {
        // The qualified name calls the CUICore version directly, without virtual dispatch to an
        // override in the engine's class.
        ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetCurrentElement(id, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0))
            << id;
    }
    void SetInt(DWORD id, LONG value)
    {
        ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetIntValue(id, value, nullptr, 0));
    }
    void SetText(DWORD id, const std::u16string& text)
    {
        ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetStringValue(id, text.c_str(),
                                                                      static_cast<DWORD>(text.size() + 1), nullptr, 0));
    }
    // The tests take 1 as success and 0 as failure of the item.
    int Write(DWORD id) { return rig_->converter->ConvertUICoreItemToZQDEVMODE(image_.data(), id, 0); }
    DEVMODEW* Public() { return reinterpret_cast<DEVMODEW*>(image_.data()); }
    WORD U16(std::size_t offset) { return ReadRecordU16(image_.data(), offset); }
    DWORD U32(std::size_t offset) { return ReadRecordU32(image_.data(), offset); }
    // The first argument is the byte offset of the word, the second a bit number that Bit turns
    // into a mask.
    bool BitOf(std::size_t word, int bit) { return TestBits(image_.data(), word, Bit(bit)); }

    std::unique_ptr<ConverterRig> rig_;
    // The record starts as zeros, unlike the load tests, which start from the converter's default
    // record. A 0 found later can mean written as 0 or never touched; where that matters, the
    // tests put another value there first.
    std::vector<BYTE> image_ = std::vector<BYTE>(kDevModeSize, 0);
};

} // namespace

// Element 256 has its size in functions 10 and 11, in tenths of a millimetre (2100 by 2970 is 210
// by 297 mm), so both are set before function 9 is written.
TEST_F(ItemToDevmodeTest, UserPaperGivesThePublicSizesAndBothBits)
{
    Open(DriverLine::Ink);
    Select(9, 256);
    SetInt(10, 2100);
    SetInt(11, 2970);
    ASSERT_EQ(1, Write(9));
    EXPECT_EQ(256, Public()->dmPaperSize);
    EXPECT_EQ(256, U16(386));
    // The comparison is exact: writing function 9 stores dmPaperSize but does not declare
    // DM_PAPERSIZE.
    EXPECT_EQ(DM_PAPERLENGTH | DM_PAPERWIDTH, Public()->dmFields);
    EXPECT_EQ(2100, Public()->dmPaperWidth);
    EXPECT_EQ(2970, Public()->dmPaperLength);
    EXPECT_EQ(2100, U16(388));
    EXPECT_EQ(2970, U16(390));
}

// The public sizes are signed 16-bit fields that end at 32767, so a width of 40000 does not fit,
// while the unsigned private field at 388 holds it. The length of 2100 would fit, yet the public
// pair is dropped together with both of its bits; the unrelated DM_COPIES bit stays.
TEST_F(ItemToDevmodeTest, APaperTooWideForThePublicFieldsClearsThem)
{
    Open(DriverLine::Ink);
    Public()->dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
    Public()->dmPaperWidth = 5;
    Public()->dmPaperLength = 6;
    Select(9, 300); // paper_width 40000
    ASSERT_EQ(1, Write(9));
    EXPECT_EQ(static_cast<DWORD>(DM_COPIES), Public()->dmFields);
    EXPECT_EQ(0, Public()->dmPaperWidth);
    EXPECT_EQ(0, Public()->dmPaperLength);
    EXPECT_EQ(40000, U16(388));
    EXPECT_EQ(2100, U16(390));
}

TEST_F(ItemToDevmodeTest, APaperWithoutALengthLeavesTheSizesAlone)
{
    // The model has to be edited before Open, since the engine works from what it loaded.
    ASSERT_TRUE(DriverInstallation::EditDriverFile("ZQCFGXI.XML", R"(<E e="301" w="1000" l="3000">)",
                                                   R"(<E e="301" w="1000">)"))
        << "the narrow strip without its length";
    Open(DriverLine::Ink);
    Public()->dmFields = DM_PAPERLENGTH;
    Public()->dmPaperWidth = 5;
    // The 11 here and the 5 above are markers: both survive, so the paper's width of 1000 is not
    // used on its own when the length is absent. The paper's id is still written.
    WriteRecordU16(image_.data(), 388, 11);
    Select(9, 301);
    ASSERT_EQ(1, Write(9));
    EXPECT_EQ(301, Public()->dmPaperSize);
    EXPECT_EQ(static_cast<DWORD>(DM_PAPERLENGTH), Public()->dmFields);
    EXPECT_EQ(5, Public()->dmPaperWidth);
    EXPECT_EQ(11, U16(388));
    EXPECT_EQ(0, U16(390));
}

// The public field has no value for element 9, so it becomes DMRES_MEDIUM plus bit 1 of the word
// at 2316. The load tests use the same pair to get element 9 back.
TEST_F(ItemToDevmodeTest, QualityNineIsMediumWithItsStateBit)
{
    Open(DriverLine::Ink);
    Select(3, 9);
    ASSERT_EQ(1, Write(3));
    EXPECT_EQ(DMRES_MEDIUM, Public()->dmPrintQuality);
    EXPECT_EQ(DMRES_MEDIUM, Public()->dmYResolution);
    EXPECT_TRUE(BitOf(2316, 1));
    EXPECT_EQ(9, U16(370));
    // The record is reused on purpose: bit 1 is still set from element 9, so this write has to
    // clear it.
    Select(3, 2);
    ASSERT_EQ(1, Write(3));
    EXPECT_FALSE(BitOf(2316, 1));
    EXPECT_EQ(DMRES_LOW, Public()->dmPrintQuality);
    EXPECT_EQ(DMRES_LOW, Public()->dmYResolution);
}

// Function 3 is written first and puts DMRES_HIGH into both public fields. Writing function 5
// afterwards fills the private dots and the level at 344 but must not replace the preset with 600
// and 1200.
TEST_F(ItemToDevmodeTest, ResolutionKeepsThePublicQualityOfAPreset)
{
    Open(DriverLine::Ink);
    Select(3, 4);
    Select(5, 3); // 600 by 1200, level 3
    ASSERT_EQ(1, Write(3));
    ASSERT_EQ(1, Write(5));
    EXPECT_EQ(3, U16(374));
    EXPECT_EQ(600, U16(376));
    EXPECT_EQ(1200, U16(378));
    EXPECT_EQ(3, U16(344));
    EXPECT_EQ(DMRES_HIGH, Public()->dmPrintQuality);
    EXPECT_EQ(DMRES_HIGH, Public()->dmYResolution);
}

// With function 3 at element 0 there is no preset to keep, so the dots themselves go into the
// public fields. Applications tell the two apart by sign, as the DMRES presets are negative.
TEST_F(ItemToDevmodeTest, ResolutionGivesThePublicDotsWithoutAPreset)
{
    Open(DriverLine::Page);
    Select(3, 0);
    Select(5, 3); // 1200 by 1200
    ASSERT_EQ(1, Write(5));
    EXPECT_EQ(1200, Public()->dmPrintQuality);
    EXPECT_EQ(1200, Public()->dmYResolution);
}

TEST_F(ItemToDevmodeTest, LevelDigitOfFunction145)
{
    Open(DriverLine::Ink);
    Select(145, 1); // level 4321
    WriteRecordU32(image_.data(), 2312, Bit(26));
    // The value at 344 picks one digit of the level: 2 gives the 3 of 4321, and 7 lies beyond its
    // four digits and gives 0. Writing function 5 fills this field, so function 145 depends on it
    // being there already.
    WriteRecordU16(image_.data(), 344, 2);
    ASSERT_EQ(1, Write(145));
    EXPECT_EQ(1, U16(3420));
    EXPECT_EQ(3, U16(3422));
    WriteRecordU16(image_.data(), 344, 7);
    ASSERT_EQ(1, Write(145));
    EXPECT_EQ(0, U16(3422));
    // Without printer-flag bit 26 the value is a bit of the word at 2308.
    WriteRecordU32(image_.data(), 2312, 0);
    ASSERT_EQ(1, Write(145));
    EXPECT_TRUE(BitOf(2308, 12));
}

// Functions 443 and 850 share the field at 3188, and 443 wins: with both on it stays 3 whichever
// is written. With 443 off, writing 850 gives 4 and sets bit 8 of the word at 2448.
TEST_F(ItemToDevmodeTest, JobKindsOf443And850)
{
    Open(DriverLine::Ink);
    Select(443, 1);
    ASSERT_EQ(1, Write(443));
    EXPECT_EQ(3u, U32(3188));
    Select(850, 1);
    ASSERT_EQ(1, Write(850));
    EXPECT_EQ(3u, U32(3188));

    Select(443, 0);
    Select(442, 2);
    // Function 850 is still on here, but writing 443 alone gives 2; the 4 appears only once 850 is
    // written after it.
    ASSERT_EQ(1, Write(443));
    EXPECT_FALSE(BitOf(2448, 8));
    EXPECT_EQ(2u, U32(3188));
    ASSERT_EQ(1, Write(850));
    EXPECT_TRUE(BitOf(2448, 8));
    EXPECT_EQ(4u, U32(3188));
    // Turning 850 off must undo both of its effects: the bit is cleared and the field returns to
    // 2.
    Select(850, 0);
    ASSERT_EQ(1, Write(850));
    EXPECT_FALSE(BitOf(2448, 8));
    EXPECT_EQ(2u, U32(3188));
}

TEST_F(ItemToDevmodeTest, Function24IsKeptOnlyWithAPoster)
{
    Open(DriverLine::Ink);
    SetInt(24, 5);
    Select(23, 2);
    ASSERT_EQ(1, Write(24));
    // The value is stored as its 16-bit complement: 0xFFFF less 5 is 0xFFFA, and DecodeRow turns
    // it back into 5. Without a poster the field therefore reads 0xFFFF, the stored form of 0, and
    // not 0.
    EXPECT_EQ(0xFFFAu, U32(1544));
    EXPECT_EQ(5, DecodeRow(*FindDevmodeItemRow(24), image_.data()));
    Select(23, 0);
    ASSERT_EQ(1, Write(24));
    EXPECT_EQ(0xFFFFu, U32(1544));

    Select(25, 1);
    Select(23, 1);
    ASSERT_EQ(1, Write(25));
    EXPECT_EQ(0x6u, U32(1548));
    Select(23, 0);
    ASSERT_EQ(1, Write(25));
    EXPECT_EQ(0u, U32(1548));
}

TEST_F(ItemToDevmodeTest, PublicFieldsBesideTheirPrivateCopies)
{
    Open(DriverLine::Ink);
    SetInt(14, 4);
    Select(1, 2);
    Select(100, 3);
    Select(7, 15);
    ASSERT_EQ(1, Write(14));
    ASSERT_EQ(1, Write(1));
    ASSERT_EQ(1, Write(100));
    ASSERT_EQ(1, Write(7));
    EXPECT_EQ(4, Public()->dmCopies);
    EXPECT_EQ(4, U16(2410));
    EXPECT_EQ(2u, Public()->dmMediaType);
    EXPECT_EQ(2, U16(364));
    // dmICMMethod follows only when the record declares it.
    EXPECT_EQ(0u, Public()->dmICMMethod);
    // The private copy is written whether or not the public field is declared.
    EXPECT_EQ(3u, U32(456));
    Public()->dmFields = DM_ICMMETHOD;
    ASSERT_EQ(1, Write(100));
    EXPECT_EQ(3u, Public()->dmICMMethod);
    // Source 15 is shown to applications as 257.
    EXPECT_EQ(257, Public()->dmDefaultSource);
    EXPECT_EQ(15, U16(380));
}

TEST_F(ItemToDevmodeTest, ColourElementsGiveTheirBytes)
{
    Open(DriverLine::Page);
    Select(812, 2);
    ASSERT_EQ(1, Write(812));
    EXPECT_EQ(0, image_[2394]);
    EXPECT_EQ(128, image_[2393]);
    EXPECT_EQ(0, image_[2392]);
    Select(6, 3);
    ASSERT_EQ(1, Write(6));
    EXPECT_EQ(2, Public()->dmColor);
    // The public field can only say colour (2), so element 3 is kept apart in the private copy.
    EXPECT_EQ(3, U16(368));
}

// Function 804 switches bit 0 of the word at 3532, and function 193 decides the other bits. The
// same record is used throughout, so going from element 9 to 3 also shows that bits 28 and 29 of
// the earlier kind are cleared.
TEST_F(ItemToDevmodeTest, LoginKindsOf804)
{
    Open(DriverLine::Ink);
    Select(804, 1);
    Select(193, 9);
    ASSERT_EQ(1, Write(804));
    EXPECT_TRUE(BitOf(3532, 0));
    EXPECT_FALSE(BitOf(3532, 2));
    EXPECT_TRUE(BitOf(3532, 28));
    EXPECT_TRUE(BitOf(2316, 29));
    Select(193, 3);
    ASSERT_EQ(1, Write(804));
    EXPECT_TRUE(BitOf(3532, 2));
    EXPECT_FALSE(BitOf(3532, 28));
    EXPECT_FALSE(BitOf(2316, 29));
    Select(804, 0);
    ASSERT_EQ(1, Write(804));
    EXPECT_FALSE(BitOf(3532, 0));
}

TEST_F(ItemToDevmodeTest, Function843FollowsTheModel)
{
    Open(DriverLine::Ink);
    Select(843, 1);
    ASSERT_EQ(1, Write(843));
    EXPECT_TRUE(BitOf(3432, 11));
    EXPECT_FALSE(BitOf(3432, 21));

    // Open leaves the record alone, and bit 11 is still set from the first half.
    image_.assign(kDevModeSize, 0);
    Open(DriverLine::Page); // has function 846
    Select(843, 0);
    ASSERT_EQ(1, Write(843));
    EXPECT_TRUE(BitOf(3432, 21));
    EXPECT_FALSE(BitOf(3432, 11));
    Select(843, 1);
    ASSERT_EQ(1, Write(843));
    EXPECT_FALSE(BitOf(3432, 21));
    EXPECT_TRUE(BitOf(3432, 11));
}

TEST_F(ItemToDevmodeTest, TextsInEveryEncoding)
{
    Open(DriverLine::Ink);
    SetText(444, u"J\u00f6rg");
    SetText(802, u"zo\u00eb@corp");
    SetText(854, u"caf\u00e9");
    ASSERT_EQ(1, Write(444));
    ASSERT_EQ(1, Write(802));
    ASSERT_EQ(1, Write(854));
    EXPECT_EQ(u"J\u00f6rg", ReadWideField(image_.data(), 3212, 16));
    EXPECT_EQ("zo\xc3\xab@corp", std::string(reinterpret_cast<const char*>(image_.data() + 3536)));
    EXPECT_EQ("caf\xe9", std::string(reinterpret_cast<const char*>(image_.data() + 3706)));
}

TEST_F(ItemToDevmodeTest, AColourWithoutAllThreeChannelsFailsTheDefault)
{
    Open(DriverLine::Ink);
    // A function the model lacks cannot be read: the item fails, even for an
    // id whose row writes nothing.
    EXPECT_EQ(0, Write(75));
    InlineModel model;
    // The element has R and G but no B.
    ASSERT_TRUE(model.Load("<f><F f=\"812\" t=\"0\" F=\"0\"><E e=\"1\" D=\"t\" R=\"1\" G=\"2\"/></F></f>"
                           "<y><F f=\"812\"/></y>"));
    TestConvDevLine converter(ProductLine::Ink);
    SConvDevCompanions companions = rig_->Companions();
    // The companions hold a plain pointer to the model's engine, so the model is declared before
    // the converter and outlives it.
    companions.engine = model.engine.get();
    // Building the default record converts the model's functions, so one unreadable colour fails
    // the whole initialization.
    EXPECT_EQ(0, converter.Initialize(rig_->Printer(), 0, nullptr, 0, nullptr, 0, companions, nullptr));
    EXPECT_EQ(0, converter.ConvertUICoreItemToZQDEVMODE(image_.data(), 812, 0));
}

TEST_F(ItemToDevmodeTest, Function78WritesNothingInModeOne)
{
    Open(DriverLine::Ink);
    InlineModel model;
    ASSERT_TRUE(model.Load("<f><F f=\"6\" t=\"0\" F=\"0\"><E e=\"1\" D=\"t\"/></F>"
                           "<F f=\"78\" t=\"0\" F=\"0\"><E e=\"1\"/><E e=\"2\" D=\"t\"/></F></f>"
                           "<y><F f=\"6\"/><F f=\"78\"/></y>"));
    SConvDevCompanions companions = rig_->Companions();
    companions.engine = model.engine.get();
    for (int mode : {kConvModeDefault, kConvModeDocumentEvent}) {
        TestConvDevLine converter(ProductLine::Ink);
        ASSERT_EQ(1, converter.Initialize(rig_->Printer(), mode, nullptr, 0, nullptr, 0, companions, nullptr));
        // A new record for each mode keeps the 2 of the default mode from showing up in the other.
        std::vector<BYTE> image(kDevModeSize, 0);
        ASSERT_EQ(1, converter.ConvertUICoreItemToZQDEVMODE(image.data(), 78, 0));
        EXPECT_EQ(mode == kConvModeDefault ? 2 : 0, reinterpret_cast<DEVMODEW*>(image.data())->dmColor) << mode;
    }
}

// --- the common half of the final pass ----------------------------------------------

TEST_F(ItemToDevmodeTest, MarginsOfThePaperAndTheirDefaults)
{
    Open(DriverLine::Page);
    std::vector<BYTE> property(kPropertySize, 0);
    WriteRecordU32(property.data(), 56, 0x81);
    WriteRecordU16(property.data(), 84, 6);
    // This 77 is there to lose: function 160 supplies the value at 356 instead.
    WriteRecordU16(property.data(), 88, 77);
    WriteRecordU16(image_.data(), 386, 9);   // margins 42 and indexes 1, 2, 3
    WriteRecordU16(image_.data(), 1532, 13); // no margins: the function's default 42
    ASSERT_EQ(1, rig_->converter->FinishCommonFields(image_.data(), property.data(), 0, nullptr, 0));
    for (std::size_t offset : {392, 394, 396, 398, 1524, 1526, 1528, 1530}) {
        EXPECT_EQ(42, U16(offset)) << offset;
    }
    EXPECT_EQ(1, U16(3356));
    EXPECT_EQ(2, U16(3358));
    EXPECT_EQ(3, U16(3360));
    EXPECT_EQ(0, U16(3362));
    EXPECT_EQ(0x81u, U32(360));
    EXPECT_EQ(6, U16(2422));
    // Function 160 can be read: its value wins over the record's.
    EXPECT_EQ(0, U16(356));
    EXPECT_EQ(5u, U32(3436)); // skipprohibit_case of element 256

    // PCL margins clear the margin indexes of the first paper.
    WriteRecordU16(image_.data(), 276, 0x20);
    // The record still holds the indexes 1, 2 and 3 of the first call, so the zeros below show
    // that they were cleared.
    ASSERT_EQ(1, rig_->converter->FinishCommonFields(image_.data(), property.data(), 0, nullptr, 0));
    EXPECT_EQ(0, U16(3356));
    EXPECT_EQ(0, U16(3360));
    EXPECT_EQ(0, rig_->converter->FinishCommonFields(image_.data(), property.data(), 1, nullptr, 0));
}

TEST_F(ItemToDevmodeTest, PreviewSwitchesFollowTheStore)
{
    Open(DriverLine::Ink);
    std::vector<BYTE> property(kPropertySize, 0);
    WriteRecordU32(image_.data(), 2308, Bit(0) | Bit(1) | Bit(3) | Bit(5));
    ASSERT_EQ(1, rig_->converter->FinishCommonFields(image_.data(), property.data(), 0, nullptr, 0));
    EXPECT_EQ(Bit(0) | Bit(1) | Bit(3) | Bit(5), U32(2308));
    // The store is changed after the converter was set up, and the next call already follows it,
    // so the value is read on each pass. It clears bits 0, 1 and 3 and leaves bit 5.
    ASSERT_TRUE(rig_->store->SetDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, u"PRINTPREVIEWOFF", 1));
    ASSERT_EQ(1, rig_->converter->FinishCommonFields(image_.data(), property.data(), 0, nullptr, 0));
    EXPECT_EQ(Bit(5), U32(2308));
}
