#include "datamgr/DataManagerUniv.h"

#include "platform/spooler/Printers.h"
#include "services/File.h"
#include "services/FilePath.h"
#include "services/QueueGuid.h"
#include "services/ZQFileCtrl.h"
#include "settings/ModelInfo.h"
#include "uires/UIStyleTemplateManager.h"

namespace DataMgr {

namespace {

using UICore::ModelLoadFlags::CacheCategory1;
using UICore::ModelLoadFlags::CacheCategory2;
using UICore::ModelLoadFlags::CacheCategory3;

constexpr DWORD kAnyLineCategory = CacheCategory1 | CacheCategory2 | CacheCategory3;

// A compiled model of another line is not accepted by an engine loaded with
// its line's bit; a line outside 1 to 3 adds none.
DWORD LineLoadBit(int productLine)
{
    switch (productLine) {
    case kProductLineInk: return CacheCategory1;
    case kProductLinePage: return CacheCategory2;
    case kProductLineUnivLIJ: return CacheCategory3;
    default: return 0;
    }
}

// The cached base configuration files of the three lines and the cached
// style template: kept when the configuration is kept.
constexpr FileUtil::FilePathId kConfigurationCaches[] = {55, 56, 100, 3};
// The compiled model and the compiled style template: always stale after a
// switch.
constexpr FileUtil::FilePathId kCompiledCaches[] = {18, 20};
constexpr DWORD kCachePathChars = 384;

constexpr WCHAR kCfgXInfo[] = u"ZQCFGXFileInfo";
constexpr WCHAR kCfgXData[] = u"ZQCFGXFileData";
constexpr WCHAR kUstXInfo[] = u"ZQUSTXFileInfo";
constexpr WCHAR kUstXData[] = u"ZQUSTXFileData";

void DeleteCachedFile(IFilePath& paths, FileUtil::FilePathId id, LPCWSTR queue)
{
    WCHAR path[kCachePathChars] = {};
    if (paths.GetPath(id, path, kCachePathChars, queue) == 0 || path[0] == u'\0') {
        return;
    }
    // Opening with truncate only succeeds for a file that exists.
    CZQFileCtrl file;
    if (file.Open(path, FileOpenFlags::Truncate)) {
        file.Delete();
    }
}

} // namespace

int CDataManagerUniv::Initialize(HANDLE printer, int callerKind, LPCWSTR dataFile, const std::vector<DWORD>* itemIds,
                                 int consoleLocale, int convMode, LPCWSTR componentFolder, DWORD loadFlags,
                                 int locationMode)
{
    silentMode_ = 0;
    const int result = CDataManagerCommon::Initialize(printer, callerKind, dataFile, itemIds, consoleLocale, convMode,
                                                      componentFolder, loadFlags | LineLoadBit(GetProductLine()),
                                                      locationMode);
    if (GetProductLine() == kProductLineInk) {
        silentMode_ = ReadSilentMode();
    }
    return result;
}

// Everything made over the line's path manager, engine or launcher goes,
// each before what it points at; the store, the user-data file, the language
// manager, the printer information and the full UI resources stay.
void CDataManagerUniv::ReleaseLineCompanions()
{
    ReleaseSTMWrapper();
    ReleaseExtModuleCtrl();
    ReleaseConvDev();
    ReleaseLightUIResource();
    ReleaseLogPrinter();
    ReleaseUIInfo();
    ReleaseStampManagers();
    ReleaseUICore();
    ReleaseFilePathManager();
}

void CDataManagerUniv::DeleteLineCaches(IFilePath& paths, int keepConfiguration)
{
    WCHAR guid[kQueueGuidCapacity] = {};
    LPCWSTR queue = ReadQueueGuid(GetPrinterHandle(), guid, kQueueGuidCapacity) ? guid : nullptr;
    if (keepConfiguration == 0) {
        for (FileUtil::FilePathId id : kConfigurationCaches) {
            DeleteCachedFile(paths, id, queue);
        }
    }
    for (FileUtil::FilePathId id : kCompiledCaches) {
        DeleteCachedFile(paths, id, queue);
    }
}

void CDataManagerUniv::ResetStoredConfiguration()
{
    const DWORD none = 0;
    for (LPCWSTR info : {kCfgXInfo, kUstXInfo}) {
        WritePrinterData(info, REG_BINARY, reinterpret_cast<const BYTE*>(&none), sizeof(none));
    }
    for (LPCWSTR data : {kCfgXData, kUstXData}) {
        DeletePrinterDataW(GetPrinterHandle(), const_cast<LPWSTR>(data));
    }
}

// The loaded templates stay when the new line's engine, paths and UI
// information can be had; otherwise they go, with the full UI resources that
// read them.
void CDataManagerUniv::RebindStyleTemplates()
{
    UIRes::CUIStyleTemplateManager* templates = StyleTemplates();
    if (templates == nullptr) {
        return;
    }
    UICore::CUICore* engine = GetUICore();
    IFilePath* paths = GetFilePathManager();
    if (engine != nullptr && paths != nullptr && GetUIInfo() != nullptr) {
        templates->Rebind(engine, paths);
        return;
    }
    ReleaseUIResource();
    ReleaseStyleTemplates();
}

int CDataManagerUniv::SwitchProductLine(int productLine, int keepConfiguration)
{
    if (GetPrinterHandle() == nullptr) {
        return 0;
    }
    ReleaseLineCompanions();
    SetProductLine(productLine);
    // The engine of the new line must not refuse its own compiled model.
    SetLoadFlags((LoadFlags() & ~kAnyLineCategory) | LineLoadBit(productLine));
    IFilePath* paths = GetFilePathManager();
    if (paths == nullptr) {
        // The templates still point at the released engine and paths.
        ReleaseUIResource();
        ReleaseStyleTemplates();
        return 0;
    }
    DeleteLineCaches(*paths, keepConfiguration);
    if (keepConfiguration == 0) {
        ResetStoredConfiguration();
    }
    GetConvDevWithProperty();
    RebindStyleTemplates();
    return 1;
}

} // namespace DataMgr
