// Base of the browser elevation-policy registration: the driver, printer and
// registry key of one call.
#pragma once

#include "platform/WinTypes.h"
#include "services/ZQRegCtrl.h"

#include <memory>

namespace CommuUtil {

class CRegSilentElevation {
public:
    CRegSilentElevation() = default;
    virtual ~CRegSilentElevation() = default;
    virtual int Register(int programType, DWORD policy) = 0;

protected:
    DWORD initialized_ = 0;
    std::unique_ptr<WCHAR[]> driverName_;
    HANDLE printer_ = nullptr;
    std::unique_ptr<CZQRegCtrl> registry_;
};

} // namespace CommuUtil
