// The class id under which a driver module of this driver serves its
// PrintTicket provider through DllGetClassObject; the module and the tools
// that ask it for the provider as the PrintTicket service does share it.
#pragma once

#include "platform/Com.h"

namespace zq::formats {

// {46AC151B-8490-4531-96CC-55BF2BF19E11}
inline constexpr CLSID kPrintTicketProviderClsid = {
    0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

} // namespace zq::formats
