// An element of the platform DOM as a COM object.
#pragma once

#include "platform/xml/DomNode.h"

namespace zq::xml {

class CDomElement final : public CDomNode<IXMLDOMElement> {
public:
    using CDomNode::CDomNode;

    HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) override;
    HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) override;
    // An attribute of the same name takes the new value in place, so nothing
    // is ever answered as replaced.
    HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) override;
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** nodes) override;

protected:
    void* InterfaceFor(REFIID riid) override;
};

} // namespace zq::xml
