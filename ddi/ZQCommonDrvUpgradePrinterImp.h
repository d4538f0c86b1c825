// Repairs a queue after a driver upgrade: a missing or invalid device-property
// record is rebuilt and the driver's printer data and files path follow it.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

class CZQCommonDrvUpgradePrinterImp : public IDrvUpgradePrinterImp {
public:
    // Always TRUE: an upgrade is never reported as failed.
    BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) override;
    virtual int SetContext(DataMgr::CDataManagerCommon* dataManager, HANDLE printer);

private:
    void Repair();

    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    HANDLE printer_ = nullptr;
};

} // namespace DDI
