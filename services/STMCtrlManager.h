// Printer and driver information of one printer for the status-monitor
// control, and the start of a monitor program.
#pragma once

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

#include <memory>

namespace CommuUtil {

inline constexpr DWORD kStmNameChars = 260;
inline constexpr DWORD kStmCommandLineChars = 385;

class CSTMCtrlManager {
public:
    CSTMCtrlManager();
    virtual ~CSTMCtrlManager();
    CSTMCtrlManager(const CSTMCtrlManager&) = delete;
    CSTMCtrlManager& operator=(const CSTMCtrlManager&) = delete;

    BOOL Initialize(HANDLE printer);
    // Starts `program` (an absolute path) with the arguments, not waiting for it.
    BOOL StartProcess(LPCWSTR program, DWORD programChars, LPCWSTR arguments, DWORD argumentChars, WORD show);

    BOOL IsInitialized() const { return initialised_ != 0; }
    LPCWSTR PrinterName() const { return printerName_; }
    LPCWSTR DriverName() const { return driverName_; }
    LPCWSTR DataFile() const { return dataFile_; }
    LPCWSTR DriverFolder() const { return driverFolder_; }
    // Null until Initialize succeeded.
    const PRINTER_INFO_2W* PrinterInfo() const
    {
        return initialised_ != 0 ? reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo_.get()) : nullptr;
    }
    HANDLE Printer() const { return printer_; }

private:
    DWORD initialised_ = 0;
    WCHAR printerName_[kStmNameChars] = {};
    WCHAR driverName_[kStmNameChars] = {};
    WCHAR dataFile_[kStmNameChars] = {};
    WCHAR driverFolder_[kStmNameChars] = {};
    std::unique_ptr<BYTE[]> printerInfo_;
    HANDLE printer_ = nullptr;
};

} // namespace CommuUtil
