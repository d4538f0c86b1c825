// The query and value exports of the ZQDI2 family on the sample printers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/api_devmode/ZQDI2Fixture.h"

namespace zq::test {
namespace {

using ZQDI2QueriesTest = ZQDI2Fixture;

TEST_F(ZQDI2QueriesTest, DriverInformationByType)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    uint32_t size = 0;
    // An unknown type is refused even when just the size is asked for.
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetDriverInfo(handle, 7, nullptr, &size));
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::GetDriverInfo(handle, 0, nullptr, nullptr));
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetDriverInfo(handle, 3, nullptr, &size));
    EXPECT_EQ(4u, size);
    uint32_t value = 0xFFFF;
    // One byte less than the value needs. The failing call corrects size to 4 and leaves value
    // alone, and the numeric queries that follow go on using that 4.
    size = 3;
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetDriverInfo(handle, 3, &value, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(0xFFFFu, value);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetDriverInfo(handle, 3, &value, &size));
    EXPECT_EQ(600u, value) << "the model's base resolution";
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetDriverInfo(handle, 0, &value, &size));
    EXPECT_EQ(2u, value) << "the model's printer type";
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetDriverInfo(handle, 4, &value, &size));
    EXPECT_EQ(2021u, value);

    // Texts count bytes with the terminator.
    size = 0;
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetDriverInfo(handle, 5, nullptr, &size));
    const std::u16string version = u"2.0.0.1";
    // Seven characters of two bytes and a two-byte terminator make 16 bytes. The buffer below
    // therefore has 8 characters, and the short size is 15.
    EXPECT_EQ(2 * version.size() + 2, size);
    std::vector<char16_t> text(size / 2, u'#');
    uint32_t shortSize = size - 1;
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetDriverInfo(handle, 5, text.data(), &shortSize));
    EXPECT_EQ(u'#', text[0]);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetDriverInfo(handle, 5, text.data(), &size));
    EXPECT_EQ(version, std::u16string(text.data()));
    EXPECT_EQ(ZQDI2_ERR_FAILED, ZQDI2::GetDriverInfo(handle, 6, nullptr, &size)) << "no disk revision";

    // The user's temporary folder, kept in the settings store on first use,
    // and the help file by its path id.
    for (uint32_t type : {1u, 2u}) {
        // Starts again from zero for each type, so the size cannot be left over from the previous
        // text.
        size = 0;
        ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetDriverInfo(handle, type, nullptr, &size)) << type;
        std::vector<char16_t> path(size / 2, 0);
        ASSERT_EQ(ZQDI2_OK, ZQDI2::GetDriverInfo(handle, type, path.data(), &size)) << type;
        const std::u16string read(path.data());
        // read ends at the first terminator. The sizes agree only if that terminator is the last
        // character reported, with no slack behind it.
        EXPECT_EQ(size, 2 * read.size() + 2) << type;
        EXPECT_NE(std::u16string::npos, read.find(type == 1 ? u"\\Temp\\" : u"ZQHELP")) << WideToUtf8(read);
    }
}

TEST_F(ZQDI2QueriesTest, TheLineFlagsOfThePageLineAreZero)
{
    ZQDI2HANDLE handle = Open(DriverLine::Page);
    for (uint32_t type : {1007u, 1008u, 1009u}) {
        // Preset to a value other than zero, so that a call which answers ZQDI2_OK without writing
        // anything is noticed.
        uint32_t value = 0xFFFF, size = sizeof value;
        EXPECT_EQ(ZQDI2_OK, ZQDI2::GetDriverInfo(handle, type, &value, &size)) << type;
        EXPECT_EQ(0u, value) << type;
    }
}

