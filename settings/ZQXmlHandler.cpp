/*
 * Keeps one DOM document together with its root and namespace table, for reading or for building.
 * Load fills all three from a file; a new document needs Create, then InitNamespaces, then
 * CreateRootElement, because Create drops any earlier table and the root needs both document and
 * table. New elements get their prefix from that table, and selections start at a given node or at
 * the root. Output arguments are written only on success.
 */
#include "settings/ZQXmlHandler.h"

#include <new>

#include "platform/xml/XmlNames.h"
#include "platform/xml/XmlSelector.h"

using zq::xml::XmlDocument;
using zq::xml::XmlNode;
using zq::xml::XmlNodeList;
using zq::xml::XmlNodeType;

// root_ refers into the document, so it is cleared before the document goes.
void CZQXmlHandler::Release()
{
    root_ = XmlNode();
    document_.reset();
    namespaces_.reset();
}

// Starts a document that holds only a processing instruction, with no root yet. The earlier
// document is released first and is gone even when this fails.
HRESULT CZQXmlHandler::Create(LPCWSTR target, LPCWSTR data)
{
    if (target == nullptr || data == nullptr)
        return E_INVALIDARG;
    Release();
    auto document = std::make_unique<XmlDocument>();
    XmlNode declaration = document->createProcessingInstruction(target, data);
    if (!declaration || !document->appendChild(declaration))
        return E_FAIL;
    document_ = std::move(document);
    return S_OK;
}

// The default URI is stored under the empty prefix, which lets QualifyName leave its names plain.
// With a null URI the table is empty but still present, as CreateElement demands.
HRESULT CZQXmlHandler::InitNamespaces(LPCWSTR defaultUri)
{
    auto manager = std::unique_ptr<CZQXmlNamespaceManager>(new (std::nothrow) CZQXmlNamespaceManager());
    if (!manager)
        return E_OUTOFMEMORY;
    if (defaultUri != nullptr)
        manager->AddNamespace(u"", defaultUri);
    namespaces_ = std::move(manager);
    return S_OK;
}

HRESULT CZQXmlHandler::CreateRootElement(LPCWSTR uri, LPCWSTR name, XmlNode* element)
{
    if (uri == nullptr || name == nullptr || element == nullptr)
        return E_INVALIDARG;
    if (!document_ || !namespaces_)
        return S_FALSE;
    XmlNode created;
    HRESULT hr = CreateElement(uri, name, &created);
    // A success code other than S_OK also means that no element was made, so it is turned into a
    // failure.
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    if (!document_->appendChild(created))
        return E_FAIL;
    // Set only once the document has taken the element, so a refused one never becomes the root.
    root_ = created;
    *element = created;
    return S_OK;
}

HRESULT CZQXmlHandler::Load(LPCWSTR path)
{
    if (path == nullptr)
        return E_INVALIDARG;
    Release();
    auto document = std::make_unique<XmlDocument>();
    if (!document->load(path))
        return S_FALSE;
    XmlNode root = document->documentElement();
    if (!root)
        return E_FAIL;
    document_ = std::move(document);
    root_ = root;
    HRESULT hr = ReadNamespaces();
    // S_FALSE here means a root without attributes: the document is kept but has no namespace
    // table, so CreateElement and SetAttributeText will answer S_FALSE. Other failures drop
    // everything.
    if (hr != S_OK && hr != S_FALSE)
        Release();
    return hr;
}

// Needs root_ to be set. The new table replaces the old one only after all declarations were read,
// so a failure leaves the old one in place.
HRESULT CZQXmlHandler::ReadNamespaces()
{
    if (!root_)
        return E_FAIL;
    zq::xml::XmlNamedNodeMap attributes = root_.attributes();
    if (attributes.length() == 0)
        return S_FALSE;
    auto manager = std::unique_ptr<CZQXmlNamespaceManager>(new (std::nothrow) CZQXmlNamespaceManager());
    if (!manager)
        return E_OUTOFMEMORY;
    HRESULT hr = UICore::AddNamespaceDeclarations(root_, *manager);
    if (FAILED(hr))
        return hr;
    namespaces_ = std::move(manager);
    return S_OK;
}

