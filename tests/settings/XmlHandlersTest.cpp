/*
 * Checks two XML handlers and the namespace table behind prefixes by feeding them small documents
 * and comparing result codes, node names and saved bytes. Most tests write a file with the
 * fixture, hand its wide path to Load, then query the loaded tree; passing an empty XmlNode to a
 * selection makes it start at the root. The building tests work in memory and need a fixed order:
 * Create, then InitNamespaces, then CreateRootElement, then attributes and child elements. Result
 * codes carry meaning throughout: S_FALSE reports that something is absent, E_INVALIDARG a bad
 * argument, and E_FAIL a name or namespace that cannot be qualified.
 */
#include <gtest/gtest.h>

#include "platform/WideString.h"
#include "settings/CfgXmlHandler.h"
#include "settings/ConfigNamespace.h"
#include "settings/NamespaceBindings.h"
#include "settings/ZQXmlHandler.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
using zq::test::WidePath;
using zq::xml::XmlNode;
using zq::xml::XmlNodeList;

namespace {

class XmlHandlersTest : public ::testing::Test {
protected:
    // The result is a temporary, so the callers' c_str() pointer is good only until the end of the
    // full Load expression. A test that writes the same name twice, as the header table does with
    // h.xml, counts on the second text replacing the first.
    std::u16string Write(const std::string& name, const std::string& text)
    {
        std::filesystem::path p = dir_.path() / name;
        zq::test::WriteFileBytes(p, text);
        return WidePath(p);
    }
    // Narrowed to UTF-8 so that the URI can be spliced into XML text, which is written to disk as
    // bytes.
    std::string Ns() const { return zq::WideToUtf8(kConfigNamespaceUri); }

    // GoogleTest builds a new fixture object for each test, so equal file names in different tests
    // do not meet.
    zq::test::ScopedTempDir dir_;
};

} // namespace

TEST_F(XmlHandlersTest, GenericLoadAnswersAbsenceForMissingBrokenAndBareFiles)
{
    CZQXmlHandler handler;
    EXPECT_EQ(handler.Load(nullptr), E_INVALIDARG);
    // A missing file is an ordinary answer, S_FALSE, while the null path above is a caller's
    // mistake. Code that tests only for failure codes will not notice the missing file.
    EXPECT_EQ(handler.Load(WidePath(dir_.path() / "missing.xml").c_str()), S_FALSE);
    EXPECT_EQ(handler.Document(), nullptr);
    XmlNode node;
    // With no document loaded there is no root to start from, and the query reports no match
    // instead of failing.
    EXPECT_EQ(handler.SelectSingleNode(XmlNode(), u"./F", &node), S_FALSE);
    // F is never closed, so the text is not well formed. The parse error is reported as S_FALSE,
    // just like a missing file, and leaves no document behind.
    EXPECT_EQ(handler.Load(Write("broken.xml", "<z><F></z>").c_str()), S_FALSE);
    EXPECT_EQ(handler.Document(), nullptr);

    // S_FALSE here does not mean that nothing was loaded: the document is kept and only the
    // namespace manager is absent. Callers must look at Document() to tell this case from a
    // missing or broken file.
    EXPECT_EQ(handler.Load(Write("bare.xml", "<z><FS><F f=\"1\"/></FS></z>").c_str()), S_FALSE);
    ASSERT_NE(handler.Document(), nullptr) << "loaded although the root has no attributes";
    EXPECT_EQ(handler.Namespaces(), nullptr);
}

