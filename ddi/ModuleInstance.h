// The module instance handle that DllMain keeps for the user interface
// (property-sheet headers, help, tooltips, message hooks).
#pragma once

#include "platform/WinTypes.h"

namespace DDI {

HINSTANCE GetModuleInstance();
void SetModuleInstance(HINSTANCE instance);

} // namespace DDI
