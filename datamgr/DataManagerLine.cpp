/*
 * Picks the concrete companion for the data manager's current product line each time one is asked
 * for. The line number is first reduced to three cases; the choice then goes to the free factories
 * or, for core stamps and converters, is made here. The third line is a mixture: some companions
 * are its own and others belong to the ink or page line, so a change to those classes can reach it
 * too.
 */
#include "datamgr/DataManagerLine.h"

#include <memory>

#include "datamgr/ConvDevInk.h"
#include "datamgr/ConvDevLIJ.h"
#include "datamgr/ConvDevPage.h"
#include "datamgr/ConvStampInk.h"
#include "datamgr/ConvStampPage.h"
#include "datamgr/CoreStampInk.h"
#include "datamgr/CoreStampLIJ.h"
#include "datamgr/CoreStampPage.h"
#include "datamgr/DataManagerFactories.h"
#include "datamgr/UIInfoCommon.h"
#include "services/AUDFCtrl.h"
#include "services/ExtModuleCtrl.h"
#include "services/FilePathManager.h"

namespace DataMgr {

namespace {

enum class Line { Ink, Page, UnivLIJ };

// Numbers other than those of the ink and third lines become Page, 0 and 7 included, so the
// switches on Line need no error case.
Line LineOf(int productLine)
{
    switch (productLine) {
    case kProductLineInk: return Line::Ink;
    case kProductLineUnivLIJ: return Line::UnivLIJ;
    default: return Line::Page;
    }
}

// The ink launcher and UI information serve the third line too.
bool UsesInkCompanions(int productLine) { return LineOf(productLine) != Line::Page; }

// The stamp binding the data manager attaches to its own engine.
constexpr DWORD kDataManagerStampMode = 0;

// Hands the converter a way to make stamps instead of a finished object; each call of the maker
// yields a new one, owned by whoever called it.
template <typename Stamps>
ConvDev::ConvStampMaker StampMaker()
{
    return [] { return std::make_unique<Stamps>(); };
}

} // namespace

std::unique_ptr<IFilePath> CDataManagerLine::CreateFilePathManagerFor(LPCWSTR driverName, LPCWSTR dataFile,
                                                                      ZQLMW::CZQMLManager* languageManager,
                                                                      LPCWSTR componentFolder, int locationMode)
{
    switch (LineOf(GetProductLine())) {
    case Line::Ink: return NewFilePathManagerInk(driverName, dataFile, languageManager, componentFolder, locationMode);
    case Line::UnivLIJ:
        return NewFilePathManagerUnivLIJ(driverName, dataFile, languageManager, componentFolder, locationMode);
    default: return NewFilePathManagerPage(driverName, dataFile, languageManager, componentFolder, locationMode);
    }
}

std::unique_ptr<IFilePath> CDataManagerLine::CreateFilePathManager()
{
    const PRINTER_INFO_2W* printer = GetPrinterInfo2();
    const DRIVER_INFO_2W* driver = GetDriverInfo2();
    // The two records are used only as a pair. If either is missing, the driver name is dropped as
    // well and the data file given to Initialize takes over; when that is empty too, the factory
    // gets a null data file and answers null.
    const bool informed = printer != nullptr && driver != nullptr;
    LPCWSTR driverName = informed ? printer->pDriverName : nullptr;
    LPCWSTR dataFile = informed ? driver->pDataFile : (DataFilePath().empty() ? nullptr : DataFilePath().c_str());
    // Without the spooler's information there is no language manager either.
    return CreateFilePathManagerFor(driverName, dataFile, GetMLManager(), ComponentFolder(), LocationMode());
}

std::unique_ptr<CommuUtil::CExtModuleCtrl> CDataManagerLine::CreateExtModuleCtrl()
{
    return CreateExtModuleCtrlFor(GetPrinterHandle());
}

std::unique_ptr<CommuUtil::CExtModuleCtrl> CDataManagerLine::CreateExtModuleCtrlFor(HANDLE printer)
{
    const int line = GetProductLine();
    // The ink launcher is told the line so that its maker builds the matching data manager, for 1
    // or for 3. The page launcher needs no number: a line such as 7 also ends up there, and
    // MakeDataManager would answer null for 7.
    return UsesInkCompanions(line) ? NewExtModuleCtrlInk(printer, line) : NewExtModuleCtrlPage(printer);
}

std::unique_ptr<ConvDev::CCoreStampCommon> CDataManagerLine::CreateCoreStamp()
{
    try {
        switch (LineOf(GetProductLine())) {
        case Line::Ink: return std::make_unique<ConvDev::CCoreStampInk>(kDataManagerStampMode);
        case Line::UnivLIJ: return std::make_unique<ConvDev::CCoreStampLIJ>(kDataManagerStampMode);
        default: return std::make_unique<ConvDev::CCoreStampPage>(kDataManagerStampMode);
        }
    } catch (...) {
        // A failed allocation or a throwing constructor is reported as null, the same way the
        // factory-made companions report failure.
        return nullptr;
    }
}

std::unique_ptr<CLogPrinterCommon> CDataManagerLine::CreateLogPrinter()
{
    // The summary is loaded from the engine while it is being made, so without an engine the
    // answer is null.
    UICore::CUICore* engine = GetUICore();
    switch (LineOf(GetProductLine())) {
    case Line::Ink: return NewLogPrinterInk(engine);
    case Line::UnivLIJ: return NewLogPrinterLIJ(engine);
    default: return NewLogPrinterPage(engine);
    }
}

std::unique_ptr<CUIInfoCommon> CDataManagerLine::CreateUIInfo()
{
    UICore::CUICore* engine = GetUICore();
    return UsesInkCompanions(GetProductLine()) ? NewUIInfoInk(engine) : NewUIInfoPage(engine);
}

std::unique_ptr<ConvDev::CConvDevCommon> CDataManagerLine::CreateConvDev()
{
    try {
        switch (LineOf(GetProductLine())) {
        case Line::Ink: return std::make_unique<ConvDev::CConvDevInk>(StampMaker<ConvDev::CConvStampInk>());
        // The third line pairs its own converter with the page line's stamps, although its
        // launcher and UI information are the ink ones.
        case Line::UnivLIJ: return std::make_unique<ConvDev::CConvDevLIJ>(StampMaker<ConvDev::CConvStampPage>());
        default: return std::make_unique<ConvDev::CConvDevPage>(StampMaker<ConvDev::CConvStampPage>());
        }
    } catch (...) {
        return nullptr;
    }
}

} // namespace DataMgr
