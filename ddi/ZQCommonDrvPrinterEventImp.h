// The driver side of a print queue's life for one product line: what a
// queue's removal, a connection to a shared printer, its removal and a cache
// refresh of a connection do, and the events that only leave their trace.
// The installation itself is the universal class's own.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

class CZQCommonDrvPrinterEventImp : public IDrvPrinterEventImp {
public:
    BOOL Initialize(LPWSTR printerName, DWORD flags) override;
    BOOL Delete(LPWSTR printerName, DWORD flags) override;
    BOOL AddConnection(LPWSTR printerName, DWORD flags) override;
    BOOL DeleteConnection(LPWSTR printerName, DWORD flags) override;
    BOOL AttributesChanged(LPWSTR printerName, DWORD flags, LPARAM lParam) override;
    BOOL CacheDelete(LPWSTR printerName, DWORD flags) override;
    BOOL CacheRefresh(LPWSTR printerName, DWORD flags) override;
    BOOL ConfigurationChange(LPWSTR printerName, DWORD flags) override;
    BOOL ConfigurationUpdate(LPWSTR printerName, DWORD flags) override;
    // Borrows the data manager and the printer handle of one call.
    virtual int SetContext(DataMgr::CDataManagerCommon* dataManager, HANDLE printer);

protected:
    DataMgr::CDataManagerCommon* ContextDataManager() const { return dataManager_; }
    HANDLE ContextPrinter() const { return printer_; }

private:
    // Removal of a queue (withBackup: the local queue's administrator data is
    // saved first) or of a connection.
    BOOL RemoveQueue(LPWSTR printerName, DWORD access, bool localQueue);

    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    HANDLE printer_ = nullptr;
};

} // namespace DDI
