// The converter's view of the two stamp records that the private DEVMODE
// carries: it moves one stamp function at a time between the settings engine
// and a stamp record, through a stamp binding of its own.
#pragma once

#include <memory>

#include "formats/CoreStamp.h"
#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace ConvDev {

class IConvStamp {
public:
    virtual ~IConvStamp() = default;
    // Writes the record item bound to the function into the settings.
    virtual int ConvertStampToUICore(UICore::CUICore* engine, const BYTE* record, DWORD size, DWORD functionId,
                                     int defaults) = 0;
    // Writes the function's setting into its bound item of the 736-byte record.
    virtual int ConvertUICoreToStamp(BYTE* record, UICore::CUICore* engine, DWORD functionId, int defaults) = 0;
    // Called before and after every pass that writes a DEVMODE.
    virtual void BeginConversion() = 0;
    virtual void EndConversion() = 0;
    virtual std::unique_ptr<ICoreStamp> CreateCoreStamp() = 0;
    // Deletes the object, if any, and clears the pointer.
    virtual void ReleaseObject(std::unique_ptr<ICoreStamp>& object) = 0;
};

} // namespace ConvDev
