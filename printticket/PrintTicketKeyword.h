// A keyword that is read from and written into PrintTickets. ReadFromTicket
// reads the ticket already bound to the keyword's XML handler.
#pragma once

#include "platform/WinTypes.h"
#include "platform/xml/MsXml.h"
#include "printticket/KeywordRoot.h"

namespace PTProvider {

class IPrintTicketKeyword : public virtual IKeywordRoot {
public:
    virtual HRESULT ReadFromTicket() = 0;
    virtual HRESULT WriteToTicket(IXMLDOMDocument2* ticket) = 0;
    virtual HRESULT ValidateTicket(IXMLDOMDocument2* ticket) = 0;
};

} // namespace PTProvider
