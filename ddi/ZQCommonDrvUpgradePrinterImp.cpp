/*
 * Brings a print queue up to date after its driver was upgraded. DrvUpgradePrinter refreshes the
 * queue's own copies when a name is given, then runs Repair, which returns quietly at the first
 * thing it can't obtain. SetContext must supply the data manager and printer handle, or Repair
 * does nothing.
 */
#include "ddi/ZQCommonDrvUpgradePrinterImp.h"

#include <vector>

#include "datamgr/ConvProp.h"
#include "datamgr/StoredDeviceProperty.h"
#include "ddi/DdiTrace.h"
#include "ddi/QueueInstallation.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Printers.h"
#include "services/RegKXAPICommon.h"
#include "services/RegTempPath.h"

namespace DDI {

int CZQCommonDrvUpgradePrinterImp::SetContext(DataMgr::CDataManagerCommon* dataManager, HANDLE printer)
{
    dataManager_ = dataManager;
    printer_ = printer;
    return 1;
}

BOOL CZQCommonDrvUpgradePrinterImp::DrvUpgradePrinter(DWORD, LPBYTE info)
{
    TraceMethod("DDI::CZQCommonDrvUpgradePrinterImp::DrvUpgradePrinter");
    // The queue's own copies of earlier models are made again first, so that
    // the repair below reads the driver's new models.
    if (printer_ && info)
        if (LPCWSTR name = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info)->pPrinterName)
            CQueueInstallation(printer_, name).RefreshAfterUpgrade();
    Repair();
    return TRUE;
}

void CZQCommonDrvUpgradePrinterImp::Repair()
{
    if (!dataManager_ || !printer_)
        return;
    if (!dataManager_->Initialize(printer_, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, 0, 0))
        return;
    ConvDev::IConvProp* property = dataManager_->GetConvProp();
    if (!property)
        return;
    // The record's size comes from the loaded line's property converter, so the data manager has
    // to be initialized before the buffer is made.
    const DWORD size = property->GetPROPERTYSize();
    std::vector<BYTE> record(size);
    const DataMgr::StoredPropertySource source = DataMgr::ReadStoredOrDefaultProperty(printer_, *property,
                                                                                      record.data(), size);
    // A usable stored record ends the repair with nothing written. A default record is saved to
    // the queue; for any other outcome the buffer is not written, yet the two updates below still
    // run.
    if (source == DataMgr::StoredPropertySource::Stored)
        return;
    if (source == DataMgr::StoredPropertySource::Default)
        SetPrinterDataW(printer_, const_cast<LPWSTR>(DataMgr::kDevicePropertyValue), REG_BINARY, record.data(), size);
    CommuUtil::CRegKXAPICommon(dataManager_->GetFilePathManager(), printer_).Apply();
    CommuUtil::CRegTempPath().UpdateFilesPath(printer_, dataManager_);
}

} // namespace DDI
