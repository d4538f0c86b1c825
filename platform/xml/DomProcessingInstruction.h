// A processing instruction (the XML declaration included) of the platform
// DOM as a COM object.
#pragma once

#include "platform/xml/DomNode.h"

namespace zq::xml {

class CDomProcessingInstruction final : public CDomNode<IXMLDOMProcessingInstruction> {
public:
    using CDomNode::CDomNode;

    HRESULT STDMETHODCALLTYPE get_target(BSTR* target) override;
    HRESULT STDMETHODCALLTYPE get_data(BSTR* data) override;
    // The declaration's data is fixed once it is made: E_FAIL.
    HRESULT STDMETHODCALLTYPE put_data(BSTR data) override;

protected:
    void* InterfaceFor(REFIID riid) override;
};

} // namespace zq::xml
