// The attributes of an element of the platform DOM as a COM object.
#pragma once

#include <memory>

#include "platform/UnknownImpl.h"
#include "platform/xml/DomCore.h"
#include "platform/xml/MsXml.h"

namespace zq::xml {

class CDomDocument;

class CDomNamedNodeMap final : public CUnknownImpl<IXMLDOMNamedNodeMap, IID_IXMLDOMNamedNodeMap> {
public:
    CDomNamedNodeMap(CDomDocument* owner, std::shared_ptr<DomCore> core, XmlNamedNodeMap attributes);

    HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** node) override;
    HRESULT STDMETHODCALLTYPE get_item(long index, IXMLDOMNode** node) override;
    HRESULT STDMETHODCALLTYPE get_length(long* length) override;
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) override;
    HRESULT STDMETHODCALLTYPE reset() override;

private:
    ~CDomNamedNodeMap() override;

    CDomDocument* owner_; // one reference held
    std::shared_ptr<DomCore> core_;
    XmlNamedNodeMap attributes_;
    long next_ = 0;
};

} // namespace zq::xml
