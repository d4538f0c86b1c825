// A list of nodes of the platform DOM as a COM object: the nodes as they
// were when the list was made (a child walk or a search).
#pragma once

#include <memory>

#include "platform/UnknownImpl.h"
#include "platform/xml/DomCore.h"
#include "platform/xml/MsXml.h"

namespace zq::xml {

class CDomDocument;

class CDomNodeList final : public CUnknownImpl<IXMLDOMNodeList, IID_IXMLDOMNodeList> {
public:
    CDomNodeList(CDomDocument* owner, std::shared_ptr<DomCore> core, XmlNodeList nodes);

    HRESULT STDMETHODCALLTYPE get_item(long index, IXMLDOMNode** node) override;
    HRESULT STDMETHODCALLTYPE get_length(long* length) override;
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** node) override;
    HRESULT STDMETHODCALLTYPE reset() override;

private:
    ~CDomNodeList() override;

    CDomDocument* owner_; // one reference held
    std::shared_ptr<DomCore> core_;
    XmlNodeList nodes_;
    long next_ = 0;
};

} // namespace zq::xml
