/*
 * Runs the printer events so that trouble in most of them does not reach the spooler. Initialize
 * hands the opened queue to CQueueInstallation and reports its outcome. AddConnection and
 * CacheRefresh go through RunWithLine, which lends the common body a data manager and the open
 * printer. The others call the common body without either and answer TRUE whatever it returns.
 */
#include "ddi/ZQUnivDrvPrinterEventImp.h"

#include "ddi/DdiTrace.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"
#include "ddi/QueueInstallation.h"
#include "platform/LastError.h"

namespace DDI {

namespace {

constexpr DWORD kConnectionAccess = 0x00020002;

// The events answer with their result alone: the spooler calls made on the
// way leave the caller's last error as it was.
class CLastErrorKeeper {
public:
    // Create the keeper before the first spooler call: the destructor restores the value seen here
    // on each way out of the scope, early returns included.
    CLastErrorKeeper() : error_(GetLastError()) {}
    ~CLastErrorKeeper() { SetLastError(error_); }
    CLastErrorKeeper(const CLastErrorKeeper&) = delete;
    CLastErrorKeeper& operator=(const CLastErrorKeeper&) = delete;

private:
    DWORD error_;
};

} // namespace

// FALSE means only that the name was null. If the printer does not open or no manager can be made,
// the body is skipped and the answer is still TRUE; the body returns nothing, so its outcome is
// not reported either.
BOOL CZQUnivDrvPrinterEventImp::RunWithLine(LPWSTR printerName, DWORD access, const std::function<void()>& body)
{
    if (printerName == nullptr)
        return FALSE;
    // Declared before the printer and the data manager, so it is destroyed after them and also
    // covers what their cleanup does to the last error.
    CLastErrorKeeper keeper;
    ScopedPrinter printer = OpenPrinterFor(printerName, access);
    if (!printer)
        return TRUE;
    std::unique_ptr<DataMgr::CDataManagerCommon> dataManager;
    // An exception while the line is chosen or its manager made counts as having no manager, and
    // does not travel on to the spooler.
    try {
        dataManager = CreateLineDataManager(ChoosePrinterLine(printer.get()));
    } catch (...) {
        return TRUE;
    }
    if (!dataManager)
        return TRUE;
    SetContext(dataManager.get(), printer.get());
    body();
    // Both pointers belong to locals of this call, so the context must not keep them past it.
    SetContext(nullptr, nullptr);
    return TRUE;
}

BOOL CZQUnivDrvPrinterEventImp::Initialize(LPWSTR printerName, DWORD)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::Initialize");
    if (printerName == nullptr)
        return FALSE;
    CLastErrorKeeper keeper;
    ScopedPrinter printer = OpenPrinterFor(printerName, PRINTER_ALL_ACCESS);
    // A queue that cannot be opened is left without the installation steps, yet the event still
    // succeeds.
    if (!printer)
        return TRUE;
    // Here a failure of the work itself becomes the event's answer.
    return CQueueInstallation(printer.get(), printerName).Run() ? TRUE : FALSE;
}

BOOL CZQUnivDrvPrinterEventImp::Delete(LPWSTR printerName, DWORD flags)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::Delete");
    CLastErrorKeeper keeper;
    CZQCommonDrvPrinterEventImp::Delete(printerName, flags);
    return TRUE;
}

BOOL CZQUnivDrvPrinterEventImp::AddConnection(LPWSTR printerName, DWORD flags)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::AddConnection");
    return RunWithLine(printerName, kConnectionAccess,
                       [&] { CZQCommonDrvPrinterEventImp::AddConnection(printerName, flags); });
}

BOOL CZQUnivDrvPrinterEventImp::DeleteConnection(LPWSTR printerName, DWORD flags)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::DeleteConnection");
    CLastErrorKeeper keeper;
    CZQCommonDrvPrinterEventImp::DeleteConnection(printerName, flags);
    return TRUE;
}

BOOL CZQUnivDrvPrinterEventImp::AttributesChanged(LPWSTR printerName, DWORD flags, LPARAM lParam)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::AttributesChanged");
    CZQCommonDrvPrinterEventImp::AttributesChanged(printerName, flags, lParam);
    return TRUE;
}

BOOL CZQUnivDrvPrinterEventImp::CacheDelete(LPWSTR printerName, DWORD flags)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::CacheDelete");
    CZQCommonDrvPrinterEventImp::CacheDelete(printerName, flags);
    return TRUE;
}

BOOL CZQUnivDrvPrinterEventImp::CacheRefresh(LPWSTR printerName, DWORD flags)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::CacheRefresh");
    // Asks for use access only, while Initialize opens the printer with full access.
    return RunWithLine(printerName, PRINTER_ACCESS_USE,
                       [&] { CZQCommonDrvPrinterEventImp::CacheRefresh(printerName, flags); });
}

BOOL CZQUnivDrvPrinterEventImp::ConfigurationChange(LPWSTR printerName, DWORD flags)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::ConfigurationChange");
    CZQCommonDrvPrinterEventImp::ConfigurationChange(printerName, flags);
    return TRUE;
}

BOOL CZQUnivDrvPrinterEventImp::ConfigurationUpdate(LPWSTR printerName, DWORD flags)
{
    TraceMethod("DDI::CZQUnivDrvPrinterEventImp::ConfigurationUpdate");
    CZQCommonDrvPrinterEventImp::ConfigurationUpdate(printerName, flags);
    return TRUE;
}

} // namespace DDI
