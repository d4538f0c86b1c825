// The stamp converters: stamp functions move between the settings and the two
// stamp records of the private DEVMODE, and the flag bits beside the records
// follow the stamp functions they depend on.
#include "datamgr/ConvStampInk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/PrivateStrings.h"
#include "stamp/StampWrapper.h"
#include "tests/datamgr/ConvDevFixture.h"
#include "tests/datamgr/InlineModel.h"
#include "tests/settings/ValidatorFixture.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

// Byte offsets of the two stamp records inside the DEVMODE image. Functions 40 to 45 are written
// to the first here, functions 411 and 412 to the second.
constexpr std::size_t kRecord0 = ItemPlace::StampSlot0;
constexpr std::size_t kRecord1 = ItemPlace::StampSlot1;
// Counted from the start of a stamp record. The conversions tested here leave this byte alone
// unless they clear the record, so it shows whether a clear took place.
constexpr std::size_t kReservedInRecord = 728;

// Builds the model text of one function that holds a string. The text goes in unescaped, so it
// must not contain characters that are special in XML.
std::string TextFunction(DWORD id, const std::string& text)
{
    return "<F f=\"" + std::to_string(id) + "\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"64\">" + text + "</S></E></F>";
}

// Both stamp slots with the functions the flag rules read; the enable switches
// (66, 433) only when asked for.
std::string StampModel(bool switches)
{
    std::string functions = ListFunction(40, {0, 1, 3}, 0) + TextFunction(41, "DRAFT") +
                            ListFunction(43, {1, 2, 3}, 2) + IntFunction(45, -5000, 5000, 0) +
                            ListFunction(67, {0, 1, 2}, 1) + ListFunction(68, {0, 1}, 0) + ListFunction(69, {0, 1}, 0) +
                            ListFunction(70, {0, 1}, 0) + IntFunction(114, 0, 65535, 1033) + IntFunction(118, 0, 3, 0) +
                            ListFunction(411, {0, 1}, 0) + TextFunction(412, "") + ListFunction(434, {0, 1, 2}, 1) +
                            ListFunction(437, {0, 1}, 0) + ListFunction(438, {0, 1}, 0) +
                            ListFunction(439, {1, 2, 3}, 2);
    // Has to name the same functions as the text above, since the priority section is built from
    // this list. A function added to one must be added to the other.
    std::vector<DWORD> ids = {40, 41, 43, 45, 67, 68, 69, 70, 114, 118, 411, 412, 434, 437, 438, 439};
    // Both switches start on element 1; EnableBitNeedsTheSwitchOn relies on this before it selects
    // 0.
    if (switches) {
        functions += ListFunction(66, {0, 1}, 1) + ListFunction(433, {0, 1}, 1);
        ids.insert(ids.end(), {66, 433});
    }
    std::string priorities;
    for (DWORD id : ids)
        priorities += "<F f=\"" + std::to_string(id) + "\"/>";
    return "<f>" + functions + "</f><y>" + priorities + "</y>";
}

// Runs a converter over a small model written in the test, so that a test decides which functions
// exist. The rig lends only the printer and the other companions. The converter is declared after
// the rig and the model and is therefore destroyed before them, while the engine it was given
// still exists.
class ConvStampTest : public ConvDevFixture {
protected:
    // The base class must have the driver ready before a rig is made on it. The rig is loaded but
    // not opened, because OpenModel creates the converter under test.
    void SetUp() override
    {
        ConvDevFixture::SetUp();
        rig_ = std::make_unique<ConverterRig>(driver_, DriverLine::Ink);
        ASSERT_TRUE(rig_->Load());
    }

    // A converter over a model of its own, with the driver printer's companions.
    void OpenModel(bool switches = false)
    {
        ASSERT_TRUE(model_.Load(StampModel(switches)));
        SConvDevCompanions companions = rig_->Companions();
        // Only the engine is exchanged. A test has to call OpenModel before Select, SetText or
        // Write, which use this engine or the converter made next.
        companions.engine = model_.engine.get();
        converter_ = std::make_unique<TestConvDevLine>(ProductLine::Ink);
        ASSERT_EQ(1, converter_->Initialize(rig_->Printer(), 0, nullptr, 0, nullptr, 0, companions, nullptr));
    }
    void Select(DWORD id, DWORD eid)
    {
        // The qualified call goes directly to the CUICore version and skips an override in the
        // engine's class, so the element is set without what such an override would add.
        ASSERT_EQ(S_OK, model_.engine->UICore::CUICore::SetCurrentElement(id, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0))
            << id;
    }
    void SetText(DWORD id, const std::u16string& text)
    {
        // The length counts the terminator: u"COPY" is passed as 5.
        ASSERT_EQ(S_OK, model_.engine->UICore::CUICore::SetStringValue(
                            id, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0));
    }
    int Write(DWORD id, int defaults = 0)
    {
        // Converts a single function into the shared image and keeps the rest of it. Repeated
        // writes in one test can therefore show that a bit is cleared again, not just set.
        return converter_->ConvertUICoreItemToZQDEVMODE(image_.data(), id, defaults);
    }
    bool BitOf(std::size_t word, int bit) const { return TestBits(image_.data(), word, Bit(bit)); }