TEST_F(ZQDI2QueriesTest, ThePriorityOrderIsReadAndReplacedWithTheTwoCallProtocol)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    uint32_t count = 0;
    // This pair of calls counts ids, not bytes: the answer is used directly as the length of the
    // vector.
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetSupportFunction(handle, nullptr, &count));
    ASSERT_GT(count, 2u);
    std::vector<uint32_t> ids(count);
    uint32_t shortCount = count - 1;
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetSupportFunction(handle, ids.data(), &shortCount));
    EXPECT_EQ(count, shortCount);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetSupportFunction(handle, ids.data(), &count));
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), 9u));

    // An empty list is an error even with a valid pointer, and so is a null pointer with a count.
    // Neither can be used to clear the order.
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetSupportFunction(handle, ids.data(), 0));
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetSupportFunction(handle, nullptr, 3));
    // Descending on purpose: if the ids were sorted on the way, they would come back as 5, 7, 9.
    // Reading back exactly three also shows that the old order is replaced and not extended.
    const std::vector<uint32_t> order = {9, 7, 5};
    ASSERT_EQ(ZQDI2_OK, ZQDI2::SetSupportFunction(handle, order.data(), 3));
    count = 0;
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetSupportFunction(handle, nullptr, &count));
    std::vector<uint32_t> read(count);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetSupportFunction(handle, read.data(), &count));
    EXPECT_EQ(order, read);
}

TEST_F(ZQDI2QueriesTest, FunctionInformationByType)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    uint32_t value = 0, size = 4;
    // The information type is the second argument, and 3 is unknown although function 9 exists.
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetFunctionInfo(handle, 3, 9, &value, &size));
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetFunctionInfo(handle, 0, 9, &value, &size));
    EXPECT_EQ(1u, value);
    // For type 0 an unknown function is a valid question with the answer 0, not an error. GetRange
    // and SetData refuse the same id 9999 with ZQDI2_ERR_UNKNOWN.
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetFunctionInfo(handle, 0, 9999, &value, &size));
    EXPECT_EQ(0u, value);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetFunctionInfo(handle, 1, 10, &value, &size));
    EXPECT_EQ(2u, value) << "integer";
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetFunctionInfo(handle, 2, 9, &value, &size));
    EXPECT_EQ(0u, value) << "selectable";
    EXPECT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetFunctionInfo(handle, 2, 9, nullptr, &size));
}

TEST_F(ZQDI2QueriesTest, RangesOfListsAndLimits)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    uint32_t size = 0;
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetRange(handle, 9, nullptr, &size, 1));
    // Filled with a pattern so that the short call, one byte too small, can be shown to write
    // nothing while still reporting the full size.
    std::vector<BYTE> buffer(size, 0xCD);
    uint32_t shortSize = size - 1;
    auto* record = reinterpret_cast<ZQDI2RangeRecord*>(buffer.data());
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetRange(handle, 9, record, &shortSize, 1));
    EXPECT_EQ(size, shortSize);
    EXPECT_EQ(std::vector<BYTE>(size, 0xCD), buffer);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetRange(handle, 9, record, &size, 1));
    EXPECT_EQ(ZQDI2_TYPE_LIST, record->valueType);
    EXPECT_EQ(6u, record->count) << "every paper of the model";
    // The size field inside the record has to match a list of exactly six elements.
    EXPECT_EQ(ZQDI2_RANGE_LIST_SIZE(6), record->size);

    // Limits need no trailing list, so a plain record on the stack is large enough, unlike the
    // buffer above whose length depends on the count.
    ZQDI2RangeRecord limits{};
    size = sizeof limits;
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetRange(handle, 12, &limits, &size, 1));
    EXPECT_EQ(ZQDI2_TYPE_INTEGER, limits.valueType);
    EXPECT_EQ(197, limits.range.integer.minimum);
    EXPECT_EQ(1575, limits.range.integer.maximum);
    EXPECT_EQ(32u, limits.size);
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetRange(handle, 9999, &limits, &size, 0));
}

TEST_F(ZQDI2QueriesTest, PublishedElementIdsAreTheOnesReadBack)
{
    // Element 15 of the paper source is published as 257.
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    const std::vector<uint32_t> offered = Offered(handle, 7, 1);
    EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), 257u));
    // The model's own number 15 must not appear in the published list. Callers see 257, and that
    // is also the number they have to pass to set the element and the one they read back.
    EXPECT_EQ(offered.end(), std::find(offered.begin(), offered.end(), 15u));
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 7, 257, 2));
    EXPECT_EQ(257u, Value(handle, 7));
}

