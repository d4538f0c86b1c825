/*
 * Checks how pairs of prefix and URI are stored and looked up, and how a handler bound to a print
 * ticket or capabilities document finds, reads and writes its elements. The first tests use a bare
 * CXmlNamespaceManager; the others share a fixture that gives its handler the preset namespaces
 * before a document is bound. A document must be bound, or created by the handler, before finders
 * and writers are called. S_FALSE is a success code that reports a lookup without a result, so the
 * tests compare handler results with exact codes instead of using SUCCEEDED.
 */
#include <gtest/gtest.h>

#include "platform/Stream.h"
#include "platform/WideString.h"
#include "printticket/PTXmlHandler.h"
#include "printticket/XmlNamespaceManager.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;

namespace {

std::string Narrow(const char16_t* text) { return zq::WideToUtf8(text); }

class XmlLayerTest : public ::testing::Test {
protected:
    // Exactly S_OK is asked for: S_FALSE would mean that COM was already initialised on this
    // thread by someone who had not released it. TearDown gives back this one initialisation.
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // Must come before the first Attach, because binding adds the presets that the root does
        // not declare yet.
        handler.SetPresetNamespaces(PresetNamespaceTable, kPresetNamespaceCount);
    }
    void TearDown() override { CoUninitialize(); }

    // Loads the text and makes it the handler's current document, in place of an earlier one. Some
    // tests drop the returned pointer and go on with the handler, so they rely on the handler to
    // keep the document alive.
    ComPtr<IXMLDOMDocument2> Bind(const std::u16string& xml)
    {
        ComPtr<IXMLDOMDocument2> document = zq::test::LoadDocument(xml);
        EXPECT_EQ(handler.Attach(document.get()), S_OK);
        return document;
    }
    // Searches with a null start element, which covers the bound document. A test for a name that
    // must not be found passes S_FALSE as expected and gets an empty pointer back.
    ComPtr<IXMLDOMElement> Find(const WCHAR* element, const WCHAR* name, const WCHAR* uri, HRESULT expected = S_OK)
    {
        ComPtr<IXMLDOMElement> found;
        EXPECT_EQ(handler.FindNamedElement(nullptr, element, name, uri, found.put()), expected);
        return found;
    }

    CPTXmlHandler handler;
};

// One URI may have several prefixes, and the first one added answers for it. Here urn:x has a and
// b, so FindPrefix gives a while FindUri still knows b.
TEST(XmlNamespaceManagerTest, KeepsTheFirstPairOfAUriAndItsMark)
{
    CXmlNamespaceManager manager;
    ASSERT_EQ(manager.AddNamespace(u"a", u"urn:x", 0), S_OK);
    ASSERT_EQ(manager.AddNamespace(u"b", u"urn:x", 1), S_OK);
    ASSERT_EQ(manager.AddNamespace(u"a", u"urn:x", 1), S_OK);
    std::u16string prefix;
    // Starts at 9, which is neither mark used here, so a call that leaves it untouched can't pass
    // for a right answer.
    DWORD mark = 9;
    ASSERT_EQ(manager.FindPrefix(u"urn:x", prefix, &mark), S_OK);
    EXPECT_EQ(prefix, u"a");
    EXPECT_EQ(mark, 0u) << "adding a known pair again changes nothing";
    // MarkDeclared needs the exact pair. It raises the mark of a from 0 to 1, but reports S_FALSE
    // for c, which was never added for this URI.
    EXPECT_EQ(manager.MarkDeclared(u"a", u"urn:x"), S_OK);
    ASSERT_EQ(manager.FindPrefix(u"urn:x", prefix, &mark), S_OK);
    EXPECT_EQ(mark, 1u);
    EXPECT_EQ(manager.MarkDeclared(u"c", u"urn:x"), S_FALSE);
    EXPECT_EQ(manager.FindPrefix(u"URN:X", prefix), S_FALSE) << "URIs compare exactly";
    std::u16string uri;
    EXPECT_EQ(manager.FindUri(u"b", uri), S_OK);
    EXPECT_EQ(uri, u"urn:x");
    EXPECT_EQ(manager.AddNamespace(nullptr, u"urn:x", 0), E_INVALIDARG);
}

