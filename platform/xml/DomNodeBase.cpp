/*
 * Carries out the IXMLDOMNode operations on tree nodes and hands tree nodes out as COM objects. A
 * node going out passes through WrapTreeNode, which answers the live object from the core's
 * objects map or makes a new one; a node object coming in passes through TreeNodeOf, which gets
 * the tree node back. The map holds plain pointers without a reference, so a node object enters
 * itself when constructed and takes itself out when destroyed. Each node object holds a reference
 * on its document, if it has one, and shares the core.
 */
#include "platform/xml/DomNodeBase.h"

#include <new>
#include <string>

#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/xml/DomAttribute.h"
#include "platform/xml/DomCharacterData.h"
#include "platform/xml/DomDocument.h"
#include "platform/xml/DomElement.h"
#include "platform/xml/DomNamedNodeMap.h"
#include "platform/xml/DomNodeList.h"
#include "platform/xml/DomProcessingInstruction.h"

namespace zq::xml {

namespace {

// Text and CDATA nodes share one class; a kind not listed gives null, which WrapTreeNode turns
// into S_FALSE.
CDomNodeBase* MakeObject(CDomDocument* owner, const std::shared_ptr<DomCore>& core, const XmlNode& node)
{
    switch (node.nodeType()) {
    case XmlNodeType::Element: return new CDomElement(owner, core, node);
    case XmlNodeType::Attribute: return new CDomAttribute(owner, core, node);
    case XmlNodeType::Text:
    case XmlNodeType::CData: return new CDomText(owner, core, node);
    case XmlNodeType::Comment: return new CDomComment(owner, core, node);
    case XmlNodeType::ProcessingInstruction: return new CDomProcessingInstruction(owner, core, node);
    default: return nullptr;
    }
}

} // namespace

// The length is passed on its own, so embedded nulls are kept and empty text gives a zero-length
// BSTR, not null.
HRESULT NewBstr(std::u16string_view text, BSTR* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The view points into the caller's BSTR and must not outlive it; a null BSTR reads as empty text.
std::u16string_view BstrText(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

// Numbers become decimal text, so a VT_I2 of -5 gives "-5"; for a refused kind, text is left as it
// was.
bool VariantText(const VARIANT& value, std::u16string& text)
{
    switch (value.vt) {
    case VT_BSTR: text = std::u16string(BstrText(value.bstrVal)); return true;
    case VT_I2: text = Utf8ToWide(std::to_string(value.iVal)); return true;
    case VT_I4: text = Utf8ToWide(std::to_string(value.lVal)); return true;
    case VT_INT: text = Utf8ToWide(std::to_string(value.intVal)); return true;
    case VT_UI4: text = Utf8ToWide(std::to_string(value.ulVal)); return true;
    case VT_UINT: text = Utf8ToWide(std::to_string(value.uintVal)); return true;
    default: return false;
    }
}

HRESULT WrapTreeNode(CDomDocument* owner, const std::shared_ptr<DomCore>& core, const XmlNode& node, REFIID riid,
                     void** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!node)
        return S_FALSE;
    if (node.nodeType() == XmlNodeType::Document)
        return owner ? owner->QueryInterface(riid, out) : S_FALSE;
    // Looked up before making one, so a node with a live object keeps that object and callers
    // comparing pointers see the same one.
    auto alive = core->objects.find(DomKey(node));
    if (alive != core->objects.end())
        return alive->second->QueryObject(riid, out);
    CDomNodeBase* object = nullptr;
    try {
        object = MakeObject(owner, core, node);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (!object)
        return S_FALSE;
    // A new object starts with one reference; QueryObject adds the caller's, making 2, and
    // ReleaseObject drops the first, leaving 1. If the interface is not there, the count goes from
    // 1 to 0 and the object is deleted.
    const HRESULT result = object->QueryObject(riid, out);
    object->ReleaseObject();
    return result;
}

CDomNodeBase::CDomNodeBase(CDomDocument* owner, std::shared_ptr<DomCore> core, XmlNode node)
    : core_(std::move(core)), node_(node), owner_(owner)
{
    if (owner_)
        owner_->AddRef();
    Register();
}

CDomNodeBase::~CDomNodeBase()
{
    // Taken out of the map first, so that no lookup during the owner's release can find a
    // half-destroyed object.
    Unregister();
    if (owner_)
        owner_->Release();
}

ULONG CDomNodeBase::ReleaseObject()
{
    // The count is kept in a local because refs_ is gone after the delete.
    const ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDomNodeBase::QueryObject(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    // The private id answers the CDomNodeBase address itself, which TreeNodeOf casts back; it is
    // not an interface pointer.
    void* found = riid == IID_ZqDomNodeObject ? static_cast<void*>(this) : InterfaceFor(riid);
    *object = found;
    if (!found)
        return E_NOINTERFACE;
    AddRefObject();
    return S_OK;
}

void CDomNodeBase::MoveTo(const XmlNode& node)
{
    // The map key comes from node_, so the old entry must go before node_ changes; otherwise it
    // would stay behind, pointing at this object.
    Unregister();
    node_ = node;
    Register();
}

void CDomNodeBase::Register()
{
    // Document nodes are not entered, as WrapTreeNode answers those with the owner.
    if (node_ && node_.nodeType() != XmlNodeType::Document)
        core_->objects[DomKey(node_)] = this;
}

void CDomNodeBase::Unregister()
{
    if (!node_)
        return;
    auto it = core_->objects.find(DomKey(node_));
    // Another object may have registered under the same key since; its entry is left in place.
    if (it != core_->objects.end() && it->second == this)
        core_->objects.erase(it);
}

HRESULT CDomNodeBase::Wrap(const XmlNode& node, REFIID riid, void** out)
{
    return WrapTreeNode(OwnerForChildren(), core_, node, riid, out);
}

HRESULT CDomNodeBase::WrapNode(const XmlNode& node, IXMLDOMNode** out)
{
    return Wrap(node, IID_IXMLDOMNode, reinterpret_cast<void**>(out));
}

bool CDomNodeBase::TreeNodeOf(IUnknown* object, XmlNode& node)
{
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_ZqDomNodeObject, &found)) || !found)
        return false;
    auto* base = static_cast<CDomNodeBase*>(found);
    node = base->node_;
    // Gives back the reference QueryInterface added; only the copied tree node is needed from
    // here.
    base->ReleaseObject();
    return true;
}

HRESULT CDomNodeBase::DoNodeName(BSTR* name) { return NewBstr(node_.nodeName(), name); }

HRESULT CDomNodeBase::DoNodeValue(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    VariantInit(value);
    const std::optional<std::u16string> text = node_.nodeValue();
    // No value at all gives VT_NULL; a value that is empty text gives a BSTR of length zero.
    if (!text) {
        value->vt = VT_NULL;
        return S_OK;
    }
    const HRESULT result = NewBstr(*text, &value->bstrVal);
    // The type is set only once the BSTR exists, so after a failed allocation the VARIANT stays
    // VT_EMPTY.
    if (SUCCEEDED(result))
        value->vt = VT_BSTR;
    return result;
}

HRESULT CDomNodeBase::DoPutNodeValue(const VARIANT& value)
{
    std::u16string text;
    if (!VariantText(value, text))
        return E_INVALIDARG;
    return node_.setNodeValue(text) ? S_OK : E_FAIL;
}

// The number is cast unchanged, so XmlNodeType must number its kinds as DOMNodeType does.
HRESULT CDomNodeBase::DoNodeType(DOMNodeType* type)
{
    if (!type)
        return E_INVALIDARG;
    *type = static_cast<DOMNodeType>(node_.nodeType());
    return S_OK;
}

HRESULT CDomNodeBase::DoParentNode(IXMLDOMNode** parent) { return WrapNode(node_.parentNode(), parent); }

// An empty result is still a list, of length zero, with S_OK.
HRESULT CDomNodeBase::NewList(XmlNodeList nodes, IXMLDOMNodeList** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    try {
        *out = new CDomNodeList(OwnerForChildren(), core_, std::move(nodes));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CDomNodeBase::DoChildNodes(IXMLDOMNodeList** children) { return NewList(node_.childNodes(), children); }

HRESULT CDomNodeBase::DoElementsByTagName(BSTR name, IXMLDOMNodeList** nodes)
{
    if (!name) {
        if (nodes)
            *nodes = nullptr;
        return E_INVALIDARG;
    }
    return NewList(node_.getElementsByTagName(BstrText(name)), nodes);
}

HRESULT CDomNodeBase::DoFirstChild(IXMLDOMNode** child) { return WrapNode(node_.firstChild(), child); }

HRESULT CDomNodeBase::DoLastChild(IXMLDOMNode** child) { return WrapNode(node_.lastChild(), child); }

HRESULT CDomNodeBase::DoPreviousSibling(IXMLDOMNode** sibling) { return WrapNode(node_.previousSibling(), sibling); }

HRESULT CDomNodeBase::DoNextSibling(IXMLDOMNode** sibling) { return WrapNode(node_.nextSibling(), sibling); }

HRESULT CDomNodeBase::DoAttributes(IXMLDOMNamedNodeMap** attributes)
{
    if (!attributes)
        return E_INVALIDARG;
    *attributes = nullptr;
    if (!node_.isElement())
        return S_FALSE;
    try {
        *attributes = new CDomNamedNodeMap(OwnerForChildren(), core_, node_.attributes());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CDomNodeBase::DoInsertBefore(IXMLDOMNode* child, const VARIANT& reference, IXMLDOMNode** placed)
{
    if (placed)
        *placed = nullptr;
    XmlNode childNode;
    if (!TreeNodeOf(child, childNode))
        return E_INVALIDARG;
    // Stays null, which appends, for VT_EMPTY, VT_NULL and a VT_UNKNOWN holding null; other kinds
    // are refused before the tree changes.
    XmlNode referenceNode;
    if (reference.vt == VT_UNKNOWN && reference.punkVal) {
        if (!TreeNodeOf(reference.punkVal, referenceNode))
            return E_INVALIDARG;
    } else if (reference.vt != VT_EMPTY && reference.vt != VT_NULL && reference.vt != VT_UNKNOWN) {
        return E_INVALIDARG;
    }
    const XmlNode result = node_.insertBefore(childNode, referenceNode);
    if (!result)
        return E_FAIL;
    return placed ? WrapNode(result, placed) : S_OK;
}

HRESULT CDomNodeBase::DoReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** replaced)
{
    if (replaced)
        *replaced = nullptr;
    XmlNode newNode;
    XmlNode oldNode;
    if (!TreeNodeOf(newChild, newNode) || !TreeNodeOf(oldChild, oldNode))
        return E_INVALIDARG;
    if (!node_.replaceChild(newNode, oldNode))
        return E_FAIL;
    return replaced ? WrapNode(oldNode, replaced) : S_OK;
}

HRESULT CDomNodeBase::DoRemoveChild(IXMLDOMNode* child, IXMLDOMNode** removed)
{
    if (removed)
        *removed = nullptr;
    XmlNode childNode;
    if (!TreeNodeOf(child, childNode))
        return E_INVALIDARG;
    const XmlNode result = node_.removeChild(childNode);
    if (!result)
        return E_FAIL;
    return removed ? WrapNode(result, removed) : S_OK;
}

HRESULT CDomNodeBase::DoAppendChild(IXMLDOMNode* child, IXMLDOMNode** placed)
{
    // An empty VARIANT means no reference node, so DoInsertBefore puts the child last.
    VARIANT none;
    VariantInit(&none);
    return DoInsertBefore(child, none, placed);
}

HRESULT CDomNodeBase::DoHasChildNodes(VARIANT_BOOL* has)
{
    if (!has)
        return E_INVALIDARG;
    *has = node_.hasChildNodes() ? VARIANT_TRUE : VARIANT_FALSE;
    return *has ? S_OK : S_FALSE;
}

HRESULT CDomNodeBase::DoOwnerDocument(IXMLDOMDocument** document)
{
    if (!document)
        return E_INVALIDARG;
    *document = nullptr;
    if (!owner_)
        return S_FALSE;
    return owner_->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(document));
}

HRESULT CDomNodeBase::DoText(BSTR* text) { return NewBstr(node_.text(), text); }

// An element loses all its children, child elements included, and gets one text node; other kinds
// have their value set instead. A null BSTR counts as empty text.
HRESULT CDomNodeBase::DoPutText(BSTR text)
{
    if (!node_.isElement())
        return node_.setNodeValue(BstrText(text)) ? S_OK : E_FAIL;
    // The first child is asked for anew each round, because the one before it has left the tree.
    while (XmlNode child = node_.firstChild()) {
        if (!node_.removeChild(child))
            return E_FAIL;
    }
    XmlNode textNode = node_.ownerDocument()->createTextNode(BstrText(text));
    return node_.appendChild(textNode) ? S_OK : E_FAIL;
}

HRESULT CDomNodeBase::DoXml(BSTR* xml) { return NewBstr(node_.xml(), xml); }

HRESULT CDomNodeBase::DoSelectNodes(BSTR expression, IXMLDOMNodeList** nodes)
{
    if (!expression) {
        if (nodes)
            *nodes = nullptr;
        return E_INVALIDARG;
    }
    return NewList(node_.selectNodes(BstrText(expression)), nodes);
}

HRESULT CDomNodeBase::DoSelectSingleNode(BSTR expression, IXMLDOMNode** node)
{
    if (!node)
        return E_INVALIDARG;
    *node = nullptr;
    if (!expression)
        return E_INVALIDARG;
    return WrapNode(node_.selectSingleNode(BstrText(expression)), node);
}

HRESULT CDomNodeBase::DoNamespaceURI(BSTR* uri) { return NewBstr(node_.namespaceURI(), uri); }

HRESULT CDomNodeBase::DoPrefix(BSTR* prefix) { return NewBstr(node_.prefix(), prefix); }

HRESULT CDomNodeBase::DoBaseName(BSTR* name) { return NewBstr(node_.baseName(), name); }

} // namespace zq::xml
