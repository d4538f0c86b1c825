// The module object count of the in-process COM server: server locks plus
// every live class factory and provider. The module may be unloaded only when
// it is 0. COM calls in on any thread, so the count is atomic.
#pragma once

#include "platform/WinTypes.h"

namespace DDI {

LONG IncrementModuleObjects();
LONG DecrementModuleObjects();
LONG ModuleObjectCount();

// Held by every COM object of the module for its whole life.
class CModuleObjectRef {
public:
    CModuleObjectRef() { IncrementModuleObjects(); }
    ~CModuleObjectRef() { DecrementModuleObjects(); }
    CModuleObjectRef(const CModuleObjectRef&) = delete;
    CModuleObjectRef& operator=(const CModuleObjectRef&) = delete;
};

} // namespace DDI
