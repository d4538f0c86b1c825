// The device property sheet of an already chosen product line: opening it
// over its sheets manager, its header, and what a confirmed sheet stores:
// the per-user records and the printer's device-property record.
#pragma once

#include "ddi/DrvImplementInterfaces.h"

namespace UIProc {
class CPropertySheetsManagerUniv;
}

namespace DDI {

class CZQCommonDrvDevicePropertySheetsImp : public IDrvDevicePropertySheetsImp {
public:
    LONG Init(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header) override;
    LONG GetInfoHeader(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) override;
    // The record is stored, then published; a record that cannot be made or
    // stored answers -1 and is not published.
    LONG SetResult(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) override;
    LONG Destroy(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) override;
    LONG GetIcon(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) override;
    virtual int SetContext(UIProc::CPropertySheetsManagerUniv* manager);

protected:
    // The printer-data write of the record and the directory update after
    // it, for tests that stand in for the spooler.
    virtual DWORD StoreDeviceProperty(HANDLE printer, BYTE* record, DWORD size);
    virtual BOOL PublishPrinter(HANDLE printer);

private:
    UIProc::CPropertySheetsManagerUniv* manager_ = nullptr;
};

} // namespace DDI
