#include "api/cfgx/ConfigCustomAPIFactory.h"

#include <array>
#include <filesystem>
#include <new>
#include <system_error>

#include "api/cfgx/ConfigCustomAPIInk.h"
#include "api/cfgx/ConfigCustomAPIPage.h"
#include "api/cfgx/ConfigCustomAPIUnivLIJ.h"
#include "api/cfgx/ConfigHandleTable.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/StoredProductLine.h"
#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/spooler/Printers.h"

namespace CFGXAPI {

namespace {

constexpr int kInkLine = 1, kUnivLIJLine = 3;

CfgXDataManagerFactory g_factory = nullptr;

// The product line the printer's device-property record names; 0 without one.
int ProductLineOfPrinter(HANDLE printer) { return DataMgr::StoredProductLine(printer); }

int LocationModeOf(const DataManagerRequest& request)
{
    if (!request.apiFlag)
        return LocationMode::Installed;
    return request.administrator ? LocationMode::ApiAdmin : LocationMode::Api;
}

std::unique_ptr<CConfigCustomAPICommon> MakeHandle(int line, std::unique_ptr<ICfgXDataManager> dataManager)
{
    if (line == kInkLine)
        return std::make_unique<CConfigCustomAPIInk>(std::move(dataManager));
    if (line == kUnivLIJLine)
        return std::make_unique<CConfigCustomAPIUnivLIJ>(std::move(dataManager));
    return std::make_unique<CConfigCustomAPIPage>(std::move(dataManager));
}

// Whatever the configuration folder holds is read as a document by name; a
// pipe, socket or device there would block the reader or feed it without end,
// so the folder is refused before any of it is opened (ERROR_NOT_SUPPORTED).
// A folder that is missing is left to the handle's own check.
bool FolderHoldsOnlyFiles(LPCWSTR folder)
{
    if (folder == nullptr || folder[0] == u'\0')
        return true;
    std::error_code ec;
    std::filesystem::directory_iterator entries(zq::HostPathOf(folder), ec);
    if (ec)
        return true;
    for (const auto& entry : entries) {
        const auto type = std::filesystem::status(entry.path(), ec).type();
        if (ec)
            continue; // a link to nothing is read as a missing file
        if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory)
            return false;
    }
    return true;
}

} // namespace

void SetCfgXDataManagerFactory(CfgXDataManagerFactory factory) { g_factory = factory; }
CfgXDataManagerFactory GetCfgXDataManagerFactory() { return g_factory; }

LONG OpenCfgXDataManager(DataManagerRequest& request, std::unique_ptr<ICfgXDataManager>* out)
{
    if (out == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    out->reset();
    const bool named = request.printerName != nullptr && request.printerName[0] != u'\0';
    if (named == (request.printer != nullptr))
        return ZQ_CFGX_ERR_ARGUMENT;
    HANDLE printer = request.printer;
    HANDLE opened = nullptr;
    if (named && OpenPrinterW(const_cast<LPWSTR>(request.printerName), &opened, nullptr))
        printer = opened;
    if (printer == nullptr)
        return ZQ_CFGX_ERR_PRINTER;
    if (!FolderHoldsOnlyFiles(request.configurationFolder)) {
        if (opened != nullptr)
            ClosePrinter(opened);
        SetLastError(ERROR_NOT_SUPPORTED);
        return ZQ_CFGX_ERR_FAILED;
    }
    if (request.productLine == 0)
        request.productLine = ProductLineOfPrinter(printer);
    std::unique_ptr<ICfgXDataManager> dataManager = g_factory != nullptr ? g_factory(request.productLine) : nullptr;
    const bool bound = dataManager != nullptr &&
                       dataManager->Initialize(printer, request.dataFile, request.configurationFolder,
                                               kModelNoCacheWrite, LocationModeOf(request)) != 0;
    if (!bound) {
        const DWORD why = GetLastError();
        if (opened != nullptr)
            ClosePrinter(opened);
        SetLastError(why);
        return ZQ_CFGX_ERR_FAILED;
    }
    *out = std::move(dataManager);
    return ZQ_CFGX_OK;
}

void CloseCfgXDataManager(std::unique_ptr<ICfgXDataManager> dataManager, bool closePrinter)
{
    if (dataManager != nullptr && closePrinter && dataManager->GetPrinterHandle() != nullptr)
        ClosePrinter(dataManager->GetPrinterHandle());
}

LONG CreateConfigCustomAPI(ZQCFGXHANDLE* out, LPCWSTR dataFile, LPCWSTR configurationFolder, LPCWSTR printerName,
                           LONG mode)
{
    if (printerName == nullptr || printerName[0] == u'\0' || out == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    DataManagerRequest request;
    request.dataFile = dataFile;
    request.configurationFolder = configurationFolder;
    request.printerName = printerName;
    request.administrator = mode == ZQ_CFGX_MODE_ADMINISTRATOR;
    request.productLine = mode >= ZQ_CFGX_MODE_INK && mode <= ZQ_CFGX_MODE_UNIVLIJ ? mode : 0;
    std::unique_ptr<ICfgXDataManager> dataManager;
    if (const LONG opened = OpenCfgXDataManager(request, &dataManager); opened != ZQ_CFGX_OK)
        return opened;
    std::unique_ptr<CConfigCustomAPICommon> handle;
    try {
        handle = MakeHandle(request.productLine, std::move(dataManager));
    } catch (const std::bad_alloc&) {
        return ZQ_CFGX_ERR_NO_MEMORY;
    }
    // A handle that fails here is destroyed at once: its work folder goes,
    // and its data manager with the printer it opened.
    if (const LONG initialized = handle->Initialize(mode); initialized != ZQ_CFGX_OK) {
        // What the failed step said stays the last error, whatever closing
        // the handle's printer and folder says.
        const DWORD why = GetLastError();
        handle.reset();
        SetLastError(why);
        return initialized;
    }
    *out = CConfigHandleTable::Add(std::move(handle));
    return ZQ_CFGX_OK;
}

void DestroyConfigCustomAPI(ZQCFGXHANDLE handle) { CConfigHandleTable::Remove(handle).reset(); }

} // namespace CFGXAPI
