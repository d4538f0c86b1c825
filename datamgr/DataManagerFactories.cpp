/*
 * Builds the helper objects of each product line and hands them out as owning pointers to their
 * common base types. The companion functions are thin: they pick a concrete class, and three
 * private templates hold the shared sequence of create, bind and check. A path manager or launcher
 * that cannot be bound is destroyed before the caller sees it, while a summary is handed out
 * whether or not its load worked. The data manager makers only construct and leave Initialize to
 * the caller.
 */
#include "datamgr/DataManagerFactories.h"

#include <new>

#include "datamgr/DataManagerInk.h"
#include "datamgr/DataManagerPage.h"
#include "datamgr/DataManagerUniv.h"
#include "datamgr/DataManagerUnivLIJ.h"
#include "datamgr/LogPrinterInk.h"
#include "datamgr/LogPrinterLIJ.h"
#include "datamgr/LogPrinterPage.h"
#include "datamgr/UIInfoInk.h"
#include "datamgr/UIInfoPage.h"
#include "services/ExtModuleCtrlInk.h"
#include "services/ExtModuleCtrlPage.h"
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "services/FilePathManagerUnivLIJ.h"

namespace DataMgr {

namespace {

// Binds through the CFilePathManager interface, so Manager must derive from it. With a language
// manager driverName is not passed on; that manager is borrowed and has to outlive the result.
template <typename Manager>
std::unique_ptr<FileUtil::CFilePathManager> NewFilePathManager(LPCWSTR driverName, LPCWSTR dataFile,
                                                               ZQLMW::CZQMLManager* languageManager,
                                                               LPCWSTR componentFolder, int locationMode)
{
    if (dataFile == nullptr) {
        return nullptr;
    }
    auto paths = std::unique_ptr<FileUtil::CFilePathManager>(new (std::nothrow) Manager());
    if (!paths) {
        return nullptr;
    }
    const int bound = languageManager != nullptr
                          ? paths->InitializeWithMLManager(languageManager, dataFile, componentFolder, locationMode)
                          : paths->Initialize(driverName, dataFile, componentFolder, locationMode);
    // Zero means the binding failed; the half-made manager is then destroyed as paths goes out of
    // scope.
    return bound != 0 ? std::move(paths) : nullptr;
}

// Opens the launcher before giving it out. An exception from construction or from Open becomes
// null, the same answer as a refused open, so callers have one failure case to test.
template <typename Launcher>
std::unique_ptr<CommuUtil::CExtModuleCtrl> NewExtModuleCtrl(HANDLE printer, int makerLine)
{
    try {
        // The line is captured by value because a launcher that keeps the maker may run it after
        // this function has returned, when a reference to makerLine would dangle.
        auto maker = [makerLine]() -> std::unique_ptr<IDataManagerAccess> { return MakeDataManager(makerLine); };
        auto launcher = std::make_unique<Launcher>(maker);
        return launcher->Open(printer, CommuUtil::kExtNoJob) ? std::move(launcher) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

template <typename Summary, typename Common>
std::unique_ptr<Common> NewLoaded(UICore::CUICore* engine)
{
    if (engine == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Common> made(new (std::nothrow) Summary());
    if (made) {
        // Nothing here looks at how the load went, so a non-null answer proves only that the
        // object exists.
        made->BindAndLoad(engine);
    }
    return made;
}

} // namespace

std::unique_ptr<FileUtil::CFilePathManager> NewFilePathManagerInk(LPCWSTR driverName, LPCWSTR dataFile,
                                                                  ZQLMW::CZQMLManager* languageManager,
                                                                  LPCWSTR componentFolder, int locationMode)
{
    return NewFilePathManager<FileUtil::CFilePathManagerInk>(driverName, dataFile, languageManager, componentFolder,
                                                             locationMode);
}

std::unique_ptr<FileUtil::CFilePathManager> NewFilePathManagerPage(LPCWSTR driverName, LPCWSTR dataFile,
                                                                   ZQLMW::CZQMLManager* languageManager,
                                                                   LPCWSTR componentFolder, int locationMode)
{
    return NewFilePathManager<FileUtil::CFilePathManagerPage>(driverName, dataFile, languageManager, componentFolder,
                                                              locationMode);
}

std::unique_ptr<FileUtil::CFilePathManager> NewFilePathManagerUnivLIJ(LPCWSTR driverName, LPCWSTR dataFile,
                                                                      ZQLMW::CZQMLManager* languageManager,
                                                                      LPCWSTR componentFolder, int locationMode)
{
    return NewFilePathManager<FileUtil::CFilePathManagerUnivLIJ>(driverName, dataFile, languageManager, componentFolder,
                                                                 locationMode);
}

std::unique_ptr<CommuUtil::CExtModuleCtrl> NewExtModuleCtrlInk(HANDLE printer, int makerLine)
{
    return NewExtModuleCtrl<CommuUtil::CExtModuleCtrlInk>(printer, makerLine);
}

// Takes no line, unlike the ink launcher: the maker gets kProductLinePage, for which
// MakeDataManager has a case.
std::unique_ptr<CommuUtil::CExtModuleCtrl> NewExtModuleCtrlPage(HANDLE printer)
{
    return NewExtModuleCtrl<CommuUtil::CExtModuleCtrlPage>(printer, kProductLinePage);
}

std::unique_ptr<CLogPrinterCommon> NewLogPrinterInk(UICore::CUICore* engine)
{
    return NewLoaded<CLogPrinterInk, CLogPrinterCommon>(engine);
}

std::unique_ptr<CLogPrinterCommon> NewLogPrinterLIJ(UICore::CUICore* engine)
{
    return NewLoaded<CLogPrinterLIJ, CLogPrinterCommon>(engine);
}

std::unique_ptr<CLogPrinterCommon> NewLogPrinterPage(UICore::CUICore* engine)
{
    return NewLoaded<CLogPrinterPage, CLogPrinterCommon>(engine);
}

std::unique_ptr<CUIInfoCommon> NewUIInfoInk(UICore::CUICore* engine)
{
    return NewLoaded<CUIInfoInk, CUIInfoCommon>(engine);
}

std::unique_ptr<CUIInfoCommon> NewUIInfoPage(UICore::CUICore* engine)
{
    return NewLoaded<CUIInfoPage, CUIInfoCommon>(engine);
}

// Strict about the line: 7 gives null here, whereas MakeDataManagerUniv hands 7 to its object.
// Null also results when the allocation fails, so it does not prove that the line was unknown.
std::unique_ptr<CDataManagerCommon> MakeDataManager(int productLine)
{
    switch (productLine) {
    case kProductLineInk: return std::unique_ptr<CDataManagerCommon>(new (std::nothrow) CDataManagerInk());
    case kProductLinePage: return std::unique_ptr<CDataManagerCommon>(new (std::nothrow) CDataManagerPage());
    case kProductLineUnivLIJ: return std::unique_ptr<CDataManagerCommon>(new (std::nothrow) CDataManagerUnivLIJ());
    default: return nullptr;
    }
}

std::unique_ptr<CDataManagerUniv> MakeDataManagerUniv(int productLine)
{
    return std::unique_ptr<CDataManagerUniv>(new (std::nothrow) CDataManagerUniv(productLine));
}

} // namespace DataMgr
