// DEVMODE conversion as the spooler and applications call it: opens the
// printer, chooses the product line, makes its data manager and runs the
// common conversion.
#pragma once

#include "ddi/ZQCommonDrvConvertDevModeImp.h"

namespace DDI {

class CZQUnivDrvConvertDevModeImp : public CZQCommonDrvConvertDevModeImp {
public:
    BOOL CDMConvert(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed) override;
    BOOL CDMDriverDefault(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed) override;
};

} // namespace DDI