// With thousands of pairs, a URI still finds the prefix of its first pair and
// a prefix the URI of its first pair, whatever came after them.
TEST(XmlNamespaceManagerTest, ManyPairsAnswerFromTheFirstOfEach)
{
    CXmlNamespaceManager manager;
    constexpr int kPairs = 20000;
    auto wide = [](const std::string& text) { return zq::Utf8ToWide(text); };
    for (int i = 0; i < kPairs; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(manager.AddNamespace(wide("p" + n).c_str(), wide("urn:" + n).c_str(), i % 2), S_OK);
        // The same URI under a later prefix, and the same prefix for a later URI.
        ASSERT_EQ(manager.AddNamespace(wide("q" + n).c_str(), wide("urn:" + n).c_str(), 1), S_OK);
        // Each round leaves p with two URIs and urn:n with two prefixes. For n = 5, p5 has urn:5
        // and urn:later:5, and urn:5 has p5 and q5.
        ASSERT_EQ(manager.AddNamespace(wide("p" + n).c_str(), wide("urn:later:" + n).c_str(), 1), S_OK);
    }
    // The step samples 21 of the 20000 rounds, from 0 to 19940. As 997 is odd, i is even and odd
    // in turn, so both marks are looked at.
    for (int i = 0; i < kPairs; i += 997) {
        const std::string n = std::to_string(i);
        std::u16string prefix;
        DWORD mark = 9;
        ASSERT_EQ(manager.FindPrefix(wide("urn:" + n).c_str(), prefix, &mark), S_OK);
        EXPECT_EQ(prefix, wide("p" + n));
        EXPECT_EQ(mark, static_cast<DWORD>(i % 2));
        // The two directions need not mirror each other: urn:later:n leads to p and its number,
        // while that same prefix leads back to urn:n, its earlier URI.
        ASSERT_EQ(manager.FindPrefix(wide("urn:later:" + n).c_str(), prefix), S_OK);
        EXPECT_EQ(prefix, wide("p" + n));
        std::u16string uri;
        ASSERT_EQ(manager.FindUri(wide("p" + n).c_str(), uri), S_OK);
        EXPECT_EQ(uri, wide("urn:" + n));
        ASSERT_EQ(manager.FindUri(wide("q" + n).c_str(), uri), S_OK);
        EXPECT_EQ(uri, wide("urn:" + n));
    }
    // The loop adds prefixes starting with p or q, so r1 is unknown and both lookups must end in
    // S_FALSE.
    std::u16string none;
    EXPECT_EQ(manager.FindUri(u"r1", none), S_FALSE);
    EXPECT_EQ(manager.FindPrefix(u"urn:none", none), S_FALSE);
}

// Compares the whole serialised text, so a changed order of declarations, another line ending, a
// byte order mark or an extra attribute makes it fail.
TEST_F(XmlLayerTest, NewCapabilitiesDocumentIsExactlyTheDeclarationAndTheRoot)
{
    ComPtr<IXMLDOMDocument2> document;
    ASSERT_EQ(handler.CreateCapabilitiesDocument(document.put()), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(document->QueryInterface(IID_IStream, stream.putVoid()), S_OK);
    std::string text;
    char chunk[64];
    ULONG read = 0;
    // The text is longer than one chunk, so it is gathered over several reads. A stream may report
    // its end as S_OK or S_FALSE, and both count as success, so the loop ends on a read of zero
    // bytes.
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
        text.append(chunk, read);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<psf:PrintCapabilities xmlns:psf=\"" +
                        Narrow(kFrameworkNamespace) + "\" xmlns:xsi=\"" + Narrow(kXsiNamespace) + "\" xmlns:xsd=\"" +
                        Narrow(kXsdNamespace) + "\" xmlns:ns0000=\"" + Narrow(kPrivateNamespace) + "\" xmlns:psk=\"" +
                        Narrow(kKeywordsNamespace) + "\" xmlns:bpe=\"" + Narrow(kBpeNamespace) +
                        "\" version=\"1\"/>\r\n");
    // Creating the document also binds it: Root works without a call of Attach.
    EXPECT_EQ(handler.Root() != nullptr, true);
}