TEST_F(ZQDI2QueriesTest, SettingValues)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    // The function can be read through GetData, yet for setting it counts as unknown.
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, SetValue(handle, ZQDI2_FUNCTION_PRODUCT_LINE, 2));
    // A known function with a value outside its list is refused, while an unknown function such as
    // 9999 gives ZQDI2_ERR_UNKNOWN. Callers can tell the two apart.
    EXPECT_EQ(ZQDI2_VALUE_REFUSED, SetValue(handle, 9, 4242)) << "not offered";
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, SetValue(handle, 9999, 1));
    ZQDI2DataRecord record{};
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetData(handle, 9, nullptr, sizeof record, 0));
    // The value starts at byte 16, so 15 bytes do not even cover the fields before it. The 20
    // bytes below would hold those and one 4-byte element, but that is still too small for a list
    // function.
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::SetData(handle, 9, &record, 15, 0));
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::SetData(handle, 9, &record, 20, 0));

    // Integer limits hold exactly at both ends.
    ZQDI2DataRecord width{};
    // Only the type and the value are filled in. The count and size fields stay zero, and the call
    // is accepted all the same.
    width.valueType = ZQDI2_TYPE_INTEGER;
    width.value.integer = 1575;
    EXPECT_EQ(ZQDI2_OK, ZQDI2::SetData(handle, 12, &width, sizeof width, 0));
    EXPECT_EQ(1575u, Value(handle, 12));
    width.value.integer = 1576;
    EXPECT_EQ(ZQDI2_VALUE_REFUSED, ZQDI2::SetData(handle, 12, &width, sizeof width, 0));
    // With request 1 the record may be null, because the value comes from the model: the width
    // returns to 850. With request 0 a null record is an argument error, as checked above.
    EXPECT_EQ(ZQDI2_OK, ZQDI2::SetData(handle, 12, nullptr, sizeof width, 1)) << "back to the default";
    EXPECT_EQ(850u, Value(handle, 12));
}

TEST_F(ZQDI2QueriesTest, APreviewSettingClearsThePreviewSwitchEvenUnchanged)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    const uint32_t current = Value(handle, 113);
    // Nothing is stored at first. Since a missing value reads as nullopt, the 0 expected below can
    // come only from the set call in between.
    EXPECT_EQ(std::nullopt, StoredDword(u"PRINTPREVIEWOFF"));
    // Sets the value the item already has. A shortcut that skips unchanged values would leave the
    // switch unwritten and break this.
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 113, current));
    EXPECT_EQ(std::optional<DWORD>(0), StoredDword(u"PRINTPREVIEWOFF"));
}

TEST_F(ZQDI2QueriesTest, ATextAsLongAsItsLimitIsRefused)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    ZQDI2RangeRecord range{};
    uint32_t size = sizeof range;
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetRange(handle, 41, &range, &size, 0));
    ASSERT_EQ(ZQDI2_TYPE_STRING, range.valueType);
    const uint32_t limit = range.range.maxLength;
    ASSERT_GT(limit, 1u);
    // The limit counts the terminator: with a limit of 10, nine characters are accepted and ten
    // are refused.
    for (uint32_t length : {limit - 1, limit}) {
        // Room for the text and zeros behind it, so the terminator lies inside the size passed.
        // The longer text is then refused for its length and not for a missing end.
        std::vector<BYTE> buffer(ZQDI2_TEXT_RECORD_SIZE(length) + 2, 0);
        auto* record = reinterpret_cast<ZQDI2DataRecord*>(buffer.data());
        record->valueType = ZQDI2_TYPE_STRING;
        auto* text = reinterpret_cast<char16_t*>(buffer.data() + offsetof(ZQDI2DataRecord, value));
        std::fill(text, text + length, u'x');
        const int32_t expected = length < limit ? ZQDI2_OK : ZQDI2_VALUE_REFUSED;
        EXPECT_EQ(expected, ZQDI2::SetData(handle, 41, record, static_cast<uint32_t>(buffer.size()), 0)) << length;
    }
}

