/*
 * Checks how CConfigModelDefaults keeps a CUICore model and the settings document in step.
 * SetDefault puts a value into the model and carries it into the document, and a mark per function
 * decides whether a later WriteModelToDocument may replace the document's default. The tests also
 * copy values between two models and take them from a delta file. Each test starts from the same
 * small document; the model is read through Current and IntValue, the document through
 * DocumentDefault and SavedNode.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/cfgx/ConfigModelDefaults.h"
#include "settings/DeltaCfgXDataHandler.h"
#include "tests/api_cfgx/CfgXTestHandle.h"

namespace zq::test {
namespace {

using CFGXAPI::CConfigModelDefaults;

// Paper 9 with colour 6 (first in priority), a prohibition of paper 11 in
// colour, copies 14, the
// stamp text 41 (its resource id 42), two-sided 26 with 117 and 194 that
// puts them back, and the double function 482.
const std::string kDefaultsCfgX = ConfigDocument(R"(
  <i><l><PC v="0"/></l><u><X>1.0</X></u></i>
  <f>
    <F f="6" t="0" F="0"><E e="1"/><E e="2" D="t"/></F>
    <F f="9" t="0" F="0"><E e="1" D="t"/><E e="5"/><E e="11"/></F>
    <F f="14" t="2" F="0"><E e="0" D="t"><V n="1" x="999">1</V></E></F>
    <F f="26" t="0" F="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="41" t="4" F="0"><E e="0" D="t"><S g="16">DRAFT</S></E></F>
    <F f="42" t="4" F="0"><E e="0" D="t" d="7001"><S g="32"></S></E></F>
    <F f="117" t="0" F="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="194" t="0" F="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="482" t="3" F="0"><E e="0" D="t"><V n="0" x="10">2.5</V></E></F>
  </f>
  <p><P F="0x0" m="120"><E f="9" e="11"/><E f="6" e="2"/></P></p>
  <y><F f="6"/><F f="9"/><F f="14"/><F f="26"/><F f="117"/><F f="194"/></y>)");

class ConfigModelDefaultsTest : public CfgXHandleFixture {
protected:
    void SetUp() override
    {
        CfgXHandleFixture::SetUp();
        Open(kDefaultsCfgX, {}, true);
    }

    DWORD Current(UICore::CUICore& model, DWORD functionId)
    {
        // The start value is no element id used here, so a failed call cannot pass for element 0.
        // The -1 in IntValue serves the same purpose.
        DWORD eid = 0xFFFFFFFF;
        EXPECT_EQ(model.GetCurrentElementId(functionId, &eid, 0), S_OK);
        return eid;
    }
    LONG IntValue(UICore::CUICore& model, DWORD functionId)
    {
        LONG value = -1;
        EXPECT_EQ(model.GetIntValue(functionId, &value, nullptr, nullptr, 0), S_OK);
        return value;
    }
    // The eid of the document's default element of a function ("" when none).
    std::string DocumentDefault(const char* functionId)
    {
        // The id is cut from the saved text: for <E e="5" D="t"/> the search finds e=" and the 3
        // skips it, leaving 5. This relies on e being the first attribute of the element.
        std::string node = SavedNode(u"./f/F[@f='" + Utf8ToWide(functionId) + u"']/E[@D='t']");
        const std::size_t at = node.find("e=\"");
        return at == std::string::npos ? std::string() : node.substr(at + 3, node.find('"', at + 3) - at - 3);
    }
    // A second model of the same document.
    std::unique_ptr<UICore::CUICore> OtherModel()
    {
        // Loaded from the same paths as the handle's model, so both know the same functions, as
        // copying between them requires. It starts at the document's defaults and not at the
        // current values of the first model.
        auto model = std::make_unique<UICore::CUICore>();
        EXPECT_EQ(model->Initialize(nullptr, &paths, nullptr, nullptr, 0, u'W', UICore::ModelLoadFlags::NoCacheWrite),
                  S_OK);
        return model;
    }

    // Built before SetUp opens the document, so it has to take document and model from the handle
    // at each call. A new fixture is made for each test, so the marks behind IsChanged start
    // clear.
    CConfigModelDefaults defaults{handle};
};

TEST_F(ConfigModelDefaultsTest, ValueTypeMustMatchTheFunction)
{
    const WCHAR* text = u"TOP";
    // A text travels as a pointer in the same argument that otherwise holds a number. The value
    // type tells the two apart, and the fourth argument gives the text's length.
    const INT_PTR textValue = reinterpret_cast<INT_PTR>(text);
    // Function 482 is a double and takes neither a number nor a text.
    EXPECT_EQ(defaults.SetDefault(482, 3, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_ERR_VALUE_TYPE) << "double";
    EXPECT_EQ(defaults.SetDefault(482, textValue, ZQ_CFGX_VALUE_TEXT, 3, 0, 0), ZQ_CFGX_ERR_VALUE_TYPE);
    EXPECT_EQ(defaults.SetDefault(41, 1, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_ERR_VALUE_TYPE);
    EXPECT_EQ(defaults.SetDefault(9, textValue, ZQ_CFGX_VALUE_TEXT, 3, 0, 0), ZQ_CFGX_ERR_VALUE_TYPE);
    EXPECT_EQ(defaults.SetDefault(41, textValue, ZQ_CFGX_VALUE_TEXT, 0, 0, 0), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(defaults.SetDefault(41, 0, ZQ_CFGX_VALUE_TEXT, 3, 0, 0), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(defaults.SetDefault(300, 1, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_ERR_NO_FUNCTION);
    EXPECT_EQ(defaults.SetDefault(600, 1, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_ERR_NO_FUNCTION)
        << "every id is checked here";
    EXPECT_EQ(DocumentDefault("9"), "1") << "nothing written";

    handle.dataManager = false;
    EXPECT_EQ(defaults.SetDefault(9, 5, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_ERR_NOT_READY);
    handle.dataManager = true;
    // Without a model the call fails with ERR_FAILED, not ERR_NOT_READY. This has to be the last
    // step, as nothing after it could use the model.
    handle.model.reset();
    EXPECT_EQ(defaults.SetDefault(9, 5, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_ERR_FAILED);
}

TEST_F(ConfigModelDefaultsTest, NewDefaultsReachModelAndDocument)
{
    ASSERT_EQ(defaults.SetDefault(9, 5, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    ASSERT_EQ(defaults.SetDefault(14, 3, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    const std::u16string text = u"TOPSECRET and more";
    ASSERT_EQ(defaults.SetDefault(41, reinterpret_cast<INT_PTR>(text.c_str()), ZQ_CFGX_VALUE_TEXT, 9, 0, 0),
              ZQ_CFGX_OK);
    // One SetDefault changes both sides, so each value is checked in the model and again in the
    // document.
    EXPECT_EQ(Current(*handle.model, 9), 5u);
    EXPECT_EQ(IntValue(*handle.model, 14), 3);
    EXPECT_TRUE(defaults.IsChanged(9));
    EXPECT_FALSE(defaults.IsChanged(26));
    EXPECT_EQ(DocumentDefault("9"), "5");
    EXPECT_EQ(SavedNode(u"./f/F[@f='14']/E/V"), "<V n=\"1\" x=\"999\">3</V>");
    EXPECT_EQ(SavedNode(u"./f/F[@f='41']/E/S"), "<S g=\"16\">TOPSECRET</S>") << "the given length only";
    EXPECT_EQ(SavedNode(u"./f/F[@f='482']/E/V"), "<V n=\"0\" x=\"10\">2.5</V>");
    // A text given by its resource id keeps it, with an empty text.
    EXPECT_EQ(SavedNode(u"./f/F[@f='42']/E"), "<E e=\"0\" D=\"t\" d=\"7001\"><S g=\"32\"/></E>");
}

TEST_F(ConfigModelDefaultsTest, RefusedValueRestoresTheModel)
{
    // Moves the model away from the document's original 1, so that the checks below can tell a
    // return to the previous value, 3, from a reload of the original default.
    ASSERT_EQ(defaults.SetDefault(14, 3, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    // 5000 exceeds the maximum of 999. The fifth argument makes the call strict, which changes
    // only the code for such a value: ERR_REFUSED when strict, ERR_FAILED otherwise. Both times
    // the model is back at 3.
    EXPECT_EQ(defaults.SetDefault(14, 5000, ZQ_CFGX_VALUE_NUMBER, 0, 1, 0), ZQ_CFGX_ERR_REFUSED);
    EXPECT_EQ(defaults.SetDefault(14, 5000, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_ERR_FAILED);
    EXPECT_EQ(IntValue(*handle.model, 14), 3);
    EXPECT_EQ(SavedNode(u"./f/F[@f='14']/E/V"), "<V n=\"1\" x=\"999\">3</V>");

    // Paper 11 is prohibited in colour: strict refuses it; otherwise it is
    // taken as given and the colour stays.
    EXPECT_EQ(defaults.SetDefault(9, 11, ZQ_CFGX_VALUE_NUMBER, 0, 1, 0), ZQ_CFGX_ERR_REFUSED);
    EXPECT_EQ(Current(*handle.model, 9), 1u);
    // A refused value must not leave a mark either, or the next write of the model would replace
    // the document's default for paper.
    EXPECT_FALSE(defaults.IsChanged(9));
    EXPECT_EQ(DocumentDefault("9"), "1");
    ASSERT_EQ(defaults.SetDefault(9, 11, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    EXPECT_EQ(Current(*handle.model, 9), 11u);
    EXPECT_EQ(Current(*handle.model, 6), 2u);
    EXPECT_EQ(DocumentDefault("9"), "11");
    // Strict colour, which stands first: paper gives way.
    ASSERT_EQ(defaults.SetDefault(6, 1, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    // Colour was set to 1 just before, so this is a real change while paper is still 11. Colour
    // stands before paper in the <y> list, so the conflict is settled by moving paper, even in
    // strict mode.
    ASSERT_EQ(defaults.SetDefault(6, 2, ZQ_CFGX_VALUE_NUMBER, 0, 1, 0), ZQ_CFGX_OK);
    EXPECT_NE(Current(*handle.model, 9), 11u);
    EXPECT_EQ(DocumentDefault("6"), "2");
}

TEST_F(ConfigModelDefaultsTest, Function194PutsTwoSidedBack)
{
    UICore::CUICore& model = *handle.model;
    // Set directly on the model and away from their default 0, so that the return to 0 shows. The
    // document must follow for 26 too, although only 194 was passed to SetDefault.
    ASSERT_EQ(model.SetCurrentElement(26, 2, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    ASSERT_EQ(model.SetCurrentElement(117, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    ASSERT_EQ(defaults.SetDefault(194, 1, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    EXPECT_EQ(Current(model, 194), 1u);
    EXPECT_EQ(Current(model, 26), 0u);
    EXPECT_EQ(Current(model, 117), 0u);
    EXPECT_EQ(DocumentDefault("194"), "1");
    EXPECT_EQ(DocumentDefault("26"), "0");
}

TEST_F(ConfigModelDefaultsTest, UnchangedFunctionKeepsItsDocumentDefault)
{
    // The document says 2 for function 26; the model is at its own default 0
    // and nobody set it: writing the model leaves the document's choice.
    ASSERT_TRUE(Documents().SetDefaultElement(26, 2));
    // Function 26 carries no mark, so the model's 0 does not replace the 2 in the document.
    ASSERT_EQ(defaults.WriteModelToDocument(), ZQ_CFGX_OK);
    EXPECT_EQ(DocumentDefault("26"), "2");
    // Once set through the API it follows the model.
    ASSERT_EQ(defaults.SetDefault(26, 0, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    // The value set equals what the model already had. The call alone marks the function, so the 2
    // is replaced even though the model did not change.
    EXPECT_EQ(DocumentDefault("26"), "0");
    // So does everything after a default DEVMODE was taken over.
    ASSERT_TRUE(Documents().SetDefaultElement(117, 1));
    // Function 117 was never set by itself; this mark is what lets the model's 0 replace the
    // document's 1.
    defaults.MarkAllChanged();
    ASSERT_EQ(defaults.WriteModelToDocument(), ZQ_CFGX_OK);
    EXPECT_EQ(DocumentDefault("117"), "0");
}

TEST_F(ConfigModelDefaultsTest, ModelsCopiedBothWays)
{
    std::unique_ptr<UICore::CUICore> other = OtherModel();
    ASSERT_EQ(defaults.SetDefault(9, 5, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    ASSERT_EQ(defaults.SetDefault(14, 7, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    ASSERT_EQ(defaults.CopyModelTo(*other), ZQ_CFGX_OK);
    EXPECT_EQ(Current(*other, 9), 5u);
    EXPECT_EQ(IntValue(*other, 14), 7);

    ASSERT_EQ(other->SetCurrentElement(26, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    const WCHAR text[] = u"COPY";
    // The length 5 counts the terminator after the four letters.
    ASSERT_EQ(other->SetStringValue(41, text, 5, nullptr, 0), S_OK);
    // Given another model, the call copies that model into the handle's own and does not write the
    // document.
    ASSERT_EQ(defaults.WriteModelToDocument(other.get()), ZQ_CFGX_OK);
    EXPECT_EQ(Current(*handle.model, 26), 1u);
    WCHAR read[16] = {};
    ASSERT_EQ(handle.model->GetStringValue(41, read, 16, nullptr, 0), S_OK);
    EXPECT_EQ(std::u16string(read), u"COPY");
    EXPECT_EQ(DocumentDefault("26"), "0") << "model to model leaves the document";
}

TEST_F(ConfigModelDefaultsTest, DeltaDefaultsIntoTheModel)
{
    WriteConfigFile(u"delta.xml", ConfigDocument(R"(
      <FD>
        <F f="9"><E e="5"/></F>
        <F f="14"><E e="0"><V>12</V></E></F>
        <F f="41"><E e="0"><S>DELTA</S></E></F>
        <F f="77"><E e="4"/></F>
      </FD>)",
                                                 "z"));
    UICore::CDeltaCfgXDataHandler delta;
    ASSERT_TRUE(delta.Open(ConfigPath(u"delta.xml").c_str()));
    // Function 77 is in the delta file but not in the model. It is passed over, and the call still
    // succeeds.
    ASSERT_EQ(defaults.ApplyDeltaDefaults(delta), ZQ_CFGX_OK);
    EXPECT_EQ(Current(*handle.model, 9), 5u);
    EXPECT_EQ(IntValue(*handle.model, 14), 12);
    WCHAR read[16] = {};
    ASSERT_EQ(handle.model->GetStringValue(41, read, 16, nullptr, 0), S_OK);
    EXPECT_EQ(std::u16string(read), u"DELTA");
    EXPECT_TRUE(defaults.IsChanged(9)) << "a list default from a file counts as changed at once";

    // Only the ends the transfers allow: a file never writes the document.
    CFGXAPI::TransferEnds fileToDocument{nullptr, &delta, nullptr, true};
    // The ends name the delta file as source and the document as target, a pair that is refused
    // even though function 9 is in both.
    EXPECT_EQ(defaults.TransferListDefault(9, fileToDocument), ZQ_CFGX_ERR_FAILED);
    CFGXAPI::TransferEnds twoSources{handle.model.get(), &delta, nullptr, true};
    // Model and file are both given as source, so it would be unclear whose value counts; the
    // transfer fails without choosing one.
    EXPECT_EQ(defaults.TransferIntegerDefault(14, twoSources), ZQ_CFGX_ERR_FAILED);
}

} // namespace
} // namespace zq::test