    std::unique_ptr<ConverterRig> rig_;
    InlineModel model_;
    std::unique_ptr<TestConvDevLine> converter_;
    std::vector<BYTE> image_ = std::vector<BYTE>(kDevModeSize, 0);
};

} // namespace

TEST_F(ConvStampTest, APassClearsOnlyTheFirstRecordItReaches)
{
    OpenModel();
    // Filled with 0xEE so that a cleared record, whose reserved byte becomes 0, differs from one
    // that was left alone.
    std::vector<BYTE> image(kDevModeSize, 0xEE);
    CConvStampInk stamps;
    stamps.BeginConversion();
    ASSERT_EQ(1, stamps.ConvertUICoreToStamp(image.data() + kRecord0, model_.engine.get(), 40, 0));
    EXPECT_EQ(Stamp::kStampSetVersion, ReadRecordU32(image.data(), kRecord0));
    EXPECT_EQ(Stamp::kStampSetSize, ReadRecordU32(image.data(), kRecord0 + 4));
    EXPECT_EQ(0, image[kRecord0 + kReservedInRecord]);

    // Plants a new value after the first clear. If function 45 cleared the record again, it would
    // also wipe what function 40 had just written.
    image[kRecord0 + kReservedInRecord] = 0xAB;
    ASSERT_EQ(1, stamps.ConvertUICoreToStamp(image.data() + kRecord0, model_.engine.get(), 45, 0));
    EXPECT_EQ(0xAB, image[kRecord0 + kReservedInRecord]) << "cleared once per pass";
    // The first slot has used up the clear of this pass, so the second record keeps its 0xEE
    // although nothing was written to it before.
    ASSERT_EQ(1, stamps.ConvertUICoreToStamp(image.data() + kRecord1, model_.engine.get(), 412, 0));
    EXPECT_EQ(0xEE, image[kRecord1 + kReservedInRecord]) << "the flag is shared by both slots";
    stamps.EndConversion();

    // A new pass allows one clear again, and this time the second record is reached first and gets
    // it.
    stamps.BeginConversion();
    ASSERT_EQ(1, stamps.ConvertUICoreToStamp(image.data() + kRecord1, model_.engine.get(), 412, 0));
    EXPECT_EQ(0, image[kRecord1 + kReservedInRecord]);
    stamps.EndConversion();
}

TEST_F(ConvStampTest, RecordItemsGoBothWays)
{
    OpenModel();
    SetText(41, u"SECRET");
    std::vector<BYTE> image(kDevModeSize, 0);
    CConvStampInk stamps;
    // A single function can be converted without BeginConversion; only the clearing of a record is
    // tied to a pass.
    ASSERT_EQ(1, stamps.ConvertUICoreToStamp(image.data() + kRecord0, model_.engine.get(), 41, 0));
    // The wrapper works on the image bytes in place. The Id set through it below is what the
    // conversion back reads, giving element 1 of function 40.
    Stamp::CStampWrapper record(reinterpret_cast<Stamp::SStampSet*>(image.data() + kRecord0), Stamp::kStampSetSize);
    EXPECT_EQ(u"SECRET", record.GetItem(Stamp::Text).GetText());

    ASSERT_EQ(1, record.SetItem(Stamp::CStampDataValue::FromInt(1), Stamp::Id));
    ASSERT_EQ(1,
              stamps.ConvertStampToUICore(model_.engine.get(), image.data() + kRecord0, Stamp::kStampSetSize, 40, 0));
    DWORD eid = 0;
    ASSERT_EQ(S_OK, model_.engine->GetCurrentElementId(40, &eid, 0));
    EXPECT_EQ(1u, eid);
    // A record shorter than a stamp record gives nothing to read.
    EXPECT_EQ(0, stamps.ConvertStampToUICore(model_.engine.get(), image.data() + kRecord0, 100, 40, 0));
    // Either side missing is answered with 0: a null record when reading, a null engine when
    // writing.
    EXPECT_EQ(0, stamps.ConvertStampToUICore(model_.engine.get(), nullptr, Stamp::kStampSetSize, 40, 0));
    EXPECT_EQ(0, stamps.ConvertUICoreToStamp(image.data() + kRecord0, nullptr, 40, 0));
}

