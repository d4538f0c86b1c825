/*
 * Exercises the XML DOM behind CLSID_DOMDocument60 through its COM interfaces: building trees,
 * loading text, editing nodes and attributes, and writing to streams. The fixture initialises COM
 * on the thread and creates a fresh document before a test body runs, then releases it before COM
 * is shut down. Interface pointers live in Ref and strings in DomComText, so an ASSERT that leaves
 * a test early still frees them. Many results are checked by serialising a node with get_xml or
 * the document with StreamText.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Com.h"
#include "platform/Stream.h"
#include "platform/Variant.h"
#include "platform/WinError.h"
#include "platform/xml/MsXml.h"

namespace {

constexpr char16_t kFramework[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
constexpr char16_t kKeywords[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";

// Releases a COM pointer at the end of its scope.
template <typename T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    // Not copyable: two Refs on one pointer would call Release twice for one reference.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        if (p)
            p->Release();
    }
    // Hands out the raw slot without releasing what it holds, so use it on an empty Ref; filling a
    // used one would leak the old reference.
    T** out() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// A BSTR freed at the end of its scope.
struct DomComText {
    BSTR b = nullptr;
    // Null text leaves b null, while u"" allocates a real BSTR of length 0. SysFreeString accepts
    // both.
    explicit DomComText(const char16_t* text = nullptr) : b(text ? SysAllocString(text) : nullptr) {}
    DomComText(const DomComText&) = delete;
    DomComText& operator=(const DomComText&) = delete;
    ~DomComText() { SysFreeString(b); }
    BSTR* out() { return &b; }
    // The length comes from the BSTR and not from a search for a terminator, so embedded nulls
    // would survive. A null BSTR reads as an empty string.
    std::u16string str() const { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }
};

VARIANT DomComNumber(LONG n)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// Wraps the object without AddRef, so the VARIANT borrows the caller's reference. Don't pass it to
// VariantClear, which would release a reference it does not own.
VARIANT Unknown(IUnknown* object)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    return v;
}

std::string ReadAll(IStream* stream)
{
    std::string out;
    // Seven bytes are fewer than the texts read here, so the loop also checks that the stream
    // keeps its position between reads: 19 bytes would arrive as 7, 7 and 5, and a read of 0 would
    // then end it.
    char chunk[7];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
        out.append(chunk, read);
    return out;
}

class DomComTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void**>(doc.out())),
                  S_OK);
    }
    void TearDown() override
    {
        // The Ref member is destroyed after TearDown, when COM is already shut down, so the
        // document is released by hand. Clearing p keeps ~Ref from releasing it again; a test that
        // drops the document itself leaves p null and skips this.
        if (doc.p) {
            doc.p->Release();
            doc.p = nullptr;
        }
        CoUninitialize();
    }

    bool Load(const char16_t* xml)
    {
        DomComText text(xml);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        // Success needs both the S_OK result and the VARIANT_TRUE flag. The flag starts as false,
        // so one left untouched counts as failure.
        return doc->loadXML(text.b, &loaded) == S_OK && loaded == VARIANT_TRUE;
    }
    std::string StreamText()
    {
        Ref<IStream> stream;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and would not
        // compile in a function that returns a string.
        EXPECT_EQ(doc->QueryInterface(IID_IStream, reinterpret_cast<void**>(stream.out())), S_OK);
        return stream ? ReadAll(stream.p) : std::string();
    }
    Ref<IXMLDOMDocument2> doc;
};

TEST(DomComClassTest, NeedsAnInitialisedThread)
{
    // Starts as a non-null marker, so the last check proves that the failed call wrote null to it.
    // This is a plain TEST, so the fixture has not called CoInitializeEx.
    IXMLDOMDocument2* doc = reinterpret_cast<IXMLDOMDocument2*>(0x1);
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                               reinterpret_cast<void**>(&doc)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(doc, nullptr);
}

TEST_F(DomComTest, BuildsANamespacedDocumentWhoseStreamIsUtf8WithTheDeclaration)
{
    DomComText xmlTarget(u"xml");
    DomComText xmlData(u"version=\"1.0\" encoding=\"UTF-8\"");
    Ref<IXMLDOMProcessingInstruction> declaration;
    ASSERT_EQ(doc->createProcessingInstruction(xmlTarget.b, xmlData.b, declaration.out()), S_OK);
    ASSERT_EQ(doc->appendChild(declaration.p, nullptr), S_OK);

    DomComText rootName(u"psf:PrintCapabilities");
    DomComText framework(kFramework);
    Ref<IXMLDOMNode> rootNode;
    ASSERT_EQ(doc->createNode(DomComNumber(NODE_ELEMENT), rootName.b, framework.b, rootNode.out()), S_OK);
    ASSERT_EQ(doc->appendChild(rootNode.p, nullptr), S_OK);
    Ref<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);

    DomComText declName(u"xmlns:psk");
    DomComText empty(u"");
    Ref<IXMLDOMNode> declNode;
    // The namespace declaration is made as an attribute with an empty namespace string, then
    // queried for IXMLDOMAttribute, the interface that setAttributeNode takes.
    ASSERT_EQ(doc->createNode(DomComNumber(NODE_ATTRIBUTE), declName.b, empty.b, declNode.out()), S_OK);
    Ref<IXMLDOMAttribute> decl;
    ASSERT_EQ(declNode->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(decl.out())), S_OK);
    VARIANT keywords;
    VariantInit(&keywords);
    keywords.vt = VT_BSTR;
    keywords.bstrVal = SysAllocString(kKeywords);
    ASSERT_EQ(decl->put_value(keywords), S_OK);
    // The BSTR is freed here, before the stream is read, so the attribute must hold its own copy
    // of the keywords namespace.
    VariantClear(&keywords);
    ASSERT_EQ(root->setAttributeNode(decl.p, nullptr), S_OK);

    DomComText version(u"version");
    // The number goes in as VT_I4 and comes out in the stream as the text "1".
    ASSERT_EQ(root->setAttribute(version.b, DomComNumber(1)), S_OK);

    // The element made in the framework namespace gets its declaration where
    // the tree lacks one.
    EXPECT_EQ(StreamText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                            "<psf:PrintCapabilities xmlns:psf=\"" +
                                std::string(kFramework, kFramework + std::char_traits<char16_t>::length(kFramework)) +
                                "\" xmlns:psk=\"" +
                                std::string(kKeywords, kKeywords + std::char_traits<char16_t>::length(kKeywords)) +
                                "\" version=\"1\"/>\r\n");
    DomComText uri;
    ASSERT_EQ(root->get_namespaceURI(uri.out()), S_OK);
    EXPECT_EQ(uri.str(), kFramework);
}

TEST_F(DomComTest, StreamOfADocumentWithoutDeclarationStillOpensWithOne)
{
    ASSERT_TRUE(Load(u"<a><b/></a>"));
    // The loaded text has no declaration and no line breaks. The stream adds both, ending the
    // declaration and the root element with CRLF.
    EXPECT_EQ(StreamText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a><b/></a>\r\n");
}

TEST_F(DomComTest, OneNodeIsOneObjectAndOutlivesItsDocumentReference)
{
    ASSERT_TRUE(Load(u"<p:r xmlns:p=\"urn:p\"><p:f name=\"x\"/><p:f name=\"y\"/></p:r>"));
    Ref<IXMLDOMElement> root;
    Ref<IXMLDOMElement> again;
    ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);
    ASSERT_EQ(doc->get_documentElement(again.out()), S_OK);
    // Both pointers are cast to the same interface before the comparison; equality means that
    // asking twice yields one object.
    EXPECT_EQ(static_cast<IXMLDOMNode*>(root.p), static_cast<IXMLDOMNode*>(again.p));

    DomComText name(u"p:f");
    Ref<IXMLDOMNodeList> list;
    ASSERT_EQ(root->getElementsByTagName(name.b, list.out()), S_OK);
    long length = 0;
    ASSERT_EQ(list->get_length(&length), S_OK);
    EXPECT_EQ(length, 2);
    Ref<IXMLDOMNode> first;
    Ref<IXMLDOMNode> firstChild;
    ASSERT_EQ(list->get_item(0, first.out()), S_OK);
    ASSERT_EQ(root->get_firstChild(firstChild.out()), S_OK);
    EXPECT_EQ(first.p, firstChild.p);
    Ref<IXMLDOMNode> none;
    // Index 2 is one past the last of two entries: the answer is S_FALSE with a null node, not an
    // error code.
    EXPECT_EQ(list->get_item(2, none.out()), S_FALSE);
    EXPECT_FALSE(none);

    // Drops the fixture's document reference while root, list and first are still held; these must
    // keep the tree alive. p is set to null so that TearDown does not release it a second time.
    doc.p->Release();
    doc.p = nullptr;
    Ref<IXMLDOMDocument> owner;
    ASSERT_EQ(first->get_ownerDocument(owner.out()), S_OK);
    Ref<IXMLDOMElement> ownerRoot;
    ASSERT_EQ(owner->get_documentElement(ownerRoot.out()), S_OK);
    EXPECT_EQ(static_cast<IXMLDOMNode*>(ownerRoot.p), static_cast<IXMLDOMNode*>(root.p));
    DomComText xml;
    ASSERT_EQ(first->get_xml(xml.out()), S_OK);
    EXPECT_EQ(xml.str(), u"<p:f name=\"x\"/>");
}

TEST_F(DomComTest, AttributesAnswerNamesPrefixesAndMissingOnes)
{
    ASSERT_TRUE(Load(u"<r xmlns:q=\"urn:q\" name=\"q:v\"/>"));
    Ref<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);
    DomComText missing(u"other");
    VARIANT value;
    // value is not initialised beforehand, so the call itself must set VT_NULL for a missing
    // attribute.
    EXPECT_EQ(root->getAttribute(missing.b, &value), S_FALSE);
    EXPECT_EQ(value.vt, VT_NULL);
    DomComText name(u"name");
    ASSERT_EQ(root->getAttribute(name.b, &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), u"q:v");
    VariantClear(&value);

    Ref<IXMLDOMNamedNodeMap> attributes;
    ASSERT_EQ(root->get_attributes(attributes.out()), S_OK);
    long length = 0;
    ASSERT_EQ(attributes->get_length(&length), S_OK);
    // A namespace declaration counts as an attribute: xmlns:q and name make 2, in document order,
    // so item 0 is the declaration with prefix xmlns and base name q.
    ASSERT_EQ(length, 2);
    Ref<IXMLDOMNode> declaration;
    ASSERT_EQ(attributes->get_item(0, declaration.out()), S_OK);
    DomComText prefix;
    DomComText base;
    ASSERT_EQ(declaration->get_prefix(prefix.out()), S_OK);
    ASSERT_EQ(declaration->get_baseName(base.out()), S_OK);
    EXPECT_EQ(prefix.str(), u"xmlns");
    EXPECT_EQ(base.str(), u"q");
    DOMNodeType type = NODE_INVALID;
    ASSERT_EQ(declaration->get_nodeType(&type), S_OK);
    EXPECT_EQ(type, NODE_ATTRIBUTE);
}

TEST_F(DomComTest, AnAttributeObjectSetOnAnElementStandsForTheAttributeThere)
{
    ASSERT_TRUE(Load(u"<r/>"));
    Ref<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);
    DomComText name(u"count");
    Ref<IXMLDOMAttribute> attribute;
    ASSERT_EQ(doc->createAttribute(name.b, attribute.out()), S_OK);
    ASSERT_EQ(attribute->put_value(DomComNumber(1)), S_OK);
    ASSERT_EQ(root->setAttributeNode(attribute.p, nullptr), S_OK);
    // The object is changed after it was attached and the element then shows 2, so it refers to
    // the live attribute and not to a snapshot.
    ASSERT_EQ(attribute->put_value(DomComNumber(2)), S_OK);
    DomComText xml;
    ASSERT_EQ(root->get_xml(xml.out()), S_OK);
    EXPECT_EQ(xml.str(), u"<r count=\"2\"/>");
}

TEST_F(DomComTest, ARemovedAttributeObjectKeepsItsNameAndValue)
{
    ASSERT_TRUE(Load(u"<r a=\"1\" b=\"2\"/>"));
    Ref<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);
    DomComText name(u"a");
    Ref<IXMLDOMAttribute> attribute;
    ASSERT_EQ(root->getAttributeNode(name.b, attribute.out()), S_OK);
    ASSERT_EQ(root->removeAttribute(name.b), S_OK);
    // Removing an attribute that is already gone is no error, just S_FALSE.
    EXPECT_EQ(root->removeAttribute(name.b), S_FALSE);
    VARIANT value;
    // The object was fetched before the removal and still answers 1, though the element no longer
    // has the attribute.
    ASSERT_EQ(attribute->get_value(&value), S_OK);
    EXPECT_EQ(std::u16string(value.bstrVal), u"1");
    VariantClear(&value);
    DomComText xml;
    ASSERT_EQ(root->get_xml(xml.out()), S_OK);
    EXPECT_EQ(xml.str(), u"<r b=\"2\"/>");
}

TEST_F(DomComTest, ReplaceRemoveAndInsertWorkOnDirectChildrenOnly)
{
    ASSERT_TRUE(Load(u"<r><a><deep/></a><b/></r>"));
    Ref<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);
    Ref<IXMLDOMNode> a;
    Ref<IXMLDOMNode> deep;
    ASSERT_EQ(root->get_firstChild(a.out()), S_OK);
    ASSERT_EQ(a->get_firstChild(deep.out()), S_OK);

    DomComText cName(u"c");
    Ref<IXMLDOMElement> c;
    ASSERT_EQ(doc->createElement(cName.b, c.out()), S_OK);
    Ref<IXMLDOMNode> replaced;
    // deep is a grandchild of root, so it cannot be replaced there. The failed call leaves
    // replaced null, which lets the next call reuse it.
    EXPECT_EQ(root->replaceChild(c.p, deep.p, replaced.out()), E_FAIL);
    EXPECT_FALSE(replaced);
    ASSERT_EQ(root->replaceChild(c.p, a.p, replaced.out()), S_OK);
    EXPECT_EQ(replaced.p, a.p);
    Ref<IXMLDOMNode> parent;
    EXPECT_EQ(a->get_parentNode(parent.out()), S_FALSE);

    Ref<IXMLDOMNode> b;
    ASSERT_EQ(c->get_nextSibling(b.out()), S_OK);
    // The children are now c and b. Putting the detached a before b gives c, a, b, and removing b
    // leaves the c and a of the final text. deep moves back in with a and is again a grandchild,
    // so removing it from root fails.
    ASSERT_EQ(root->insertBefore(a.p, Unknown(b.p), nullptr), S_OK);
    EXPECT_EQ(root->removeChild(deep.p, nullptr), E_FAIL);
    Ref<IXMLDOMNode> removed;
    ASSERT_EQ(root->removeChild(b.p, removed.out()), S_OK);
    EXPECT_EQ(removed.p, b.p);
    DomComText xml;
    ASSERT_EQ(root->get_xml(xml.out()), S_OK);
    EXPECT_EQ(xml.str(), u"<r><c/><a><deep/></a></r>");
}

TEST_F(DomComTest, AFailedLoadTellsWhyAndEmptiesTheDocument)
{
    ASSERT_TRUE(Load(u"<r/>"));
    Ref<IXMLDOMElement> oldRoot;
    ASSERT_EQ(doc->get_documentElement(oldRoot.out()), S_OK);
    // The unclosed element makes the load fail, and the earlier tree goes too: get_documentElement
    // below answers S_FALSE and not the old root.
    EXPECT_FALSE(Load(u"<r><unclosed></r>"));
    Ref<IXMLDOMParseError> error;
    ASSERT_EQ(doc->get_parseError(error.out()), S_OK);
    long code = 0;
    DomComText reason;
    ASSERT_EQ(error->get_errorCode(&code), S_OK);
    ASSERT_EQ(error->get_reason(reason.out()), S_OK);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(reason.str().empty());
    Ref<IXMLDOMElement> root;
    EXPECT_EQ(doc->get_documentElement(root.out()), S_FALSE);
    // An element of the earlier tree is still a usable node.
    DomComText name;
    ASSERT_EQ(oldRoot->get_nodeName(name.out()), S_OK);
    EXPECT_EQ(name.str(), u"r");
    // A DOCTYPE that declares an external entity must fail the load as a whole, not yield a
    // document with the reference left empty.
    EXPECT_FALSE(Load(u"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>"));
}

TEST_F(DomComTest, SavesToAndLoadsFromAStream)
{
    ASSERT_TRUE(Load(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\u00e9\"/>"));
    Ref<IStream> stream;
    stream.p = SHCreateMemStream(nullptr, 0);
    ASSERT_TRUE(stream);
    ASSERT_EQ(doc->save(Unknown(stream.p)), S_OK);
    // Zeroed, so both seeks go to offset 0. Without the first, reading would begin where saving
    // stopped; without the second, load would start behind the bytes that ReadAll consumed.
    LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(ReadAll(stream.p), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"\xc3\xa9\"/>\r\n");

    Ref<IXMLDOMDocument2> other;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                               reinterpret_cast<void**>(other.out())),
              S_OK);
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(other->load(Unknown(stream.p), &loaded), S_OK);
    EXPECT_EQ(loaded, VARIANT_TRUE);
    DomComText xml;
    ASSERT_EQ(other->get_xml(xml.out()), S_OK);
    // In UTF-16 the accented letter is one unit, against the two bytes C3 A9 in the stream. The
    // declaration and the CRLF line ends are the same.
    EXPECT_EQ(xml.str(), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"\u00e9\"/>\r\n");
}

TEST_F(DomComTest, CreateNodeTakesKindNumbersAndNamesAndRefusesOthers)
{
    DomComText name(u"x");
    DomComText empty(u"");
    VARIANT kind;
    VariantInit(&kind);
    kind.vt = VT_BSTR;
    // The kind may be given as a name as well as a number: "comment" yields NODE_COMMENT.
    kind.bstrVal = SysAllocString(u"comment");
    Ref<IXMLDOMNode> comment;
    ASSERT_EQ(doc->createNode(kind, name.b, empty.b, comment.out()), S_OK);
    VariantClear(&kind);
    DOMNodeType type = NODE_INVALID;
    ASSERT_EQ(comment->get_nodeType(&type), S_OK);
    EXPECT_EQ(type, NODE_COMMENT);
    Ref<IXMLDOMNode> bad;
    // A kind that createNode does not make is an invalid argument, while a malformed name, here
    // one with a space, gives E_FAIL. bad stays null after both calls, so it can be passed twice.
    EXPECT_EQ(doc->createNode(DomComNumber(NODE_ENTITY), name.b, empty.b, bad.out()), E_INVALIDARG);
    DomComText badName(u"a b");
    EXPECT_EQ(doc->createNode(DomComNumber(NODE_ELEMENT), badName.b, empty.b, bad.out()), E_FAIL);
    EXPECT_FALSE(bad);
}

TEST_F(DomComTest, NeverResolvesExternalsAndKeepsKnownProperties)
{
    EXPECT_EQ(doc->put_resolveExternals(VARIANT_FALSE), S_OK);
    // Turning external resolution on is refused openly, so a caller cannot believe it took effect;
    // turning it off is accepted.
    EXPECT_EQ(doc->put_resolveExternals(VARIANT_TRUE), E_NOTIMPL);
    DomComText language(u"SelectionLanguage");
    DomComText unknown(u"NoSuchProperty");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"XPath");
    EXPECT_EQ(doc->setProperty(language.b, value), S_OK);
    EXPECT_EQ(doc->setProperty(unknown.b, value), E_FAIL);
    VariantClear(&value);
    ASSERT_EQ(doc->getProperty(language.b, &value), S_OK);
    // The VARIANT given to setProperty was cleared above, so this text comes from the document's
    // own copy.
    EXPECT_EQ(std::u16string(value.bstrVal), u"XPath");
    VariantClear(&value);
}

} // namespace
