// The spooler's own capability queries (paper names and media-ready papers)
// for an already chosen product line.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

class CZQCommonDrvSplDeviceCapsImp : public IDrvSplDeviceCapsImp {
public:
    DWORD DCMediaReady(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) override;
    DWORD DCPaperNames(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) override;
    virtual int SetContext(DataMgr::CDataManagerCommon* dataManager);

private:
    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
};

} // namespace DDI
