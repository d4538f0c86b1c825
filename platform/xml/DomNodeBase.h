// The work behind every COM node object of the platform DOM: the tree node it
// stands for, the core it belongs to, its document and its reference count.
// The COM classes (DomNode.h) forward the members of IXMLDOMNode here.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/xml/DomCore.h"
#include "platform/xml/MsXml.h"

namespace zq::xml {

class CDomDocument;

// QueryInterface of a node object of this DOM for this id answers the
// CDomNodeBase (one reference added); other implementations answer
// E_NOINTERFACE, and this DOM does not take their nodes.
inline constexpr IID IID_ZqDomNodeObject = {
    0x5A0C3E71, 0x9B4D, 0x4F2A, {0x8E, 0x61, 0x0D, 0x7C, 0x2B, 0x9A, 0x4F, 0x13}};

// BSTR helpers of the DOM: a new BSTR (E_OUTOFMEMORY when it cannot be made;
// E_INVALIDARG for a null out pointer) and the text of a caller's BSTR.
HRESULT NewBstr(std::u16string_view text, BSTR* out);
std::u16string_view BstrText(BSTR text);
// The text of a value a caller passes (BSTR or a number); false for other kinds.
bool VariantText(const VARIANT& value, std::u16string& text);

// The node object of a tree node (made when none is alive): the owner itself
// for the document node; S_FALSE and null for a null node.
HRESULT WrapTreeNode(CDomDocument* owner, const std::shared_ptr<DomCore>& core, const XmlNode& node, REFIID riid,
                     void** out);

class CDomNodeBase {
public:
    CDomNodeBase(CDomDocument* owner, std::shared_ptr<DomCore> core, XmlNode node);
    virtual ~CDomNodeBase();
    CDomNodeBase(const CDomNodeBase&) = delete;
    CDomNodeBase& operator=(const CDomNodeBase&) = delete;

    ULONG AddRefObject() { return ++refs_; }
    ULONG ReleaseObject();

    // The interface of this object for the id (no reference added), or null.
    virtual void* InterfaceFor(REFIID riid) = 0;
    HRESULT QueryObject(REFIID riid, void** object);

    const XmlNode& Node() const { return node_; }
    const std::shared_ptr<DomCore>& Core() const { return core_; }
    // After a detached attribute was set on an element, its object stands for
    // the attribute now on the element.
    void MoveTo(const XmlNode& node);

    // The members of IXMLDOMNode.
    HRESULT DoNodeName(BSTR* name);
    HRESULT DoNodeValue(VARIANT* value);
    HRESULT DoPutNodeValue(const VARIANT& value);
    HRESULT DoNodeType(DOMNodeType* type);
    HRESULT DoParentNode(IXMLDOMNode** parent);
    HRESULT DoChildNodes(IXMLDOMNodeList** children);
    HRESULT DoFirstChild(IXMLDOMNode** child);
    HRESULT DoLastChild(IXMLDOMNode** child);
    HRESULT DoPreviousSibling(IXMLDOMNode** sibling);
    HRESULT DoNextSibling(IXMLDOMNode** sibling);
    HRESULT DoAttributes(IXMLDOMNamedNodeMap** attributes);
    HRESULT DoInsertBefore(IXMLDOMNode* child, const VARIANT& reference, IXMLDOMNode** placed);
    HRESULT DoReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** replaced);
    HRESULT DoRemoveChild(IXMLDOMNode* child, IXMLDOMNode** removed);
    HRESULT DoAppendChild(IXMLDOMNode* child, IXMLDOMNode** placed);
    HRESULT DoHasChildNodes(VARIANT_BOOL* has);
    HRESULT DoOwnerDocument(IXMLDOMDocument** document);
    HRESULT DoText(BSTR* text);
    HRESULT DoPutText(BSTR text);
    HRESULT DoXml(BSTR* xml);
    HRESULT DoSelectNodes(BSTR expression, IXMLDOMNodeList** nodes);
    HRESULT DoSelectSingleNode(BSTR expression, IXMLDOMNode** node);
    HRESULT DoNamespaceURI(BSTR* uri);
    HRESULT DoPrefix(BSTR* prefix);
    HRESULT DoBaseName(BSTR* name);
    // Element and document: the descendant elements of a qualified name.
    HRESULT DoElementsByTagName(BSTR name, IXMLDOMNodeList** nodes);

protected:
    // The document the objects made from this node answer as their owner.
    virtual CDomDocument* OwnerForChildren() { return owner_; }
    // A node of the same core as an object (S_FALSE and null for a null node).
    HRESULT Wrap(const XmlNode& node, REFIID riid, void** out);
    HRESULT WrapNode(const XmlNode& node, IXMLDOMNode** out);
    // A new list object of the nodes.
    HRESULT NewList(XmlNodeList nodes, IXMLDOMNodeList** out);
    // The tree node of a caller's node object; false for a foreign object.
    static bool TreeNodeOf(IUnknown* object, XmlNode& node);

    std::shared_ptr<DomCore> core_;
    XmlNode node_;

private:
    void Register();
    void Unregister();

    CDomDocument* owner_; // one reference held; null for the document itself
    std::atomic<ULONG> refs_{1};
};

} // namespace zq::xml