TEST_F(XmlHandlersTest, GenericNamespacesPrefixesAndQualifiedNames)
{
    CZQXmlHandler handler;
    std::string ns = Ns();
    // Two prefixes, a and b, are bound to the same URI so that the order of declaration decides
    // which one answers, and the default namespace has a URI of its own.
    ASSERT_EQ(
        handler.Load(Write("d.xml", "<z xmlns=\"" + ns + "\" xmlns:a=\"urn:x\" xmlns:b=\"urn:x\" T=\"2\"/>").c_str()),
        S_OK);
    const CZQXmlNamespaceManager* manager = handler.Namespaces();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->DefaultNamespace(), kConfigNamespaceUri);
    std::u16string prefix;
    // The default namespace is bound to the empty prefix, so a lookup by its URI finds no prefix
    // it may return and gives S_FALSE.
    EXPECT_EQ(manager->GetPrefix(kConfigNamespaceUri, &prefix), S_FALSE) << "an empty prefix is never returned";
    ASSERT_EQ(manager->GetPrefix(u"urn:x", &prefix), S_OK);
    EXPECT_EQ(prefix, u"a") << "the first prefix added";

    XmlNode element;
    // CreateElement copes with the default namespace although GetPrefix does not answer for it:
    // the name stays plain F, while urn:x below gives a:F.
    ASSERT_EQ(handler.CreateElement(kConfigNamespaceUri, u"F", &element), S_OK);
    EXPECT_EQ(element.nodeName(), u"F");
    ASSERT_EQ(handler.CreateElement(u"urn:x", u"F", &element), S_OK);
    EXPECT_EQ(element.nodeName(), u"a:F");
    EXPECT_EQ(handler.CreateElement(u"urn:unbound", u"F", &element), E_FAIL) << "an empty prefix is refused";

    CZQXmlNamespaceManager twice;
    EXPECT_EQ(twice.AddNamespace(u"p", u"urn:y"), S_OK);
    // Adding the same pair again succeeds but stores nothing, so the count stays at 1. A null
    // prefix is refused, unlike an empty one, which stands for the default namespace.
    EXPECT_EQ(twice.AddNamespace(u"p", u"urn:y"), S_OK);
    EXPECT_EQ(twice.Count(), 1u);
    EXPECT_EQ(twice.AddNamespace(nullptr, u"urn:y"), E_INVALIDARG);
}

// The first pair of a URI answers for it (the first with a prefix when empty
// prefixes are passed over), however many pairs follow; a pair is held once.
TEST(NamespaceBindingsTest, TheFirstPairOfAUriAnswersAmongMany)
{
    NamespaceBindings bindings;
    auto wide = [](const std::string& text) { return zq::Utf8ToWide(text); };
    constexpr int kPairs = 20000;
    // Even numbers bind three pairs to their URI, in the order empty, p, q; odd numbers bind only
    // p and q. The fourth Add repeats the p pair and must succeed without being counted.
    for (int i = 0; i < kPairs; ++i) {
        const std::string n = std::to_string(i);
        const std::u16string uri = wide("urn:" + n);
        if (i % 2 == 0) {
            ASSERT_EQ(bindings.Add(u"", uri.c_str()), S_OK);
        }
        ASSERT_EQ(bindings.Add(wide("p" + n).c_str(), uri.c_str()), S_OK);
        ASSERT_EQ(bindings.Add(wide("q" + n).c_str(), uri.c_str()), S_OK);
        ASSERT_EQ(bindings.Add(wide("p" + n).c_str(), uri.c_str()), S_OK);
    }
    // 20000 URIs with p and q give 40000 pairs, and the 10000 even ones add an empty prefix each:
    // 50000. Counting the repeated p pairs would give 70000.
    EXPECT_EQ(bindings.Count(), static_cast<std::size_t>(kPairs * 2 + kPairs / 2));
    // Each empty prefix bound to a new URI takes over as the default, so the last even number,
    // 19998, wins. This is the opposite of FindPrefix, where the first pair wins.
    EXPECT_EQ(bindings.DefaultNamespace(), wide("urn:" + std::to_string(kPairs - 2))) << "the last empty prefix";
    // The step is odd, so the samples 0, 499, 998 and so on alternate between even and odd numbers
    // and reach both kinds of URI.
    for (int i = 0; i < kPairs; i += 499) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const std::u16string uri = wide("urn:" + n);
        // Starts as a text that no binding holds, so a lookup that returns true without writing
        // the prefix is noticed.
        std::u16string prefix = u"?";
        // With false the empty prefix may answer, so URI 998 gives an empty text; with true it is
        // passed over and the same URI gives p998.
        ASSERT_TRUE(bindings.FindPrefix(uri, false, &prefix));
        EXPECT_EQ(prefix, i % 2 == 0 ? u"" : wide("p" + n));
        ASSERT_TRUE(bindings.FindPrefix(uri, true, &prefix));
        EXPECT_EQ(prefix, wide("p" + n));
    }
    // A URI bound only to the empty prefix is found when empty prefixes count and not found when
    // they are passed over.
    NamespaceBindings onlyDefault;
    ASSERT_EQ(onlyDefault.Add(u"", u"urn:d"), S_OK);
    std::u16string prefix;
    EXPECT_TRUE(onlyDefault.FindPrefix(u"urn:d", false, &prefix));
    EXPECT_FALSE(onlyDefault.FindPrefix(u"urn:d", true, &prefix));
    EXPECT_FALSE(onlyDefault.FindPrefix(u"urn:other", false, &prefix));
}

