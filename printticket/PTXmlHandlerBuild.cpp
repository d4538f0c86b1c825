// Creating the framework elements, values and attributes in the bound document.
#include "printticket/PTXmlHandler.h"

#include "platform/BstrString.h"
#include "platform/Variant.h"
#include "platform/WinError.h"
#include "services/CommonHelpers.h"

namespace PTProvider {

namespace {

// The longest LONG, -2147483648, takes 11 characters and a terminator, so 16 leaves room to spare.
constexpr std::size_t kIntegerChars = 16;

// createNode takes the node type as a VARIANT, so the enumeration value travels as a VT_I4. The
// variant owns nothing and needs no VariantClear.
VARIANT NodeKind(DOMNodeType type)
{
    VARIANT kind;
    VariantInit(&kind);
    kind.vt = VT_I4;
    kind.lVal = type;
    return kind;
}

// Positive answers of the DOM where a node was required count as failures.
HRESULT Required(HRESULT result) { return result == S_OK ? S_OK : (FAILED(result) ? result : E_FAIL); }

} // namespace

// Makes an attribute node that already holds its value but sits on no element yet; SetAttribute
// attaches it and has checked that value is not null. The out pointer is written only on success.
HRESULT CPTXmlHandler::NewAttributeNode(const std::u16string& name, const WCHAR* uri, const WCHAR* value,
                                        IXMLDOMAttribute** attribute)
{
    zq::BstrString qualified(name);
    zq::BstrString ns(uri ? uri : u"");
    zq::BstrString text(value);
    if (!qualified || !ns || !text)
        return E_OUTOFMEMORY;
    zq::ComPtr<IXMLDOMNode> node;
    // createNode takes the namespace beside the qualified name, so the attribute belongs to that
    // namespace and does not merely carry its prefix as text.
    HRESULT result = Required(document_->createNode(NodeKind(NODE_ATTRIBUTE), qualified.get(), ns.get(), node.put()));
    if (FAILED(result))
        return result;
    zq::ComPtr<IXMLDOMAttribute> made = node.As<IXMLDOMAttribute>(IID_IXMLDOMAttribute);
    if (!made)
        return E_FAIL;
    // The variant only borrows the BSTR that text owns. Calling VariantClear on it would free the
    // string a second time when text goes out of scope.
    VARIANT content;
    VariantInit(&content);
    content.vt = VT_BSTR;
    content.bstrVal = text.get();
    result = made->put_value(content);
    if (FAILED(result))
        return result;
    *attribute = made.detach();
    return S_OK;
}

// Works on the document passed in instead of document_, which lets CreateCapabilitiesRoot build a
// root through the same code. The namespace manager has to know the framework namespace by then,
// because the element name takes its prefix from there.
HRESULT CPTXmlHandler::CreateFrameworkElementIn(IXMLDOMDocument2* document, const WCHAR* localName,
                                                IXMLDOMElement** element) const
{
    std::u16string qualified;
    HRESULT result = MakeQualifiedName(localName, kFrameworkNamespace, qualified);
    if (FAILED(result))
        return result;
    zq::BstrString name(qualified);
    zq::BstrString ns(kFrameworkNamespace);
    if (!name || !ns)
        return E_OUTOFMEMORY;
    zq::ComPtr<IXMLDOMNode> node;
    result = Required(document->createNode(NodeKind(NODE_ELEMENT), name.get(), ns.get(), node.put()));
    if (FAILED(result))
        return result;
    zq::ComPtr<IXMLDOMElement> made = node.As<IXMLDOMElement>(IID_IXMLDOMElement);
    if (!made)
        return E_FAIL;
    *element = made.detach();
    return S_OK;
}

// Requires a bound document and returns an element that belongs to it but has no parent yet;
// placing it is up to the caller.
HRESULT CPTXmlHandler::CreateFrameworkElement(const WCHAR* localName, IXMLDOMElement** element)
{
    if (!localName || !element)
        return E_INVALIDARG;
    *element = nullptr;
    if (!document_)
        return E_FAIL;
    return CreateFrameworkElementIn(document_.get(), localName, element);
}

// Common path of the Feature, Option, Property, ScoredProperty and ParameterRef builders. The
// element is completed before it is appended, so a failure while naming it leaves the parent
// untouched. The caller's pointer is cleared first and filled last, hence null after a failure.
HRESULT CPTXmlHandler::AddNamedElement(const WCHAR* elementName, const WCHAR* name, const WCHAR* nameUri,
                                       IXMLDOMElement** element, IXMLDOMNode* parent, int appendMode)
{
    if (element)
        *element = nullptr;
    // kLeaveDetached ignores parent, so null is fine there; in that mode the element reaches the
    // caller only through the element argument.
    if (appendMode == kAppendToParent && !parent)
        return E_INVALIDARG;
    zq::ComPtr<IXMLDOMElement> made;
    HRESULT result = CreateFrameworkElement(elementName, made.put());
    if (FAILED(result))
        return result;
    // With a nameUri the value becomes a QName: if the manager holds the prefix psk for it,
    // DisplayName is written as psk:DisplayName. Without a nameUri the text is stored as given,
    // and a null name leaves the attribute out.
    if (name) {
        std::u16string value = name;
        if (nameUri && FAILED(result = MakeQualifiedName(name, nameUri, value)))
            return result;
        if (FAILED(result = SetAttribute(made.get(), u"name", nullptr, value.c_str())))
            return result;
    }
    if (appendMode == kAppendToParent && FAILED(result = Required(parent->appendChild(made.get(), nullptr))))
        return result;
    if (element)
        *element = made.detach();
    return S_OK;
}

HRESULT CPTXmlHandler::AddFeature(IXMLDOMNode* parent, const WCHAR* name, const WCHAR* nameUri,
                                  IXMLDOMElement** element, int appendMode)
{
    return AddNamedElement(u"Feature", name, nameUri, element, parent, appendMode);
}

HRESULT CPTXmlHandler::AddProperty(IXMLDOMNode* parent, const WCHAR* name, const WCHAR* nameUri,
                                   IXMLDOMElement** element)
{
    return AddNamedElement(u"Property", name, nameUri, element, parent, kAppendToParent);
}

HRESULT CPTXmlHandler::AddOption(IXMLDOMNode* parent, const WCHAR* name, const WCHAR* nameUri, IXMLDOMElement** element)
{
    return AddNamedElement(u"Option", name, nameUri, element, parent, kAppendToParent);
}

HRESULT CPTXmlHandler::AddScoredProperty(IXMLDOMNode* parent, const WCHAR* name, const WCHAR* nameUri,
                                         IXMLDOMElement** element)
{
    return AddNamedElement(u"ScoredProperty", name, nameUri, element, parent, kAppendToParent);
}

// AddNamedElement would accept a null name and write a reference without one, so the name is
// checked here.
HRESULT CPTXmlHandler::AddParameterRef(IXMLDOMNode* parent, const WCHAR* name)
{
    if (!parent || !name)
        return E_INVALIDARG;
    return AddNamedElement(u"ParameterRef", name, kKeywordsNamespace, nullptr, parent, kAppendToParent);
}

// Appends a Value that has no text yet; AddTypedValue is the variant that fills it. A null type
// leaves out the type attribute.
HRESULT CPTXmlHandler::AddValue(IXMLDOMNode* parent, const WCHAR* type, IXMLDOMElement** element)
{
    if (element)
        *element = nullptr;
    if (!parent)
        return E_INVALIDARG;
    zq::ComPtr<IXMLDOMElement> value;
    HRESULT result = CreateFrameworkElement(u"Value", value.put());
    if (FAILED(result))
        return result;
    if (type) {
        std::u16string qualified;
        // Two namespaces meet here: the attribute name is qualified with the xsi namespace and its
        // value with the xsd one, so integer ends up as xsi:type with the value xsd:integer under
        // those prefixes. The manager needs a prefix for both.
        if (FAILED(result = MakeQualifiedName(type, kXsdNamespace, qualified)) ||
            FAILED(result = SetAttribute(value.get(), u"type", kXsiNamespace, qualified.c_str())))
            return result;
    }
    if (FAILED(result = Required(parent->appendChild(value.get(), nullptr))))
        return result;
    if (element)
        *element = value.detach();
    return S_OK;
}

// Adds a text node after whatever the element already contains; existing text is not replaced.
HRESULT CPTXmlHandler::AppendQNameText(IXMLDOMNode* element, const WCHAR* text, const WCHAR* uri)
{
    if (!element || !text)
        return E_INVALIDARG;
    if (!document_)
        return E_FAIL;
    std::u16string content = text;
    // The text is prefixed only if a uri is given and a namespace manager exists. Plain values
    // such as numbers come with a null uri and go in unchanged.
    if (uri && namespaces_ && FAILED(MakeQualifiedName(text, uri, content)))
        return E_FAIL;
    zq::BstrString bstr(content);
    if (!bstr)
        return E_OUTOFMEMORY;
    zq::ComPtr<IXMLDOMText> node;
    HRESULT result = Required(document_->createTextNode(bstr.get(), node.put()));
    if (FAILED(result))
        return result;
    return Required(element->appendChild(node.get(), nullptr));
}

// The Value is in the parent before its text is added. The text must not be null, since
// AppendQNameText rejects that.
HRESULT CPTXmlHandler::AddTypedValue(IXMLDOMNode* parent, const WCHAR* text, const WCHAR* textUri, const WCHAR* type)
{
    zq::ComPtr<IXMLDOMElement> value;
    const HRESULT result = AddValue(parent, type, value.put());
    if (FAILED(result))
        return result;
    return AppendQNameText(value.get(), text, textUri);
}

HRESULT CPTXmlHandler::AddIntegerValue(IXMLDOMNode* parent, LONG number)
{
    WCHAR text[kIntegerChars] = {};
    const HRESULT result = FormatStringWHr(text, kIntegerChars, u"%d", number);
    if (FAILED(result))
        return result;
    // GetIntegerValue looks for this same type, so a number written here can be read back by it.
    return AddTypedValue(parent, text, nullptr, u"integer");
}

// Any nonzero flag counts as true. xsd:boolean is case-sensitive, so the words have to stay in
// lower case.
HRESULT CPTXmlHandler::AddBooleanValue(IXMLDOMNode* parent, BOOL flag)
{
    return AddTypedValue(parent, flag ? u"true" : u"false", nullptr, u"boolean");
}

// Only the Property's name is a QName. The display text is passed without a namespace, so it is
// written literally and gets no prefix.
HRESULT CPTXmlHandler::AddDisplayName(IXMLDOMNode* parent, const WCHAR* text)
{
    zq::ComPtr<IXMLDOMElement> property;
    const HRESULT result = AddProperty(parent, u"DisplayName", kKeywordsNamespace, property.put());
    if (FAILED(result))
        return result;
    return AddTypedValue(property.get(), text, nullptr, u"string");
}

HRESULT CPTXmlHandler::AddDisplayUIHide(IXMLDOMNode* parent)
{
    zq::ComPtr<IXMLDOMElement> property;
    const HRESULT result = AddProperty(parent, u"DisplayUI", kKeywordsNamespace, property.put());
    if (FAILED(result))
        return result;
    return AddTypedValue(property.get(), u"Hide", nullptr, u"string");
}

// The attribute name itself has no namespace, but its value is a QName and therefore needs a uri:
// with the prefix psk and the localName None it reads psk:None.
HRESULT CPTXmlHandler::SetConstrained(IXMLDOMElement* option, const WCHAR* localName, const WCHAR* uri)
{
    if (!option || !localName || !uri)
        return E_INVALIDARG;
    std::u16string prefix;
    if (FAILED(PrefixOf(uri, prefix)))
        return E_FAIL;
    return SetAttribute(option, u"constrained", nullptr, (prefix + u":" + localName).c_str());
}

HRESULT CPTXmlHandler::SetAttribute(IXMLDOMElement* element, const WCHAR* name, const WCHAR* uri, const WCHAR* value)
{
    if (!element || !name || !value)
        return E_INVALIDARG;
    if (!document_ || !namespaces_)
        return E_FAIL;
    std::u16string qualified = name;
    HRESULT result = S_OK;
    if (uri && FAILED(result = MakeQualifiedName(name, uri, qualified)))
        return result;
    zq::ComPtr<IXMLDOMAttribute> attribute;
    if (FAILED(result = NewAttributeNode(qualified, uri, value, attribute.put())))
        return result;
    // setAttributeNode replaces an attribute of the same name, so setting one twice leaves a
    // single attribute with the later value. The null argument means the replaced node is not
    // wanted back.
    return Required(element->setAttributeNode(attribute.get(), nullptr));
}

// Uses the given document and leaves document_ alone, so the handler need not be bound to it yet.
// An XML document holds one root element, so this one must not have a root already.
HRESULT CPTXmlHandler::CreateCapabilitiesRoot(IXMLDOMDocument2* document, IXMLDOMElement** root)
{
    if (!document || !root)
        return E_INVALIDARG;
    *root = nullptr;
    zq::ComPtr<IXMLDOMElement> made;
    HRESULT result = CreateFrameworkElementIn(document, u"PrintCapabilities", made.put());
    if (FAILED(result))
        return result;
    if (FAILED(result = Required(document->appendChild(made.get(), nullptr))))
        return result;
    *root = made.detach();
    return S_OK;
}

// Passes on the DOM's own result, whereas ReplaceChild turns every failure of the DOM into E_FAIL.
HRESULT CPTXmlHandler::RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child)
{
    if (!parent || !child)
        return E_INVALIDARG;
    return parent->removeChild(child, nullptr);
}

HRESULT CPTXmlHandler::ReplaceChild(IXMLDOMNode* parent, IXMLDOMNode* newChild, IXMLDOMNode* oldChild)
{
    if (!parent || !newChild || !oldChild)
        return E_INVALIDARG;
    // The DOM expects the new node first and the old one second, and both are plain node pointers,
    // so a swap would still compile.
    return FAILED(parent->replaceChild(newChild, oldChild, nullptr)) ? E_FAIL : S_OK;
}

} // namespace PTProvider
