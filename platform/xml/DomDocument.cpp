/*
 * Implements the XML document object: it makes nodes, loads and saves text or streams, and keeps a
 * small set of named properties. The tree and its live node objects sit together in core_. A load
 * first swaps in a new core through FreshTree, parses into it, and then lets LoadResult point
 * node_ at the new document node; that order matters. New nodes are made by the tree and handed to
 * Created, which wraps them as COM objects. Outgoing streams, whether asked for by QueryInterface
 * or filled by save, carry the text built by StreamText.
 */
#include "platform/xml/DomDocument.h"

#include <array>
#include <new>
#include <string_view>
#include <vector>

#include "platform/LastError.h"
#include "platform/MemoryStream.h"
#include "platform/WinError.h"
#include "platform/xml/DomNodeList.h"
#include "platform/xml/DomParseError.h"
#include "platform/xml/XmlNames.h"

namespace zq::xml {

namespace {

// It names UTF-8, so it may only precede text that came from xmlUtf8.
constexpr char kStreamDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
// 65536 bytes, the most that one Read or Write call is asked to move.
constexpr ULONG kStreamChunk = 0x10000;

// Names and numbers are looked up in the same table, so a kind that is not listed cannot be
// requested either way. A kind added to the table also needs a case in createNode, which otherwise
// answers E_INVALIDARG.
struct NodeKindName {
    std::u16string_view name;
    XmlNodeType type;
};

// clang-format off
constexpr NodeKindName kNodeKindNames[] = {
    {u"element", XmlNodeType::Element},
    {u"attribute", XmlNodeType::Attribute},
    {u"text", XmlNodeType::Text},
    {u"processinginstruction", XmlNodeType::ProcessingInstruction},
    {u"comment", XmlNodeType::Comment},
};
// clang-format on

// The node kind createNode is asked for; Invalid for anything else.
XmlNodeType RequestedKind(const VARIANT& type)
{
    LONG number = 0;
    // Just these integer types and strings are understood; a number passed as VT_R8 or by
    // reference, for instance, ends as Invalid.
    switch (type.vt) {
    case VT_I2: number = type.iVal; break;
    case VT_I4: number = type.lVal; break;
    case VT_INT: number = type.intVal; break;
    case VT_UI4: number = static_cast<LONG>(type.ulVal); break;
    case VT_UINT: number = static_cast<LONG>(type.uintVal); break;
    case VT_BSTR:
        for (const NodeKindName& kind : kNodeKindNames) {
            // The comparison is exact, case included: u"element" is found, u"Element" is not.
            if (kind.name == BstrText(type.bstrVal))
                return kind.type;
        }
        return XmlNodeType::Invalid;
    default: return XmlNodeType::Invalid;
    }
    for (const NodeKindName& kind : kNodeKindNames) {
        if (static_cast<LONG>(kind.type) == number)
            return kind.type;
    }
    return XmlNodeType::Invalid;
}

struct PropertyDefault {
    std::u16string_view name;
    std::u16string_view value;
};

// The accepted property names, each with the answer given until setProperty stores another. Values
// are kept as text, flags and numbers included, so MaxElementDepth is answered as the string 256.
constexpr PropertyDefault kProperties[] = {
    {u"SelectionLanguage", u"XPath"},     {u"SelectionNamespaces", u""},  {u"ProhibitDTD", u"true"},
    {u"AllowDocumentFunction", u"false"}, {u"AllowXsltScript", u"false"}, {u"NewParser", u"false"},
    {u"MaxElementDepth", u"256"},
};

// The match is exact, case included. The result points into the constant table, so it stays valid;
// null means the name is not a known property.
const PropertyDefault* FindProperty(std::u16string_view name)
{
    for (const PropertyDefault& property : kProperties) {
        if (property.name == name)
            return &property;
    }
    return nullptr;
}

// Spells a boolean as true or false, the form the defaults use, before VariantText gets a say. Any
// nonzero boolVal counts as true. A false result means the value could not be turned into text.
bool PropertyText(const VARIANT& value, std::u16string& text)
{
    if (value.vt == VT_BOOL) {
        text = value.boolVal ? u"true" : u"false";
        return true;
    }
    return VariantText(value, text);
}

// Appends to bytes, so after a failed read the vector may still hold the chunks read before it.
bool ReadWholeStream(IStream* stream, std::vector<BYTE>& bytes)
{
    std::array<BYTE, kStreamChunk> chunk{};
    for (;;) {
        ULONG read = 0;
        const HRESULT result = stream->Read(chunk.data(), kStreamChunk, &read);
        if (FAILED(result))
            return false;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
        // A read that does not fill the chunk ends the loop. A stream of exactly 65536 bytes
        // therefore takes a second read, which brings 0 bytes.
        if (read < kStreamChunk)
            return true;
    }
}

// The stream a load or save is given (one reference); null for another kind.
IStream* StreamOf(const VARIANT& target)
{
    IStream* stream = nullptr;
    // Only a plain VT_UNKNOWN is taken; a VT_DISPATCH is refused even if its object has an
    // IStream. On success QueryInterface has added the reference that load and save release.
    if (target.vt != VT_UNKNOWN || !target.punkVal ||
        FAILED(target.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))))
        return nullptr;
    return stream;
}

