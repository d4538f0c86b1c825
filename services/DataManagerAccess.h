// The part of a printer's data manager that the printer-communication classes
// use. The data manager implements it; the users receive plain pointers and
// never free what the getters return. A getter answers null when its member
// cannot be made.
#pragma once

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "services/DevmodeItemReader.h"
#include "services/FilePath.h"
#include "services/LogPrinterSummary.h"

namespace DataMgr {

class IDataManagerAccess {
public:
    virtual ~IDataManagerAccess() = default;
    // Binds a new data manager to the printer with every other setting zero.
    virtual BOOL Initialize(HANDLE printer) = 0;
    virtual HANDLE GetPrinterHandle() = 0;
    virtual const PRINTER_INFO_2W* GetPrinterInfo2() = 0;
    virtual const PRINTER_INFO_4W* GetPrinterInfo4() = 0;
    virtual const DRIVER_INFO_2W* GetDriverInfo2() = 0;
    virtual IAUDFCtrl* GetAUDFController() = 0;
    virtual IFilePath* GetFilePathManager() = 0;
    // Whether the printer's settings engine could be made.
    virtual BOOL HasUICore() = 0;
    virtual IDevmodeItemReader* GetConvDev() = 0;
    virtual ILogPrinterSummary* GetLogPrinter() = 0;
    // The language manager's language id; a failure when there is none.
    virtual HRESULT GetLanguageId(WORD* languageId) = 0;
};

} // namespace DataMgr