TEST_F(XmlLayerTest, TicketWithItsOwnFrameworkPrefixIsReadAndWrittenWithIt)
{
    // The ticket calls the framework namespace p and the keyword namespace k, neither of which is
    // the preset prefix. Lookups therefore have to go by URI and take the spelling from the
    // document.
    ComPtr<IXMLDOMDocument2> ticket = Bind(u"<p:PrintTicket xmlns:p=\"" + std::u16string(kFrameworkNamespace) +
                                           u"\" xmlns:k=\"" + kKeywordsNamespace +
                                           u"\"><p:Feature name=\"k:PageOrientation\"><p:Option name=\"k:Landscape\"/>"
                                           u"</p:Feature></p:PrintTicket>");
    ComPtr<IXMLDOMElement> feature = Find(u"Feature", u"PageOrientation", kKeywordsNamespace);
    ASSERT_TRUE(feature);
    KeywordName option;
    ASSERT_EQ(handler.GetSelectedOption(feature.get(), option.name, option.uri), S_OK);
    EXPECT_EQ(option, (KeywordName{u"Landscape", kKeywordsNamespace}));

    // The new element takes p from the ticket, while its name needs the private namespace, which
    // the ticket did not declare. The preset prefix ns0000 serves for that one.
    ASSERT_EQ(handler.AddFeature(handler.Root(), u"JobSorting", kPrivateNamespace, nullptr, kAppendToParent), S_OK);
    const std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_NE(xml.find("<p:Feature name=\"ns0000:JobSorting\"/>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("xmlns:psf="), std::string::npos) << "the ticket's own prefix serves: " << xml;
    EXPECT_EQ(xml.find("xmlns:psk="), std::string::npos) << xml;
    EXPECT_NE(xml.find("xmlns:ns0000="), std::string::npos) << xml;
}

// Binding the bound document again keeps what was read of its root while
// the root stays as the handler left it, and reads the declarations anew
// once anyone else added or removed one.
TEST_F(XmlLayerTest, BindingTheSameDocumentAgainFollowsItsRootsDeclarations)
{
    ComPtr<IXMLDOMDocument2> document = Bind(u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(kFrameworkNamespace) +
                                             u"\" xmlns:a=\"urn:a\"/>");
    ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(document->get_documentElement(root.put()), S_OK);
    // Asks the handler for its namespaces on each call, so the answer reflects the latest bind. A
    // failed lookup becomes (none), which lets one comparison cover both outcomes.
    auto uriOf = [&](const WCHAR* prefix) {
        std::u16string uri;
        return handler.Namespaces()->FindUri(prefix, uri) == S_OK ? uri : u"(none)";
    };
    const std::string once = zq::test::RootXml(document.get());
    ASSERT_EQ(handler.Attach(document.get()), S_OK);
    // The first bind already wrote the missing presets to the root. A second bind that added them
    // again, or under new prefixes, would change this text.
    EXPECT_EQ(zq::test::RootXml(document.get()), once) << "the presets are declared once";
    EXPECT_EQ(uriOf(u"a"), u"urn:a");

    zq::BstrString added(u"xmlns:b");
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"urn:b");
    // The attribute is set on the root directly, behind the handler's back, so only the next
    // Attach can notice it.
    ASSERT_EQ(root->setAttribute(added.get(), value), S_OK);
    // The caller still owns a VARIANT passed as an input argument, so the string from
    // SysAllocString is freed here.
    VariantClear(&value);
    ASSERT_EQ(handler.Attach(document.get()), S_OK);
    EXPECT_EQ(uriOf(u"b"), u"urn:b") << "a declaration added since the last bind";

    zq::BstrString removed(u"xmlns:a");
    ASSERT_EQ(root->removeAttribute(removed.get()), S_OK);
    ASSERT_EQ(handler.Attach(document.get()), S_OK);
    EXPECT_EQ(uriOf(u"a"), u"(none)") << "a declaration removed since the last bind";
    // Reading the root anew drops a but must keep b, which is still declared.
    EXPECT_EQ(uriOf(u"b"), u"urn:b");

    // Another document is always read.
    Bind(u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(kFrameworkNamespace) + u"\" xmlns:c=\"urn:c\"/>");
    // The urn:b pair belonged to the former document. Pairs carried over would yield prefixes that
    // the new root does not declare.
    EXPECT_EQ(uriOf(u"b"), u"(none)");
    EXPECT_EQ(uriOf(u"c"), u"urn:c");
}

// The root keeps its unprefixed name and gains nothing but the declarations. Their order is the
// same as in a new capabilities document.
TEST_F(XmlLayerTest, TicketWithoutDeclarationsGetsTheSixInPresetOrder)
{
    ComPtr<IXMLDOMDocument2> ticket = Bind(u"<PrintTicket/>");
    EXPECT_EQ(zq::test::RootXml(ticket.get()),
              "<PrintTicket xmlns:psf=\"" + Narrow(kFrameworkNamespace) + "\" xmlns:xsi=\"" + Narrow(kXsiNamespace) +
                  "\" xmlns:xsd=\"" + Narrow(kXsdNamespace) + "\" xmlns:ns0000=\"" + Narrow(kPrivateNamespace) +
                  "\" xmlns:psk=\"" + Narrow(kKeywordsNamespace) + "\" xmlns:bpe=\"" + Narrow(kBpeNamespace) + "\"/>");
}

TEST_F(XmlLayerTest, FrameworkElementsInADefaultNamespaceAreNotFound)
{
    // By the rules of XML these elements are in the framework namespace, yet the search must miss
    // them, as it matches elements written with a prefix. The psk names are declared, so the
    // missing element prefix is what makes the difference.
    Bind(u"<PrintTicket xmlns=\"" + std::u16string(kFrameworkNamespace) + u"\" xmlns:psk=\"" + kKeywordsNamespace +
         u"\"><Feature name=\"psk:PageOrientation\"><Option name=\"psk:Portrait\"/></Feature></PrintTicket>");
    EXPECT_FALSE(Find(u"Feature", u"PageOrientation", kKeywordsNamespace, S_FALSE));
}

TEST_F(XmlLayerTest, ABindingOfAPresetPrefixToAnotherNamespaceIsKept)
{
    // Here psk already stands for urn:vendor and is used by a child, so giving it another URI
    // would change what that child means. The keyword namespace is declared as psk1 instead.
    ComPtr<IXMLDOMDocument2> ticket = Bind(u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(kFrameworkNamespace) +
                                           u"\" xmlns:psk=\"urn:vendor\"><psk:x/></psf:PrintTicket>");
    const std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_NE(xml.find("xmlns:psk=\"urn:vendor\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("xmlns:psk1=\"" + Narrow(kKeywordsNamespace) + "\""), std::string::npos) << xml;
    std::u16string qualified;
    // Names made after the bind must use the replacement prefix; psk:Portrait would name something
    // in urn:vendor.
    ASSERT_EQ(handler.MakeQualifiedName(u"Portrait", kKeywordsNamespace, qualified), S_OK);
    EXPECT_EQ(qualified, u"psk1:Portrait");
}

TEST_F(XmlLayerTest, SelectedOptionIsTheFirstNamedOneAndNeedsADeclaredPrefix)
{
    struct Case {
        const char* label;
        std::u16string options;
        HRESULT expected;
        std::u16string name;
    };
    // A nameless option is passed over while a later one has a name. No option at all is S_FALSE,
    // but options without a usable name are E_FAIL, so a caller can tell an empty feature from a
    // malformed one.
    const Case cases[] = {
        {"first named", u"<psf:Option/><psf:Option name=\"psk:A\"/><psf:Option name=\"psk:B\"/>", S_OK, u"A"},
        {"no option", u"", S_FALSE, u""},
        {"no prefix", u"<psf:Option name=\"A\"/>", E_FAIL, u""},
        {"undeclared prefix", u"<psf:Option name=\"zz:A\"/>", E_FAIL, u""},
        {"none named", u"<psf:Option/>", E_FAIL, u""},
    };
    for (const Case& c : cases) {
        Bind(zq::test::Ticket(u"<psf:Feature name=\"psk:PageOrientation\">" + c.options + u"</psf:Feature>"));
        // Bind has just replaced the document, so the feature has to be looked up again for each
        // case.
        ComPtr<IXMLDOMElement> feature = Find(u"Feature", u"PageOrientation", kKeywordsNamespace);
        ASSERT_TRUE(feature) << c.label;
        KeywordName option;
        EXPECT_EQ(handler.GetSelectedOption(feature.get(), option.name, option.uri), c.expected) << c.label;
        // The name is compared on success alone; the test asks nothing of the output after a
        // failure.
        if (c.expected == S_OK) {
            EXPECT_EQ(option.name, c.name) << c.label;
        }
    }
}

// Inner is nested in another feature and still has to be found. The two values of the parameter
// differ in type, which shows whether a reader goes by type or by position.
TEST_F(XmlLayerTest, FindersSearchAllDescendantsAndValuesByType)
{
    Bind(zq::test::Ticket(u"<psf:Feature name=\"psk:Outer\"><psf:Feature name=\"psk:Inner\"/></psf:Feature>"
                          u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\">"
                          u"<psf:Value xsi:type=\"xsd:string\">x</psf:Value>"
                          u"<psf:Value xsi:type=\"xsd:integer\"> -12abc</psf:Value></psf:ParameterInit>"
                          u"<psf:ParameterInit name=\"psk:Empty\"/>"));
    EXPECT_TRUE(Find(u"Feature", u"Inner", kKeywordsNamespace));
    ComPtr<IXMLDOMElement> init;
    ASSERT_EQ(handler.FindParameterInit(u"JobCopiesAllDocuments", kKeywordsNamespace, init.put()), S_OK);
    LONG number = 0;
    // Skips the string value that comes first and takes the xsd:integer one. Its text \" -12abc\"
    // has a leading blank and trailing letters; the number between them counts.
    ASSERT_EQ(handler.GetIntegerValue(init.get(), &number), S_OK);
    EXPECT_EQ(number, -12);
    std::u16string text;
    // A null type accepts the first value whatever its type, here the string x.
    ASSERT_EQ(handler.GetValueText(init.get(), text, nullptr), S_OK);
    EXPECT_EQ(text, u"x");
    // Asking for a type that none of the values has is E_FAIL, unlike the parameter below without
    // any value, which gives S_FALSE.
    EXPECT_EQ(handler.GetValueText(init.get(), text, u"boolean"), E_FAIL);
    ComPtr<IXMLDOMElement> empty;
    ASSERT_EQ(handler.FindParameterInit(u"Empty", kKeywordsNamespace, empty.put()), S_OK);
    EXPECT_EQ(handler.GetValueText(empty.get(), text, nullptr), S_FALSE);
}

TEST_F(XmlLayerTest, IntegerValuesBeyondThirtyTwoBitsAreHeldAtTheRangeEnds)
{
    struct Case {
        const char16_t* text;
        LONG number;
    };
    // 4294967303 is 2^32 + 7: a number that wrapped would read as 7.
    const Case cases[] = {
        {u"2147483647", 2147483647},       {u"2147483648", 2147483647},
        {u"4294967303", 2147483647},       {u"+99999999999999999999999999", 2147483647},
        {u"-2147483648", -2147483647 - 1}, {u"-2147483649", -2147483647 - 1},
        {u"-4294967303", -2147483647 - 1}, {u"-99999999999999999999999999x", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zq::WideToUtf8(c.text));
        Bind(zq::test::Ticket(u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\">"
                              u"<psf:Value xsi:type=\"xsd:integer\">" +
                              std::u16string(c.text) + u"</psf:Value></psf:ParameterInit>"));
        ComPtr<IXMLDOMElement> init;
        ASSERT_EQ(handler.FindParameterInit(u"JobCopiesAllDocuments", kKeywordsNamespace, init.put()), S_OK);
        LONG number = 0;
        ASSERT_EQ(handler.GetIntegerValue(init.get(), &number), S_OK);
        EXPECT_EQ(number, c.number);
    }
}

// Unlike the finders, this collection does not descend, so Nested is left out. A name with an
// undeclared prefix and an element without the framework prefix are skipped without failing the
// call. The list keeps document order and holds URIs in place of prefixes.
TEST_F(XmlLayerTest, ChildNamesAreTheRootsDirectChildrenWithResolvedNames)
{
    Bind(zq::test::Ticket(u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Feature name=\"psk:Nested\"/></psf:Feature>"
                          u"<psf:Feature name=\"zz:Undeclared\"/><psf:ParameterInit name=\"ns0000:JobUserName\"/>"
                          u"<psf:Feature name=\"ns0000:JobSorting\"/><Feature name=\"psk:NoPrefix\"/>"));
    KeywordList features;
    ASSERT_EQ(handler.CollectChildNames(handler.Root(), u"Feature", features), S_OK);
    EXPECT_EQ(features, (KeywordList{{u"PageMediaSize", kKeywordsNamespace}, {u"JobSorting", kPrivateNamespace}}));
    KeywordList inits;
    ASSERT_EQ(handler.CollectChildNames(handler.Root(), u"ParameterInit", inits), S_OK);
    EXPECT_EQ(inits, (KeywordList{{u"JobUserName", kPrivateNamespace}}));
}

TEST_F(XmlLayerTest, TypedValuesAndConstraintsUseTheDocumentsPrefixes)
{
    ComPtr<IXMLDOMDocument2> ticket = Bind(zq::test::Ticket(u""));
    ComPtr<IXMLDOMElement> option;
    // The calls below append to this one option, so the expected text depends on their order.
    ASSERT_EQ(handler.AddOption(handler.Root(), u"Portrait", kKeywordsNamespace, option.put()), S_OK);
    ASSERT_EQ(handler.SetConstrained(option.get(), u"None", kKeywordsNamespace), S_OK);
    ASSERT_EQ(handler.AddIntegerValue(option.get(), -7), S_OK);
    // A QName value is itself a prefixed name: the URI is turned into the document's prefix,
    // giving psk:PickOne, and the type is written with the xsd prefix.
    ASSERT_EQ(handler.AddTypedValue(option.get(), u"PickOne", kKeywordsNamespace, u"QName"), S_OK);
    ASSERT_EQ(handler.AddDisplayUIHide(option.get()), S_OK);
    const std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_NE(xml.find("<psf:Option name=\"psk:Portrait\" constrained=\"psk:None\">"
                       "<psf:Value xsi:type=\"xsd:integer\">-7</psf:Value>"
                       "<psf:Value xsi:type=\"xsd:QName\">psk:PickOne</psf:Value>"
                       "<psf:Property name=\"psk:DisplayUI\"><psf:Value xsi:type=\"xsd:string\">Hide</psf:Value>"
                       "</psf:Property></psf:Option>"),
              std::string::npos)
        << xml;
    // A URI without a declared prefix makes the call fail; no prefix is invented for it.
    EXPECT_EQ(handler.SetConstrained(option.get(), u"None", u"urn:unknown"), E_FAIL);
}

} // namespace
