// The companions of each product line as free factories, and the makers of
// the line data managers for callers that know only the printer's line. Every
// factory answers a new object owned by the caller, or null; none throws.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

class IFilePath;

namespace CommuUtil {
class CExtModuleCtrl;
}
namespace FileUtil {
class CFilePathManager;
}
namespace UICore {
class CUICore;
}
namespace ZQLMW {
class CZQMLManager;
}

namespace DataMgr {

class CDataManagerCommon;
class CDataManagerUniv;
class CLogPrinterCommon;
class CUIInfoCommon;

// Path managers of the lines. Null without a data file or when binding
// fails. With a language manager the path manager borrows it; without one it
// makes its own for the driver.
std::unique_ptr<FileUtil::CFilePathManager> NewFilePathManagerInk(LPCWSTR driverName, LPCWSTR dataFile,
                                                                  ZQLMW::CZQMLManager* languageManager,
                                                                  LPCWSTR componentFolder, int locationMode);
std::unique_ptr<FileUtil::CFilePathManager> NewFilePathManagerPage(LPCWSTR driverName, LPCWSTR dataFile,
                                                                   ZQLMW::CZQMLManager* languageManager,
                                                                   LPCWSTR componentFolder, int locationMode);
std::unique_ptr<FileUtil::CFilePathManager> NewFilePathManagerUnivLIJ(LPCWSTR driverName, LPCWSTR dataFile,
                                                                      ZQLMW::CZQMLManager* languageManager,
                                                                      LPCWSTR componentFolder, int locationMode);

// Launchers opened for the printer (no job); null when opening fails. The
// data manager a launcher makes for itself is one of makerLine (the ink
// launcher serves the ink line and the third line).
std::unique_ptr<CommuUtil::CExtModuleCtrl> NewExtModuleCtrlInk(HANDLE printer, int makerLine = 1);
std::unique_ptr<CommuUtil::CExtModuleCtrl> NewExtModuleCtrlPage(HANDLE printer);

// Summaries bound to the engine and loaded; null without an engine. A
// summary whose load failed is answered all the same (it is not ready then).
std::unique_ptr<CLogPrinterCommon> NewLogPrinterInk(UICore::CUICore* engine);
std::unique_ptr<CLogPrinterCommon> NewLogPrinterLIJ(UICore::CUICore* engine);
std::unique_ptr<CLogPrinterCommon> NewLogPrinterPage(UICore::CUICore* engine);
std::unique_ptr<CUIInfoCommon> NewUIInfoInk(UICore::CUICore* engine);
std::unique_ptr<CUIInfoCommon> NewUIInfoPage(UICore::CUICore* engine);

// A new, uninitialised data manager of the line: 1 ink, 2 page, 3 the third
// line; null for any other line.
std::unique_ptr<CDataManagerCommon> MakeDataManager(int productLine);
// A new, uninitialised data manager whose line is chosen now and can be
// switched later; a line other than 1, 2 or 3 works as the page line.
std::unique_ptr<CDataManagerUniv> MakeDataManagerUniv(int productLine);

} // namespace DataMgr
