// The helper-program launcher of one printer, as its users see it. The
// status-cache wrapper only asks it whether a usable status monitor exists.
#pragma once

#include "platform/WinTypes.h"

// Query code that answers 0 when the printer has a usable status monitor (or
// when the launcher does not check for one).
inline constexpr int kExtQueryStatusMonitor = 20;

class IExtModuleCtrl {
public:
    virtual ~IExtModuleCtrl() = default;
    virtual INT Query(int code) = 0;
    virtual INT Run(int type) = 0;
};
