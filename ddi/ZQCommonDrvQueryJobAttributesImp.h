// Who does N-up, copies and reverse order for a job of an already chosen
// product line: the print processor or the driver.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

class CZQCommonDrvQueryJobAttributesImp : public IDrvQueryJobAttributesImp {
public:
    BOOL DrvQueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info) override;
    virtual int SetContext(DataMgr::CDataManagerCommon* dataManager);

private:
    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
};

// Missing printer, record or DEVMODE, or a level outside 1 to 4.
bool AcceptJobAttributesQuery(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info);

} // namespace DDI