// Goes on after partial writes, moving done by what the stream really took. If it takes all it is
// offered, 70000 bytes go out as 65536 and then 4464.
HRESULT WriteWholeStream(IStream* stream, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // The minimum is taken in size_t, so the cast to ULONG cannot cut off a large remainder.
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(text.size() - done, kStreamChunk));
        ULONG written = 0;
        const HRESULT result = stream->Write(text.data() + done, chunk, &written);
        if (FAILED(result))
            return result;
        // A stream that reports success but takes nothing would keep this loop running forever, so
        // it is treated as full.
        if (written == 0)
            return STG_E_MEDIUMFULL;
        done += written;
    }
    return S_OK;
}

} // namespace

// The tree exists only once the base has been given its core, so the base starts with an empty
// node and the body sets the real one. There is no owner to pass; children get this document
// through OwnerForChildren.
CDomDocument::CDomDocument() : CDomNode(nullptr, std::make_shared<DomCore>(), XmlNode())
{
    node_ = core_->tree.documentNode();
}

void* CDomDocument::InterfaceFor(REFIID riid)
{
    if (riid == IID_IXMLDOMDocument || riid == IID_IXMLDOMDocument2)
        return static_cast<IXMLDOMDocument2*>(this);
    return CDomNode::InterfaceFor(riid);
}

// The class does not derive from IStream, so these ids are caught before the normal lookup. Each
// request gives a separate object with the text as it is now; later changes to the document do not
// show in it.
HRESULT STDMETHODCALLTYPE CDomDocument::QueryInterface(REFIID riid, void** object)
{
    if (object && (riid == IID_IStream || riid == IID_ISequentialStream))
        return NewStream(object);
    return CDomNode::QueryInterface(riid, object);
}

