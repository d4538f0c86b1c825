// Stamp values between their settings form and the stamp record, through a
// converter's binding over a record of its own.
#include <gtest/gtest.h>

#include <cstring>

#include "settings/CoreBaseInfo.h"
#include "stamp/StampWrapper.h"
#include "tests/datamgr/StampBindingFixture.h"

using namespace zq::test;
using ConvDev::PendingItems;
using Stamp::CStampDataValue;

namespace {

// Attribute of a string element that holds the resource id of a built-in text; ResourceIdOf reads
// it.
constexpr SHORT kDataRscid = 35;

class StampValuesTest : public StampBindingFixture {
protected:
    void SetUp() override
    {
        StampBindingFixture::SetUp();
        AttachConverter();
        // Cleared before StoreStampSet fills it, so no test sees what was in the record earlier.
        std::memset(&record, 0, sizeof(record));
        Stamp::StoreStampSet(&record, nullptr, 0);
    }

    LONG Item(int item) { return items.GetItem(item).GetInt(); }
    // ASSERT_EQ leaves this helper but not the test that called it; a failed set is reported and
    // the test goes on.
    void SetItem(int item, LONG value) { ASSERT_EQ(items.SetItem(stamptest::Int(value), item), 1); }
    // The data_rscid of a string function's current value, or 0.
    LONG ResourceIdOf(DWORD functionId)
    {
        // Starts at 0 and gives 0 as well when the function has no current element or the element
        // lacks the attribute. A text typed by the user therefore reads as 0.
        LONG id = 0;
        const UICore::CCoreBaseInfo* node = engine->GetCurrentElementNode(functionId);
        return node && node->GetAttribute(UICore::kSelfKind, kDataRscid, &id) ? id : 0;
    }

    Stamp::SStampSet record{};
    // A view on the record above and not a copy: what is set here lands in record, and the record
    // can be inspected directly. The record is declared first because this initialiser takes its
    // address.
    Stamp::CStampWrapper items{&record, sizeof(record)};
};

} // namespace

TEST_F(StampValuesTest, PositionElementsGiveStyleFitAndCategoryBySlot)
{
    struct Case {
        DWORD function;
        LONG eid;
        LONG style, position, fitMode, category;
    };
    // The slot follows from the function: 44 gives category 1 and 413 gives category 2. Element 51
    // shows the difference: on 413 it is a pattern with style 3 and fit 3, while on 44 it falls
    // back to style 4, position 2 and fit 1. An ordinary element such as 7 becomes the position
    // itself.
    const Case cases[] = {
        {413, 51, 3, 2, 3, 2}, // the second pattern exists on slot 1 only
        {44, 51, 4, 2, 1, 1},  // slot 0: an unlisted position, placed at the default
        {44, 50, 2, 2, 3, 1},  {413, 50, 2, 2, 3, 2}, {44, 7, 4, 7, 1, 1}, {413, 3, 4, 3, 1, 2},
    };
    for (const Case& c : cases) {
        // Set again for each case, so that a 0 after the call can only mean that this call cleared
        // it.
        SetItem(Stamp::Flag39, 1);
        ASSERT_EQ(binding->PutValueToStamp(stamptest::Int(c.eid), c.function, &items), 1);
        SCOPED_TRACE(testing::Message() << "function " << c.function << " element " << c.eid);
        EXPECT_EQ(Item(Stamp::Style), c.style);
        EXPECT_EQ(Item(Stamp::Position), c.position);
        EXPECT_EQ(Item(Stamp::FitMode), c.fitMode);
        EXPECT_EQ(Item(Stamp::Category), c.category);
        EXPECT_EQ(Item(Stamp::Flag37), 1);
        EXPECT_EQ(Item(Stamp::Flag39), c.function == 413 ? 0 : 1) << "slot 1 clears it";
    }
}