TEST_F(XmlHandlersTest, GenericAttributeTextAndSelections)
{
    CZQXmlHandler handler;
    // The root's children are a comment, the AP element and a text node, which lets the attribute
    // calls below be tried on nodes that are not elements.
    ASSERT_EQ(handler.Load(Write("d.xml", "<z xmlns=\"" + Ns() +
                                              "\" T=\"2\"><!--c--><AP><P m=\"5\"><E f=\"1\" e=\"\"/><E f=\"2\"/></P>"
                                              "<P><E f=\"3\"/></P></AP>text</z>")
                               .c_str()),
              S_OK);
    XmlNodeList entries;
    // The index in brackets counts from zero here: P[0] is the first P, with its two E children,
    // whereas standard XPath counts from one. The plain names also match elements that live in the
    // default namespace.
    ASSERT_EQ(handler.SelectNodes(XmlNode(), u"./AP/P[0]/E", &entries), S_OK);
    EXPECT_EQ(entries.length(), 2);
    std::u16string text = u"unchanged";
    // The text starts as "unchanged", so the empty result proves that the call wrote it. S_OK with
    // an empty text means the attribute is there; S_FALSE means it is not.
    EXPECT_EQ(handler.GetAttributeText(entries.item(0), u"e", nullptr, &text), S_OK);
    EXPECT_EQ(text, u"") << "an empty attribute gives the empty text";
    EXPECT_EQ(handler.GetAttributeText(entries.item(1), u"e", nullptr, &text), S_FALSE);
    // Comment and text nodes carry no attributes, and asking them for one is answered as absence.
    // Only an empty node is an invalid argument.
    XmlNode comment = handler.Root().firstChild();
    EXPECT_EQ(handler.GetAttributeText(comment, u"e", nullptr, &text), S_FALSE);
    EXPECT_EQ(handler.GetAttributeText(handler.Root().lastChild(), u"e", nullptr, &text), S_FALSE);
    EXPECT_EQ(handler.GetAttributeText(XmlNode(), u"e", nullptr, &text), E_INVALIDARG);
    XmlNode none;
    EXPECT_EQ(handler.SelectSingleNode(XmlNode(), u"./AP/P[7]", &none), S_FALSE);
    EXPECT_EQ(handler.SelectSingleNode(XmlNode(), nullptr, &none), E_INVALIDARG);
}

TEST_F(XmlHandlersTest, GenericBuildsAndSavesADifferenceDocument)
{
    zq::test::ScopedSystemRoot root;
    CZQXmlHandler handler;
    ASSERT_EQ(handler.Create(kXmlDeclarationTarget, kXmlDeclarationData), S_OK);
    XmlNode rootElement;
    // The URI is not bound to anything until InitNamespaces runs, so no root is made. The child
    // count checked below also shows that this refused call left nothing in the document.
    EXPECT_EQ(handler.CreateRootElement(kConfigNamespaceUri, u"z", &rootElement), S_FALSE) << "no namespaces yet";
    ASSERT_EQ(handler.InitNamespaces(kConfigNamespaceUri), S_OK);
    ASSERT_EQ(handler.CreateRootElement(kConfigNamespaceUri, u"z", &rootElement), S_OK);
    EXPECT_EQ(handler.Document()->childNodes().length(), 2) << "the declaration and the root only";
    ASSERT_EQ(handler.SetAttributeText(rootElement, u"T", nullptr, u"9"), S_OK);
    ASSERT_EQ(handler.SetAttributeText(rootElement, u"T", nullptr, u"10"), S_OK) << "replaces";
    XmlNode an;
    ASSERT_EQ(handler.CreateElement(kConfigNamespaceUri, u"AN", &an), S_OK);
    ASSERT_EQ(CZQXmlHandler::AppendChild(rootElement, an), S_OK);
    EXPECT_EQ(CZQXmlHandler::AppendChild(rootElement, XmlNode()), E_INVALIDARG);
    std::filesystem::path out = root.path() / "diff.xml";
    ASSERT_TRUE(handler.Document()->save(WidePath(out)));
    // Compares the exact bytes: a CRLF after the declaration and after the root, no indentation
    // inside, and a single T holding the second value. AN shows no xmlns of its own because it
    // shares the root's namespace.
    EXPECT_EQ(zq::test::ReadFileBytes(out),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<z xmlns=\"" + Ns() + "\" T=\"10\"><AN/></z>\r\n");
}

