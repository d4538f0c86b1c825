// One click's hold on the printer for the maintenance commands: the printer
// opened by name for as long as the object lives.
#pragma once

#include "platform/WinTypes.h"
#include "ui/productline/UIProcManagerLine.h"

namespace IJPUtil {

// Maintenance modes of the command table.
inline constexpr DWORD kMaintenanceCleaning = 4;
inline constexpr DWORD kMaintenanceNozzleCheck = 5;

class CIJPCmdUtil {
public:
    explicit CIJPCmdUtil(UIProc::IUIDataManager* data);
    CIJPCmdUtil(const CIJPCmdUtil&) = delete;
    CIJPCmdUtil& operator=(const CIJPCmdUtil&) = delete;

    // Null when the printer could not be opened.
    HANDLE GetPrinter() const { return printer_.get(); }
    // 0 when the maintenance job was written; 1 without a printer.
    DWORD SendMaintenance(DWORD mode);

private:
    UIProc::CUIProcManagerLine::PrinterHandle printer_;
};

} // namespace IJPUtil