TEST_F(ZQDI2QueriesTest, TextsAreReadOnlyWithinTheRecord)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    uint32_t size = 0;
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetData(handle, 41, nullptr, &size, 0));
    // Even an empty text needs 18 bytes: 16 before the text and 2 for the terminator.
    ASSERT_GE(size, 18u);
    // Larger than any size passed below and filled with zeros. The tests shorten the size
    // argument, not the memory, so a terminator does exist in the buffer, but outside the record
    // as the caller declares it.
    std::vector<BYTE> buffer(64, 0);
    auto* record = reinterpret_cast<ZQDI2DataRecord*>(buffer.data());
    record->valueType = ZQDI2_TYPE_STRING;
    const char16_t text[] = u"Hello";
    std::memcpy(record->value.text, text, sizeof text);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::SetData(handle, 41, record, ZQDI2_TEXT_RECORD_SIZE(5), 0));
    size = 0;
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetData(handle, 41, nullptr, &size, 0));
    EXPECT_EQ(ZQDI2_TEXT_RECORD_SIZE(5), size);
    std::vector<BYTE> read(size);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetData(handle, 41, read.data(), &size, 0));
    const auto* answer = reinterpret_cast<const ZQDI2DataRecord*>(read.data());
    // Five letters and the terminator: the count of a text includes its end.
    EXPECT_EQ(6u, answer->count);
    EXPECT_EQ(std::u16string(u"Hello"), std::u16string(answer->value.text));

    // The terminator lies past the size given, or no character fits at all:
    // refused, nothing set.
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetData(handle, 41, record, 16, 0));
    // One byte of text is half a character, so this is refused just like 16, which leaves none.
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetData(handle, 41, record, 17, 0));
    // The text is changed before the last refused call. If that call set anything, World or a part
    // of it would be read back in place of Hello.
    const char16_t other[] = u"World";
    std::memcpy(record->value.text, other, sizeof other);
    // 26 bytes hold the five letters, but the terminator would need bytes 26 and 27.
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::SetData(handle, 41, record, 16 + 2 * 5, 0));
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetData(handle, 41, read.data(), &size, 0));
    // answer points into read, which the call above has just filled again, so this is the current
    // text and not the earlier answer.
    EXPECT_EQ(std::u16string(u"Hello"), std::u16string(answer->value.text));
}

