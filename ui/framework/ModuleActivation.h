// The activation context of a module's manifest (common controls version 6),
// active for the life of the object.
#pragma once

#include "platform/WinTypes.h"

namespace UIProc {

class CModuleActivation {
public:
    explicit CModuleActivation(HMODULE module);
    ~CModuleActivation();
    CModuleActivation(const CModuleActivation&) = delete;
    CModuleActivation& operator=(const CModuleActivation&) = delete;

    // False when the context could not be made or activated.
    bool IsActive() const { return active_; }
    // The context handle (INVALID_HANDLE_VALUE when none could be made).
    HANDLE GetContext() const { return context_; }

private:
    HANDLE context_;
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

} // namespace UIProc
