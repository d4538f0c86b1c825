/*
 * Exercises the extraction of a difference document from two model configurations and its merge
 * back into the base. The fixture keeps outputs and altered inputs in a temporary directory and
 * opens a fresh manager for each operation. Whole configurations are compared as compiled images,
 * while the difference document itself is searched as text. Bad and reordered variants are made
 * from the sample files by replacing text; the node comparison test works on a small document in
 * memory instead.
 */
#include <gtest/gtest.h>

#include <regex>

#include "settings/CfgXDiffDataManager.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "settings/ZQXmlHandler.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
using zq::test::SettingsData;
using zq::test::WidePath;

namespace {

class DiffMergeTest : public ::testing::Test {
protected:
    std::u16string Path(const std::string& name) const { return WidePath(dir_.path() / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }
    std::string Read(const std::string& name) const { return zq::test::ReadFileBytes(dir_.path() / name); }
    std::string Fixture(const std::string& name) const { return zq::test::ReadFileBytes(SettingsData(name)); }
    std::u16string Write(const std::string& name, const std::string& text) const
    {
        zq::test::WriteFileBytes(dir_.path() / name, text);
        return Path(name);
    }

    // Gives -1 when the base cannot be opened, which keeps that case apart from the 0 that a
    // refused comparison returns.
    int Extract(const std::u16string& base, const std::u16string& compared, const std::string& out)
    {
        CCfgXDiffDataManager manager;
        if (!manager.Open(base.c_str()))
            return -1;
        return manager.ExtractDifference(compared.c_str(), Path(out).c_str());
    }
    // Uses the same -1 as Extract, so a test that expects 0 also proves that the base was opened.
    int Merge(const std::u16string& base, const std::u16string& difference, const std::string& out)
    {
        CCfgXDiffDataManager manager;
        if (!manager.Open(base.c_str()))
            return -1;
        return manager.MergeDifference(difference.c_str(), Path(out).c_str());
    }

    // Two documents compile to the same image when they hold the same tree
    // (comments and layout aside).
    static std::vector<uint8_t> Image(const std::u16string& path)
    {
        CModelInfoXmlHandler xml;
        CModelInfoBinHandler image;
        // A failed load or build gives an empty vector. Two failures would compare equal, which is
        // why the round-trip test checks for emptiness before it compares.
        if (xml.Load(path.c_str()) != S_OK || image.BuildFromXml(&xml) != S_OK)
            return {};
        return image.ImageBytes();
    }

    zq::test::ScopedTempDir dir_;
};

// Replaces the first occurrence only. A missing pattern fails the test without stopping it and
// returns the text unaltered, so a fixture that no longer contains the pattern shows up here and
// not just as a puzzling result later.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST_F(DiffMergeTest, ExtractedDifferenceMergesBackIntoTheEditedConfiguration)
{
    std::u16string base = WidePath(SettingsData("model_base.xml"));
    std::u16string edited = WidePath(SettingsData("model_customised.xml"));
    ASSERT_EQ(Extract(base, edited, "diff.xml"), 1);
    ASSERT_EQ(Merge(base, Path("diff.xml"), "merged.xml"), 1);

    std::vector<uint8_t> merged = Image(Path("merged.xml"));
    ASSERT_FALSE(merged.empty());
    EXPECT_EQ(merged, Image(edited));
    // Shows that the two samples really differ. Without this, a merge that merely copied the base
    // could pass if they held the same tree.
    EXPECT_NE(merged, Image(base));
    EXPECT_TRUE(zq::test::SameBytes(Fixture("model_base.xml"), zq::test::ReadFileBytes(SettingsData("model_base.xml"))))
        << "the base file itself is unchanged";
}

TEST_F(DiffMergeTest, DifferenceDocumentLayout)
{
    ASSERT_EQ(
        Extract(WidePath(SettingsData("model_base.xml")), WidePath(SettingsData("model_customised.xml")), "diff.xml"),
        1);
    std::string diff = Read("diff.xml");
    // With position 0, rfind can match only at the very start, so this is a prefix test.
    EXPECT_EQ(diff.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(diff.find("<z xmlns=\"http://schemas.orvix.example/vestra/business/v150\" ctmver=\"9\" z=\"3\" T=\"9\" "
                        "pc=\"1\"><AN><i><l>"),
              std::string::npos)
        << diff;
    // AN carries entries as the edited file has them and DN entries as the base has them. Rule 201
    // differs in its entries and therefore stands under both, once in each form. The parts are
    // searched for separately, so their order and what lies between them are not checked.
    const char* parts[] = {
        "<AN><i><l><PC i=\"64\" v=\"0x300\"/><PY i=\"66\" v=\"2027\"/></l></i>",
        "<f><F f=\"2\" t=\"2\" F=\"128\" n=\"-7\" x=\"0x1F\"><E e=\"0\"><V>20</V></E></F><F f=\"9\" t=\"0\">",
        "<p><P m=\"201\"><E f=\"3\" e=\"0\"/><E f=\"9\" e=\"1\"/></P></p>",
        "<y><F f=\"1\"/><F f=\"2\"/><F f=\"4\"/><F f=\"9\"/></y></AN>",
        "<DN><i><l><PT i=\"65\" v=\"2\"/></l></i><f><F f=\"3\" t=\"4\" g=\"12\">",
        "<p><P m=\"201\"><E f=\"3\" e=\"0\"/><E f=\"4\" e=\"5\"/></P></p><y/></DN></z>",
    };
    for (const char* part : parts)
        EXPECT_NE(diff.find(part), std::string::npos) << part << "\n" << diff;
}

TEST_F(DiffMergeTest, ExtractRefusesDocumentsThatCannotBeCompared)
{
    std::u16string base = WidePath(SettingsData("model_base.xml"));
    std::string edited = Fixture("model_customised.xml");
    struct Case {
        const char* label;
        std::string from;
        std::string to;
    };
    // clang-format off
    const Case cases[] = {
        {"ctmver missing", " ctmver=\"9\"", ""},
        {"ctmver zero", "ctmver=\"9\"", "ctmver=\"0\""},
        {"other version", "z=\"3\"", "z=\"4\""},
        {"category zero", "pc=\"1\"", "pc=\"0\""},
        {"other category", "pc=\"1\"", "pc=\"2\""},
        {"no priority list", "<y>", "<yy>"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string text = Replace(edited, c.from, c.to);
        // The closing tag has to be renamed too, or the text would not be well-formed and the case
        // would fail in parsing instead of for want of a priority list.
        if (c.from == "<y>")
            text = Replace(text, "</y>", "</yy>");
        EXPECT_EQ(Extract(base, Write("c.xml", text), "out.xml"), 0) << c.label;
        // The cases share one output name, so this also shows that no earlier case left a file
        // behind.
        EXPECT_FALSE(Exists("out.xml")) << c.label;
    }
    EXPECT_EQ(Extract(base, base, "same.xml"), 0) << "no difference is a failure";
    EXPECT_FALSE(Exists("same.xml"));
    std::string userData = Replace(Replace(Fixture("model_base.xml"), "<c ", "<d "), "</c>", "</d>");
    EXPECT_EQ(Extract(Write("d.xml", userData), Write("d2.xml", userData), "d.out"), 0) << "base root not c";
}

TEST_F(DiffMergeTest, AttributeOrderCountsAndChildrenOfItemsDoNot)
{
    std::u16string base = WidePath(SettingsData("model_base.xml"));
    // Of these three edits only the swapped attributes of function 4 may show up in AN: the new
    // ctmver belongs to the root, and the text of an item does not count.
    std::string text = Replace(Fixture("model_base.xml"), "ctmver=\"5\"", "ctmver=\"6\"");
    text = Replace(text, "<F f=\"4\" t=\"0\" customAttr=\"kept\">", "<F t=\"0\" f=\"4\" customAttr=\"kept\">");
    text = Replace(text, "<CM i=\"74\">Test Model</CM>", "<CM i=\"74\">Other Model</CM>");
    ASSERT_EQ(Extract(base, Write("c.xml", text), "diff.xml"), 1);
    std::string diff = Read("diff.xml");
    // The entry is expected with t before f, as in the edited file, so nodes are carried over as
    // written and not put into a fixed order.
    EXPECT_NE(diff.find("<AN><f><F t=\"0\" f=\"4\" customAttr=\"kept\">"), std::string::npos) << diff;
    EXPECT_EQ(diff.find("Other Model"), std::string::npos) << "an item's text never counts";
    EXPECT_NE(diff.find("<DN/>"), std::string::npos) << "an empty DN is still written";

    // Moves the order change from function 4 to the item PT. The function goes back to its order
    // in the base and drops out, which leaves PT as the sole entry of AN.
    std::string reordered = Replace(text, "<PT i=\"65\" v=\"2\"/>", "<PT v=\"2\" i=\"65\"/>");
    reordered = Replace(reordered, "<F t=\"0\" f=\"4\" customAttr=\"kept\">",
                        "<F f=\"4\" t=\"0\" customAttr=\"kept\">");
    ASSERT_EQ(Extract(base, Write("c2.xml", reordered), "diff2.xml"), 1);
    EXPECT_NE(Read("diff2.xml").find("<AN><i><l><PT v=\"2\" i=\"65\"/></l></i></AN>"), std::string::npos)
        << Read("diff2.xml");
}

TEST_F(DiffMergeTest, MergeChecksTheDifferenceRootAndNeverWritesOnFailure)
{
    std::u16string base = WidePath(SettingsData("model_base.xml"));
    ASSERT_EQ(Extract(base, WidePath(SettingsData("model_customised.xml")), "diff.xml"), 1);
    std::string diff = Read("diff.xml");
    struct Case {
        const char* label;
        std::string from;
        std::string to;
    };
    // Each case spoils one property of a difference that is otherwise valid. "03" equals 3 as a
    // number but not as text, so it shows which comparison is made. The last case takes the
    // priority list out of AN, while DN keeps its empty one.
    const Case cases[] = {
        {"type not 9", "T=\"9\"", "T=\"8\""},
        {"ctmver 0", "ctmver=\"9\"", "ctmver=\"0\""},
        {"version compared as text", "z=\"3\"", "z=\"03\""},
        {"other category", "pc=\"1\"", "pc=\"3\""},
        {"no category", " pc=\"1\"", ""},
        {"priority only removed", "<y><F f=\"1\"/><F f=\"2\"/><F f=\"4\"/><F f=\"9\"/></y>", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Merge(base, Write("d.xml", Replace(diff, c.from, c.to)), "merged.xml"), 0) << c.label;
        EXPECT_FALSE(Exists("merged.xml")) << c.label;
    }
    // Keeps everything up to the root's start tag and closes the root at once, which leaves a
    // well-formed document without either section.
    std::string empty = diff.substr(0, diff.find("<AN>")) + "</z>";
    EXPECT_EQ(Merge(base, Write("e.xml", empty), "merged.xml"), 0) << "AN and DN missing";
    EXPECT_EQ(Merge(base, Path("missing.xml"), "merged.xml"), 0);
    EXPECT_FALSE(Exists("merged.xml"));

    // A removal the base does not have is skipped and the rest applies.
    std::string extra = Replace(diff, "<DN><i><l><PT i=\"65\" v=\"2\"/></l></i><f>",
                                "<DN><i><l><PT i=\"65\" v=\"2\"/></l></i><f><F f=\"77\"/>");
    ASSERT_EQ(Merge(base, Write("x.xml", extra), "merged.xml"), 1);
    EXPECT_EQ(Image(Path("merged.xml")), Image(WidePath(SettingsData("model_customised.xml"))));
    // The merged root takes its ctmver from the difference, 9, where the base has 5.
    EXPECT_NE(Read("merged.xml").find("ctmver=\"9\""), std::string::npos);
}

TEST_F(DiffMergeTest, NodeComparisons)
{
    zq::xml::XmlDocument doc;
    // By index, functions 0 and 1 are equal, 2 has other text, 3 and 4 hold only a comment, and 5
    // has no attributes. Rules 0 and 1 have the same attribute but different entries, and rule 2
    // has no entry.
    ASSERT_TRUE(doc.loadXml(u"<r><F f=\"1\"><E>a</E></F><F f=\"1\"><E>a</E></F><F f=\"1\"><E>b</E></F>"
                            u"<F f=\"1\"><!--x--></F><F f=\"1\"><!--x--></F><F/><P a=\"1\"><E f=\"1\"/></P>"
                            u"<P a=\"1\"><E f=\"2\"/></P><P a=\"1\"/></r>"));
    zq::xml::XmlNodeList f = doc.selectNodes(u"/r/F");
    EXPECT_EQ(CCfgXDiffDataManager::CompareNodes(f.item(0), f.item(1)), S_OK);
    EXPECT_EQ(CCfgXDiffDataManager::CompareNodes(f.item(0), f.item(2)), S_FALSE);
    EXPECT_EQ(CCfgXDiffDataManager::CompareNodes(f.item(3), f.item(4)), S_FALSE) << "comments always differ";
    zq::xml::XmlNode found;
    EXPECT_EQ(CCfgXDiffDataManager::FindFunction(f.item(5), f, &found), E_FAIL) << "entry without attributes";
    // An empty list to search gives E_FAIL as well, although item 0 itself could be matched.
    EXPECT_EQ(CCfgXDiffDataManager::FindFunction(f.item(0), zq::xml::XmlNodeList(), &found), E_FAIL);
    zq::xml::XmlNodeList p = doc.selectNodes(u"/r/P");
    EXPECT_EQ(CCfgXDiffDataManager::FindProhibit(p.item(1), p, &found), S_OK);
    // Rules 0 and 1 agree in their own attribute, so getting 1 back and not 0 shows that the
    // entries below take part in the match.
    EXPECT_EQ(found, p.item(1));
    EXPECT_EQ(CCfgXDiffDataManager::FindProhibit(p.item(2), p, &found), E_FAIL) << "a rule without entries";
}
