// DEVMODE conversion for an already chosen product line: the buffer-size
// protocol and the hand-over to the line's converter.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

class CZQCommonDrvConvertDevModeImp : public IDrvConvertDevModeImp {
public:
    BOOL CDMConvert(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed) override;
    BOOL CDMDriverDefault(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed) override;
    virtual int SetContext(DataMgr::CDataManagerCommon* dataManager, HANDLE printer, int privateSize);

private:
    // Initialises the data manager for a conversion; its converter or null.
    ConvDev::IConvDev* PrepareConverter();

    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    HANDLE printer_ = nullptr;
    int privateSize_ = 0;
};

} // namespace DDI