TEST_F(StampValuesTest, PatternPositionTurnsAnImageStampIntoText)
{
    // Select changes the settings and SetItem the record, which are independent here. First both
    // say image, and the pattern turns the record's type into 2. Then the settings say 2 while the
    // record still says 3, and the record is left alone.
    Select(43, 3);
    SetItem(Stamp::Type, 3);
    ASSERT_EQ(binding->PutValueToStamp(stamptest::Int(50), 44, &items), 1);
    EXPECT_EQ(Item(Stamp::Type), 2);
    Select(43, 2);
    SetItem(Stamp::Type, 3);
    ASSERT_EQ(binding->PutValueToStamp(stamptest::Int(50), 44, &items), 1);
    EXPECT_EQ(Item(Stamp::Type), 3) << "only the type function's image element asks for it";
}

TEST_F(StampValuesTest, PositionBackToSettings)
{
    struct Case {
        DWORD function;
        LONG type, style, position;
        DWORD expected; // 0: the conversion fails
    };
    // For patterns the style decides and position 9 is ignored: style 2 gives element 50, and
    // style 3 gives 51 on function 413 but 50 on 44. Style 4 returns its position, 7 for 7, while
    // style 1 with position 12 ends at element 2. An image stamp with a pattern style and a stamp
    // of style 5 fail.
    const Case cases[] = {
        {44, 2, 2, 9, 50}, {413, 1, 2, 9, 50}, {413, 2, 3, 9, 51}, {44, 2, 3, 9, 50},
        {44, 2, 4, 7, 7},  {44, 2, 1, 12, 2},  {44, 3, 2, 9, 0},   {44, 2, 5, 3, 0},
    };
    for (const Case& c : cases) {
        SetItem(Stamp::Type, c.type);
        SetItem(Stamp::Style, c.style);
        SetItem(Stamp::Position, c.position);
        // Kept because a failed push must leave the function at the element it had, not merely
        // return 0.
        const DWORD before = CurrentEid(c.function);
        SCOPED_TRACE(testing::Message() << "function " << c.function << " type " << c.type << " style " << c.style);
        ASSERT_EQ(binding->PushItemToSettings(&items, c.function, 0), c.expected ? 1 : 0);
        EXPECT_EQ(CurrentEid(c.function), c.expected ? c.expected : before);
    }
}

TEST_F(StampValuesTest, ListedColoursAndBlackForTheRest)
{
    struct Case {
        DWORD function;
        LONG eid;
        LONG colorRef;
    };
    // The colours have red in the low byte, so 0xFFFF00 is cyan, 0xFF0000 blue and 0x00FFFF
    // yellow. Element 3 is cyan on function 51 but unlisted on 418, where it becomes black like
    // the unknown element 9.
    const Case cases[] = {
        {418, 3, 0x000000}, // cyan is not a colour of slot 1
        {51, 3, 0xFFFF00},  {418, 4, 0x0000FF}, {418, 1, 0xFF0000}, {51, 6, 0x00FFFF}, {51, 9, 0x000000},
    };
    for (const Case& c : cases) {
        // A colour that no case expects, so that a black result was really written and is not left
        // over.
        SetItem(Stamp::Color, 0x123456);
        ASSERT_EQ(binding->PutValueToStamp(stamptest::Int(c.eid), c.function, &items), 1);
        EXPECT_EQ(Item(Stamp::Color), c.colorRef) << "function " << c.function << " element " << c.eid;
    }
}

TEST_F(StampValuesTest, RecordColourFindsItsElementOnEitherSlot)
{
    for (DWORD function : {51u, 418u}) {
        // The two slots list different colours, yet red is element 4 on both. The unlisted colour
        // after it is no failure: the push answers 1 and moves the function from 4 to 0.
        SetItem(Stamp::Color, 0x0000FF); // red
        ASSERT_EQ(binding->PushItemToSettings(&items, function, 0), 1);
        EXPECT_EQ(CurrentEid(function), 4u) << "function " << function;
        SetItem(Stamp::Color, 0x123456);
        ASSERT_EQ(binding->PushItemToSettings(&items, function, 0), 1);
        EXPECT_EQ(CurrentEid(function), 0u) << "an unlisted colour gives element 0";
    }
}

