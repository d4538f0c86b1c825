// What a configuration-API handle needs of the data manager of its printer,
// and where that data manager comes from. The handle owns one for its life,
// and the operations that name a second printer open another for one call.
//
// The data manager of a product line (ink, page, the third line) is made by
// the factory the printer interface module registers; until one is
// registered no data manager can be opened and the family answers
// ZQ_CFGX_ERR_FAILED wherever it needs one.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

class IFilePath;

namespace UICore {
class CUICore;
}
namespace ConvDev {
class IConvDev;
class IConvProp;
} // namespace ConvDev

namespace CFGXAPI {

// Path-manager location modes of a data manager opened by this family.
namespace LocationMode {
constexpr int Installed = 0; // without the API flag: the driver's own files
constexpr int Api = 1;       // CfgX and USTX in the caller's folder, no compiled images
constexpr int ApiAdmin = 2;  // the same with the queue's sub-folder (administrator mode)
} // namespace LocationMode

// Settings-model flags of this family: the model does not rewrite its cache.
constexpr DWORD kModelNoCacheWrite = 1;

class ICfgXDataManager {
public:
    virtual ~ICfgXDataManager() = default;
    // Binds the data manager to an open printer; 1 on success. The data file
    // is used only when the printer's driver information cannot be read; the
    // configuration folder (may be null) is where the path manager looks for
    // the CfgX and USTX files in the API location modes.
    virtual int Initialize(HANDLE printer, LPCWSTR dataFile, LPCWSTR configurationFolder, DWORD loadFlags,
                           int locationMode) = 0;
    virtual int GetProductLine() const = 0;
    virtual HANDLE GetPrinterHandle() = 0;
    // Null when none was given.
    virtual LPCWSTR GetConfigurationFolder() const = 0;
    // Null when they cannot be made.
    virtual UICore::CUICore* GetUICore() = 0;
    virtual IFilePath* GetFilePathManager() = 0;
    virtual ConvDev::IConvDev* GetConvDevWithProperty() = 0;
    virtual ConvDev::IConvProp* GetConvProp() = 0;
    virtual void SetCfgXProductLine(int line) = 0;
    // Stores the difference between the configuration file and the line's
    // base configuration as printer data; 1 when stored or current.
    virtual int StoreCfgXDiff(LPCWSTR dataValueName, LPCWSTR infoValueName, LPCWSTR configPath) = 0;
};

// Makes an unbound data manager of a product line (1 ink, 3 the third line,
// any other value page); null when it cannot be made.
using CfgXDataManagerFactory = std::unique_ptr<ICfgXDataManager> (*)(int productLine);

// The factory of the process; null removes it.
void SetCfgXDataManagerFactory(CfgXDataManagerFactory factory);
CfgXDataManagerFactory GetCfgXDataManagerFactory();

} // namespace CFGXAPI