TEST_F(ZQDI2QueriesTest, AttributesOfTheModelAndComputedOnes)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    ZQDI2AttributeRecord record{};
    uint32_t size = 0;
    // The second argument is checked on its own: 0 is an argument error, while 2, tried further
    // down, is unknown.
    EXPECT_EQ(ZQDI2_ERR_ARGUMENT, ZQDI2::GetAttributeValue(handle, 0, 9, 1, 1000, &record, &size));
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetAttributeValue(handle, 1, 9, 1, 1000, nullptr, &size));
    EXPECT_EQ(24u, size);
    // One byte short of 24. The call puts 24 back, and the later queries here reuse that size
    // without setting it again.
    size = 23;
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetAttributeValue(handle, 1, 9, 1, 1000, &record, &size));
    EXPECT_EQ(24u, size);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetAttributeValue(handle, 1, 9, 1, 1000, &record, &size));
    EXPECT_EQ(ZQDI2_ATTRIBUTE_TWO, record.recordType);
    EXPECT_EQ(1000, record.attributeId);
    // Element 1 of the paper list is letter, 8.5 by 11 inches or 215.9 by 279.4 mm, so the pair is
    // in tenths of a millimetre.
    EXPECT_EQ(2159, record.value.values[0]);
    EXPECT_EQ(2794, record.value.values[1]);

    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetAttributeValue(handle, 1, 5, 3, 1005, &record, &size));
    EXPECT_EQ(600, record.value.values[0]);
    EXPECT_EQ(1200, record.value.values[1]);
    // The answer 11 is the number of the element asked for. The same attribute id on function 7 is
    // unknown, as the next query shows.
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetAttributeValue(handle, 1, 9, 11, 1009, &record, &size));
    EXPECT_EQ(ZQDI2_ATTRIBUTE_INTEGER, record.recordType);
    EXPECT_EQ(11, record.value.integer);
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetAttributeValue(handle, 1, 7, 1, 1009, &record, &size));
    // Three failures have to stay distinct: this id is known but not supported, 1010 on function 9
    // is unknown, and further down an attribute the element lacks gives ZQDI2_ERR_FAILED.
    EXPECT_EQ(ZQDI2_ERR_NOT_SUPPORTED, ZQDI2::GetAttributeValue(handle, 1, 1, 1, 1008, &record, &size));
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetAttributeValue(handle, 1, 9, 1, 1010, &record, &size));

    // Model attributes: an integer present, one missing, an id with no type.
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetAttributeValue(handle, 1, 7, 15, 131, &record, &size));
    EXPECT_EQ(ZQDI2_ATTRIBUTE_INTEGER, record.recordType);
    // The same 257 under which element 15 of the paper source is published: this attribute holds
    // the published number. Element 1 has no such attribute, so the query below fails instead of
    // answering zero.
    EXPECT_EQ(257, record.value.integer);
    EXPECT_EQ(ZQDI2_ERR_FAILED, ZQDI2::GetAttributeValue(handle, 1, 7, 1, 131, &record, &size));
    EXPECT_EQ(ZQDI2_ERR_ATTRIBUTE_TYPE, ZQDI2::GetAttributeValue(handle, 1, 7, 1, 999, &record, &size));
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetAttributeValue(handle, 2, 7, 1, 131, &record, &size));
    // The page line has no line-specific ids.
    ZQDI2HANDLE page = Open(DriverLine::Page);
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetAttributeValue(page, 1, 9, 1, 1009, &record, &size));
}

TEST_F(ZQDI2QueriesTest, TheExpansionSwitchZeroesTheDefaultMarginsOfTheInkLine)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    // Reads four values through the open handle at the moment it is called, so the same query can
    // run before and after the switch is set. Each call has its own record and size, so no old
    // answer can be left over.
    auto four = [&](uint32_t attribute) {
        ZQDI2AttributeRecord record{};
        uint32_t size = sizeof record;
        EXPECT_EQ(ZQDI2_OK, ZQDI2::GetAttributeValue(handle, 1, 9, 1, attribute, &record, &size)) << attribute;
        EXPECT_EQ(ZQDI2_ATTRIBUTE_FOUR, record.recordType) << attribute;
        return std::vector<int32_t>(record.value.values, record.value.values + 4);
    };
    const std::vector<int32_t> zero{0, 0, 0, 0};
    EXPECT_EQ(zero, four(1003)) << "no expansion";
    // Needed as a starting point: were these margins zero already, the check after the switch
    // would pass without any effect.
    EXPECT_NE(zero, four(1002)) << "letter has default margins";
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 213, 1, 2));
    EXPECT_EQ(zero, four(1002));
}

TEST_F(ZQDI2QueriesTest, DisplayTextsCountCharacters)
{
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    uint32_t size = 0;
    ASSERT_EQ(ZQDI2_SIZE_RETURNED, ZQDI2::GetRscStringW(handle, 0, 9, 0, nullptr, &size));
    const std::u16string name = u"Paper Size";
    // Ten characters and the terminator give 11. GetDriverInfo would count the same text as 22
    // bytes, so the two sizes must not be mixed up.
    EXPECT_EQ(name.size() + 1, size);
    std::vector<char16_t> text(size, u'#');
    uint32_t shortSize = size - 1;
    EXPECT_EQ(ZQDI2_ERR_BUFFER_SMALL, ZQDI2::GetRscStringW(handle, 0, 9, 0, text.data(), &shortSize));
    EXPECT_EQ(size, shortSize);
    EXPECT_EQ(u'#', text[0]);
    ASSERT_EQ(ZQDI2_OK, ZQDI2::GetRscStringW(handle, 0, 9, 0, text.data(), &size));
    EXPECT_EQ(name, std::u16string(text.data()));

    // The first number selects a kind of text and the next two an entry within it. Entries outside
    // a known kind and the unknown kind 7 give the same error, while kind 102 also has an entry
    // that is known but not supported.
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetRscStringW(handle, 3, 4, 0, nullptr, &size));
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetRscStringW(handle, 3, 3, 3, nullptr, &size));
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetRscStringW(handle, 7, 0, 0, nullptr, &size));
    EXPECT_EQ(ZQDI2_ERR_NOT_SUPPORTED, ZQDI2::GetRscStringW(handle, 102, 1, 0, nullptr, &size));
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetRscStringW(handle, 102, 5, 0, nullptr, &size));
    ZQDI2HANDLE page = Open(DriverLine::Page);
    EXPECT_EQ(ZQDI2_ERR_UNKNOWN, ZQDI2::GetRscStringW(page, 100, 5, 1, nullptr, &size));
}

