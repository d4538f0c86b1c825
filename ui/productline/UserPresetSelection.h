// What the preset settings lists read of the user preset dialog: the preset
// it has selected and the one the lists last showed.
#pragma once

#include "platform/WinTypes.h"

namespace UIProc {

class IUserPresetSelection {
public:
    virtual ~IUserPresetSelection() = default;
    virtual LONG GetSelection() const = 0;
    virtual LONG GetLastShown() const = 0;
    virtual void SetLastShown(LONG shown) = 0;
};

} // namespace UIProc
