// A keyword written as a Feature in tickets and capabilities.
#pragma once

#include "printticket/PrintCapabilitiesKeyword.h"
#include "printticket/PrintTicketKeyword.h"

namespace PTProvider {

class IFeatureKeyword : public IPrintCapabilitiesKeyword, public IPrintTicketKeyword {};

} // namespace PTProvider
