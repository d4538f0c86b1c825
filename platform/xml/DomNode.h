// The COM node classes of the platform DOM share this frame: IUnknown and
// IXMLDOMNode over CDomNodeBase, for any interface derived from IXMLDOMNode.
#pragma once

#include "platform/xml/DomNodeBase.h"

namespace zq::xml {

// Joins one COM interface with CDomNodeBase in a single object. The IXMLDOMNode methods only
// forward to the Do functions of the base, so node behaviour is written once and not per
// interface; a change there reaches elements, attributes, text and the document alike. Derived
// classes add their own methods and extend InterfaceFor.
template <class Interface>
class CDomNode : public Interface, public CDomNodeBase {
public:
    using CDomNodeBase::CDomNodeBase;

    // The virtual functions of IUnknown come from Interface, while the reference count belongs to
    // CDomNodeBase, which has no part in that vtable. These three overrides connect the two, and
    // CDomDocument steps in before this one to answer stream ids.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override { return QueryObject(riid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefObject(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseObject(); }

    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override { return DoNodeName(name); }
    HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override { return DoNodeValue(value); }
    // CDomAttribute::put_value calls the same helper, so a change to it also affects attribute
    // values.
    HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) override { return DoPutNodeValue(value); }
    HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override { return DoNodeType(type); }
    HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override { return DoParentNode(parent); }
    HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) override { return DoChildNodes(children); }
    HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) override { return DoFirstChild(child); }
    HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) override { return DoLastChild(child); }
    HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** sibling) override { return DoPreviousSibling(sibling); }
    HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) override { return DoNextSibling(sibling); }
    HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) override
    {
        return DoAttributes(attributes);
    }
    // The reference child arrives as a VARIANT and is passed on unopened; deciding which kinds are
    // acceptable is left to DoInsertBefore.
    HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode* child, VARIANT reference, IXMLDOMNode** placed) override
    {
        return DoInsertBefore(child, reference, placed);
    }
    // By DOM convention the last parameter receives the node taken out, whereas insertBefore and
    // appendChild answer the node put in.
    HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild,
                                           IXMLDOMNode** replaced) override
    {
        return DoReplaceChild(newChild, oldChild, replaced);
    }
    HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) override
    {
        return DoRemoveChild(child, removed);
    }
    HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* child, IXMLDOMNode** placed) override
    {
        return DoAppendChild(child, placed);
    }
    HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) override { return DoHasChildNodes(has); }
    HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) override
    {
        return DoOwnerDocument(document);
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override { return DoText(text); }
    HRESULT STDMETHODCALLTYPE put_text(BSTR text) override { return DoPutText(text); }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override { return DoXml(xml); }
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR expression, IXMLDOMNodeList** nodes) override
    {
        return DoSelectNodes(expression, nodes);
    }
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR expression, IXMLDOMNode** node) override
    {
        return DoSelectSingleNode(expression, node);
    }
    HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override { return DoNamespaceURI(uri); }
    HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override { return DoPrefix(prefix); }
    HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override { return DoBaseName(name); }

protected:
    // IUnknown, IXMLDOMNode and the class's own interface; a class with more
    // interfaces answers them before calling this.
    void* InterfaceFor(REFIID riid) override
    {
        // Both ids get the same pointer, as COM identity requires for IUnknown. The result travels
        // as void*, so it has to be converted to the interface type here; the CDomNodeBase part of
        // the object lies at another address and would not do.
        if (riid == IID_IUnknown || riid == IID_IXMLDOMNode)
            return static_cast<IXMLDOMNode*>(static_cast<Interface*>(this));
        // Null stands for an interface this class does not have.
        return nullptr;
    }
    // Adds no reference; a caller that hands the pointer out has to do so itself.
    IXMLDOMNode* AsNode() { return static_cast<Interface*>(this); }
};

} // namespace zq::xml