TEST_F(ZQDI2QueriesTest, TheSwitchesAreMirroredInTheSettingsStoreOnTheInkLineOnly)
{
    ZQDI2HANDLE page = Open(DriverLine::Page);
    ZQDI2HANDLE ink = Open(DriverLine::Ink);
    // The result is left unchecked on purpose, since the store alone matters here. This has to run
    // before the ink handle writes: StoredDword looks the value up by driver and not by printer,
    // so a value from the ink line would hide the outcome.
    SetValue(page, 210, 1);
    EXPECT_EQ(std::nullopt, StoredDword(u"SilentMode"));
    ASSERT_EQ(ZQDI2_OK, SetValue(ink, 210, 3));
    EXPECT_EQ(std::optional<DWORD>(3), StoredDword(u"SilentMode"));
    // The value has to be accepted by the model before it is mirrored; a store written first would
    // now hold 9.
    EXPECT_EQ(ZQDI2_VALUE_REFUSED, SetValue(ink, 210, 9));
    EXPECT_EQ(std::optional<DWORD>(3), StoredDword(u"SilentMode")) << "a refused value is not mirrored";
}

} // namespace
} // namespace zq::test

namespace zq::test {
namespace {

// Reads the raw setting from the printer's data, past the ZQDI2 calls. A failed read gives
// nullopt, which keeps a missing setting apart from a stored 0, and the tests rely on that
// difference.
std::optional<DWORD> MonitorSetting(HANDLE printer)
{
    DWORD type = 0, value = 0, read = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"STMSetting"), &type, reinterpret_cast<BYTE*>(&value),
                        sizeof value, &read) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

TEST_F(ZQDI2QueriesTest, TheStatusMonitorItemFollowsAndSwitchesThePrintersSetting)
{
    const HANDLE printer = driver_.Printer(DriverLine::Ink);
    ZQDI2HANDLE handle = Open(DriverLine::Ink);
    EXPECT_EQ(1u, Value(handle, 222)) << "no setting stored: the monitor is in use";
    // The two numbers run in opposite directions: item value 0 stores 1 in the printer's data, and
    // item value 1 stores 0. With nothing stored the item reads as 1.
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 222, 0));
    EXPECT_EQ(std::optional<DWORD>(1), MonitorSetting(printer)) << "switched off";
    EXPECT_EQ(0u, Value(handle, 222));
    ASSERT_EQ(ZQDI2_OK, SetValue(handle, 222, 1));
    EXPECT_EQ(std::optional<DWORD>(0), MonitorSetting(printer)) << "switched on";

    // The page line has no such item and leaves the setting alone.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), DeletePrinterDataW(printer, const_cast<LPWSTR>(u"STMSetting")));
    ZQDI2HANDLE page = Open(DriverLine::Page);
    // The result is ignored, because what counts is that nothing is written. On the ink line this
    // very call stores 1, so a missing setting afterwards shows that the page line did not touch
    // it.
    SetValue(page, 222, 0);
    EXPECT_EQ(std::nullopt, MonitorSetting(driver_.Printer(DriverLine::Page)));
}

} // namespace
} // namespace zq::test
