// The PrintTicket provider of every product line; its per-call managers make
// their data managers with the maker it is given.
#pragma once

#include "printticket/PTDataManagerAccess.h"
#include "printticket/PTProviderCommon.h"

namespace PTProvider {

class IPTProviderUniv : public IPTProviderCommon {
public:
    explicit IPTProviderUniv(PTDataManagerMaker maker) : maker_(std::move(maker)) {}

protected:
    std::unique_ptr<IOemPrintTicketManager> CreateManager(HANDLE printer) override;

private:
    PTDataManagerMaker maker_;
};

} // namespace PTProvider
