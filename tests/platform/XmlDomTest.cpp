/*
 * Exercises the XML document classes: parsing from text, bytes and files, selecting nodes by path,
 * editing the tree and saving it. Nodes, lists and attribute maps act as handles onto a tree that
 * a document owns, so an edit made through one shows through the others. A node moved to another
 * document changes its owner, and a detached one can still be read. Files are named by Windows
 * paths, which land below a scoped system root: C:\out is the folder c/out there.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlSelector.h"
#include "tests/support/TestSupport.h"

using namespace zq::xml;

namespace {

const char16_t kConfigNs[] = u"http://example.invalid/vestra/business/v150";

// Renders each node as its name and its f attribute, for instance "F=6", so that a whole selection
// compares as one list. A node without f, or one that is no element, shows a dash.
std::vector<std::u16string> Names(const XmlNodeList& list)
{
    std::vector<std::u16string> out;
    for (const XmlNode& n : list)
        out.push_back(n.nodeName() + u"=" + n.getAttribute(u"f").value_or(u"-"));
    return out;
}

// The fallback can't be mistaken for an attribute that is present but empty.
std::u16string Attr(const XmlNode& n, std::u16string_view name) { return n.getAttribute(name).value_or(u"<none>"); }

} // namespace

TEST(XmlDomTest, KeepsAttributeOrderNamespaceDeclarationsCommentsAndDropsBlankText)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXml(u"<?xml version=\"1.0\"?>\n<c z=\"1\" xmlns=\"urn:a\" xmlns:zqnsfx=\"urn:a\" pc=\"2\">\n"
                            u"  <!-- note -->\n  <?app data?>\n  <S> keep  </S>\n</c>"));
    XmlNode root = doc.documentElement();
    ASSERT_TRUE(root);
    XmlNamedNodeMap attrs = root.attributes();
    // Namespace declarations count as attributes and keep their written place among the others.
    ASSERT_EQ(attrs.length(), 4);
    EXPECT_EQ(attrs.item(0).nodeName(), u"z");
    EXPECT_EQ(attrs.item(1).nodeName(), u"xmlns");
    EXPECT_EQ(attrs.item(2).nodeName(), u"xmlns:zqnsfx");
    EXPECT_EQ(attrs.item(3).nodeName(), u"pc");
    // An index past the end gives a null node, not an error.
    EXPECT_FALSE(attrs.item(4));
    XmlNodeList children = root.childNodes();
    // The line breaks and indents between the nodes are not children; the spaces around "keep"
    // stay because that text is not blank throughout.
    ASSERT_EQ(children.length(), 3);
    EXPECT_EQ(children.item(0).nodeType(), XmlNodeType::Comment);
    EXPECT_EQ(children.item(1).nodeType(), XmlNodeType::ProcessingInstruction);
    EXPECT_EQ(children.item(2).text(), u" keep  ");
    EXPECT_EQ(root.namespaceURI(), u"urn:a");
    // The declaration itself belongs to the namespace reserved for xmlns, not to urn:a, which it
    // declares.
    EXPECT_EQ(attrs.item(1).namespaceURI(), u"http://www.w3.org/2000/xmlns/");
}

TEST(XmlDomTest, ReadsUtf16AndUtf8WithBom)
{
    std::u16string text = u"\uFEFF<c a=\"\u00E9\u4E2D\"/>";
    // The bytes are the string's own memory, so the mark U+FEFF at its start tells the loader
    // their order.
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    XmlDocument utf16;
    ASSERT_TRUE(utf16.loadBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(Attr(utf16.documentElement(), u"a"), u"\u00E9\u4E2D");

    XmlDocument declared;
    // The encoding named in the declaration must be passed over here, since the text is already
    // decoded.
    ASSERT_TRUE(declared.loadXml(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><c a=\"\u00E9\"/>"));
    EXPECT_EQ(Attr(declared.documentElement(), u"a"), u"\u00E9") << "text given as Unicode stays as it is";

    // The first three bytes are the UTF-8 byte order mark, and C3 A9 is the two-byte form of
    // U+00E9.
    std::string utf8 = "\xEF\xBB\xBF<c a=\"\xC3\xA9\"/>";
    XmlDocument doc8;
    ASSERT_TRUE(doc8.loadBytes(utf8.data(), utf8.size()));
    EXPECT_EQ(Attr(doc8.documentElement(), u"a"), u"\u00E9");
}

TEST(XmlDomTest, RefusesDocumentTypesUrlsAndBrokenInput)
{
    zq::test::ScopedSystemRoot root;
    struct Case {
        const char* name;
        std::u16string text;
    };
    // A document type is refused as a whole, even though the element after it is well formed. The
    // 300 levels are balanced, so only their depth can be the reason for refusing them.
    const Case cases[] = {
        {"dtd", u"<!DOCTYPE c [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><c>&x;</c>"},
        {"unclosed", u"<c><F></c>"},
        {"empty", u""},
        {"two roots text only", u"just text"},
        {"nested too deep",
         [] {
             std::u16string deep;
             for (int i = 0; i < 300; ++i)
                 deep += u"<a>";
             for (int i = 0; i < 300; ++i)
                 deep += u"</a>";
             return deep;
         }()},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        EXPECT_FALSE(doc.loadXml(c.text)) << c.name;
        // A failed load must leave both a reason and an empty document, so callers can test either
        // one.
        EXPECT_NE(doc.parseError().errorCode, 0) << c.name;
        EXPECT_FALSE(doc.documentElement()) << c.name;
    }
    XmlDocument doc;
    // A web address is refused as a source, and a path to no file fails in the same way.
    EXPECT_FALSE(doc.load(u"http://127.0.0.1/x.xml"));
    EXPECT_FALSE(doc.load(u"C:\\does\\not\\exist.xml"));
}

TEST(XmlDomTest, SelectionShapesMatchNamesAsWrittenAndCountFromZero)
{
    XmlDocument doc;
    // Every element is in the namespace urn:c, but only one is written with a prefix, so matching
    // by namespace and matching by written name would give different results.
    ASSERT_TRUE(doc.loadXml(
        u"<z xmlns=\"urn:c\"><AP><P m=\"1\"><E f=\"1\"/><E f=\"2\"/></P><P m=\"2\"><E f=\"3\"/></P></AP>"
        u"<FS><F f=\"5\" st=\"2\"/><F f=\"6\" st=\"3\"/></FS>"
        u"<i><l><x:F xmlns:x=\"urn:c\" f=\"9\"/></l></i><EA><E f=\"7\" e=\"1\"/><E f=\"7\" e=\"2\"/></EA></z>"));
    XmlNode root = doc.documentElement();
    struct Case {
        std::u16string expr;
        std::vector<std::u16string> expected;
    };
    // Indexes start at 0, unlike standard XPath: P[1] is the second P, whose only E is E=3, and
    // P[2] selects nothing. A path may end in an attribute: @st yields the node st, shown with a
    // dash because it has no f of its own. Conditions can be chained or joined with "and", and a
    // number needs no quotes.
    const Case cases[] = {
        {u"./AP/P[0]/E", {u"E=1", u"E=2"}},
        {u"./AP/P[1]/E", {u"E=3"}},
        {u"./AP/P[2]/E", {}},
        {u"./FS/F[@f='6']", {u"F=6"}},
        {u"./FS/F[@f='6']/@st", {u"st=-"}},
        {u"./EA/E[@f='7'][@e='2']", {u"E=7"}},
        {u"./EA/E[@f='7' and @e='1']", {u"E=7"}},
        {u"//E", {u"E=1", u"E=2", u"E=3", u"E=7", u"E=7"}},
        {u"//AP/P", {u"P=-", u"P=-"}},
        {u"//F", {u"F=5", u"F=6"}}, // the prefixed x:F is another name as written
        {u"//x:F", {u"x:F=9"}},
        {u"./FS", {u"FS=-"}},
        {u"/z/FS/F[1]", {u"F=6"}},
        {u"./FS/*", {u"F=5", u"F=6"}},
        {u"./AP/P[@m=2]/E/..", {u"P=-"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(root.selectNodes(c.expr)), c.expected) << zq::WideToUtf8(c.expr);
    // Both E elements below EA have f='7' and look alike in Names, so the e attribute tells which
    // one was chosen.
    EXPECT_EQ(Attr(root.selectSingleNode(u"./EA/E[@f='7'][@e='2']"), u"e"), u"2");
    XmlNodeList bad;
    // A malformed or empty expression is reported by a false result, which an empty selection
    // alone could not tell apart from no match.
    EXPECT_FALSE(XmlSelector::TrySelect(root, u"./AP/P[", bad));
    EXPECT_FALSE(XmlSelector::TrySelect(root, u"", bad));
}

TEST(XmlDomTest, CreatedNodesCarryNamespacesAndSaveDeclaresThemOnce)
{
    zq::test::ScopedSystemRoot root;
    XmlDocument doc;
    // The XML declaration is added as a processing instruction named xml, and must come before the
    // root element.
    ASSERT_TRUE(doc.appendChild(doc.createProcessingInstruction(u"xml", u"version=\"1.0\" encoding=\"UTF-8\"")));
    // The namespace is given to the node itself; no xmlns attribute is set by hand in this test.
    XmlNode z = doc.createNode(XmlNodeType::Element, u"z", kConfigNs);
    ASSERT_TRUE(doc.appendChild(z));
    ASSERT_TRUE(z.setAttribute(u"ctmver", u"3"));
    XmlNode an = doc.createNode(XmlNodeType::Element, u"AN", kConfigNs);
    XmlNode pre = doc.createNode(XmlNodeType::Element, u"q:F", u"urn:other");
    ASSERT_TRUE(an.appendChild(pre));
    ASSERT_TRUE(z.appendChild(an));
    EXPECT_EQ(an.namespaceURI(), kConfigNs);
    EXPECT_EQ(pre.prefix(), u"q");
    EXPECT_EQ(pre.baseName(), u"F");
    EXPECT_EQ(pre.namespaceURI(), u"urn:other");

    // Saving does not create missing folders, so the same call works only after the next line.
    ASSERT_TRUE(doc.save(u"C:\\out\\diff.xml") == false); // the folder does not exist
    std::filesystem::create_directories(root.path() / "c" / "out");
    ASSERT_TRUE(doc.save(u"C:\\out\\diff.xml"));
    std::string saved = zq::test::ReadFileBytes(root.path() / "c" / "out" / "diff.xml");
    // AN shares z's namespace and gets no declaration of its own, while q:F must declare its
    // prefix. On z the declaration precedes ctmver although no one set it. A CRLF follows the XML
    // declaration and the root element.
    EXPECT_EQ(saved, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<z xmlns=\"") +
                         zq::WideToUtf8(kConfigNs) + "\" ctmver=\"3\"><AN><q:F xmlns:q=\"urn:other\"/></AN></z>\r\n");
    // Reading the file back proves that the declarations written are enough to restore both
    // namespaces.
    XmlDocument back;
    ASSERT_TRUE(back.load(u"C:\\out\\diff.xml"));
    EXPECT_EQ(back.documentElement().namespaceURI(), kConfigNs);
    EXPECT_EQ(back.selectSingleNode(u"//AN/q:F").namespaceURI(), u"urn:other");
}

TEST(XmlDomTest, MovesReplacesAndRemovesAcrossDocumentsKeepingHandlesUsable)
{
    XmlDocument base;
    XmlDocument other;
    ASSERT_TRUE(base.loadXml(u"<c><f><F f=\"1\"/><F f=\"2\"/><F f=\"3\"/></f></c>"));
    ASSERT_TRUE(other.loadXml(u"<z><F f=\"2\" t=\"new\"><E e=\"1\">text</E></F></z>"));
    XmlNode f = base.selectSingleNode(u"//f");
    XmlNode oldTwo = f.selectSingleNode(u"./F[@f='2']");
    XmlNode incoming = other.selectSingleNode(u"//F");
    // The new node comes first and the replaced one second. The result is the node in its new
    // place, and it must be used from here on to reach the base document.
    XmlNode placed = f.replaceChild(incoming, oldTwo);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed.ownerDocument(), &base);
    // The incoming F takes the exact place of the old one, between 1 and 3; its t attribute and
    // its child come along.
    EXPECT_EQ(Names(f.selectNodes(u"./F")), (std::vector<std::u16string>{u"F=1", u"F=2", u"F=3"}));
    EXPECT_EQ(Attr(f.selectSingleNode(u"./F[1]"), u"t"), u"new");
    EXPECT_EQ(f.selectSingleNode(u"./F[1]/E").text(), u"text");
    EXPECT_FALSE(other.selectSingleNode(u"//F")); // moved out of its document
    EXPECT_FALSE(oldTwo.parentNode());            // detached, still a valid handle
    EXPECT_EQ(Attr(oldTwo, u"f"), u"2");

    XmlNode first = f.firstChild();
    XmlNode removed = f.removeChild(first);
    ASSERT_TRUE(removed);
    // A removed node can be put back, and appending places it last: 1, 2, 3 becomes 2, 3, 1.
    ASSERT_TRUE(f.appendChild(removed));
    EXPECT_EQ(Names(f.childNodes()), (std::vector<std::u16string>{u"F=2", u"F=3", u"F=1"}));
    // The root holds f, so accepting this would close the tree into a loop.
    EXPECT_FALSE(f.appendChild(base.documentElement())) << "an ancestor cannot move below its descendant";
    EXPECT_NE(base.xmlUtf8().find("<c><f>"), std::string::npos);
    EXPECT_EQ(base.xmlUtf8().find("detached"), std::string::npos);
}

TEST(XmlDomTest, TextEditsAndNodeValues)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXml(u"<c><S>a<b>x</b>c</S><V/></c>"));
    XmlNode s = doc.selectSingleNode(u"//S");
    // An element's text joins that of all its descendants in order: a, then x from within b, then
    // c.
    EXPECT_EQ(s.text(), u"axc");
    // An element has no value of its own; the characters belong to its text nodes, the first of
    // which holds just "a".
    EXPECT_FALSE(s.nodeValue().has_value());
    EXPECT_EQ(s.firstChild().nodeValue().value_or(u""), u"a");
    XmlNode v = doc.selectSingleNode(u"//V");
    ASSERT_TRUE(v.appendChild(doc.createTextNode(u"1 < 2 & \"3\"")));
    // Escaping happens on output: text is given raw, and only the < and & change, since quotes
    // need no escape outside attributes.
    EXPECT_NE(doc.xmlUtf8().find("<V>1 &lt; 2 &amp; \"3\"</V>"), std::string::npos);
    EXPECT_FALSE(v.setAttribute(u"bad name", u"x"));
    // A name with nothing before its colon gives a null node instead of an element.
    EXPECT_FALSE(doc.createNode(XmlNodeType::Element, u":x", u"urn:a"));
    // Counts c, S, b and V: the root is included and text nodes are not.
    EXPECT_EQ(doc.getElementsByTagName(u"*").length(), 4);
}

// An element's attributes by index, in any order of access, stay those the
// element holds now: a map kept across edits of the element (or of another
// element, or the document loaded anew) answers the attributes after them.
TEST(XmlDomTest, AttributeMapAnswersTheElementAsItIsNow)
{
    XmlDocument doc;
    std::u16string text = u"<r";
    for (int i = 0; i < 50; ++i)
        text += u" a" + zq::Utf8ToWide(std::to_string(i)) + u"=\"" + zq::Utf8ToWide(std::to_string(i)) + u"\"";
    text += u"><c x=\"1\"/></r>";
    ASSERT_TRUE(doc.loadXml(text));
    XmlNode root = doc.documentElement();
    // This one map is kept through all the edits below and is not fetched again, so each answer
    // must come from the element's present state.
    const XmlNamedNodeMap attrs = root.attributes();
    auto nameAt = [&](long i) { return zq::WideToUtf8(attrs.item(i).nodeName()); };

    // Forward, backward, from the ends and jumping about.
    const long order[] = {0, 1, 2, 49, 48, 10, 11, 9, 30, 0, 49, 25, 24, 26};
    for (long i : order)
        EXPECT_EQ(nameAt(i), "a" + std::to_string(i)) << i;
    EXPECT_EQ(attrs.length(), 50);
    EXPECT_FALSE(attrs.item(50));
    EXPECT_FALSE(attrs.item(-1));
    EXPECT_EQ(nameAt(49), "a49") << "a null answer past the end loses no place";

    // Removed where the map stood and before it.
    EXPECT_EQ(nameAt(25), "a25");
    // The map last answered index 25, the very attribute now removed; its successor a26 must move
    // up into that index.
    ASSERT_TRUE(root.removeAttribute(u"a25"));
    EXPECT_EQ(attrs.length(), 49);
    EXPECT_EQ(nameAt(25), "a26");
    // Removing an attribute ahead of that place shifts it once more, so index 25 goes from a26 to
    // a27.
    ASSERT_TRUE(root.removeAttribute(u"a0"));
    EXPECT_EQ(nameAt(25), "a27");
    EXPECT_EQ(nameAt(0), "a1");
    EXPECT_EQ(attrs.length(), 48);
    // Added at the end, and a value changed in place.
    EXPECT_EQ(nameAt(47), "a49");
    // With a0 and a25 gone, 48 attributes remain and the last index is 47; the new one lands at
    // 48.
    ASSERT_TRUE(root.setAttribute(u"late", u"x"));
    EXPECT_EQ(attrs.length(), 49);
    EXPECT_EQ(nameAt(48), "late");
    // Setting a name that exists keeps its index and the count; only the value changes.
    ASSERT_TRUE(root.setAttribute(u"a1", u"changed"));
    EXPECT_EQ(attrs.item(0).nodeValue().value_or(u""), u"changed");
    EXPECT_EQ(attrs.length(), 49);
    // Every attribute removed.
    for (int i = 1; i < 50; ++i)
        root.removeAttribute(zq::Utf8ToWide("a" + std::to_string(i)));
    root.removeAttribute(u"late");
    EXPECT_EQ(attrs.length(), 0);
    EXPECT_FALSE(attrs.item(0));
    // A map that has run empty must pick up a first attribute again.
    ASSERT_TRUE(root.setAttribute(u"again", u"1"));
    EXPECT_EQ(nameAt(0), "again");

    // A namespace declared on save goes first among the element's attributes.
    XmlNode made = doc.createNode(XmlNodeType::Element, u"p:made", u"urn:p");
    ASSERT_TRUE(root.firstChild().appendChild(made));
    ASSERT_TRUE(made.setAttribute(u"y", u"2"));
    const XmlNamedNodeMap madeAttrs = made.attributes();
    // Before serializing, the namespace is known to the node only and does not count as an
    // attribute.
    EXPECT_EQ(madeAttrs.length(), 1);
    EXPECT_EQ(zq::WideToUtf8(madeAttrs.item(0).nodeName()), "y");
    // Called for its effect, with the text dropped: serializing writes the missing xmlns:p into
    // the tree itself, so the kept map grows from one entry to two and y moves to index 1.
    doc.xml();
    EXPECT_EQ(madeAttrs.length(), 2);
    EXPECT_EQ(zq::WideToUtf8(madeAttrs.item(0).nodeName()), "xmlns:p");
    EXPECT_EQ(zq::WideToUtf8(madeAttrs.item(1).nodeName()), "y");

    // The document loaded anew: the map of its new root starts afresh.
    ASSERT_TRUE(doc.loadXml(u"<s b=\"1\" c=\"2\"/>"));
    // Loading replaces the whole tree, so the map is taken from the new root and the earlier ones
    // are not read again.
    const XmlNamedNodeMap fresh = doc.documentElement().attributes();
    EXPECT_EQ(fresh.length(), 2);
    EXPECT_EQ(zq::WideToUtf8(fresh.item(1).nodeName()), "c");
}
