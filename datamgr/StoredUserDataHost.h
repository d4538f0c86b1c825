// What the per-user records need of the data manager that keeps them: the
// printer, and the settings engine, the logical-printer summary and the
// printer information as they are. The save and load steps use those members
// only when they exist already; only the start of a load asks for the
// summary, which makes the engine and the printer information with it. The
// data manager hub implements this view.
#pragma once

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

namespace UICore {
class CUICore;
}

namespace DataMgr {

class CLogPrinterCommon;

class IStoredUserDataHost {
public:
    virtual ~IStoredUserDataHost() = default;
    virtual HANDLE GetPrinterHandle() = 0;
    // The members as they are now; null when not made yet. Never makes them.
    virtual UICore::CUICore* FindUICore() = 0;
    virtual CLogPrinterCommon* FindLogPrinter() = 0;
    virtual const PRINTER_INFO_2W* FindPrinterInfo2() = 0;
    // The summary, made on first use with the engine and the printer
    // information; null when it cannot be made.
    virtual CLogPrinterCommon* GetLogPrinter() = 0;
};

} // namespace DataMgr
