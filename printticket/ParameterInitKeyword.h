// The ticket side of a parameter keyword: one ParameterInit.
#pragma once

#include "printticket/PrintTicketKeyword.h"

namespace PTProvider {

class IParameterInitKeyword : public IPrintTicketKeyword {};

} // namespace PTProvider
