// The entry editors of the model-information document and the application of
// capability and settings delta files through them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "settings/ModelInfoXmlHandler.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
using zq::test::WidePath;
namespace fs = std::filesystem;

namespace {

// Starting document for the tests. Its gaps matter as much as its content: there is no CV item, so
// creating one can be seen; function 453 starts with S and E both "f", so removing them can be
// seen; function 12 has a default to move. The second rule repeats the first one's entry and adds
// an inverted one, which tells exact matching from partial matching.
constexpr char kModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="6" pc="1">
  <i>
    <l><PC v="0x10"/><PT v="2"/></l>
    <u><I v="1"/></u>
  </i>
  <f>
    <F f="7" t="0" F="0">
      <E e="1" D="t"/><E e="2"/><E e="4"/>
    </F>
    <F f="12" t="0" F="0" S="f">
      <E e="1" D="t"/><E e="2" E="f"/><E e="3"/>
    </F>
    <F f="60" t="4" F="0"><E e="0"><S>old</S></E></F>
    <F f="61" t="2" F="0"><E e="0"><V>5</V></E></F>
    <F f="453" t="0" F="0" S="f" E="f"><E e="1"/></F>
  </f>
  <p>
    <P F="1"><E f="5" e="1"/></P>
    <P F="1"><E f="5" e="1"/><E f="6" e="2" I="t"/></P>
    <P F="1"><E f="12" e="3"/><E f="30" e="2"/></P>
  </p>
</c>
)";

// Ends inside the root's start tag, so the body given to Apply must begin with the remaining
// attributes and the closing bracket, and must also close z. With T="0"> as its beginning, the
// root becomes a z element that carries T="0".
constexpr char kDeltaHead[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><z xmlns="http://schemas.orvix.example/vestra/business/v150" )";

// Holds one model document that tests edit directly or through delta files, then inspect with
// queries. SetUp loads kModel before each test; a test that needs another document, or a fresh
// one, calls Load again on the same handler.
class ModelDeltaTest : public ::testing::Test {
protected:
    void SetUp() override { Load(kModel); }

    void Load(const std::string& text)
    {
        const fs::path path = dir_.path() / "model.xml";
        zq::test::WriteFileBytes(path, text);
        ASSERT_EQ(model_.LoadFile(WidePath(path).c_str()), S_OK);
    }

    // Writes the delta to disk and applies it to the current document. The result is 1 for a
    // refused delta as well, so a test has to look at the document to learn whether anything was
    // applied.
    int Apply(const std::string& body)
    {
        const fs::path path = dir_.path() / "delta.xml";
        zq::test::WriteFileBytes(path, kDeltaHead + body);
        return model_.ApplyDeltaFile(WidePath(path).c_str());
    }

    // Keeps a missing node apart from a missing attribute: the first gives the "<no node>" text,
    // the second nullopt. A check for nullopt therefore cannot pass just because the query found
    // nothing.
    std::optional<std::u16string> Attr(const char16_t* query, const char16_t* name)
    {
        zq::xml::XmlNode node = model_.Root().selectSingleNode(query);
        if (!node)
            return std::u16string(u"<no node>");
        return node.getAttribute(name);
    }

    std::u16string Text(const char16_t* query)
    {
        zq::xml::XmlNode node = model_.Root().selectSingleNode(query);
        return node ? node.text() : u"<no node>";
    }

    std::size_t Count(const char16_t* query)
    {
        return static_cast<std::size_t>(model_.Root().selectNodes(query).length());
    }

    // Members are built in this order and destroyed in reverse, so the system root and the
    // temporary directory exist before the handler and outlast it.
    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedTempDir dir_;
    CModelInfoXmlHandler model_;
};

} // namespace

