#include "ui/productline/IJPCmdUtil.h"

#include "platform/spooler/Printers.h"
#include "services/RemoteCmd.h"
#include "ui/framework/UIDataManager.h"

namespace IJPUtil {

CIJPCmdUtil::CIJPCmdUtil(UIProc::IUIDataManager* data)
{
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    if (!info || !info->pPrinterName || !OpenPrinterW(info->pPrinterName, &printer_, nullptr))
        printer_ = nullptr;
}

CIJPCmdUtil::~CIJPCmdUtil()
{
    if (printer_)
        ClosePrinter(printer_);
}

DWORD CIJPCmdUtil::SendMaintenance(DWORD mode)
{
    if (!printer_)
        return 1;
    CommuUtil::CRemoteCmd command(mode);
    return command.SendMaintenanceCommand(printer_) ? 0 : 1;
}

} // namespace IJPUtil