TEST_F(ConvStampTest, EnableBitFollowsTheStampWhenTheModelHasNoSwitch)
{
    OpenModel(false);
    // The model has no function 66 here, so bit 20 depends on function 40 alone: element 1 sets it
    // and element 0 clears it.
    Select(40, 1);
    ASSERT_EQ(1, Write(40));
    EXPECT_TRUE(BitOf(ItemPlace::Flags1508, 20));
    Select(40, 0);
    ASSERT_EQ(1, Write(40));
    EXPECT_FALSE(BitOf(ItemPlace::Flags1508, 20));
}

TEST_F(ConvStampTest, EnableBitNeedsTheSwitchOn)
{
    OpenModel(true);
    Select(40, 3);
    // Writing the switch works out the same bit as writing the stamp. Function 40 is on 3 and
    // function 66 on 1, so the bit is set; with function 66 on 0 a write of function 40 clears it,
    // though a stamp is still chosen.
    ASSERT_EQ(1, Write(66));
    EXPECT_TRUE(BitOf(ItemPlace::Flags1508, 20));
    Select(66, 0);
    ASSERT_EQ(1, Write(40));
    EXPECT_FALSE(BitOf(ItemPlace::Flags1508, 20));
}

TEST_F(ConvStampTest, SwitchFunctionsSetTheirBits)
{
    OpenModel();
    // Each row gives a function, the offset of its flag word and the bit in it: function 67
    // belongs to bit 21 of the word at 1508, function 437 to bit 4 of the word at 2448.
    const struct {
        DWORD id;
        std::size_t word;
        int bit;
    } rows[] = {{67, 1508, 21}, {68, 1508, 22}, {69, 1508, 24}, {70, 1508, 25}, {437, 2448, 4}, {438, 2448, 5}};
    for (const auto& row : rows) {
        Select(row.id, 1);
        ASSERT_EQ(1, Write(row.id)) << row.id;
        EXPECT_TRUE(BitOf(row.word, row.bit)) << row.id;
        // The second half matters as much as the first: element 0 must clear the bit the previous
        // write left in the image.
        Select(row.id, 0);
        ASSERT_EQ(1, Write(row.id)) << row.id;
        EXPECT_FALSE(BitOf(row.word, row.bit)) << row.id;
    }
}

TEST_F(ConvStampTest, LevelOfTheSecondStampSetsBitOneOrTwo)
{
    OpenModel();
    // The order of the rows counts, because the image is kept between them. Level 2 has to clear
    // bit 1 left by level 0, and level 1 has to clear bit 2 left by level 2.
    const struct {
        DWORD eid;
        bool bit1;
        bool bit2;
    } rows[] = {{0, true, false}, {2, false, true}, {1, false, false}};
    for (const auto& row : rows) {
        Select(434, row.eid);
        ASSERT_EQ(1, Write(434));
        EXPECT_EQ(row.bit1, BitOf(ItemPlace::Flags2448, 1)) << row.eid;
        EXPECT_EQ(row.bit2, BitOf(ItemPlace::Flags2448, 2)) << row.eid;
    }
}

TEST_F(ConvStampTest, SecondStampCountsOnlyWithSomethingToPrint)
{
    OpenModel();
    // Bit 0 needs function 411 on 1 and a text to print. Element 2 of function 439 takes the text
    // of function 412; with element 1 that text does not matter.
    Select(411, 1);
    Select(439, 2);
    ASSERT_EQ(1, Write(411));
    EXPECT_FALSE(BitOf(ItemPlace::Flags2448, 0)) << "an own text that is empty";
    SetText(412, u"COPY");
    ASSERT_EQ(1, Write(411));
    EXPECT_TRUE(BitOf(ItemPlace::Flags2448, 0));
    // The text is still COPY here, so only the deselected stamp can clear the bit.
    Select(411, 0);
    ASSERT_EQ(1, Write(411));
    EXPECT_FALSE(BitOf(ItemPlace::Flags2448, 0));
    SetText(412, u"");
    Select(411, 1);
    Select(439, 1);
    ASSERT_EQ(1, Write(411));
    EXPECT_TRUE(BitOf(ItemPlace::Flags2448, 0)) << "a built-in text";
}