TEST_F(XmlHandlersTest, GenericCreatedRootIsTheQueryContext)
{
    CZQXmlHandler handler;
    ASSERT_EQ(handler.Create(kXmlDeclarationTarget, kXmlDeclarationData), S_OK);
    ASSERT_EQ(handler.InitNamespaces(kConfigNamespaceUri), S_OK);
    XmlNode rootElement;
    ASSERT_EQ(handler.CreateRootElement(kConfigNamespaceUri, u"z", &rootElement), S_OK);
    // Compares nodes, not names: Root() must be the very element that CreateRootElement handed
    // out, since selections with an empty context start there.
    EXPECT_TRUE(handler.Root() == rootElement) << "a created root is the handler's root, as a loaded one is";
    XmlNode an;
    ASSERT_EQ(handler.CreateElement(kConfigNamespaceUri, u"AN", &an), S_OK);
    ASSERT_EQ(CZQXmlHandler::AppendChild(rootElement, an), S_OK);
    XmlNode found;
    ASSERT_EQ(handler.SelectSingleNode(XmlNode(), u"./AN", &found), S_OK);
    EXPECT_TRUE(found == an);
    // Release drops the root held by the handler, even though the test still holds rootElement.
    handler.Release();
    EXPECT_FALSE(handler.Root());
}

TEST_F(XmlHandlersTest, ConfigHandlerQualifiesNamesAndEditsText)
{
    CCfgXmlHandler handler;
    std::string ns = Ns();
    // The same URI is bound both to zqnsfx and to the default namespace, so a name could be
    // written either way and the order in which the handler tries them shows.
    ASSERT_EQ(handler.Load(Write("c.xml", "<zqnsfx:c xmlns:zqnsfx=\"" + ns + "\" xmlns=\"" + ns +
                                              "\" z=\"0x10\"><!--first--><zqnsfx:f><F/></zqnsfx:f>"
                                              "<S><E/>old</S></zqnsfx:c>")
                               .c_str()),
              S_OK);
    std::u16string name;
    ASSERT_EQ(handler.QualifiedName(u"F", kConfigNamespaceUri, &name), S_OK);
    EXPECT_EQ(name, u"F") << "the default namespace is tested first";
    XmlNode node;
    // A URI that the document does not bind gives no qualified name, so the node cannot be
    // created.
    EXPECT_EQ(handler.CreateNode(nullptr, u"urn:nowhere", u"F", &node), E_FAIL);

    XmlNode section;
    ASSERT_EQ(handler.FindSection(u"f", &section), S_OK) << "found after the comment, by local name";
    EXPECT_EQ(section.nodeName(), u"zqnsfx:f");
    EXPECT_EQ(handler.FindSection(u"F", &section), S_FALSE) << "case counts";

    XmlNode s;
    ASSERT_EQ(handler.FindSection(u"S", &s), S_OK);
    // Only the E element gives way to the new text; the text "old" after it stays, which is why
    // the section then reads "newold".
    ASSERT_EQ(handler.SetNodeText(s, u"new"), S_OK);
    EXPECT_EQ(s.firstChild().nodeType(), zq::xml::XmlNodeType::Text) << "the first child element was replaced";
    std::u16string text;
    ASSERT_EQ(handler.GetNodeText(s, &text), S_OK);
    EXPECT_EQ(text, u"newold");

    // The two optional values start at 77 so that the zeros below prove ReadHeader writes them
    // when ctmver and pc are absent. The version 0x10 is read as hexadecimal, giving 16.
    SHORT rootId = 0;
    DWORD version = 0;
    DWORD custom = 77;
    WORD category = 77;
    ASSERT_EQ(handler.ReadHeader(&rootId, &version, &custom, &category), S_OK);
    EXPECT_EQ(rootId, 25);
    EXPECT_EQ(version, 16u);
    EXPECT_EQ(custom, 0u);
    EXPECT_EQ(category, 0);
}

