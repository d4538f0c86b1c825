// The stamp binding as the settings engine sees it: the engine keeps one
// (never owns it) and tells it of every new element or value of a function.
// Further operations of the binding follow these in its own implementation.
// The engine offers this port and the data manager implements it, so it lives
// with neither; the stamp types are only named here, their users include them.
#pragma once

#include "platform/WinTypes.h"

namespace Stamp {
class CStampDataValue;
class CStampManager;
} // namespace Stamp

namespace UICore {
class CUICore;
}

namespace ConvDev {

class ICoreStamp {
public:
    virtual ~ICoreStamp() = default;
    // Keeps the engine and the stamp managers; with an engine already kept and
    // everything null, reads every stamp value from the engine again.
    virtual int Attach(UICore::CUICore* engine, Stamp::CStampManager* slot0, Stamp::CStampManager* slot1) = 0;
    // Non-zero when the value is taken or the function is not a stamp function.
    virtual int OnFunctionChanged(const Stamp::CStampDataValue& value, DWORD functionId, DWORD indirect) = 0;
};

} // namespace ConvDev
