/*
 * Keeps the module's count; fetch_add and fetch_sub return the old value, so the adjustment by 1
 * yields the new one.
 */
#include "ddi/ModuleObjects.h"

#include <atomic>

namespace DDI {

namespace {
std::atomic<LONG> g_moduleObjects{0};
} // namespace

LONG IncrementModuleObjects() { return g_moduleObjects.fetch_add(1) + 1; }

LONG DecrementModuleObjects() { return g_moduleObjects.fetch_sub(1) - 1; }

LONG ModuleObjectCount() { return g_moduleObjects.load(); }

} // namespace DDI
