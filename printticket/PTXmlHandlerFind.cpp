// Reading attributes, values and names, and finding framework elements.
#include "printticket/PTXmlHandler.h"

#include "platform/BstrString.h"
#include "platform/Variant.h"
#include "platform/WinError.h"
#include "printticket/DecimalText.h"

namespace PTProvider {

namespace {

// These four characters are exactly what XML counts as white space.
bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Optional blanks, then ParseDecimalPrefix (0 when there are no digits).
LONG ParseDecimal(const std::u16string& text)
{
    // Leading blanks are skipped by index, so two blanks and 42 hand the parser the view from
    // position 2. For text that is all blank, i equals the size, where substr still yields an
    // empty view and does not throw.
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    LONG number = 0;
    ParseDecimalPrefix(std::u16string_view(text).substr(i), &number);
    return number;
}

} // namespace

// Returns S_FALSE for a node that is not an element and for an absent attribute. The caller's text
// changes only on S_OK, so a value put there beforehand survives the other results.
HRESULT CPTXmlHandler::GetAttribute(IXMLDOMNode* node, const WCHAR* name, const WCHAR* uri, std::u16string& text) const
{
    if (!node || !name)
        return E_INVALIDARG;
    zq::ComPtr<IXMLDOMElement> element = zq::ComPtr<IXMLDOMNode>::Share(node).As<IXMLDOMElement>(IID_IXMLDOMElement);
    if (!element)
        return S_FALSE;
    std::u16string qualified = name;
    if (uri) {
        const HRESULT result = MakeQualifiedName(name, uri, qualified);
        if (FAILED(result))
            return result;
    }
    zq::BstrString bstr(qualified);
    if (!bstr)
        return E_OUTOFMEMORY;
    VARIANT value;
    VariantInit(&value);
    const HRESULT result = element->getAttribute(bstr.get(), &value);
    // MSXML answers S_FALSE for an attribute that does not exist; that is passed on as not found,
    // apart from real failures.
    if (result != S_OK) {
        VariantClear(&value);
        return FAILED(result) ? result : S_FALSE;
    }
    if (value.vt != VT_BSTR) {
        VariantClear(&value);
        return value.vt == VT_NULL ? S_FALSE : E_FAIL;
    }
    // The length comes from the BSTR itself and not from a terminator. An attribute that is
    // present but has a null string gives empty text and S_OK.
    text.assign(value.bstrVal ? value.bstrVal : u"", value.bstrVal ? SysStringLen(value.bstrVal) : 0);
    VariantClear(&value);
    return S_OK;
}

// Compares text, not namespaces: the expected name gets the manager's prefix and must then match
// exactly, including case. If the manager holds psk for expectedUri, Portrait matches only
// psk:Portrait. A missing attribute and a different value both give S_FALSE.
HRESULT CPTXmlHandler::AttributeEquals(IXMLDOMNode* node, const WCHAR* name, const WCHAR* uri, const WCHAR* expected,
                                       const WCHAR* expectedUri) const
{
    if (!expected)
        return E_INVALIDARG;
    std::u16string text;
    HRESULT result = GetAttribute(node, name, uri, text);
    if (result != S_OK)
        return result;
    std::u16string wanted = expected;
    if (expectedUri && FAILED(result = MakeQualifiedName(expected, expectedUri, wanted)))
        return result;
    return text == wanted ? S_OK : S_FALSE;
}

// get_text joins the text of the node and all its descendants. Empty text gives S_FALSE, which
// GetValueText turns back into S_OK.
HRESULT CPTXmlHandler::GetNodeText(IXMLDOMNode* node, std::u16string& text)
{
    if (!node)
        return E_INVALIDARG;
    zq::BstrString content;
    const HRESULT result = node->get_text(content.put());
    if (FAILED(result))
        return result;
    text = content.str();
    return text.empty() ? S_FALSE : S_OK;
}

// Searches descendants at every depth, not just children, and lists them in document order. An
// empty list is still S_OK, so callers look at its length.
HRESULT CPTXmlHandler::GetElementsByName(IXMLDOMElement* element, const WCHAR* localName, IXMLDOMNodeList** list) const
{
    if (!element || !localName || !list)
        return E_INVALIDARG;
    *list = nullptr;
    std::u16string qualified;
    HRESULT result = MakeQualifiedName(localName, kFrameworkNamespace, qualified);
    if (FAILED(result))
        return result;
    zq::BstrString name(qualified);
    if (!name)
        return E_OUTOFMEMORY;
    result = element->getElementsByTagName(name.get(), list);
    if (result != S_OK || !*list)
        return FAILED(result) ? result : E_FAIL;
    return S_OK;
}

// Returns the first match in document order, or S_FALSE with a null element when there is none. A
// null parent means the bound root, which FindParameterInit relies on; FindOption and
// FindScoredProperty refuse null so that they never search the whole document by accident.
HRESULT CPTXmlHandler::FindNamedElement(IXMLDOMElement* parent, const WCHAR* elementName, const WCHAR* name,
                                        const WCHAR* nameUri, IXMLDOMElement** element) const
{
    if (!elementName || !name || !element)
        return E_INVALIDARG;
    *element = nullptr;
    IXMLDOMElement* scope = parent ? parent : root_.get();
    if (!scope)
        return E_FAIL;
    zq::ComPtr<IXMLDOMNodeList> list;
    HRESULT result = GetElementsByName(scope, elementName, list.put());
    if (FAILED(result))
        return result;
    // count starts at 0, so if the length cannot be read the search ends as not found.
    long count = 0;
    list->get_length(&count);
    for (long i = 0; i < count; ++i) {
        zq::ComPtr<IXMLDOMNode> candidate;
        if (list->get_item(i, candidate.put()) != S_OK)
            continue;
        result = AttributeEquals(candidate.get(), u"name", nullptr, name, nameUri);
        // An element without a name or with another name is passed over. A real failure, such as a
        // name that cannot be qualified, ends the search, since it must not look like a missing
        // element.
        if (result == S_FALSE)
            continue;
        if (FAILED(result))
            return result;
        zq::ComPtr<IXMLDOMElement> found = candidate.As<IXMLDOMElement>(IID_IXMLDOMElement);
        if (!found)
            return E_FAIL;
        *element = found.detach();
        return S_OK;
    }
    return S_FALSE;
}

HRESULT CPTXmlHandler::FindParameterInit(const WCHAR* name, const WCHAR* uri, IXMLDOMElement** element) const
{
    return FindNamedElement(nullptr, u"ParameterInit", name, uri, element);
}

HRESULT CPTXmlHandler::FindOption(IXMLDOMElement* parent, const WCHAR* name, const WCHAR* uri,
                                  IXMLDOMElement** element) const
{
    if (!parent)
        return E_INVALIDARG;
    return FindNamedElement(parent, u"Option", name, uri, element);
}

HRESULT CPTXmlHandler::FindScoredProperty(IXMLDOMElement* parent, const WCHAR* name, IXMLDOMElement** element) const
{
    if (!parent)
        return E_INVALIDARG;
    return FindNamedElement(parent, u"ScoredProperty", name, kKeywordsNamespace, element);
}

// Takes the first Option below the feature that has a name and splits that name: psk:Portrait
// gives Portrait and the namespace declared for psk. S_FALSE means there is no Option at all,
// E_FAIL that none yields a usable name. Both outputs count only on S_OK, because name is filled
// before the namespace lookup can fail.
HRESULT CPTXmlHandler::GetSelectedOption(IXMLDOMElement* feature, std::u16string& name, std::u16string& uri) const
{
    zq::ComPtr<IXMLDOMNodeList> options;
    HRESULT result = GetElementsByName(feature, u"Option", options.put());
    if (FAILED(result))
        return result;
    long count = 0;
    options->get_length(&count);
    if (count == 0)
        return S_FALSE;
    for (long i = 0; i < count; ++i) {
        zq::ComPtr<IXMLDOMNode> option;
        std::u16string qualified;
        if (options->get_item(i, option.put()) != S_OK ||
            GetAttribute(option.get(), u"name", nullptr, qualified) != S_OK)
            continue;
        std::u16string prefix;
        SplitQualifiedName(qualified.c_str(), prefix, name);
        // An option name without a declared prefix names no namespace.
        if (prefix.empty() || !namespaces_ || namespaces_->FindUri(prefix.c_str(), uri) != S_OK)
            return E_FAIL;
        return S_OK;
    }
    return E_FAIL;
}

// Gives the text of the first Value of the wanted type, or of the first Value when type is null.
// No Value at all is S_FALSE; Values that all have another type are E_FAIL.
HRESULT CPTXmlHandler::GetValueText(IXMLDOMElement* element, std::u16string& text, const WCHAR* type) const
{
    zq::ComPtr<IXMLDOMNodeList> values;
    HRESULT result = GetElementsByName(element, u"Value", values.put());
    if (FAILED(result))
        return result;
    long count = 0;
    values->get_length(&count);
    if (count == 0)
        return S_FALSE;
    for (long i = 0; i < count; ++i) {
        zq::ComPtr<IXMLDOMNode> value;
        if (values->get_item(i, value.put()) != S_OK)
            continue;
        // Both the attribute name and the type are qualified, so the match is on xsi:type and xsd
        // names with the manager's prefixes. A Value without a type is skipped when a type is
        // asked for.
        if (type && AttributeEquals(value.get(), u"type", kXsiNamespace, type, kXsdNamespace) != S_OK)
            continue;
        result = GetNodeText(value.get(), text);
        // An empty Value was found all the same, so S_FALSE from GetNodeText becomes S_OK;
        // GetIntegerValue then reads it as 0.
        return FAILED(result) ? result : S_OK;
    }
    return E_FAIL;
}

// The caller's number stays as it was unless the result is S_OK, so a default can be set before
// the call.
HRESULT CPTXmlHandler::GetIntegerValue(IXMLDOMElement* element, LONG* number) const
{
    if (!number)
        return E_INVALIDARG;
    std::u16string text;
    const HRESULT result = GetValueText(element, text, u"integer");
    if (result != S_OK)
        return result;
    *number = ParseDecimal(text);
    return S_OK;
}

// Looks at direct children only, unlike GetElementsByName, so names in nested elements are not
// collected. Names are appended to the list without clearing it, and those found before a failure
// stay in it.
HRESULT CPTXmlHandler::CollectChildNames(IXMLDOMElement* element, const WCHAR* baseName, KeywordList& list) const
{
    if (!element || !baseName)
        return E_INVALIDARG;
    zq::ComPtr<IXMLDOMNodeList> children;
    HRESULT result = element->get_childNodes(children.put());
    if (FAILED(result) || !children)
        return FAILED(result) ? result : E_FAIL;
    long count = 0;
    children->get_length(&count);
    for (long i = 0; i < count; ++i) {
        zq::ComPtr<IXMLDOMNode> child;
        if (children->get_item(i, child.put()) != S_OK)
            continue;
        result = GetChildName(child.get(), baseName, list);
        // S_FALSE marks a child that does not qualify, such as white-space text or another
        // element, and the loop goes on; only other results stop it.
        if (result != S_OK && result != S_FALSE)
            return FAILED(result) ? result : E_FAIL;
    }
    return S_OK;
}

HRESULT CPTXmlHandler::GetChildName(IXMLDOMNode* node, const WCHAR* baseName, KeywordList& list) const
{
    if (!node || !baseName)
        return E_INVALIDARG;
    DOMNodeType type = NODE_INVALID;
    zq::BstrString base;
    zq::BstrString prefix;
    std::u16string prefixUri;
    // The element is matched by its base name, and its prefix need only be one the manager can
    // resolve; which namespace it stands for is not compared.
    if (FAILED(node->get_nodeType(&type)) || type != NODE_ELEMENT || FAILED(node->get_baseName(base.put())) ||
        base.str() != baseName || FAILED(node->get_prefix(prefix.put())) || !namespaces_ ||
        namespaces_->FindUri(prefix.str().c_str(), prefixUri) != S_OK)
        return S_FALSE;
    std::u16string qualified;
    const HRESULT result = GetAttribute(node, u"name", nullptr, qualified);
    if (result != S_OK)
        return result;
    KeywordName entry;
    std::u16string namePrefix;
    SplitQualifiedName(qualified.c_str(), namePrefix, entry.name);
    // The entry keeps the namespace instead of the prefix, so it stays meaningful whatever prefix
    // a document uses. A name whose prefix cannot be resolved is skipped, and nothing is added to
    // the list for it.
    if (namespaces_->FindUri(namePrefix.c_str(), entry.uri) != S_OK)
        return S_FALSE;
    list.push_back(std::move(entry));
    return S_OK;
}

} // namespace PTProvider