TEST_F(StampValuesTest, ElementComponentsGiveTheColourWhateverItsId)
{
    // The element carries its own components, red 10, green 20 and blue 30, which make 0x1E140A
    // with red in the low byte. Reading the setting yields a value of type Color, not the element
    // id 7.
    Select(51, 7);
    const CStampDataValue read = binding->ReadSetting(51, 0);
    EXPECT_EQ(read.type(), CStampDataValue::Color);
    ASSERT_EQ(binding->PullSettingToStamp(&items, 51, 0), 1);
    EXPECT_EQ(Item(Stamp::Color), 0x1E140A);

    DWORD eid = 0;
    ASSERT_EQ(binding->FindColorElement(&eid, 51, 0x1E140A), 1);
    EXPECT_EQ(eid, 7u);
    // The search wants an exact match: red 11 instead of 10 finds nothing, and no nearest colour
    // is offered.
    EXPECT_EQ(binding->FindColorElement(&eid, 51, 0x1E140B), 0);
}

TEST_F(StampValuesTest, AnglesInDegreesAndTenths)
{
    struct Case {
        LONG tenths;
        LONG degrees;
    };
    // Tenths are rounded with halves away from zero, 455 to 46 and -455 to -46, and then brought
    // into the range around zero: 1900 is 190 degrees and becomes 190 - 360 = -170, 3600 becomes
    // 0. The way back is a plain factor, 45 to 450.
    for (const Case c :
         {Case{455, 46}, Case{-455, -46}, Case{1900, -170}, Case{-1900, 170}, Case{3600, 0}, Case{454, 45}}) {
        SetItem(Stamp::Angle, c.tenths);
        ASSERT_EQ(binding->PushItemToSettings(&items, 49, 0), 1);
        EXPECT_EQ(Int(49), c.degrees) << c.tenths << " tenths";
    }
    SetInt(49, 45);
    ASSERT_EQ(binding->PullSettingToStamp(&items, 49, 0), 1);
    EXPECT_EQ(Item(Stamp::Angle), 450);
}

TEST_F(StampValuesTest, BuiltInTextTravelsAsItsResourceId)
{
    // With type 1 and a resource id in the record, the push stores the number as an attribute of
    // function 41, and ReadSetting then gives the number instead of a text.
    SetItem(Stamp::Type, 1);
    SetItem(Stamp::TextResourceId, 2001);
    ASSERT_EQ(binding->PushItemToSettings(&items, 41, 0), 1);
    EXPECT_EQ(ResourceIdOf(41), 2001);
    EXPECT_EQ(binding->ReadSetting(41, 0).GetInt(), 2001);

    // Back into a record whose text area holds something else.
    std::memset(&record, 0, sizeof(record));
    Stamp::StoreStampSet(&record, nullptr, 0);
    // The filler makes the extent of the next write visible, and OwnText is set to 1 so that the
    // pull has something to clear.
    ASSERT_EQ(items.SetItem(stamptest::Text(u"XXXXXXXX"), Stamp::Text), 1);
    SetItem(Stamp::OwnText, 1);
    Select(43, 1);
    ASSERT_EQ(binding->PullSettingToStamp(&items, 41, 0), 1);
    EXPECT_EQ(Item(Stamp::TextResourceId), 2001);
    EXPECT_EQ(Item(Stamp::OwnText), 0);
    // The resource id takes the first two 16-bit units of the text area. Units 2 to 7 still hold
    // the filler, so the pull wrote no more than the id.
    for (int unit = 2; unit < 8; ++unit)
        EXPECT_EQ(record.textArea[unit], u'X') << "unit " << unit << " is past the resource id";
}