HRESULT CDomDocument::NewStream(void** object)
{
    *object = nullptr;
    // Building the text, copying it and making the stream can each run out of memory; the
    // exception must not leave a COM method, and *object stays null.
    try {
        const std::string text = StreamText();
        *object = static_cast<IStream*>(new CMemoryStream(std::vector<BYTE>(text.begin(), text.end())));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

std::string CDomDocument::StreamText()
{
    std::string text = core_->tree.xmlUtf8();
    const XmlNode first = node_.firstChild();
    // An existing declaration shows up as a processing instruction named xml at the very start. It
    // has to be recognised, because a second declaration in front of it would make the text
    // ill-formed.
    const bool declared = first.nodeType() == XmlNodeType::ProcessingInstruction && first.nodeName() == u"xml";
    return declared ? text : kStreamDeclaration + text;
}

// The old core ends here unless a node object still shares it, while node_ stays bound to the old
// tree until LoadResult runs. Nothing may use node_ in between.
XmlDocument& CDomDocument::FreshTree()
{
    core_ = std::make_shared<DomCore>();
    return core_->tree;
}

HRESULT CDomDocument::LoadResult(bool loaded, VARIANT_BOOL* result)
{
    // A load, even a failed one, replaces the tree's document node.
    node_ = core_->tree.documentNode();
    if (result)
        *result = loaded ? VARIANT_TRUE : VARIANT_FALSE;
    // Text that does not parse gives S_FALSE, which SUCCEEDED accepts, so a caller has to look at
    // the flag or the parse error.
    return loaded ? S_OK : S_FALSE;
}

// Common end of the create methods: it clears the out pointer, turns a null node from the tree
// into E_FAIL, and wraps a real one under the interface asked for.
HRESULT CDomDocument::Created(const XmlNode& node, REFIID riid, void** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    return node ? Wrap(node, riid, out) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CDomDocument::get_documentElement(IXMLDOMElement** element)
{
    return Wrap(core_->tree.documentElement(), IID_IXMLDOMElement, reinterpret_cast<void**>(element));
}

HRESULT STDMETHODCALLTYPE CDomDocument::putref_documentElement(IXMLDOMElement* element)
{
    XmlNode newRoot;
    if (!TreeNodeOf(element, newRoot))
        return E_INVALIDARG;
    const XmlNode oldRoot = core_->tree.documentElement();
    // A document has a single root, so an existing one is replaced where it stands, keeping its
    // place among comments and instructions around it. Appending is only for a document without a
    // root.
    const XmlNode placed = oldRoot ? node_.replaceChild(newRoot, oldRoot) : node_.appendChild(newRoot);
    return placed ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CDomDocument::createElement(BSTR name, IXMLDOMElement** element)
{
    return Created(core_->tree.createNode(XmlNodeType::Element, BstrText(name), u""), IID_IXMLDOMElement,
                   reinterpret_cast<void**>(element));
}

HRESULT STDMETHODCALLTYPE CDomDocument::createTextNode(BSTR text, IXMLDOMText** node)
{
    return Created(core_->tree.createTextNode(BstrText(text)), IID_IXMLDOMText, reinterpret_cast<void**>(node));
}

HRESULT STDMETHODCALLTYPE CDomDocument::createComment(BSTR text, IXMLDOMComment** node)
{
    return Created(core_->tree.createComment(BstrText(text)), IID_IXMLDOMComment, reinterpret_cast<void**>(node));
}

HRESULT STDMETHODCALLTYPE CDomDocument::createProcessingInstruction(BSTR target, BSTR data,
                                                                    IXMLDOMProcessingInstruction** node)
{
    // The target is checked before the tree is asked. Created is not reached on this path, so the
    // out pointer has to be cleared here.
    if (!IsValidQualifiedName(BstrText(target))) {
        if (node)
            *node = nullptr;
        return E_INVALIDARG;
    }
    return Created(core_->tree.createProcessingInstruction(BstrText(target), BstrText(data)),
                   IID_IXMLDOMProcessingInstruction, reinterpret_cast<void**>(node));
}

HRESULT STDMETHODCALLTYPE CDomDocument::createAttribute(BSTR name, IXMLDOMAttribute** attribute)
{
    return Created(core_->tree.createNode(XmlNodeType::Attribute, BstrText(name), u""), IID_IXMLDOMAttribute,
                   reinterpret_cast<void**>(attribute));
}

HRESULT STDMETHODCALLTYPE CDomDocument::getElementsByTagName(BSTR name, IXMLDOMNodeList** nodes)
{
    return DoElementsByTagName(name, nodes);
}

HRESULT STDMETHODCALLTYPE CDomDocument::createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node)
{
    if (!node)
        return E_INVALIDARG;
    *node = nullptr;
    XmlNode made;
    switch (RequestedKind(type)) {
    case XmlNodeType::Element:
        made = core_->tree.createNode(XmlNodeType::Element, BstrText(name), BstrText(namespaceURI));
        break;
    case XmlNodeType::Attribute:
        made = core_->tree.createNode(XmlNodeType::Attribute, BstrText(name), BstrText(namespaceURI));
        break;
    // Text and comment nodes have no name of their own: name and namespaceURI are ignored, and the
    // caller sets the content afterwards.
    case XmlNodeType::Text: made = core_->tree.createTextNode(u""); break;
    case XmlNodeType::Comment: made = core_->tree.createComment(u""); break;
    case XmlNodeType::ProcessingInstruction:
        // *node is already null here, so this return needs no clearing of its own, unlike the one
        // in createProcessingInstruction.
        if (!IsValidQualifiedName(BstrText(name)))
            return E_INVALIDARG;
        made = core_->tree.createProcessingInstruction(BstrText(name), u"");
        break;
    default: return E_INVALIDARG;
    }
    return Created(made, IID_IXMLDOMNode, reinterpret_cast<void**>(node));
}

HRESULT STDMETHODCALLTYPE CDomDocument::load(VARIANT source, VARIANT_BOOL* loaded)
{
    if (loaded)
        *loaded = VARIANT_FALSE;
    // FreshTree runs while the argument is evaluated, so core_ is already the new one when
    // LoadResult reads it.
    if (source.vt == VT_BSTR)
        return LoadResult(FreshTree().load(BstrText(source.bstrVal)), loaded);
    IStream* stream = StreamOf(source);
    if (!stream)
        return E_INVALIDARG;
    std::vector<BYTE> bytes;
    // The stream is read in full before FreshTree is called. A wrong source or a failed read thus
    // leaves the current document in place, whereas bytes that fail to parse have already replaced
    // it.
    const bool read = ReadWholeStream(stream, bytes);
    // Gives back the reference from StreamOf, on the failing path too.
    stream->Release();
    if (!read)
        return E_FAIL;
    return LoadResult(FreshTree().loadBytes(bytes.data(), bytes.size()), loaded);
}

// Reports on the tree now in core_. After a load that stopped at E_INVALIDARG or a failed read,
// that is still the result of the load before it.
HRESULT STDMETHODCALLTYPE CDomDocument::get_parseError(IXMLDOMParseError** error)
{
    if (!error)
        return E_INVALIDARG;
    *error = nullptr;
    try {
        *error = new CDomParseError(core_->tree.parseError());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDomDocument::get_async(VARIANT_BOOL* async)
{
    if (!async)
        return E_INVALIDARG;
    *async = async_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDomDocument::put_async(VARIANT_BOOL async)
{
    // Loading is always done by the time load returns; the flag is only kept.
    async_ = async ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDomDocument::loadXML(BSTR xml, VARIANT_BOOL* loaded)
{
    return LoadResult(FreshTree().loadXml(BstrText(xml)), loaded);
}

HRESULT STDMETHODCALLTYPE CDomDocument::save(VARIANT destination)
{
    if (destination.vt == VT_BSTR) {
        // Cleared first, so that an access error left by an earlier call is not taken for the
        // reason this save failed.
        SetLastError(ERROR_SUCCESS);
        if (core_->tree.save(BstrText(destination.bstrVal)))
            return S_OK;
        return GetLastError() == ERROR_ACCESS_DENIED ? E_ACCESSDENIED : E_FAIL;
    }
    IStream* stream = StreamOf(destination);
    if (!stream)
        return E_INVALIDARG;
    // Preset for the empty catch below: when memory runs out, this value stands and control still
    // reaches Release.
    HRESULT result = E_OUTOFMEMORY;
    try {
        result = WriteWholeStream(stream, StreamText());
    } catch (const std::bad_alloc&) {
    }
    stream->Release();
    return result;
}

HRESULT STDMETHODCALLTYPE CDomDocument::get_validateOnParse(VARIANT_BOOL* validate)
{
    if (!validate)
        return E_INVALIDARG;
    *validate = validateOnParse_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDomDocument::put_validateOnParse(VARIANT_BOOL validate)
{
    // There is no schema or DTD validation: a document type declaration is
    // refused on load whatever the flag says.
    validateOnParse_ = validate ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDomDocument::get_resolveExternals(VARIANT_BOOL* resolve)
{
    if (!resolve)
        return E_INVALIDARG;
    *resolve = VARIANT_FALSE;
    return S_OK;
}

// Only switching it off is accepted, which keeps the constant answer of get_resolveExternals true.
HRESULT STDMETHODCALLTYPE CDomDocument::put_resolveExternals(VARIANT_BOOL resolve)
{
    return resolve ? E_NOTIMPL : S_OK;
}

HRESULT STDMETHODCALLTYPE CDomDocument::setProperty(BSTR name, VARIANT value)
{
    const PropertyDefault* property = FindProperty(BstrText(name));
    std::u16string text;
    // An unknown name and a value without a text form both fail before the map is touched, so an
    // earlier setting survives.
    if (!property || !PropertyText(value, text))
        return E_FAIL;
    properties_[std::u16string(property->name)] = text;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDomDocument::getProperty(BSTR name, VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    // VariantInit overwrites without freeing, so the caller must not pass a variant that still
    // owns something. On failure it stays VT_EMPTY.
    VariantInit(value);
    const PropertyDefault* property = FindProperty(BstrText(name));
    if (!property)
        return E_FAIL;
    auto stored = properties_.find(std::u16string(property->name));
    // The view points into the map entry or the constant table, and both outlive the copy made by
    // NewBstr.
    const std::u16string_view text = stored != properties_.end() ? stored->second : property->value;
    const HRESULT result = NewBstr(text, &value->bstrVal);
    // The type is set only once the string exists, so a failed call never hands out a VT_BSTR
    // without one.
    if (SUCCEEDED(result))
        value->vt = VT_BSTR;
    return result;
}

} // namespace zq::xml