TEST_F(XmlHandlersTest, ConfigHandlerHeaderAndSaveAnswers)
{
    // The three numbers are compared only when the expected result is S_OK; in the S_FALSE rows
    // they are fillers.
    struct Case {
        const char* label;
        std::string root;
        HRESULT result;
        DWORD version;
        DWORD custom;
        WORD category;
    };
    // In "minus skipped", -5 is read as 5, while x and the empty text read as 0 without failing
    // the call. The version is stricter: missing or empty, it makes the header S_FALSE. The last
    // row has a version but a root name the handler does not know.
    const Case cases[] = {
        {"all present", "<c z=\"3\" ctmver=\"12\" pc=\"2\"/>", S_OK, 3, 12, 2},
        {"minus skipped", "<c z=\"-5\" ctmver=\"x\" pc=\"\"/>", S_OK, 5, 0, 0},
        {"version missing", "<c ctmver=\"1\"/>", S_FALSE, 0, 0, 0},
        {"version empty", "<c z=\"\"/>", S_FALSE, 0, 0, 0},
        {"root not in vocabulary", "<ConfigData z=\"1\"/>", S_FALSE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CCfgXmlHandler handler;
        ASSERT_EQ(handler.Load(Write("h.xml", c.root).c_str()), S_OK) << c.label;
        SHORT id = 0;
        DWORD version = 0;
        DWORD custom = 0;
        WORD category = 0;
        EXPECT_EQ(handler.ReadHeader(&id, &version, &custom, &category), c.result) << c.label;
        if (c.result == S_OK) {
            EXPECT_EQ(version, c.version) << c.label;
            EXPECT_EQ(custom, c.custom) << c.label;
            EXPECT_EQ(category, c.category) << c.label;
        }
    }
    CCfgXmlHandler empty;
    // With no document loaded there is nothing to write, so saving reports S_FALSE instead of an
    // error.
    EXPECT_EQ(empty.SaveFile(u"/tmp/x.xml"), S_FALSE);
    XmlNode element;
    EXPECT_EQ(empty.SetAttributeText(element, u"a", u"b"), E_INVALIDARG);
    CCfgXmlHandler noNamespaces;
    // This handler loads a root without attributes as S_OK, where the generic one answers S_FALSE.
    // The missing namespaces show up later: the list is null and setting an attribute gives E_FAIL
    // even on a valid node.
    ASSERT_EQ(noNamespaces.Load(Write("n.xml", "<c/>").c_str()), S_OK);
    EXPECT_EQ(noNamespaces.NamespaceList(), nullptr);
    EXPECT_EQ(noNamespaces.SetAttributeText(noNamespaces.Root(), u"a", u"b"), E_FAIL);
}

TEST_F(XmlHandlersTest, GenericNamespacedAttributesAreQualifiedAndDeclared)
{
    CZQXmlHandler handler;
    // The root carries two attributes with the local name k, one in urn:q and one in no namespace,
    // so a lookup that ignored the namespace could return the wrong value.
    ASSERT_EQ(handler.Load(Write("d.xml", "<z xmlns=\"" + Ns() + "\" xmlns:q=\"urn:q\" q:k=\"1\" k=\"2\"/>").c_str()),
              S_OK);
    std::u16string text;
    ASSERT_EQ(handler.GetAttributeText(handler.Root(), u"k", u"urn:q", &text), S_OK);
    EXPECT_EQ(text, u"1") << "the name is qualified with the URI's prefix";
    ASSERT_EQ(handler.GetAttributeText(handler.Root(), u"k", nullptr, &text), S_OK);
    EXPECT_EQ(text, u"2");

    CZQXmlHandler built;
    ASSERT_EQ(built.Create(kXmlDeclarationTarget, kXmlDeclarationData), S_OK);
    ASSERT_EQ(built.InitNamespaces(kConfigNamespaceUri), S_OK);
    XmlNode root;
    ASSERT_EQ(built.CreateRootElement(kConfigNamespaceUri, u"z", &root), S_OK);
    // Nothing has bound urn:p in this document. The prefix comes from the name p:a itself, and the
    // saved text must then declare it, or the output could not be read back as namespaced XML.
    ASSERT_EQ(built.SetAttributeText(root, u"p:a", u"urn:p", u"v"), S_OK);
    EXPECT_EQ(root.attributes().getNamedItem(u"p:a").namespaceURI(), u"urn:p");
    std::string saved = zq::WideToUtf8(built.Document()->xml());
    EXPECT_NE(saved.find("xmlns:p=\"urn:p\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("p:a=\"v\""), std::string::npos) << saved;
}
