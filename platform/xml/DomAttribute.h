// An attribute of the platform DOM as a COM object.
#pragma once

#include "platform/xml/DomNode.h"

namespace zq::xml {

class CDomAttribute final : public CDomNode<IXMLDOMAttribute> {
public:
    using CDomNode::CDomNode;

    HRESULT STDMETHODCALLTYPE get_name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE put_value(VARIANT value) override;

protected:
    void* InterfaceFor(REFIID riid) override;
};

} // namespace zq::xml
