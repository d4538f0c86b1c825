#include "api/cfgx/ConfigCustomAPIFactory.h"

#include <array>
#include <new>

#include "api/cfgx/ConfigCustomAPIInk.h"
#include "api/cfgx/ConfigCustomAPIPage.h"
#include "api/cfgx/ConfigCustomAPIUnivLIJ.h"
#include "api/cfgx/ConfigHandleTable.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/StoredProductLine.h"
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
    if (request.productLine == 0)
        request.productLine = ProductLineOfPrinter(printer);
    std::unique_ptr<ICfgXDataManager> dataManager = g_factory != nullptr ? g_factory(request.productLine) : nullptr;
    const bool bound = dataManager != nullptr &&
                       dataManager->Initialize(printer, request.dataFile, request.configurationFolder,
                                               kModelNoCacheWrite, LocationModeOf(request)) != 0;
    if (!bound) {
        if (opened != nullptr)
            ClosePrinter(opened);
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
    if (const LONG initialized = handle->Initialize(mode); initialized != ZQ_CFGX_OK)
        return initialized;
    *out = CConfigHandleTable::Add(std::move(handle));
    return ZQ_CFGX_OK;
}

void DestroyConfigCustomAPI(ZQCFGXHANDLE handle) { CConfigHandleTable::Remove(handle).reset(); }

} // namespace CFGXAPI
