// A job password dialog as its openers see it: two mode flags that say who
// opened it. The property sheet makes it with (0, 1); a caller from outside
// the driver sets (1, 0) before running it.
#pragma once

namespace UIProc {

class IPasswordDialogModes {
public:
    virtual ~IPasswordDialogModes() = default;
    virtual void SetModeFlags(int first, int second) = 0;
};

} // namespace UIProc