TEST_F(ConvStampTest, LanguageAndModelBitsOfTheRecords)
{
    OpenModel();
    ASSERT_EQ(S_OK, model_.engine->UICore::CUICore::SetIntValue(114, 1041, nullptr, 0));
    ASSERT_EQ(S_OK, model_.engine->UICore::CUICore::SetIntValue(118, 2, nullptr, 0));
    // Written as a default record: the language of function 114 is copied to offset 724 of the
    // record, but bit 2 of its flags stays clear. The normal write of function 411 sets that bit
    // in the second record.
    ASSERT_EQ(1, Write(40, 1));
    EXPECT_EQ(1041, ReadRecordU16(image_.data(), kRecord0 + 724));
    EXPECT_FALSE(BitOf(ItemPlace::StampFlags0, 2)) << "a default record";
    ASSERT_EQ(1, Write(411));
    EXPECT_EQ(1041, ReadRecordU16(image_.data(), kRecord1 + 724));
    EXPECT_TRUE(BitOf(kRecord1 + 720, 2));

    EXPECT_FALSE(BitOf(ItemPlace::StampFlags0, 16));
    // Set directly in the image, since the converter takes this bit from there. The next write of
    // a function of the first stamp, here 45, carries it over to bit 16 of that record's flags.
    SetBits(image_.data(), ItemPlace::ModelFlags, Bit(28), true);
    ASSERT_EQ(1, Write(45));
    EXPECT_TRUE(BitOf(ItemPlace::StampFlags0, 16));
}

TEST_F(ConvStampTest, AFunctionTheModelLacksTouchesNothing)
{
    OpenModel(false);
    std::vector<BYTE> before = image_;
    // A function the model lacks is no error: the answer is 1 and the image stays the same byte
    // for byte.
    EXPECT_EQ(1, Write(66));
    EXPECT_EQ(1, Write(433));
    EXPECT_EQ(before, image_);
}

TEST_F(ConvStampTest, StampFunctionsOfTheDriverReachTheirRecords)
{
    auto ink = OpenRig(DriverLine::Ink);
    ASSERT_EQ(S_OK, ink->engine->UICore::CUICore::SetStringValue(41, u"SECRET", 7, nullptr, 0));
    std::vector<BYTE> record = CurrentRecord(*ink);
    // The text can be read and edited only in the unscrambled record.
    ASSERT_EQ(1, UnscramblePrivateStrings(record.data()));
    Stamp::CStampWrapper slot0(reinterpret_cast<Stamp::SStampSet*>(record.data() + kRecord0), Stamp::kStampSetSize);
    EXPECT_EQ(u"SECRET", slot0.GetItem(Stamp::Text).GetText());
    EXPECT_EQ(2, slot0.GetInt(Stamp::Type));

    // Edited in the record, the text comes back into the settings.
    ASSERT_EQ(1, slot0.SetItem(Stamp::CStampDataValue::FromText(u"VOID"), Stamp::Text));
    // Scrambles the edited record again so that it goes back in the form in which the converter
    // handed it out.
    ASSERT_EQ(1, ScramblePrivateStrings(record.data()));
    ASSERT_EQ(1, ink->converter->SetDEVMODEtoUICore(AsDevmode(record), kDevModeSize, nullptr, 0, 0));
    WCHAR text[64] = {};
    ASSERT_EQ(S_OK, ink->engine->GetStringValue(41, text, 64, nullptr, 0));
    EXPECT_EQ(u"VOID", std::u16string(text));

    auto page = OpenRig(DriverLine::Page);
    // The page line is used for the second slot: element 1 of function 411 becomes the record's Id
    // and function 412 its text.
    ASSERT_EQ(S_OK, page->engine->UICore::CUICore::SetCurrentElement(411, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    ASSERT_EQ(S_OK, page->engine->UICore::CUICore::SetStringValue(412, u"COPY", 5, nullptr, 0));
    std::vector<BYTE> pageRecord = CurrentRecord(*page);
    ASSERT_EQ(1, UnscramblePrivateStrings(pageRecord.data()));
    Stamp::CStampWrapper slot1(reinterpret_cast<Stamp::SStampSet*>(pageRecord.data() + kRecord1), Stamp::kStampSetSize);
    EXPECT_EQ(u"COPY", slot1.GetItem(Stamp::Text).GetText());
    EXPECT_EQ(1, slot1.GetInt(Stamp::Id));
    // With a stamp chosen and a text present, the flag beside the records is set as well, this
    // time with the driver's own model.
    EXPECT_TRUE(TestBits(pageRecord.data(), ItemPlace::Flags2448, Bit(0)));
}