TEST_F(ModelDeltaTest, StatusEditsShowAndEnable)
{
    struct Case {
        DWORD status;
        std::optional<std::u16string> show;
        std::optional<std::u16string> enable;
    };
    // An absent attribute means shown or enabled, and only the off state is written as "f". Status
    // 1 clears both, 2 leaves just E off, 3 just S, and 9 sets both off.
    const Case cases[] = {
        {1, std::nullopt, std::nullopt}, {2, std::nullopt, u"f"}, {3, u"f", std::nullopt}, {9, u"f", u"f"}};
    for (const Case& c : cases) {
        // Every case needs the original S="f" E="f" again, as the previous one has changed them.
        // That start lets status 2 prove that S is removed, not merely left alone.
        Load(kModel);
        EXPECT_EQ(model_.SetFunctionStatus(453, c.status), 1);
        EXPECT_EQ(Attr(u"//F[@f='453']", u"S"), c.show) << c.status;
        EXPECT_EQ(Attr(u"//F[@f='453']", u"E"), c.enable) << c.status;
    }
    // An unknown function id gives 0, and so does an unknown element id in a known function, as
    // with eid 9 below.
    EXPECT_EQ(model_.SetFunctionStatus(999, 1), 0);
    EXPECT_EQ(model_.SetElementStatus(12, 2, 1), 1);
    EXPECT_EQ(Attr(u"//F[@f='12']/E[@e='2']", u"E"), std::nullopt);
    EXPECT_EQ(model_.SetElementStatus(12, 9, 1), 0);
}

TEST_F(ModelDeltaTest, DefaultsMoveAndValuesAreWritten)
{
    // Function 12 starts with eid 1 as its default. Setting eid 3 must also take the mark off eid
    // 1, so that exactly one D remains.
    EXPECT_EQ(model_.SetDefaultElement(12, 3), 1);
    EXPECT_EQ(Attr(u"//F[@f='12']/E[@e='1']", u"D"), std::nullopt);
    EXPECT_EQ(Attr(u"//F[@f='12']/E[@e='3']", u"D"), u"t");
    EXPECT_EQ(Count(u"//F[@f='12']/E[@D]"), 1u);
    EXPECT_EQ(model_.SetDefaultElement(999, 1), 0);

    EXPECT_EQ(model_.SetDefaultInt(61, -42), 1);
    EXPECT_EQ(Text(u"//F[@f='61']/E/V"), u"-42");
    EXPECT_EQ(model_.SetDefaultInt(60, 1), 0) << "a string function has no value holder";
    // The last argument is the length of the text in characters. An empty text with length 0 is
    // refused below and does not clear the value.
    EXPECT_EQ(model_.SetDefaultText(60, u"new", 3), 1);
    EXPECT_EQ(Text(u"//F[@f='60']/E/S"), u"new");
    EXPECT_EQ(model_.SetDefaultText(60, u"", 0), 0);
}

