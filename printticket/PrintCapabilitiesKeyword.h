// A keyword that describes itself in PrintCapabilities documents.
#pragma once

#include "platform/WinTypes.h"
#include "platform/xml/MsXml.h"
#include "printticket/KeywordRoot.h"

namespace PTProvider {

class IPrintCapabilitiesKeyword : public virtual IKeywordRoot {
public:
    virtual HRESULT WriteToCapabilities(IXMLDOMDocument2* document) = 0;
};

} // namespace PTProvider
