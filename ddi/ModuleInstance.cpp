#include "ddi/ModuleInstance.h"

namespace DDI {

namespace {
// Written once at process attach, before any export can run.
HINSTANCE g_moduleInstance = nullptr;
} // namespace

HINSTANCE GetModuleInstance() { return g_moduleInstance; }

void SetModuleInstance(HINSTANCE instance) { g_moduleInstance = instance; }

} // namespace DDI
