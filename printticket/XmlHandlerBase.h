// The document a PrintTicket XML handler is bound to, its root element and
// the namespace manager of its prefixes.
#pragma once

#include <memory>

#include "platform/ComPtr.h"
#include "platform/xml/MsXml.h"
#include "printticket/XmlNamespaceManager.h"

namespace PTProvider {

class CXmlHandlerBase {
public:
    CXmlHandlerBase() = default;
    CXmlHandlerBase(const CXmlHandlerBase&) = delete;
    CXmlHandlerBase& operator=(const CXmlHandlerBase&) = delete;
    virtual ~CXmlHandlerBase();

    IXMLDOMDocument2* Document() const { return document_.get(); }
    IXMLDOMElement* Root() const { return root_.get(); }
    // Null while the bound document declares nothing and no preset was added.
    CXmlNamespaceManager* Namespaces() const { return namespaces_.get(); }

protected:
    zq::ComPtr<IXMLDOMDocument2> document_;
    zq::ComPtr<IXMLDOMElement> root_;
    std::unique_ptr<CXmlNamespaceManager> namespaces_;
};

} // namespace PTProvider
