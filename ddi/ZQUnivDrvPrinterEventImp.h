// The spooler's printer events: the installation of a queue (its identity,
// its own configuration, the administrator data kept from a queue of the
// same name, a valid device-property record and the values the rest of the
// driver expects), and the other events through the line's common bodies.
#pragma once

#include <functional>

#include "ddi/ZQCommonDrvPrinterEventImp.h"

namespace DDI {

class CZQUnivDrvPrinterEventImp : public CZQCommonDrvPrinterEventImp {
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

private:
    // Opens the printer and runs a common body with the data manager of the
    // printer's line.
    BOOL RunWithLine(LPWSTR printerName, DWORD access, const std::function<void()>& body);
};

} // namespace DDI
