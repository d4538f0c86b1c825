// The device property sheet as the common property sheet UI calls it: each
// reason arrives in its own call; the sheets manager made at Init, of the
// line the printer's record names, connects them through UserData.
#pragma once

#include "ddi/ZQCommonDrvDevicePropertySheetsImp.h"

namespace DDI {

class CZQUnivDrvDevicePropertySheetsImp : public CZQCommonDrvDevicePropertySheetsImp {
public:
    LONG Init(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header) override;
    LONG GetInfoHeader(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) override;
    LONG SetResult(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) override;
    LONG Destroy(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) override;
    LONG GetIcon(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) override;
};

} // namespace DDI
