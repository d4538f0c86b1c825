/*
 * Makes the manager for one call with a copy of maker_, which stays usable for later calls; an
 * exception becomes null, which OnManager turns into E_FAIL.
 */
#include "printticket/PTProviderUniv.h"

#include <new>

#include "printticket/PTManagerUniv.h"

namespace PTProvider {

std::unique_ptr<IOemPrintTicketManager> IPTProviderUniv::CreateManager(HANDLE printer)
{
    try {
        return std::make_unique<CPTManagerUniv>(printer, maker_);
    } catch (...) {
        return nullptr;
    }
}

} // namespace PTProvider