TEST_F(StampValuesTest, OwnTextOfABuiltInStamp)
{
    Select(43, 1);
    // A setting with a text in it, although the type is built-in, marks the record as OwnText and
    // copies the text instead of an id.
    SetText(41, u"MINE");
    ASSERT_EQ(binding->PullSettingToStamp(&items, 41, 0), 1);
    EXPECT_EQ(Item(Stamp::OwnText), 1);
    EXPECT_EQ(items.GetItem(Stamp::Text).GetText(), u"MINE");

    // A record's own text replaces a resource id in the settings.
    SetItem(Stamp::Type, 1);
    SetItem(Stamp::TextResourceId, 2001);
    SetItem(Stamp::OwnText, 0);
    ASSERT_EQ(binding->PushItemToSettings(&items, 41, 0), 1);
    // Makes sure the id really is in the settings; without this the 0 expected after the second
    // push could be there from the start.
    ASSERT_EQ(ResourceIdOf(41), 2001);
    ASSERT_EQ(items.SetItem(stamptest::Text(u"OURS"), Stamp::Text), 1);
    SetItem(Stamp::OwnText, 1);
    ASSERT_EQ(binding->PushItemToSettings(&items, 41, 0), 1);
    EXPECT_EQ(ResourceIdOf(41), 0);
    EXPECT_EQ(Text(41), u"OURS");
}

TEST_F(StampValuesTest, TextOfOtherStampTypes)
{
    // An image stamp has no text in the settings; a user text stamp's text goes as it is.
    SetItem(Stamp::Type, 3);
    // The type decides which function gets content. For type 3 the push of 41 succeeds with an
    // empty text and 42 receives the path.
    ASSERT_EQ(items.SetItem(stamptest::Text(u"C:\\logo.png"), Stamp::ImagePath), 1);
    ASSERT_EQ(binding->PushItemToSettings(&items, 41, 0), 1);
    EXPECT_EQ(Text(41), u"");
    ASSERT_EQ(binding->PushItemToSettings(&items, 42, 0), 1);
    EXPECT_EQ(Text(42), u"C:\\logo.png");

    SetItem(Stamp::Type, 2);
    // Function 42 still holds the path from the push above, so this push has to empty it and not
    // just skip it.
    ASSERT_EQ(binding->PushItemToSettings(&items, 42, 0), 1);
    EXPECT_EQ(Text(42), u"") << "only an image stamp has a path";
}

TEST_F(StampValuesTest, ImagePathIsWrittenOnlyForImageStamps)
{
    ASSERT_EQ(items.SetItem(stamptest::Text(u"KEEP"), Stamp::Text), 1);
    // With type 2 the pull of function 42 answers 1 but writes nothing, so the text survives. A
    // caller cannot tell from the result that the path was passed over.
    Select(43, 2);
    ASSERT_EQ(binding->PullSettingToStamp(&items, 42, 0), 1);
    EXPECT_EQ(items.GetItem(Stamp::Text).GetText(), u"KEEP");
    Select(43, 3);
    ASSERT_EQ(binding->PullSettingToStamp(&items, 42, 0), 1);
    EXPECT_EQ(items.GetItem(Stamp::ImagePath).GetText(), u"C:\\stamps\\logo.png");
}

