/*
 * Opens the printer once at construction and sends each maintenance command through that handle,
 * mapping success to 0 and failure to 1.
 */
#include "ui/productline/IJPCmdUtil.h"

#include "services/RemoteCmd.h"

namespace IJPUtil {

CIJPCmdUtil::CIJPCmdUtil(UIProc::IUIDataManager* data) : printer_(UIProc::CUIProcManagerLine::OpenPrinterOf(data)) {}

DWORD CIJPCmdUtil::SendMaintenance(DWORD mode)
{
    if (!printer_)
        return 1;
    CommuUtil::CRemoteCmd command(mode);
    return command.SendMaintenanceCommand(printer_.get()) ? 0 : 1;
}

} // namespace IJPUtil
