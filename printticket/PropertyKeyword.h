// A keyword written as a Property (the imageable size).
#pragma once

#include "printticket/PrintCapabilitiesKeyword.h"
#include "printticket/PrintTicketKeyword.h"

namespace PTProvider {

class IPropertyKeyword : public IPrintCapabilitiesKeyword, public IPrintTicketKeyword {};

} // namespace PTProvider