TEST_F(StampValuesTest, TableRulesBothWays)
{
    using Direction = ConvDev::CCoreStampCommon::Direction;
    struct Case {
        DWORD function;
        int item;
        LONG in;
        Direction direction;
        LONG out;
    };
    // Listed values are translated, 2 to level 3 on the way to the stamp and 1 to 0 on the way
    // back for function 67. Unlisted ones get a fallback that depends on function and direction: 9
    // becomes 2 for function 67 and 1 for 434, while 7 comes back as 1 and 0.
    const Case cases[] = {
        {67, Stamp::Level38, 2, Direction::ToStamp, 3},    {67, Stamp::Level38, 9, Direction::ToStamp, 2},
        {434, Stamp::Level38, 9, Direction::ToStamp, 1},   {67, Stamp::Level38, 1, Direction::ToSettings, 0},
        {67, Stamp::Level38, 7, Direction::ToSettings, 1}, {434, Stamp::Level38, 7, Direction::ToSettings, 0},
        {52, Stamp::Bold, 1, Direction::ToStamp, 1},       {52, Stamp::Bold, 5, Direction::ToStamp, 0},
        {43, Stamp::Type, 3, Direction::ToStamp, 3},       {43, Stamp::Type, 8, Direction::ToSettings, 1},
    };
    for (const Case& c : cases) {
        CStampDataValue value = stamptest::Int(c.in);
        PendingItems pending;
        // ConvertValue has no parameter for the direction: a pending list means towards the stamp,
        // null means towards the settings. The table's direction is turned into that here.
        ASSERT_EQ(binding->ConvertValue(c.function, c.item, value, &items,
                                        c.direction == Direction::ToStamp ? &pending : nullptr),
                  1);
        EXPECT_EQ(value.GetInt(), c.out) << "function " << c.function << " value " << c.in;
    }
    const ConvDev::CCoreStampCommon::ValuePair flag40[] = {{1, 1}, {0, 0}};
    // 4 is in neither pair, so the result is the fallback 1 and not the value passed in.
    EXPECT_EQ(ConvDev::CCoreStampCommon::MapValue(flag40, stamptest::Int(4), 1, 1, Direction::ToStamp).GetInt(), 1);
}

TEST_F(StampValuesTest, UnboundFunctionsAndMissingRecordsFail)
{
    // The value itself is valid, so each failure below has one cause: an unbound function, a
    // missing record, a function the model lacks, an empty value, or a binding made without
    // managers.
    CStampDataValue value = stamptest::Int(1);
    PendingItems pending;
    EXPECT_EQ(binding->ConvertValue(71, Stamp::Id, value, &items, &pending), 0) << "71 is bound to nothing";
    EXPECT_EQ(binding->ConvertValue(52, Stamp::Bold, value, nullptr, &pending), 0);
    EXPECT_EQ(binding->PutValueToStamp(stamptest::Int(1), 415, &items), 0) << "not in this model";
    EXPECT_EQ(binding->PutValueToStamp(CStampDataValue(), 52, &items), 0) << "no value";
    EXPECT_EQ(binding->PullSettingToStamp(nullptr, 52, 0), 0);
    EXPECT_EQ(binding->PushItemToSettings(nullptr, 52, 0), 0);
    EXPECT_EQ(binding->PutValueToSettings(stamptest::Int(1), 52, nullptr, 0), 0) << "a converter has no managers";
}

TEST_F(StampValuesTest, DefaultsComeFromTheModel)
{
    SetInt(47, 250);
    SetText(41, u"CHANGED");
    // The last argument chooses the source: 1 reads the default of the model, 0 the current value.
    // Function 47 gives 100 or 250 accordingly.
    EXPECT_EQ(binding->ReadSetting(47, 1).GetInt(), 100);
    EXPECT_EQ(binding->ReadSetting(47, 0).GetInt(), 250);
    EXPECT_EQ(binding->ReadSetting(41, 1).GetText(), u"DRAFT");
    ASSERT_EQ(binding->PullSettingToStamp(&items, 47, 1), 1);
    EXPECT_EQ(Item(Stamp::Scale), 100);
    // Reset restores the default whatever the record holds.
    SetItem(Stamp::Scale, 7);
    // With the last argument at 1 the push ignores the 7 in the record and sets function 47 from
    // its current 250 back to 100.
    ASSERT_EQ(binding->PushItemToSettings(&items, 47, 1), 1);
    EXPECT_EQ(Int(47), 100);
}
