// The device-property record: access by item, the block, the conversions of
// its items and the fold of a stored record; and the extra areas of both
// records.
#include "datamgr/ConvDevCommon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datamgr/PropertyItemMap.h"
#include "platform/spooler/Printers.h"
#include "services/Scramble.h"
#include "tests/datamgr/ConvDevFixture.h"
#include "tests/datamgr/InlineModel.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

class PropertyItemsTest : public ConvDevFixture {
protected:
    // Starts as zeros for each test, as GoogleTest builds a new fixture object every time.
    std::vector<BYTE> record_ = std::vector<BYTE>(kPropertySize, 0);
    // Used without Initialize: access by item works on the bytes of the record alone and needs no
    // printer and no engine.
    TestConvDevLine converter_{ProductLine::Page};

    LONG Get(DWORD id)
    {
        // A start value that no test expects, so a call that answers 1 without writing the value
        // shows up in the comparison.
        LONG value = -99;
        EXPECT_EQ(1, converter_.GetPROPERTYItem(record_.data(), kPropertySize, id, &value)) << id;
        return value;
    }
    void Set(DWORD id, LONG value)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(1, converter_.SetPROPERTYItem(record_.data(), kPropertySize, id, value));
    }
};

} // namespace

TEST_F(PropertyItemsTest, ItemsOfTheRecord)
{
    Set(151, 5);
    // Item 151 sits above the low ten bits of its word: 5 shifted left by 10 is 5120.
    EXPECT_EQ(5120u, ReadRecordU32(record_.data(), 60));
    EXPECT_EQ(5, Get(151));
    Set(152, 2);
    // The two low bits hold a code and not the value itself: value 2 is stored as 3.
    EXPECT_EQ(0x3u, ReadRecordU32(record_.data(), 76) & 0x3);
    // A value outside the known ones is accepted with the answer 1 but not kept: 7 reads back as
    // 2.
    Set(152, 7);
    EXPECT_EQ(2, Get(152));
    Set(152, 3);
    EXPECT_EQ(3, Get(152));
    Set(152, 1);
    EXPECT_EQ(1, Get(152));
    Set(153, 1);
    // The value 1 is the state with the bit clear, so the stored bit must not be read as the
    // value.
    EXPECT_FALSE(TestBits(record_.data(), 76, Bit(3)));
    EXPECT_EQ(1, Get(153));
    Set(153, 0);
    EXPECT_EQ(0, Get(153));
    Set(196, 1);
    EXPECT_FALSE(TestBits(record_.data(), 1340, Bit(0)));
    EXPECT_EQ(1, Get(196));
    Set(196, 0);
    // Writing and reading are not symmetrical for item 196: 0 goes in and 2 comes back.
    EXPECT_EQ(2, Get(196));
    // The high part is lost without an error: 0x10002 reads back as 2.
    Set(158, 0x10002);
    EXPECT_EQ(2, Get(158));
    Set(173, 300);
    // One byte of the value survives: 300 less 256 is 44. Neither case makes Set fail, so range
    // checks are up to the caller.
    EXPECT_EQ(44, Get(173));
}

TEST_F(PropertyItemsTest, AccessNeedsAKnownItemAndEnoughBytes)
{
    LONG value = 0;
    // 1548 bytes are the smallest size accepted; one byte less is refused for reading and for
    // writing.
    EXPECT_EQ(0, converter_.GetPROPERTYItem(record_.data(), 1547, 151, &value));
    EXPECT_EQ(1, converter_.GetPROPERTYItem(record_.data(), 1548, 151, &value));
    EXPECT_EQ(0, converter_.SetPROPERTYItem(record_.data(), 1547, 151, 1));
    // Numbers around the known items and between them. 195 is refused here although
    // ConvertZQPROPERTYItemToUICore accepts it, because its text does not come from this record.
    for (DWORD id : {150u, 159u, 195u, 201u}) {
        EXPECT_EQ(0, converter_.GetPROPERTYItem(record_.data(), kPropertySize, id, &value)) << id;
        EXPECT_EQ(0, converter_.SetPROPERTYItem(record_.data(), kPropertySize, id, 1)) << id;
    }
    EXPECT_EQ(0, converter_.GetPROPERTYItem(record_.data(), kPropertySize, 151, nullptr));
    DWORD flags = 0;
    ASSERT_EQ(1, converter_.SetPROPERTYFlags(record_.data(), 1548, 0xABCD));
    ASSERT_EQ(1, converter_.GetPROPERTYFlags(record_.data(), 1548, &flags));
    EXPECT_EQ(0xABCDu, flags);
    EXPECT_EQ(0xABCDu, ReadRecordU32(record_.data(), 112));
    EXPECT_EQ(0, converter_.GetPROPERTYFlags(record_.data(), 1547, &flags));
}