// A bound prefix wins over the default: a URI bound to "p" turns "item" into "p:item" even if it
// is the default too. Only a default URI without a prefix gives plain "item".
HRESULT CZQXmlHandler::QualifyName(LPCWSTR name, LPCWSTR uri, std::u16string* qualified) const
{
    if (name == nullptr || uri == nullptr || qualified == nullptr)
        return E_INVALIDARG;
    if (!namespaces_)
        return E_FAIL;
    std::u16string prefix;
    HRESULT hr = namespaces_->GetPrefix(uri, &prefix);
    if (hr == S_OK) {
        *qualified = prefix + u":" + name;
        return S_OK;
    }
    if (hr != S_FALSE)
        return hr;
    // No prefix and not the default: the empty prefix makes a name the DOM
    // refuses, so such an element cannot be created.
    *qualified = namespaces_->DefaultNamespace() == uri ? std::u16string(name) : u":" + std::u16string(name);
    return S_OK;
}

// The new element belongs to the document but has no place in it until it is appended.
HRESULT CZQXmlHandler::CreateElement(LPCWSTR uri, LPCWSTR name, XmlNode* element)
{
    if (uri == nullptr || name == nullptr || element == nullptr)
        return E_INVALIDARG;
    if (!document_ || !namespaces_)
        return S_FALSE;
    std::u16string qualified;
    HRESULT hr = QualifyName(name, uri, &qualified);
    if (hr != S_OK)
        return hr;
    XmlNode created = document_->createNode(XmlNodeType::Element, qualified, uri);
    if (!created)
        return E_FAIL;
    *element = created;
    return S_OK;
}

// The name is used as it stands, without QualifyName, so a prefix must already be in it. A null
// uri means no namespace.
HRESULT CZQXmlHandler::SetAttributeText(XmlNode element, LPCWSTR name, LPCWSTR uri, LPCWSTR text)
{
    if (!element || name == nullptr || text == nullptr)
        return E_INVALIDARG;
    if (!document_ || !namespaces_)
        return S_FALSE;
    // Made by the element's own document, since the DOM does not let a node of one document be
    // attached in another.
    XmlNode attribute = element.ownerDocument()->createNode(XmlNodeType::Attribute, name, uri ? uri : u"");
    if (!attribute || !attribute.setNodeValue(text))
        return E_FAIL;
    return element.setAttributeNode(attribute) ? S_OK : E_FAIL;
}

HRESULT CZQXmlHandler::GetAttributeText(XmlNode node, LPCWSTR name, LPCWSTR uri, std::u16string* text) const
{
    if (!node || name == nullptr || text == nullptr)
        return E_INVALIDARG;
    if (!node.isElement())
        return S_FALSE;
    // The lookup goes by name text: with a uri it becomes a qualified name such as "p:item",
    // without one the name is used as given.
    std::u16string lookup = name;
    if (uri != nullptr) {
        HRESULT hr = QualifyName(name, uri, &lookup);
        if (hr != S_OK)
            return hr;
    }
    std::optional<std::u16string> value = node.getAttribute(lookup);
    if (!value)
        return S_FALSE;
    *text = std::move(*value);
    return S_OK;
}

// An empty context stands for the root. Even a given context is refused while no document is held.
HRESULT CZQXmlHandler::ResolveContext(XmlNode context, XmlNode* resolved) const
{
    if (!document_)
        return S_FALSE;
    if (context) {
        *resolved = context;
        return S_OK;
    }
    if (!root_)
        return S_FALSE;
    *resolved = root_;
    return S_OK;
}

HRESULT CZQXmlHandler::SelectSingleNode(XmlNode context, LPCWSTR expression, XmlNode* node) const
{
    if (node == nullptr)
        return E_INVALIDARG;
    XmlNodeList found;
    HRESULT hr = SelectNodes(context, expression, &found);
    if (hr != S_OK)
        return hr;
    // SelectNodes reports an empty match as S_OK with an empty list; here it becomes S_FALSE.
    if (found.empty())
        return S_FALSE;
    *node = found.item(0);
    return S_OK;
}

HRESULT CZQXmlHandler::SelectNodes(XmlNode context, LPCWSTR expression, XmlNodeList* nodes) const
{
    if (expression == nullptr || nodes == nullptr)
        return E_INVALIDARG;
    XmlNode from;
    HRESULT hr = ResolveContext(context, &from);
    if (hr != S_OK)
        return hr;
    XmlNodeList found;
    // Selects into a local list, so the caller's list is untouched when the selection fails.
    if (!zq::xml::XmlSelector::TrySelect(from, expression, found))
        return S_FALSE;
    *nodes = std::move(found);
    return S_OK;
}

HRESULT CZQXmlHandler::AppendChild(XmlNode parent, XmlNode child)
{
    if (!parent || !child)
        return E_INVALIDARG;
    return parent.appendChild(child) ? S_OK : E_FAIL;
}
