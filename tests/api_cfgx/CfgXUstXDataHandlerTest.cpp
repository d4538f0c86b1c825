/*
 * The tests open a handler on a small configuration document, change or query it through
 * Documents(), and compare the result with the exact XML text of the saved node. Queries answer
 * through an out parameter, so the return value is checked apart from it. Because whole nodes are
 * compared, a test also notices attributes or children that were dropped, added or reordered.
 * Tests that make several edits run them in sequence on the same open document, and later
 * expectations build on earlier calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "tests/api_cfgx/CfgXTestHandle.h"

namespace zq::test {
namespace {

using CFGXAPI::AttributeRead;
using CFGXAPI::CCfgXUstXDataHandler;
using CFGXAPI::ItemSection;
namespace DocumentState = CFGXAPI::DocumentState;
namespace FunctionValueType = CFGXAPI::FunctionValueType;

// Ids 600 and 601 are UI items; 500 and 800 are functions although they lie
// next to the item range.
const std::string kSmallCfgX = ConfigDocument(R"(
  <i>
    <l><PC v="0x04000D00"/><PT v="2"/></l>
    <u>
      <J i="600" S="f"/>
      <J i="601"><N>Item</N></J>
      <X g="31">1.50</X>
      <CD v="5"/>
    </u>
  </i>
  <f>
    <F f="1" t="0" F="0">
      <E e="0" D="t"/>
      <E e="1" S="f" E="f"/>
      <E e="2" E="f"/>
      <E e="3" I="x"><R><E f="2" e="1"/></R><N>Three</N><N li="1033">Three (en)</N></E>
    </F>
    <F f="2" t="0" F="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="10" t="2" F="0"><E e="0" D="t"><V n="0" x="100">5</V></E></F>
    <F f="20" t="3" F="0"><E e="0" D="t"><V n="0" x="10">2.5</V></E></F>
    <F f="30" t="4" F="0"><E e="0" D="t" d="700"><S g="16">ABC</S></E></F>
    <F f="500" t="0" S="f"><E e="0" D="t"/></F>
    <F f="800" t="0" E="f"><E e="0" D="t"/></F>
  </f>
  <p>
    <P F="0x0" m="120"><E f="1" e="3"/><E f="2" e="1"/></P>
  </p>)");

// Tests call OpenSmall or Open themselves, since some need other documents or build handlers of
// their own.
class CfgXUstXDataHandlerTest : public CfgXHandleFixture {
protected:
    void OpenSmall(const std::string& ustx = {}) { Open(kSmallCfgX, ustx, false); }

    // Returns the state so that it can stand inside an expectation. It uses EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value; after a failed read the test is
    // marked failed and the initial 0 comes back.
    DWORD SettingState(LONG function, LONG element, bool functionFlag)
    {
        DWORD state = 0;
        EXPECT_TRUE(Documents().GetSettingState(function, element, &state, functionFlag));
        return state;
    }
};

TEST_F(CfgXUstXDataHandlerTest, OpensOnlyWhenBothDocumentsLoad)
{
    // The configuration document is good and the style document has mismatched tags, so the
    // refusal can come from the second document alone.
    WriteConfigFile(kCfgXName, kSmallCfgX);
    WriteConfigFile(kUstXName, "<s><unclosed></s>");
    CCfgXUstXDataHandler broken;
    EXPECT_FALSE(broken.Open(ConfigPath(kCfgXName).c_str(), ConfigPath(kUstXName).c_str()));
    // Function 1 with element 1 exists in the configuration document that was readable, yet the
    // query is refused.
    DWORD state = 0;
    EXPECT_FALSE(broken.GetSettingState(1, 1, &state, false)) << "a handler without both documents answers nothing";

    // One path names a file that was not written, the other is null; both are answered with false.
    CCfgXUstXDataHandler missing;
    EXPECT_FALSE(missing.Open(ConfigPath(kCfgXName).c_str(), ConfigPath(u"none.xml").c_str()));
    EXPECT_FALSE(missing.Open(nullptr, ConfigPath(kCfgXName).c_str()));
}

TEST_F(CfgXUstXDataHandlerTest, ItemIdsSelectUiItemsAndTheIdsBesideThemFunctions)
{
    // Element -1 together with the flag true addresses the function or item itself. If 500 or 800
    // were taken for items, the lookup would go to the J nodes, which have no such id, and the
    // read inside SettingState would fail.
    OpenSmall();
    EXPECT_EQ(SettingState(600, -1, true), DocumentState::Hidden);
    EXPECT_EQ(SettingState(601, -1, true), DocumentState::Shown);
    EXPECT_EQ(SettingState(500, -1, true), DocumentState::Hidden);
    EXPECT_EQ(SettingState(800, -1, true), DocumentState::Disabled);

    // The state is written on the J node as E="f" while its name child stays in place.
    ASSERT_TRUE(Documents().SetSettingState(601, -1, DocumentState::Disabled, true));
    EXPECT_EQ(SavedNode(u"./i/u/J[@i='601']"), "<J i=\"601\" E=\"f\"><N>Item</N></J>");
    // Item 600 has no name yet, so the call creates the N child; its S="f" is untouched.
    ASSERT_TRUE(Documents().SetNameText(600, -1, u"Renamed", 0, true));
    EXPECT_EQ(SavedNode(u"./i/u/J[@i='600']"), "<J i=\"600\" S=\"f\"><N>Renamed</N></J>");
    // An attribute on an item goes through the same id selection as the states, so writing 9 and
    // reading it back shows that both directions reach the same node.
    ASSERT_TRUE(Documents().SetSettingAttribute(600, -1, 27, 9, true, FunctionValueType::List));
    LONG flag = 0;
    EXPECT_EQ(Documents().GetSettingAttribute(600, -1, 27, &flag, true, FunctionValueType::List), AttributeRead::Value);
    EXPECT_EQ(flag, 9);
}

TEST_F(CfgXUstXDataHandlerTest, StatesReadFromShowAndEnable)
{
    // Element 0 has neither S nor E and reads as shown; element 1 has both set to "f"; element 2
    // has E alone.
    OpenSmall();
    EXPECT_EQ(SettingState(1, 0, false), DocumentState::Shown);
    EXPECT_EQ(SettingState(1, 1, false), DocumentState::Hidden) << "show false wins over enable false";
    EXPECT_EQ(SettingState(1, 2, false), DocumentState::Disabled);
    DWORD state = 0;
    // The state variable is passed to both refused calls, but its content is not part of the
    // expectation.
    EXPECT_FALSE(Documents().GetSettingState(1, 9, &state, false)) << "no such element";
    // Function 10 does have an element 0, so the refusal comes from its type, t="2", and not from
    // a missing node.
    EXPECT_FALSE(Documents().GetSettingState(10, 0, &state, false)) << "states address list-function elements only";
}

TEST_F(CfgXUstXDataHandlerTest, StatesWrittenAsShowAndEnable)
{
    OpenSmall();
    // The written member is the complete serialized element, so a leftover attribute fails the
    // comparison.
    struct Case {
        LONG element;
        DWORD state;
        const char* written;
    };
    // The order matters. Element 1 starts with S="f" and E="f"; the first case removes both
    // instead of writing "t". Element 2 starts with E="f", which gives way to S="f" when it is
    // hidden. The third case then starts from the bare element 1 that the first one left and adds
    // E alone.
    const Case cases[] = {
        {1, DocumentState::Shown, "<E e=\"1\"/>"},
        {2, DocumentState::Hidden, "<E e=\"2\" S=\"f\"/>"},
        {1, DocumentState::Disabled, "<E e=\"1\" E=\"f\"/>"},
    };
    for (const Case& c : cases) {
        // A fatal check, because the third case builds on the node left by the first.
        ASSERT_TRUE(Documents().SetSettingState(1, c.element, c.state, false)) << c.written;
        EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='" + Utf8ToWide(std::to_string(c.element)) + u"']"), c.written);
        // Reading back shows that writer and reader agree on the meaning of the attributes.
        EXPECT_EQ(SettingState(1, c.element, false), c.state);
    }
    EXPECT_FALSE(Documents().SetSettingState(1, 0, 3, false)) << "3 is no document state";
}

TEST_F(CfgXUstXDataHandlerTest, AttributesAreTypedByTheVocabulary)
{
    OpenSmall();
    // Starts at -1 so that the first expected result, 0, can only come from the read.
    LONG value = -1;
    // flag (27) is an integer attribute written as hexadecimal in the document.
    EXPECT_EQ(Documents().GetSettingAttribute(1, -1, 27, &value, true, 0), AttributeRead::Value);
    EXPECT_EQ(value, 0);
    // default (20) is a boolean: "t" reads as 1.
    EXPECT_EQ(Documents().GetSettingAttribute(1, 0, 20, &value, false, 0), AttributeRead::Value);
    EXPECT_EQ(value, 1);
    // Element 1 exists but has no D. Missing keeps this ordinary case apart from Failed, which the
    // next expectations get for a text that does not convert and for ids that cannot be read as a
    // number.
    EXPECT_EQ(Documents().GetSettingAttribute(1, 1, 20, &value, false, 0), AttributeRead::Missing);
    // inversion (18) holds a text that is no keyword.
    EXPECT_EQ(Documents().GetSettingAttribute(1, 3, 18, &value, false, 0), AttributeRead::Failed);
    // str_data (136) is a text attribute; 9999 is not in the vocabulary.
    EXPECT_EQ(Documents().GetSettingAttribute(1, -1, 136, &value, true, 0), AttributeRead::Failed);
    EXPECT_EQ(Documents().GetSettingAttribute(1, -1, 9999, &value, true, 0), AttributeRead::Failed);
    // An element of a function of any type: the integer function's element 0.
    EXPECT_EQ(Documents().GetSettingAttribute(10, 0, 20, &value, false, 0), AttributeRead::Value);
    // The value node of an integer function.
    EXPECT_EQ(Documents().GetSettingAttribute(10, -2, 32, &value, false, FunctionValueType::Integer),
              AttributeRead::Value);
    // 100 is the x attribute of the V node, whose own text is 5, so element -2 led to the
    // attributes of the value node and not to its value.
    EXPECT_EQ(value, 100);

    // The written form follows the attribute type: 0 becomes "f" for the boolean D, and -7 stays a
    // signed decimal in o.
    ASSERT_TRUE(Documents().SetSettingAttribute(1, 2, 20, 0, false, 0));
    ASSERT_TRUE(Documents().SetSettingAttribute(1, 2, 59, -7, false, 0));
    EXPECT_FALSE(Documents().SetSettingAttribute(1, 2, 20, 4, false, 0)) << "4 is no keyword value";
    // The new attributes follow the existing E in the order of the calls, and D still holds "f"
    // after the refused value 4.
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='2']"), "<E e=\"2\" E=\"f\" D=\"f\" o=\"-7\"/>");
}

TEST_F(CfgXUstXDataHandlerTest, DefaultMovesToTheGivenElementOnly)
{
    OpenSmall();
    // The target is looked up before the old default loses its mark; otherwise a wrong element id
    // would leave the function without a default, which the next expectation would notice.
    EXPECT_FALSE(Documents().SetDefaultElement(1, 7)) << "no element 7";
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@D='t']"), "<E e=\"0\" D=\"t\"/>") << "nothing changed";
    // Function 10 has an element 0 that is already its default, so only its type can be the reason
    // for the refusal.
    EXPECT_FALSE(Documents().SetDefaultElement(10, 0)) << "not a list function";

    ASSERT_TRUE(Documents().SetDefaultElement(1, 2));
    std::unique_ptr<xml::XmlDocument> saved = SavedCfgX();
    // The path selects elements that have a D of any value. A length of 1 therefore means that
    // element 0 lost the attribute altogether instead of getting D="f".
    xml::XmlNodeList defaults = saved->documentElement().selectNodes(u"./f/F[@f='1']/E[@D]");
    ASSERT_EQ(defaults.length(), 1);
    EXPECT_EQ(WideToUtf8(defaults.item(0).xml()), "<E e=\"2\" E=\"f\" D=\"t\"/>");
}

TEST_F(CfgXUstXDataHandlerTest, ValueTextsAndResourceIds)
{
    OpenSmall();
    // The value type given must fit the function: 10 has t="2" for integers, 20 has t="3" for
    // doubles and 30 has t="4" for strings. The text is stored as passed, so the double keeps its
    // trailing zeros.
    ASSERT_TRUE(Documents().SetValueText(10, u"42", FunctionValueType::Integer));
    ASSERT_TRUE(Documents().SetValueText(20, u"3.500000", FunctionValueType::Double));
    // An empty text is a valid value: the S node stays with its g attribute and loses its content.
    ASSERT_TRUE(Documents().SetValueText(30, u"", FunctionValueType::String));
    EXPECT_FALSE(Documents().SetValueText(1, u"1", FunctionValueType::Integer)) << "function 1 is a list";
    // Function 10 would take an integer text, but List names no value node that could hold one.
    EXPECT_FALSE(Documents().SetValueText(10, u"1", FunctionValueType::List));
    // Removes the d="700" of the element; repeating it succeeds, so callers need not check whether
    // the id is present.
    ASSERT_TRUE(Documents().RemoveDataRscId(30));
    ASSERT_TRUE(Documents().RemoveDataRscId(30)) << "already gone";
    EXPECT_EQ(SavedNode(u"./f/F[@f='10']/E/V"), "<V n=\"0\" x=\"100\">42</V>");
    EXPECT_EQ(SavedNode(u"./f/F[@f='20']/E/V"), "<V n=\"0\" x=\"10\">3.500000</V>");
    EXPECT_EQ(SavedNode(u"./f/F[@f='30']/E"), "<E e=\"0\" D=\"t\"><S g=\"16\"/></E>");
}

TEST_F(CfgXUstXDataHandlerTest, VersionStringSizeIsTheLargerOfMaxLengthAndText)
{
    OpenSmall();
    // A call without a buffer is a size query: it returns false and still fills in the size.
    DWORD size = 0;
    EXPECT_FALSE(Documents().GetStringValue(nullptr, &size));
    EXPECT_EQ(size, 31u) << "max_length 31 with a text of four characters";
    WCHAR buffer[31] = {};
    // One below max_length. The text and its terminator need 5 characters and would fit, but the
    // demanded size is 31, so the call is refused and the size corrected.
    size = 30;
    EXPECT_FALSE(Documents().GetStringValue(buffer, &size));
    EXPECT_EQ(size, 31u);
    // Uses the 31 that the refused call just wrote into size, which is also the capacity of the
    // buffer.
    ASSERT_TRUE(Documents().GetStringValue(buffer, &size));
    EXPECT_EQ(std::u16string(buffer), u"1.50");

    // Opening again gives the following calls a new document, here with an X that has no g.
    Open(ConfigDocument("<i><u><X>1.50</X></u></i><f/>"), {}, false);
    size = 0;
    EXPECT_FALSE(Documents().GetStringValue(nullptr, &size));
    EXPECT_EQ(size, 5u) << "no max_length: the text and its terminator";

    Open(ConfigDocument("<i><u><X/></u></i><f/>"), {}, false);
    // Starts at 7 so that the 0 expected below must have been written by the call; the return
    // value is still false.
    size = 7;
    EXPECT_FALSE(Documents().GetStringValue(buffer, &size));
    EXPECT_EQ(size, 0u) << "an item without text needs nothing";
}

TEST_F(CfgXUstXDataHandlerTest, ItemTextRespectsMaxLength)
{
    OpenSmall();
    EXPECT_TRUE(Documents().SetStringValue(72, u"2.00", 31));
    // The last argument is the capacity the caller assumes, and it is this number that is compared
    // with g="31"; the text itself has four characters and would fit.
    EXPECT_FALSE(Documents().SetStringValue(72, u"2.00", 32)) << "max_length 31 is below 32";
    EXPECT_FALSE(Documents().SetStringValue(74, u"Model", 256)) << "no CustomModelName item";
    EXPECT_EQ(SavedNode(u"./i/u/X"), "<X g=\"31\">2.00</X>");
}

TEST_F(CfgXUstXDataHandlerTest, ItemValues)
{
    OpenSmall();
    LONG value = 0;
    // Shows that the hexadecimal text of the PC item is converted to its number.
    EXPECT_EQ(Documents().GetItemValue(ItemSection::LogPrinterData, 64, &value), AttributeRead::Value);
    EXPECT_EQ(value, 0x04000D00);
    EXPECT_EQ(Documents().GetItemValue(ItemSection::LogPrinterData, 63, &value), AttributeRead::Failed)
        << "no BaseResolution item";
    // The number format belongs to the item and not to its old text: PT is written as signed
    // decimal, while CD held a plain "5" and gets eight hexadecimal digits.
    ASSERT_TRUE(Documents().SetItemValue(ItemSection::LogPrinterData, 65, -3));
    ASSERT_TRUE(Documents().SetItemValue(ItemSection::UIInfoData, 73, 0x105));
    // Unlike SetLogPrinterDataText, which adds its item, SetItemValue needs the node to be there.
    EXPECT_FALSE(Documents().SetItemValue(ItemSection::LogPrinterData, 66, 1)) << "items are not created";
    EXPECT_EQ(SavedNode(u"./i/l/PT"), "<PT v=\"-3\"/>");
    EXPECT_EQ(SavedNode(u"./i/u/CD"), "<CD v=\"0x00000105\"/>");
}

TEST_F(CfgXUstXDataHandlerTest, LogPrinterTextCreatesItsItemAndKeepsTheCapacity)
{
    OpenSmall();
    // The capacity of 6 counts the terminator, so five characters of the text remain: "2.1.0".
    ASSERT_TRUE(Documents().SetLogPrinterDataText(69, u"2.1.0-custom", 6));
    // PC exists already; the text is added as sd beside v, whose value must survive.
    ASSERT_TRUE(Documents().SetLogPrinterDataText(64, u"caps", 32));
    // An id that is not in the vocabulary gives no node name, so nothing can be created for it.
    EXPECT_FALSE(Documents().SetLogPrinterDataText(9999, u"x", 32));
    EXPECT_EQ(SavedNode(u"./i/l/CV"), "<CV sd=\"2.1.0\"/>");
    EXPECT_EQ(SavedNode(u"./i/l/PC"), "<PC v=\"0x04000D00\" sd=\"caps\"/>");
    // The new item is in the configuration namespace: no declaration of its own.
    EXPECT_EQ(ReadConfigFile(u"saved.xml").find("<CV xmlns"), std::string::npos);
}

TEST_F(CfgXUstXDataHandlerTest, NamesByLanguage)
{
    OpenSmall();
    // Language 0 replaces the Name without langid; 1033 its own; 1031 is new.
    ASSERT_TRUE(Documents().SetNameText(1, 3, u"Drei", 0, false));
    // Replaces the text of the existing li="1033" name in place; the 1031 name has no node yet and
    // is appended after the others.
    ASSERT_TRUE(Documents().SetNameText(1, 3, u"Three (US)", 1033, false));
    ASSERT_TRUE(Documents().SetNameText(1, 3, u"Drei (DE)", 1031, false));
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='3']"),
              "<E e=\"3\" I=\"x\"><R><E f=\"2\" e=\"1\"/></R><N>Drei</N><N li=\"1033\">Three (US)</N>"
              "<N li=\"1031\">Drei (DE)</N></E>");
    // A Name without langid is left alone by a call with language 1033.
    ASSERT_TRUE(Documents().SetNameText(2, -1, u"Two", 0, true));
    ASSERT_TRUE(Documents().SetNameText(2, -1, u"Two (US)", 1033, true));
    // The function has a name for each of the two languages now; the expected text is that of the
    // one without li, unchanged by the second call.
    EXPECT_EQ(SavedNode(u"./f/F[@f='2']/N"), "<N>Two</N>");
    EXPECT_FALSE(Documents().SetNameText(10, 0, u"x", 0, false)) << "names of elements of list functions only";
}

TEST_F(CfgXUstXDataHandlerTest, CustomElementCopiesTheBaseWithItsChildren)
{
    OpenSmall();
    // The arguments are the function, the new element id and the base element. The copy gets
    // e="20" and records its origin in be="3".
    ASSERT_TRUE(Documents().AddCustomElement(1, 20, 3));
    EXPECT_FALSE(Documents().AddCustomElement(1, 21, 9)) << "no base element 9";
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='20']"),
              "<E e=\"20\" I=\"x\" be=\"3\"><R><E f=\"2\" e=\"1\"/></R><N>Three</N><N li=\"1033\">Three (en)</N></E>");
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='3']/N"), "<N>Three</N>") << "the base stays";
}

TEST_F(CfgXUstXDataHandlerTest, ProhibitionAddedOnceAndMatchedByItsWholeEntryList)
{
    OpenSmall();
    // These are the entries of the document's rule with m="120", in reverse order. The fields are
    // function, element and inversion, followed by one that is 0 throughout.
    const SCfgXProhibitEntry existing[] = {{2, 1, 0, 0}, {1, 3, 0, 0}};
    bool exists = false;
    // False together with exists set to true means that the rule is already there, as opposed to a
    // failure. The call passes 0 and 1 where the document has m="120" and F="0x0", so neither
    // takes part in the comparison.
    EXPECT_FALSE(Documents().AddProhibitRule(existing, 2, 0, 1, &exists));
    EXPECT_TRUE(exists) << "the order of the entries does not matter";

    const SCfgXProhibitEntry three[] = {{1, 3, 0, 0}, {2, 1, 0, 0}, {2, 0, 1, 0}};
    exists = false;
    ASSERT_TRUE(Documents().AddProhibitRule(three, 3, 125, 1, &exists)) << "a rule with an extra Element differs";
    EXPECT_FALSE(exists);
    EXPECT_FALSE(Documents().AddProhibitRule(three, 3, 0, 0, &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(SavedNode(u"./p/P[@m='125']"),
              "<P F=\"1\" m=\"125\"><E f=\"1\" e=\"3\"/><E f=\"2\" e=\"1\"/><E f=\"2\" e=\"0\" I=\"t\"/></P>");

    // Names the same functions and elements as the document's rule, but with the first entry
    // inverted.
    const SCfgXProhibitEntry inverted[] = {{1, 3, 1, 0}, {2, 1, 0, 0}};
    bool missing = false;
    EXPECT_FALSE(Documents().DeleteProhibitRule(inverted, 2, &missing)) << "inversion must match too";
    EXPECT_TRUE(missing);
    // The entry order is ignored here too: the rule is deleted although its entries are given the
    // other way round.
    ASSERT_TRUE(Documents().DeleteProhibitRule(existing, 2, &missing));
    EXPECT_EQ(SavedNode(u"./p/P[@m='120']"), "");
}

TEST_F(CfgXUstXDataHandlerTest, RecommendationOfEveryEntryKind)
{
    OpenSmall();
    // The third field selects the kind of entry. With 0 the function's type decides the form of
    // the second field; with 1 or 2 the entry is written as C="t" or q="t" and the second field
    // does not appear.
    const SCfgXRecommendEntry entries[] = {
        {2, 1, 0, 0},  // list function: eid
        {10, 7, 0, 0}, // integer function: a Value child
        {20, 1, 0, 0}, // double function: dropped
        {1, 0, 1, 0},  // setdefault
        {2, 0, 2, 0},  // setcurrent
    };
    // Conditions carry function, element and inversion like prohibition entries, and are written
    // into a C node at the end of the rule.
    const SCfgXConditionEntry conditions[] = {{1, 2, 1, 0}, {2, 0, 0, 0}};
    // Five entries go in and four come out. The dropped double function does not make the call
    // fail, in contrast to the unknown function of the next test.
    ASSERT_TRUE(Documents().AddRecommendRule(1, 2, entries, 5, conditions, 2));
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='2']"),
              "<E e=\"2\" E=\"f\"><R><E f=\"2\" e=\"1\"/><E f=\"10\"><V>7</V></E><E f=\"1\" C=\"t\"/>"
              "<E f=\"2\" q=\"t\"/><C><E f=\"1\" e=\"2\" I=\"t\"/><E f=\"2\" e=\"0\"/></C></R></E>");
}

TEST_F(CfgXUstXDataHandlerTest, RecommendationStopsAtAFunctionWithoutType)
{
    OpenSmall();
    // Function 77 is not in the document and so has no type to choose a form by. The valid entry
    // before it must not leave a partial rule behind.
    const SCfgXRecommendEntry entries[] = {{2, 1, 0, 0}, {77, 1, 0, 0}, {2, 0, 0, 0}};
    EXPECT_FALSE(Documents().AddRecommendRule(1, 1, entries, 3, nullptr, 0));
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='1']"), "<E e=\"1\" S=\"f\" E=\"f\"/>") << "no rule appended";
    EXPECT_FALSE(Documents().AddRecommendRule(1, 9, entries, 1, nullptr, 0)) << "no element 9";
}

TEST_F(CfgXUstXDataHandlerTest, RecommendationsRemoved)
{
    OpenSmall();
    bool missing = false;
    // Removes the R node of the element and leaves the two names.
    ASSERT_TRUE(Documents().DeleteRecommendRules(1, 3, &missing));
    EXPECT_FALSE(missing);
    EXPECT_EQ(SavedNode(u"./f/F[@f='1']/E[@e='3']"),
              "<E e=\"3\" I=\"x\"><N>Three</N><N li=\"1033\">Three (en)</N></E>");
    // Success depends on the element having children, not on a rule being found: the names are
    // enough here, while element 0 has no child and is reported as missing.
    ASSERT_TRUE(Documents().DeleteRecommendRules(1, 3, &missing)) << "children, but no Recommend";
    EXPECT_FALSE(missing);
    EXPECT_FALSE(Documents().DeleteRecommendRules(1, 0, &missing)) << "no child at all";
    EXPECT_TRUE(missing);
    // Reset, so that the flag expected below must come from the call for the absent element 9.
    missing = false;
    EXPECT_FALSE(Documents().DeleteRecommendRules(1, 9, &missing));
    EXPECT_TRUE(missing);
}

TEST_F(CfgXUstXDataHandlerTest, CustomVersionOfBothDocuments)
{
    // Both documents start with version 1, so the first read does not depend on which of them is
    // asked.
    Open(kSmallCfgX, ConfigDocument("<DI/>", "s"), false);
    DWORD version = 0;
    ASSERT_TRUE(Documents().GetCustomVersion(&version));
    EXPECT_EQ(version, 1u);
    ASSERT_TRUE(Documents().SetCustomVersion(7));
    ASSERT_TRUE(Documents().GetCustomVersion(&version));
    EXPECT_EQ(version, 7u);

    std::string ustx = ConfigDocument("<DI/>", "s");
    // Replaces the ten characters of the attribute in the style document alone. The configuration
    // document stays at 1, so the expected 9 shows that the larger one is answered.
    ustx.replace(ustx.find("ctmver=\"1\""), 10, "ctmver=\"9\"");
    Open(kSmallCfgX, ustx, false);
    ASSERT_TRUE(Documents().GetCustomVersion(&version));
    EXPECT_EQ(version, 9u) << "the larger of the two";
}

TEST_F(CfgXUstXDataHandlerTest, UiNodesAndControlBindings)
{
    Open(kSmallCfgX, {}, false);
    std::vector<LONG> ids;
    // Parent 0 stands for the top level. The ids are expected in document order, not sorted: 104
    // comes before 103.
    ASSERT_TRUE(Documents().CollectUiIds(0, &ids));
    EXPECT_EQ(ids, (std::vector<LONG>{101,  102,  104,  103,  105,   106,   201,  4090, 300,  302,  5550, 301,
                                      3490, 5560, 6260, 5570, 57811, 57851, 292,  291,  1760, 1900, 1901, 1902,
                                      1903, 2350, 2360, 2310, 307,   298,   400,  401,  2450, 2200, 7830, 7850,
                                      3860, 6300, 4115, 5720, 8420,  8430,  8450, 8460, 8470, 8480, 8180, 8150}));
    // The vector still holds the top-level ids. The expected list contains none of them, so the
    // call replaces the content instead of appending.
    ASSERT_TRUE(Documents().CollectUiIds(103, &ids));
    EXPECT_EQ(ids, (std::vector<LONG>{1201, 1202, 1203, 1204, 1213, 1211, 1214, 1215, 1205, 1206, 1207, 1208,
                                      2103, 2104, 2105, 2106, 2111, 2113, 2110, 2112, 1210, 1209, 1217, 8496}));

    CFGXAPI::ControlBinding binding;
    ASSERT_TRUE(Documents().ReadControlBinding(Documents().SelectUiNode(103, 1202, false, false), &binding));
    EXPECT_EQ(binding.functionId, 23);
    EXPECT_FALSE(binding.hasElement);
    EXPECT_EQ(binding.openDialog, 301);
    // The same binding is used again, so the function id 23 of the first control must be
    // overwritten by 0 and not merely left alone.
    ASSERT_TRUE(Documents().ReadControlBinding(Documents().SelectUiNode(101, 1011, false, false), &binding));
    EXPECT_EQ(binding.functionId, 0) << "a control without fid";
    // Page 101 exists, as the line above shows, but has no control 4711; the node returned then
    // tests as false.
    EXPECT_FALSE(Documents().SelectUiNode(101, 4711, false, false));

    DWORD state = 0;
    ASSERT_TRUE(Documents().GetNodeState(Documents().SelectUiNode(201, 0, true, true), &state));
    EXPECT_EQ(state, DocumentState::Shown);
    ASSERT_TRUE(Documents().SetPageState(201, true, DocumentState::Hidden));
    // The node is selected anew, so the state is read from the changed document.
    ASSERT_TRUE(Documents().GetNodeState(Documents().SelectUiNode(201, 0, true, true), &state));
    EXPECT_EQ(state, DocumentState::Hidden);
    EXPECT_FALSE(Documents().SetPageState(201, false, DocumentState::Hidden)) << "201 is no document page";
}

TEST_F(CfgXUstXDataHandlerTest, SaveReplacesTheTargetWhole)
{
    OpenSmall();
    WriteConfigFile(u"target.xml", "old");
    // Makes the saved content differ from the driver's own text, so the search below finds this
    // edit.
    ASSERT_TRUE(Documents().SetSettingState(2, 1, DocumentState::Hidden, false));
    ASSERT_TRUE(Documents().SaveConfiguration(kConfigFolder, u"target.xml"));
    const std::string saved = ReadConfigFile(u"target.xml");
    EXPECT_NE(saved.find("<E e=\"1\" S=\"f\"/>"), std::string::npos);
    EXPECT_EQ(ReadConfigFile(kUstXName), DriverDataFile("ZQUSTX.XML")) << "the style template is never written";

    // A target that cannot be replaced (a folder) leaves the folder as it was:
    // no temporary file stays behind.
    std::filesystem::create_directories(HostPathOf(ConfigPath(u"blocked.xml").c_str()));
    // Counted after the folder was created, so that the folder is part of both counts and a
    // difference could only be a leftover file.
    const auto before = std::distance(std::filesystem::directory_iterator(HostPathOf(kConfigFolder)), {});
    EXPECT_FALSE(Documents().SaveConfiguration(kConfigFolder, u"blocked.xml"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostPathOf(kConfigFolder)), {}), before);
    EXPECT_FALSE(Documents().SaveConfiguration(u"C:\\NoSuchFolder", u"target.xml"));
    // Neither failed save has changed the target written before.
    EXPECT_EQ(ReadConfigFile(u"target.xml"), saved);
}

} // namespace
} // namespace zq::test
