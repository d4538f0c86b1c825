// The capabilities side of a parameter keyword: one ParameterDef.
#pragma once

#include "printticket/PrintCapabilitiesKeyword.h"

namespace PTProvider {

class IParameterDefKeyword : public IPrintCapabilitiesKeyword {};

} // namespace PTProvider
