// Opening and closing what a configuration-API handle stands on: the data
// manager of a printer (the handle's own, or a second one for one call) and
// the handle itself with the class of its product line.
#pragma once

#include <memory>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/CfgXDataManager.h"
#include "platform/WinTypes.h"

namespace CFGXAPI {

struct DataManagerRequest {
    LPCWSTR dataFile = nullptr;
    LPCWSTR configurationFolder = nullptr;
    LPCWSTR printerName = nullptr; // exactly one of name and handle
    HANDLE printer = nullptr;      // the caller's, never closed here
    bool apiFlag = true;           // the API location modes
    bool administrator = false;
    int productLine = 0; // 0: the printer's own; written back
};

// ZQ_CFGX_OK with the data manager, else ZQ_CFGX_ERR_ARGUMENT,
// ZQ_CFGX_ERR_PRINTER, ZQ_CFGX_ERR_NO_MEMORY or ZQ_CFGX_ERR_FAILED with
// nothing left open.
LONG OpenCfgXDataManager(DataManagerRequest& request, std::unique_ptr<ICfgXDataManager>* out);
// Closes the data manager's printer when asked, then deletes it.
void CloseCfgXDataManager(std::unique_ptr<ICfgXDataManager> dataManager, bool closePrinter);

// ZQ_CFGXInitEx: the handle in *out on success; *out untouched otherwise.
LONG CreateConfigCustomAPI(ZQCFGXHANDLE* out, LPCWSTR dataFile, LPCWSTR configurationFolder, LPCWSTR printerName,
                           LONG mode);
// ZQ_CFGXExit: a handle that is not open is left alone.
void DestroyConfigCustomAPI(ZQCFGXHANDLE handle);

} // namespace CFGXAPI