TEST_F(ModelDeltaTest, ItemAndAttributeEditors)
{
    LONG value = 0;
    // Items are addressed by number: 64 is the PC element and 69 is CV. Reading accepts the
    // hexadecimal 0x10, while writing 300 stores it in decimal.
    ASSERT_EQ(model_.GetLogItemInt(64, &value), 1);
    EXPECT_EQ(value, 0x10) << "hexadecimal item value";
    EXPECT_EQ(model_.SetLogItemInt(64, 300), 1);
    EXPECT_EQ(Attr(u"//i/l/PC", u"v"), u"300");
    EXPECT_EQ(model_.GetLogItemInt(69, &value), 0) << "no CV item yet";
    EXPECT_EQ(model_.SetLogItemInt(69, 1), 0) << "an integer edit never creates the item";
    EXPECT_EQ(model_.SetLogItemText(69, u"9.9 custom", 10), 1);
    EXPECT_EQ(Attr(u"//i/l/CV", u"sd"), u"9.9 custom");
    // The item now exists, so a second text edit must reuse it; the count below would be 2 if it
    // were added again.
    EXPECT_EQ(model_.SetLogItemText(69, u"again", 5), 1);
    EXPECT_EQ(Count(u"//i/l/CV"), 1u);
    EXPECT_EQ(model_.GetLogItemInt(-5, &value), 0) << "kind outside the vocabulary";

    ASSERT_EQ(model_.GetUIItemInt(&value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(model_.SetUIItemInt(7), 1);
    EXPECT_EQ(Attr(u"//i/u/I", u"v"), u"7");

    // Attributes are addressed by number too. Id 115 ends up as ie on the element, and 130 is
    // checked by reading it back through the same id.
    EXPECT_EQ(model_.SetFunctionAttrInt(7, 130, 5), 1);
    ASSERT_EQ(model_.GetFunctionAttrInt(7, 130, &value), 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(model_.SetElementAttrInt(7, 2, 115, 102), 1);
    EXPECT_EQ(Attr(u"//F[@f='7']/E[@e='2']", u"ie"), u"102");
    EXPECT_EQ(model_.SetElementAttrInt(7, 9, 115, 1), 0);
    EXPECT_EQ(model_.SetFunctionAttrInt(7, 9999, 1), 0) << "attribute id outside the vocabulary";
}

TEST_F(ModelDeltaTest, ProhibitRulesAddedOnlyWhenNewDeletedByMatch)
{
    // These are the two entries of the third rule in kModel. The first argument of
    // EditProhibitRule chooses the action, 0 to add and 1 to delete.
    const DeltaProhibitEntry existing[] = {{12, 3, 0, 0}, {30, 2, 0, 0}};
    EXPECT_EQ(model_.EditProhibitRule(0, existing, 2, 0), 0) << "a matching rule is not added twice";
    EXPECT_EQ(Count(u"//p/P"), 3u);

    // The third field of an entry is the inversion: 1 is written as I="t" and 0 writes no
    // attribute. The last argument, 77, becomes the rule's m, which the checks below use to find
    // it.
    const DeltaProhibitEntry fresh[] = {{40, 1, 1, 0}, {41, 2, 0, 0}};
    EXPECT_EQ(model_.EditProhibitRule(0, fresh, 2, 77), 1);
    ASSERT_EQ(Count(u"//p/P"), 4u);
    EXPECT_EQ(Attr(u"//p/P[@m='77']", u"F"), u"1");
    EXPECT_EQ(Attr(u"//p/P[@m='77']/E[@f='40']", u"I"), u"t");
    EXPECT_EQ(Attr(u"//p/P[@m='77']/E[@f='41']", u"I"), std::nullopt);
    EXPECT_EQ(Attr(u"//p/P[@m='77']/E[@f='41']", u"e"), u"2");

    // The first rule whose every entry is (5, 1) goes, although it has fewer
    // entries than given; the second keeps its inverted entry.
    const DeltaProhibitEntry remove[] = {{5, 1, 0, 0}, {6, 2, 0, 0}};
    EXPECT_EQ(model_.EditProhibitRule(1, remove, 2, 0), 1);
    ASSERT_EQ(Count(u"//p/P"), 3u);
    EXPECT_EQ(Count(u"//p/P[1]/E"), 2u);
    EXPECT_EQ(model_.EditProhibitRule(1, remove, 2, 0), 0) << "(6,2) has I=t and the given inversion is 0";
    // The same pair with the inversion set to 1 matches the rule that the call before could not
    // delete.
    const DeltaProhibitEntry inverted[] = {{5, 1, 0, 0}, {6, 2, 1, 0}};
    EXPECT_EQ(model_.EditProhibitRule(1, inverted, 2, 0), 1);
    // A null entry array and a count of zero are both refused with 0, whatever the other arguments
    // are.
    EXPECT_EQ(model_.EditProhibitRule(0, nullptr, 1, 0), 0);
    EXPECT_EQ(model_.EditProhibitRule(0, fresh, 0, 0), 0);

    Load(R"(<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="1"><p/></c>)");
    EXPECT_EQ(model_.EditProhibitRule(0, fresh, 2, 0), 0) << "no rule at all: nothing is added";
}

TEST_F(ModelDeltaTest, CapabilityDeltaSetsBitsStatusesSubstitutesAndVersionText)
{
    // Capability deltas carry type="2" on the root, where the settings deltas further down carry
    // T. The mixed spelling of "true" and "True" is deliberate input, as only the lower-case form
    // switches a capability on.
    ASSERT_EQ(Apply(R"(type="2" ctmver="3">
  <SetPrinterAndDriverCapabilities>
    <DMFieldsPrintQuality enable="true"/><MonoPrint2BPP enable="True"/><FormOverLay enable="true"/>
  </SetPrinterAndDriverCapabilities>
  <SetIsotopeIDToFunctionElement>
    <InputBinElement eid="1" isotope_eid="101"/><InputBinElement eid="2" isotope_eid="102"/>
  </SetIsotopeIDToFunctionElement>
  <SetCamouflageIDToFunctionElement><InputBinElement eid="4" camouflage_eid="14"/></SetCamouflageIDToFunctionElement>
  <SetCustomDriverInfo><CustomDriverVersionString>2.0.1 special</CustomDriverVersionString></SetCustomDriverInfo>
</z>)"),
              1);
    LONG caps = 0;
    ASSERT_EQ(model_.GetLogItemInt(64, &caps), 1);
    // The item starts at 0x10 and gains 0x100, giving 0x110.
    EXPECT_EQ(caps, 0x110) << "print quality set, mono 2bpp (True) cleared, duplex untouched";
    LONG install = 0;
    ASSERT_EQ(model_.GetUIItemInt(&install), 1);
    // The install fields start at 1, and setting print quality adds 0x2400, giving 0x2401.
    EXPECT_EQ(install, 0x2401);
    // Function 453 had both attributes set to "f" in kModel, so nullopt here means that the delta
    // removed them.
    EXPECT_EQ(Attr(u"//F[@f='453']", u"S"), std::nullopt);
    EXPECT_EQ(Attr(u"//F[@f='453']", u"E"), std::nullopt);
    EXPECT_EQ(Attr(u"//F[@f='7']/E[@e='1']", u"ie"), u"101");
    EXPECT_EQ(Attr(u"//F[@f='7']/E[@e='2']", u"ie"), u"102");
    EXPECT_EQ(Attr(u"//F[@f='7']/E[@e='4']", u"ce"), u"14");
    // The delta gives no function attribute at all; cF is written on function 7 along with the ids
    // of its elements.
    EXPECT_EQ(Attr(u"//F[@f='7']", u"cF"), u"1");
    EXPECT_EQ(Attr(u"//i/l/CV", u"sd"), u"2.0.1 special");
}

// The l section is present but has no PC item. The quality setting then has nothing to read and is
// dropped, yet the overlay status and the version text must still arrive, and the missing CV item
// is created.
TEST_F(ModelDeltaTest, CapabilityDeltaWithoutCapsItemStillAppliesTheRest)
{
    Load(R"(<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="1"><i><l/><u><I v="0"/></u></i>
<f><F f="453" S="f"><E e="1"/></F></f></c>)");
    ASSERT_EQ(Apply(R"(type="2"><SetPrinterAndDriverCapabilities><DMFieldsPrintQuality enable="true"/>
<FormOverLay enable="true"/></SetPrinterAndDriverCapabilities>
<SetCustomDriverInfo><CustomDriverVersionString>x1</CustomDriverVersionString></SetCustomDriverInfo></z>)"),
              1);
    EXPECT_EQ(Attr(u"//F[@f='453']", u"S"), std::nullopt);
    EXPECT_EQ(Attr(u"//i/l/CV", u"sd"), u"x1");
    EXPECT_EQ(Attr(u"//i/u/I", u"v"), u"0") << "no caps item read: the print-quality mark stays off";
}

TEST_F(ModelDeltaTest, SettingsDeltaAppliesEverySectionInOrder)
{
    // T on an l entry selects how the value is written: 1 ors bits into the item, 3 writes text,
    // and no T replaces the value, as item 65 going from 2 to 9 shows. Function 999 is not in the
    // model; its entry is passed over without stopping the sections after it.
    ASSERT_EQ(Apply(R"(T="1" ctmver="7">
  <LD><l i="64" T="1" v="0x100"/><l i="65" v="9"/><l i="69" T="3" v="custom"/></LD>
  <FD>
    <F f="12"><E e="3"/></F>
    <F f="60"><E e="0"><S>Dept A</S></E></F>
    <F f="61"><E e="0"><V>17</V></E></F>
    <F f="999"><E e="1"/></F>
  </FD>
  <FS><F f="453" st="2"/></FS>
  <ES><F f="12"><E e="2" st="1"/><E e="3" st="3"/></F></ES>
  <AP><P m="500"><E f="40" e="1" I="t"/></P><P><E f="5" e="1"/></P></AP>
  <DP><P><E f="12" e="3"/><E f="30" e="2"/></P></DP>
  <FA><F f="7" i="130" v="2"/></FA>
  <EA><E f="7" e="1" i="115" v="-3"/></EA>
</z>)"),
              1);
    EXPECT_EQ(Attr(u"//i/l/PC", u"v"), u"272") << "0x10 | 0x100";
    EXPECT_EQ(Attr(u"//i/l/PT", u"v"), u"9");
    EXPECT_EQ(Attr(u"//i/l/CV", u"sd"), u"custom");
    EXPECT_EQ(Attr(u"//i/u/I", u"v"), u"9217") << "1 | 0x2400 after the caps item gained 0x100";
    EXPECT_EQ(Attr(u"//F[@f='12']/E[@e='3']", u"D"), u"t");
    EXPECT_EQ(Attr(u"//F[@f='12']/E[@e='1']", u"D"), std::nullopt);
    EXPECT_EQ(Text(u"//F[@f='60']/E/S"), u"Dept A");
    EXPECT_EQ(Text(u"//F[@f='61']/E/V"), u"17");
    // Status 2 clears S and keeps E off, so only one of the two original marks of function 453 is
    // left.
    EXPECT_EQ(Attr(u"//F[@f='453']", u"S"), std::nullopt);
    EXPECT_EQ(Attr(u"//F[@f='453']", u"E"), u"f");
    EXPECT_EQ(Attr(u"//F[@f='12']/E[@e='2']", u"E"), std::nullopt);
    EXPECT_EQ(Attr(u"//F[@f='12']/E[@e='3']", u"S"), u"f");
    // The count stays at three: the rule with m 500 is new, the (5, 1) rule is skipped as a
    // duplicate, and the rule of functions 12 and 30 is deleted.
    EXPECT_EQ(Count(u"//p/P"), 3u) << "one added, the (5,1) rule already there, one deleted";
    EXPECT_EQ(Attr(u"//p/P[@m='500']/E", u"f"), u"40");
    EXPECT_EQ(Count(u"//p/P[E[@f='12']]"), 0u);
    EXPECT_EQ(Attr(u"//F[@f='7']", u"cF"), u"2");
    EXPECT_EQ(Attr(u"//F[@f='7']/E[@e='1']", u"ie"), u"-3");
}

TEST_F(ModelDeltaTest, ClearingTheQualityBitLeavesInstallFieldsAlone)
{
    // T="2" removes the given bits: 0x10 without 0x10 leaves 0. The result lacks 0x100, so the
    // install fields keep their 1 and do not gain 0x2400.
    ASSERT_EQ(Apply(R"(T="0"><LD><l i="64" T="2" v="0x10"/></LD></z>)"), 1);
    EXPECT_EQ(Attr(u"//i/l/PC", u"v"), u"0");
    EXPECT_EQ(Attr(u"//i/u/I", u"v"), u"1");
}

TEST_F(ModelDeltaTest, UnreadableOrMalformedDeltaLeavesTheDocument)
{
    // The serialized document is the reference for both failures below; comparing the whole text
    // catches a change in any place, not just in the entries a delta names.
    const std::u16string before = model_.Document()->xml();
    EXPECT_EQ(model_.ApplyDeltaFile(WidePath(dir_.path() / "missing.xml").c_str()), 1);
    EXPECT_EQ(model_.Document()->xml(), before);
    // The edit in this body is valid by itself. The unfinished tag after the root makes the file
    // ill-formed, so not even that edit may be applied.
    EXPECT_EQ(Apply(R"(T="1"><FS><F f="453" st="1"/></FS></z>)"
                    "<broken"),
              1);
    EXPECT_EQ(model_.Document()->xml(), before);

    // The status edit comes before the attribute whose number is malformed:
    // the whole file is refused, the earlier edit included.
    EXPECT_EQ(Apply(R"(T="1"><FS><F f="453" st="1"/></FS><EA><E f="7" e="1" i="115" v="12x"/></EA></z>)"), 1);
    EXPECT_EQ(Attr(u"//F[@f='453']", u"S"), u"f");
    EXPECT_EQ(Attr(u"//F[@f='7']/E[@e='1']", u"ie"), std::nullopt);
    // After the refusal the handler works on a restored document. Editing an existing entry and
    // creating a new item both have to work on it, and the namespaced query must find the new one.
    EXPECT_EQ(model_.SetFunctionStatus(453, 1), 1) << "the restored document is still editable";
    EXPECT_EQ(model_.SetLogItemText(69, u"v2", 2), 1);
    EXPECT_EQ(Attr(u"//i/l/CV", u"sd"), u"v2") << "new items still land in the document's namespace";

    // 0 is kept for a call that cannot start: no path, or a handler with no document. The
    // delta.xml used for the empty handler does exist, left by the last Apply.
    EXPECT_EQ(model_.ApplyDeltaFile(nullptr), 0);
    CModelInfoXmlHandler empty;
    EXPECT_EQ(empty.ApplyDeltaFile(WidePath(dir_.path() / "delta.xml").c_str()), 0);
}

// A delta file's edits look their entries up as the selections of the single
// editors would find them, also after edits that change what they are found by.
TEST_F(ModelDeltaTest, DeltaEditsFindEntriesAsTheSelectionsDo)
{
    // Function 5 appears twice with different elements, so a lookup by function id and one by
    // function and element id must end in different entries.
    Load(R"(<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="1"><i><l><PC v="0"/></l></i>
<f><F f="5" t="0"><E e="1"/></F><F f="5" t="0"><E e="2"/></F><F f="7" t="0"><E e="1"/></F></f>
<p><P F="1"><E f="5" e="1"/></P></p></c>)");
    // Sections build on each other here. DP deletes the rule that AP has just added, and FA sets
    // attribute 10, which is f, turning function 7 into 70. EA then refers to 70, so it finds its
    // entry only if the lookup follows that change.
    ASSERT_EQ(Apply(R"(T="1">
  <FS><F f="5" st="3"/></FS>
  <ES><F f="5"><E e="2" st="3"/></F></ES>
  <AP><P m="9"><E f="80" e="1"/></P></AP>
  <DP><P><E f="80" e="1"/></P></DP>
  <FA><F f="7" i="10" v="70"/></FA>
  <EA><E f="70" e="1" i="115" v="4"/></EA>
</z>)"),
              1);
    EXPECT_EQ(Attr(u"//f/F[0]", u"S"), u"f") << "the first entry of a fid is the function's";
    EXPECT_EQ(Attr(u"//f/F[1]", u"S"), std::nullopt);
    EXPECT_EQ(Attr(u"//f/F[1]/E", u"S"), u"f") << "an eid only a later entry has is found there";
    EXPECT_EQ(Count(u"//p/P"), 1u) << "a rule added by the file can be deleted by it";
    EXPECT_EQ(Attr(u"//f/F[2]", u"f"), u"70");
    EXPECT_EQ(Attr(u"//f/F[2]/E", u"ie"), u"4") << "an entry is found by the fid an earlier edit gave it";

    // An item named like the rule section comes first in the document, and
    // the rule added after it goes there, as "//p" then finds it first.
    Load(R"(<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="1"><i><l/></i><f><F f="1"/></f>
<p><P F="1"><E f="5" e="1"/></P></p></c>)");
    // Item 32 is written as a p element under l, ahead of the real rule section. The new rule
    // lands in it, which leaves one rule in each of the two places.
    ASSERT_EQ(Apply(R"(T="1"><LD><l i="32" T="3" v="x"/></LD><AP><P><E f="2" e="2"/></P></AP></z>)"), 1);
    EXPECT_EQ(Count(u"//i/l/p/P"), 1u);
    EXPECT_EQ(Count(u"/c/p/P"), 1u);
}

TEST_F(ModelDeltaTest, NestedEntriesAreEditedInDocumentOrder)
{
    // An entry inside another's subtree: the whole document decides the order
    // (positions count from 0).
    Load(R"(<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="1">
<f><F f="1"><f><F f="2"><E e="3"><V>1</V></E></F></f><E e="3"><V>2</V></E></F><F f="2"><E e="3"/></F></f></c>)");
    // Both edits name function 2. In document order the entry nested in function 1 comes before
    // the top-level one, so it receives S and its element receives E. A lookup that searched only
    // the direct children of the outer f would change F[1] instead, which the last two checks rule
    // out.
    ASSERT_EQ(Apply(R"(T="1"><FS><F f="2" st="3"/></FS><ES><F f="2"><E e="3" st="2"/></F></ES></z>)"), 1);
    EXPECT_EQ(Attr(u"//F[@f='1']/f/F", u"S"), u"f");
    EXPECT_EQ(Attr(u"/c/f/F[0]/f/F/E", u"E"), u"f");
    EXPECT_EQ(Attr(u"/c/f/F[1]", u"S"), std::nullopt);
    EXPECT_EQ(Attr(u"/c/f/F[1]/E", u"E"), std::nullopt);
}
