/*
 * Holds one configuration document together with its root element and the namespaces declared
 * there, and offers loading, creating, editing, searching and saving on it. Load fills all three;
 * a document built by hand goes through CreateDocument, SetDocument and CreateRootNode, with the
 * namespace list filled before any element is created, because element names take their prefix
 * from it. S_FALSE generally means that something was not there, and negative codes mean a
 * failure, so callers that need a result must test for S_OK.
 */
#include "settings/CfgXmlHandler.h"

#include <new>

#include "services/CommonHelpers.h"
#include "settings/ConfigNamespace.h"
#include "settings/ConfigVocabulary.h"

using zq::xml::XmlDocument;
using zq::xml::XmlNode;
using zq::xml::XmlNodeType;

namespace UICore {

namespace {

// The difference manager spells the same three root attributes in its own constants. Change both
// places together, or the attributes it copies will not be the ones ReadHeader reads.
constexpr WCHAR kVersionAttribute[] = u"z";
constexpr WCHAR kCustomVersionAttribute[] = u"ctmver";
constexpr WCHAR kPrinterCategoryAttribute[] = u"pc";

bool ReadRootNumber(const XmlNode& root, const WCHAR* name, DWORD* value)
{
    std::optional<std::u16string> text = root.getAttribute(name);
    return text && ParseConfigNumber(*text, value);
}

} // namespace

// Leaves the value untouched when the text does not parse. The length passed on includes the
// terminating zero.
bool ParseConfigNumber(const std::u16string& text, DWORD* value)
{
    int magnitude = 0;
    if (!ParseSignedIntegerW(&magnitude, nullptr, text.c_str(), static_cast<int>(text.size() + 1)))
        return false;
    *value = static_cast<DWORD>(magnitude);
    return true;
}

// The root node is let go before the document it belongs to.
CCfgXmlHandler::~CCfgXmlHandler()
{
    root_ = XmlNode();
    document_.reset();
    namespaces_.reset();
}

// Drops the root and the document but keeps the namespace list, so a list prepared earlier
// survives SetDocument.
void CCfgXmlHandler::ReleaseDocument()
{
    root_ = XmlNode();
    document_.reset();
}

// Builds a separate document that holds only the XML declaration and hands it to the caller. The
// handler's own document stays as it is until SetDocument is called.
HRESULT CCfgXmlHandler::CreateDocument(std::unique_ptr<XmlDocument>* document) const
{
    if (document == nullptr)
        return E_INVALIDARG;
    auto created = std::unique_ptr<XmlDocument>(new (std::nothrow) XmlDocument());
    if (!created)
        return E_FAIL;
    XmlNode declaration = created->createProcessingInstruction(kXmlDeclarationTarget, kXmlDeclarationData);
    if (!declaration || !created->appendChild(declaration))
        return E_FAIL;
    *document = std::move(created);
    return S_OK;
}

// Takes ownership of the document. The root is not looked up here; Root fetches it on first use.
void CCfgXmlHandler::SetDocument(std::unique_ptr<XmlDocument> document)
{
    ReleaseDocument();
    document_ = std::move(document);
}

// The old document is released before the new one is read, so a failed load leaves the handler
// without a document. An unreadable file gives S_FALSE, which FAILED does not catch.
HRESULT CCfgXmlHandler::Load(LPCWSTR path)
{
    if (path == nullptr)
        return E_INVALIDARG;
    ReleaseDocument();
    auto document = std::unique_ptr<XmlDocument>(new (std::nothrow) XmlDocument());
    if (!document)
        return E_OUTOFMEMORY;
    if (!document->load(path))
        return S_FALSE; // the parse error stays with the discarded document
    XmlNode root = document->documentElement();
    if (!root)
        return E_FAIL;
    document_ = std::move(document);
    root_ = root;
    HRESULT hr = ReadNamespaces();
    if (FAILED(hr))
        ReleaseDocument();
    return FAILED(hr) ? hr : S_OK;
}

// Fills a new list first and swaps it in only on success. A root without attributes has no
// declarations, and the current list is then left as it is.
HRESULT CCfgXmlHandler::ReadNamespaces()
{
    zq::xml::XmlNamedNodeMap attributes = root_.attributes();
    if (attributes.length() == 0)
        return S_OK;
    auto list = std::unique_ptr<CCfgXmlNamespaceList>(new (std::nothrow) CCfgXmlNamespaceList());
    if (!list)
        return E_OUTOFMEMORY;
    HRESULT hr = AddNamespaceDeclarations(root_, *list);
    if (FAILED(hr))
        return hr;
    namespaces_ = std::move(list);
    return S_OK;
}

HRESULT CCfgXmlHandler::SaveFile(LPCWSTR path) const
{
    if (path == nullptr)
        return E_INVALIDARG;
    if (!document_)
        return S_FALSE;
    return document_->save(path) ? S_OK : E_FAIL;
}

// Creates the list on first use and returns null if memory runs out. The handler keeps ownership.
CCfgXmlNamespaceList* CCfgXmlHandler::EnsureNamespaceList()
{
    if (!namespaces_)
        namespaces_.reset(new (std::nothrow) CCfgXmlNamespaceList());
    return namespaces_.get();
}

// Gives the bare local name for the default namespace and a prefixed one otherwise: prefix zqnsfx
// and name c give zqnsfx:c. A namespace that the list does not know is a failure.
HRESULT CCfgXmlHandler::QualifiedName(LPCWSTR localName, LPCWSTR uri, std::u16string* name) const
{
    if (localName == nullptr || uri == nullptr || name == nullptr)
        return E_INVALIDARG;
    if (!namespaces_)
        return E_FAIL;
    if (namespaces_->DefaultNamespace() == uri) {
        *name = localName;
        return S_OK;
    }
    std::u16string prefix;
    if (namespaces_->PrefixOf(uri, &prefix) != S_OK)
        return E_FAIL;
    *name = prefix + u":" + localName;
    return S_OK;
}

// A null document means the handler's own. The new element is not attached to anything; that is
// left to the caller.
HRESULT CCfgXmlHandler::CreateNode(XmlDocument* document, LPCWSTR uri, LPCWSTR localName, XmlNode* node) const
{
    if (uri == nullptr || localName == nullptr || node == nullptr)
        return E_INVALIDARG;
    XmlDocument* target = document ? document : document_.get();
    if (target == nullptr)
        return E_FAIL;
    std::u16string name;
    HRESULT hr = QualifiedName(localName, uri, &name);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    XmlNode created = target->createNode(XmlNodeType::Element, name, uri);
    if (!created)
        return E_FAIL;
    *node = created;
    return S_OK;
}

HRESULT CCfgXmlHandler::CreateRootNode(XmlDocument* document, LPCWSTR uri, LPCWSTR localName, XmlNode* node)
{
    XmlDocument* target = document ? document : document_.get();
    XmlNode created;
    HRESULT hr = CreateNode(target, uri, localName, &created);
    if (hr != S_OK)
        return hr;
    if (!target->appendChild(created))
        return E_FAIL;
    // The cached root follows only if the element went into the handler's own document.
    if (target == document_.get())
        root_ = created;
    *node = created;
    return S_OK;
}

// Needs a namespace list as well as a document. Load provides one for a root that has at least one
// attribute.
HRESULT CCfgXmlHandler::SetAttributeText(XmlNode element, LPCWSTR name, LPCWSTR text) const
{
    if (!element || name == nullptr || text == nullptr)
        return E_INVALIDARG;
    if (!document_ || !namespaces_)
        return E_FAIL;
    return element.setAttribute(name, text) ? S_OK : E_FAIL;
}

HRESULT CCfgXmlHandler::SetNodeText(XmlNode element, LPCWSTR text) const
{
    if (!element || text == nullptr)
        return E_INVALIDARG;
    if (!document_)
        return E_FAIL;
    XmlNode textNode = element.ownerDocument()->createTextNode(text);
    if (!textNode)
        return E_FAIL;
    // Only the first child is replaced, whatever its kind; further children stay in place.
    XmlNode first = element.firstChild();
    XmlNode placed = first ? element.replaceChild(textNode, first) : element.appendChild(textNode);
    return placed ? S_OK : E_FAIL;
}

// An element without children gives S_FALSE and leaves the text untouched, so callers can tell it
// from a text that was read.
HRESULT CCfgXmlHandler::GetNodeText(XmlNode element, std::u16string* text) const
{
    if (!element || text == nullptr)
        return E_INVALIDARG;
    if (!element.hasChildNodes())
        return S_FALSE;
    *text = element.text();
    return S_OK;
}

XmlNode CCfgXmlHandler::Root()
{
    if (!root_ && document_)
        root_ = document_->documentElement();
    return root_;
}

// Looks only at direct children of the root and returns the first match. The name is compared
// without its prefix.
HRESULT CCfgXmlHandler::FindSection(LPCWSTR name, XmlNode* section)
{
    if (name == nullptr || section == nullptr)
        return E_INVALIDARG;
    XmlNode root = Root();
    if (!root)
        return S_FALSE;
    for (XmlNode child = root.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.baseName() == name) {
            *section = child;
            return S_OK;
        }
    }
    return S_FALSE;
}

// Each output pointer may be null if its value is not wanted. An unknown root name or an
// unreadable version ends the call with S_FALSE, while a missing custom version or category is
// reported as 0 and the call still succeeds.
HRESULT CCfgXmlHandler::ReadHeader(SHORT* rootId, DWORD* version, DWORD* customVersion, WORD* printerCategory)
{
    XmlNode root = Root();
    if (!root)
        return S_FALSE;
    if (rootId) {
        // A prefixed root (zqnsfx:c) names the same element as a bare one.
        std::u16string name = root.baseName();
        if (!ElementIdFromName(name.c_str(), name.size(), rootId, nullptr))
            return S_FALSE;
    }
    if (version && !ReadRootNumber(root, kVersionAttribute, version))
        return S_FALSE;
    if (customVersion && !ReadRootNumber(root, kCustomVersionAttribute, customVersion))
        *customVersion = 0;
    if (printerCategory) {
        DWORD category = 0;
        *printerCategory = ReadRootNumber(root, kPrinterCategoryAttribute, &category) ? static_cast<WORD>(category) : 0;
    }
    return S_OK;
}

} // namespace UICore