TEST_F(PropertyItemsTest, TheBlockAndItsWord)
{
    // The block fills bytes 120 to 1335 of the record, 1216 in all, and its word stands before it
    // at 116.
    std::vector<BYTE> block(1216, 0x3C);
    ASSERT_EQ(1, converter_.SetPropertyBlock(record_.data(), kPropertySize, 0x1234, block.data(), 1216));
    WORD word = 0;
    std::vector<BYTE> read(1216, 0);
    ASSERT_EQ(1, converter_.GetPropertyBlock(record_.data(), kPropertySize, &word, read.data(), 1216));
    EXPECT_EQ(0x1234, word);
    EXPECT_EQ(block, read);
    // The buffer has to hold the whole block; one byte less is refused and nothing is cut short.
    EXPECT_EQ(0, converter_.GetPropertyBlock(record_.data(), kPropertySize, &word, read.data(), 1215));

    // A short block: the word is written, the block left alone, the answer 0.
    std::vector<BYTE> shortBlock(1000, 0x77);
    EXPECT_EQ(0, converter_.SetPropertyBlock(record_.data(), kPropertySize, 0x4321, shortBlock.data(), 1000));
    // So the answer 0 does not mean an unchanged record: the new word now stands beside the old
    // block.
    EXPECT_EQ(0x4321, ReadRecordU16(record_.data(), 116));
    EXPECT_EQ(0x3C, record_[120]);
    // The first and the last byte still carry 0x3C from the first call, so not even the 1000 bytes
    // given were copied.
    EXPECT_EQ(0x3C, record_[120 + 1215]);
}

TEST_F(PropertyItemsTest, ItemsMoveBetweenTheSettingsAndTheRecord)
{
    auto rig = OpenRig(DriverLine::Ink);
    // The qualified name calls the base class version directly and passes by any override in the
    // engine's own class.
    ASSERT_EQ(S_OK, rig->engine->UICore::CUICore::SetCurrentElement(152, 2, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    ASSERT_EQ(S_OK, rig->engine->UICore::CUICore::SetIntValue(151, 300, nullptr, 0));
    std::vector<BYTE> property(kPropertySize, 0);
    ASSERT_EQ(1, rig->converter->GetPROPERTY(property.data(), kPropertySize, 0));
    EXPECT_EQ(ConvDev::kCheckValid, rig->converter->CheckPROPERTY(property.data(), kPropertySize));
    // The same place and shift as in access by item: 300 shifted left by 10 is 307200.
    EXPECT_EQ(300u << 10, ReadRecordU32(property.data(), 60));
    EXPECT_EQ(0x3u, ReadRecordU32(property.data(), 76) & 0x3);
    // The extra area of the record holds function 484 at offset 0.
    EXPECT_EQ(7u, ReadRecordU32(property.data(), 1420));
    // The copies maximum of the model.
    EXPECT_EQ(999, ReadRecordU16(property.data(), 90));

    // A second rig with settings of its own, so the 300 and the element 2 read below must have
    // come through the record.
    auto other = OpenRig(DriverLine::Ink);
    ASSERT_EQ(1, other->converter->SetPROPERTYtoUICore(property.data(), kPropertySize));
    LONG value = 0;
    ASSERT_EQ(S_OK, other->engine->GetIntValue(151, &value, nullptr, nullptr, 0));
    EXPECT_EQ(300, value);
    DWORD eid = 0;
    ASSERT_EQ(S_OK, other->engine->GetCurrentElementId(152, &eid, 0));
    EXPECT_EQ(2u, eid);
}

TEST_F(PropertyItemsTest, TheJobUserIdComesFromThePrinterWideRecord)
{
    auto rig = OpenRig(DriverLine::Ink);
    std::vector<BYTE> user(96, 0);
    // The words at 4 and 8 stand for two functions, and the name begins at 12. The second part of
    // the test changes just the word at 8.
    WriteRecordU32(user.data(), 4, 1); // function 801
    WriteRecordU32(user.data(), 8, 1); // function 193
    char name[] = "alice";
    // The name is stored scrambled, so it is changed in place before it goes into the record;
    // sizeof also copies the closing null.
    ScrambleStringA(name, zq::services::kScrambleInvert);
    std::memcpy(user.data() + 12, name, sizeof(name));
    ASSERT_EQ(ERROR_SUCCESS,
              SetPrinterDataW(rig->Printer(), const_cast<LPWSTR>(u"Data002"), REG_BINARY, user.data(), 96));
    // The record handed over is all zeros, so the name can only come from the printer data.
    ASSERT_EQ(1, rig->converter->ConvertZQPROPERTYItemToUICore(record_.data(), 195, 0));
    WCHAR text[100] = {};
    ASSERT_EQ(S_OK, rig->engine->UICore::CUICore::GetStringValue(195, text, 100, nullptr, 0));
    EXPECT_EQ(std::u16string(u"alice"), text);

    // A record kept per user only is not used.
    WriteRecordU32(user.data(), 8, 2);
    ASSERT_EQ(ERROR_SUCCESS,
              SetPrinterDataW(rig->Printer(), const_cast<LPWSTR>(u"Data002"), REG_BINARY, user.data(), 96));
    // Another name is set first; otherwise the text left by the first conversion would look as if
    // the record had been used.
    ASSERT_EQ(S_OK, rig->engine->UICore::CUICore::SetStringValue(195, u"bob", 4, nullptr, 0));
    // The answer is 1 although nothing is taken over, so it does not tell whether a name was
    // found.
    ASSERT_EQ(1, rig->converter->ConvertZQPROPERTYItemToUICore(record_.data(), 195, 0));
    ASSERT_EQ(S_OK, rig->engine->UICore::CUICore::GetStringValue(195, text, 100, nullptr, 0));
    EXPECT_EQ(std::u16string(u"bob"), text);
}

TEST_F(PropertyItemsTest, TheFoldTakesTheStoredBlockAndTheMostCopies)
{
    auto rig = OpenRig(DriverLine::Page);
    std::vector<BYTE> stored(kPropertySize, 0);
    // Starting from the default record keeps the rest of the stored data valid; only the word and
    // the block are then made recognisable.
    ASSERT_EQ(1, rig->converter->GetDefaultPROPERTY(stored.data(), kPropertySize, 0));
    WriteRecordU16(stored.data(), 116, 0x55);
    std::memset(stored.data() + 120, 0x66, 1216);
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(rig->Printer(), const_cast<LPWSTR>(u"ZQDeviceProperty"), REG_BINARY,
                                             stored.data(), kPropertySize));
    std::vector<BYTE> property(kPropertySize, 0);
    ASSERT_EQ(1, rig->converter->GetPROPERTY(property.data(), kPropertySize, 0));
    EXPECT_EQ(0x55, ReadRecordU16(property.data(), 116));
    EXPECT_EQ(0x66, property[120]);
    // The last byte of the block, 120 + 1215, so the whole block was taken and not just its
    // beginning.
    EXPECT_EQ(0x66, property[1335]);

    std::vector<BYTE> image(kDevModeSize, 0);
    // The block ends with byte 1335, so a stored record of 1335 bytes is one byte short of holding
    // it.
    EXPECT_EQ(0, rig->converter->FoldDeviceProperty(image.data(), property.data(), 1, stored.data(), 1335));
    // With 1 as the third argument a stored record is required. The next test passes 0, and there
    // the fold succeeds without one.
    EXPECT_EQ(0, rig->converter->FoldDeviceProperty(image.data(), property.data(), 1, nullptr, 0));
}

TEST_F(PropertyItemsTest, CopiesWithoutAMaximumFoldAs999)
{
    auto rig = OpenRig(DriverLine::Page);
    // One value has the maximum 50, the other has none.
    for (const char* copies : {"<V n=\"1\" x=\"50\">1</V>", "<V>1</V>"}) {
        InlineModel model;
        ASSERT_TRUE(model.Load(std::string("<f><F f=\"14\" t=\"2\" F=\"0\"><E e=\"0\" D=\"t\">") + copies +
                               "</E></F></f><y><F f=\"14\"/></y>"));
        // The rig's companions are kept and the engine alone is replaced by the inline model. The
        // model is declared before the converter and so outlives it.
        SConvDevCompanions companions = rig->Companions();
        companions.engine = model.engine.get();
        TestConvDevLine converter(ProductLine::Page);
        ASSERT_EQ(1, converter.Initialize(rig->Printer(), 0, nullptr, 0, nullptr, 0, companions, nullptr));
        std::vector<BYTE> image(kDevModeSize, 0);
        std::vector<BYTE> property(kPropertySize, 0);
        ASSERT_EQ(1, converter.FoldDeviceProperty(image.data(), property.data(), 0, nullptr, 0));
        // The character at index 3 tells the two texts apart: it is n in the first and the digit 1
        // in the second.
        EXPECT_EQ(copies[3] == 'n' ? 50 : 999, ReadRecordU16(property.data(), 90)) << copies;
    }
}

// --- extra areas ------------------------------------------------------------------------

TEST_F(PropertyItemsTest, ExtraAreaValuesRoundTrip)
{
    auto rig = OpenRig(DriverLine::Ink);
    UICore::CUICore& engine = *rig->engine;
    ASSERT_EQ(S_OK, engine.UICore::CUICore::SetIntValue(481, 1000, nullptr, 0));
    ASSERT_EQ(S_OK, engine.UICore::CUICore::SetDoubleValue(482, 7.25, nullptr, 0));
    // The length counts the closing null: five letters and one more.
    ASSERT_EQ(S_OK, engine.UICore::CUICore::SetStringValue(483, u"extra", 6, nullptr, 0));
    std::vector<BYTE> image(kDevModeSize, 0);
    for (DWORD id : {481u, 482u, 483u}) {
        ASSERT_EQ(1, rig->converter->ConvertUICoreItemToExtraArea(image.data(), id, 0)) << id;
    }
    // The area begins at 3732, and function 481 has the offset 8 in it, which makes byte 3740 of
    // the record.
    EXPECT_EQ(1000u, ReadRecordU32(image.data(), 3732 + 8));
    // Other values are set in between, so the comparison at the end can only succeed if the
    // conversion back wrote them.
    ASSERT_EQ(S_OK, engine.UICore::CUICore::SetIntValue(481, 1, nullptr, 0));
    ASSERT_EQ(S_OK, engine.UICore::CUICore::SetDoubleValue(482, 0.5, nullptr, 0));
    ASSERT_EQ(S_OK, engine.UICore::CUICore::SetStringValue(483, u"x", 2, nullptr, 0));
    for (DWORD id : {481u, 482u, 483u}) {
        ASSERT_EQ(1, rig->converter->ConvertExtraAreaItemToUICore(image.data(), id, 0)) << id;
    }
    LONG whole = 0;
    double real = 0;
    WCHAR text[16] = {};
    ASSERT_EQ(S_OK, engine.GetIntValue(481, &whole, nullptr, nullptr, 0));
    ASSERT_EQ(S_OK, engine.GetDoubleValue(482, &real, nullptr, nullptr, 0));
    ASSERT_EQ(S_OK, engine.GetStringValue(483, text, 16, nullptr, 0));
    EXPECT_EQ(1000, whole);
    // 7.25 is exact in binary, so comparing for equality is sound here.
    EXPECT_EQ(7.25, real);
    EXPECT_EQ(std::u16string(u"extra"), text);
}

TEST_F(PropertyItemsTest, ExtraAreaOffsetsMustFitTheirType)
{
    auto rig = OpenRig(DriverLine::Ink);
    UICore::CUICore& engine = *rig->engine;
    std::vector<BYTE> image(kDevModeSize, 0);
    // Moves the item within the area by changing attribute 81 of its function, so the limits can
    // be tried without another model.
    const auto placeAt = [&](DWORD id, LONG offset) {
        ASSERT_EQ(S_OK, engine.SetAttribute(UICore::CNodeDataAccessor::Function(id), 81, offset));
    };
    // The area has 64 bytes. A 4-byte number at 61 would end at 65 and is refused; at 60 it ends
    // exactly at 64.
    placeAt(481, 61);
    EXPECT_EQ(0, rig->converter->ConvertUICoreItemToExtraArea(image.data(), 481, 0));
    EXPECT_EQ(0, rig->converter->ConvertExtraAreaItemToUICore(image.data(), 481, 0));
    placeAt(481, 60);
    EXPECT_EQ(1, rig->converter->ConvertUICoreItemToExtraArea(image.data(), 481, 0));
    // A negative offset is refused and does not reach the bytes before the area.
    placeAt(481, -4);
    EXPECT_EQ(0, rig->converter->ConvertUICoreItemToExtraArea(image.data(), 481, 0));
    // A double needs 8 bytes, so 56 is the last offset that fits and 57 the first that does not.
    placeAt(482, 56);
    EXPECT_EQ(1, rig->converter->ConvertUICoreItemToExtraArea(image.data(), 482, 0));
    EXPECT_EQ(1, rig->converter->ConvertExtraAreaItemToUICore(image.data(), 482, 0));
    placeAt(482, 57);
    EXPECT_EQ(0, rig->converter->ConvertUICoreItemToExtraArea(image.data(), 482, 0));
    EXPECT_EQ(0, rig->converter->ConvertExtraAreaItemToUICore(image.data(), 482, 0));
    // At 62 the area holds one character: room for an empty text only.
    placeAt(483, 62);
    EXPECT_EQ(0, rig->converter->ConvertUICoreItemToExtraArea(image.data(), 483, 0));
    ASSERT_EQ(S_OK, engine.UICore::CUICore::SetStringValue(483, u"", 1, nullptr, 0));
    EXPECT_EQ(1, rig->converter->ConvertUICoreItemToExtraArea(image.data(), 483, 0));
    // A single byte is left, too little even for the closing null of an empty text.
    placeAt(483, 63);
    EXPECT_EQ(0, rig->converter->ConvertUICoreItemToExtraArea(image.data(), 483, 0));
    // Another area type: nothing to do here.
    ASSERT_EQ(S_OK, engine.SetAttribute(UICore::CNodeDataAccessor::Function(483), 80, 2));
    std::vector<BYTE> untouched(kDevModeSize, 0);
    // The answer is 1 with the record unchanged: an item of another area counts as done and not as
    // an error.
    EXPECT_EQ(1, rig->converter->ConvertUICoreItemToExtraArea(untouched.data(), 483, 0));
    EXPECT_EQ(std::vector<BYTE>(kDevModeSize, 0), untouched);
    // The device-property area holds function 484 (type 10).
    EXPECT_EQ(1, rig->converter->ConvertUICoreItemToExtraArea(untouched.data(), 484, 0));
    EXPECT_EQ(std::vector<BYTE>(kDevModeSize, 0), untouched);
}

TEST_F(PropertyItemsTest, ItemsChosenByTheirFunctionFlags)
{
    auto rig = OpenRig(DriverLine::Ink);
    ASSERT_EQ(S_OK, rig->engine->UICore::CUICore::SetCurrentElement(152, 2, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    ASSERT_EQ(S_OK, rig->engine->UICore::CUICore::SetCurrentElement(153, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    // The mask chooses the functions that carry this flag: 152 does and 153 does not.
    ASSERT_EQ(1, rig->converter->GetPROPERTYItems(0x100, record_.data(), kPropertySize));
    EXPECT_EQ(0x3u, ReadRecordU32(record_.data(), 76)); // 152 on 2; 153 (not marked) left alone
    // The record now differs from the engine in both items, so the way back shows which of them is
    // taken over.
    Set(152, 1);
    Set(153, 0);
    ASSERT_EQ(1, rig->converter->SetPROPERTYItemsToUICore(0x100, record_.data(), kPropertySize));
    DWORD eid = 0;
    ASSERT_EQ(S_OK, rig->engine->GetCurrentElementId(152, &eid, 0));
    EXPECT_EQ(1u, eid);
    ASSERT_EQ(S_OK, rig->engine->GetCurrentElementId(153, &eid, 0));
    // The record says 0, but 153 is not marked, so the engine keeps the 1 set at the start.
    EXPECT_EQ(1u, eid);
    EXPECT_EQ(0, rig->converter->GetPROPERTYItems(0x100, nullptr, kPropertySize));
}
