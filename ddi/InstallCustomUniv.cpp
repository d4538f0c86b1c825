/*
 * Gives each product line its own configuration-API object, data manager and printer handle, then
 * merges the delta into the lines in turn. Prepare has to succeed before ApplyAllLines will run.
 * The base class is bound to one line at a time, so ApplyAllLines calls Initialize for a line
 * before merging into it. The lines keep their objects until the next Prepare or the destructor.
 */
#include "ddi/InstallCustomUniv.h"

#include <string>

#include "api/cfgx/ConfigCustomAPIInk.h"
#include "api/cfgx/ConfigCustomAPIPage.h"
#include "api/cfgx/ConfigCustomAPIUnivLIJ.h"
#include "datamgr/DataManagerCommon.h"
#include "ddi/CfgXDataManagers.h"
#include "platform/spooler/Printers.h"

namespace DDI {

namespace {

constexpr int kLineOrder[] = {DataMgr::kProductLinePage, DataMgr::kProductLineInk, DataMgr::kProductLineUnivLIJ};

std::unique_ptr<CFGXAPI::CConfigCustomAPICommon> MakeApi(int line, std::unique_ptr<CFGXAPI::ICfgXDataManager> dm)
{
    if (line == DataMgr::kProductLineInk)
        return std::make_unique<CFGXAPI::CConfigCustomAPIInk>(std::move(dm));
    if (line == DataMgr::kProductLineUnivLIJ)
        return std::make_unique<CFGXAPI::CConfigCustomAPIUnivLIJ>(std::move(dm));
    // A line that is neither ink nor the third one gets the page API.
    return std::make_unique<CFGXAPI::CConfigCustomAPIPage>(std::move(dm));
}

// A handle of its own for a line: the API object closes the handle its data
// manager holds when it goes.
HANDLE OpenLineHandle(HANDLE printer)
{
    std::u16string name;
    if (!zq::PrinterNameOfHandle(printer, name))
        return nullptr;
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Full access is tried first, then the default access for a caller without those rights.
    if (OpenPrinterW(name.data(), &handle, &all) || OpenPrinterW(name.data(), &handle, nullptr))
        return handle;
    return nullptr;
}

} // namespace

CInstallCustomUniv::~CInstallCustomUniv() { ReleaseLines(); }

void CInstallCustomUniv::ReleaseLines()
{
    for (Line& line : lines_) {
        // A handle its data manager was never bound to is still this object's.
        const bool handedOver = line.dataManager != nullptr && line.dataManager->GetPrinterHandle() == line.printer;
        // The ownership test above has to come first: the API object owns the data manager, so
        // this leaves line.dataManager dangling until the line is reset.
        line.api.reset();
        if (line.printer != nullptr && !handedOver)
            ClosePrinter(line.printer);
        line = Line{};
    }
}

int CInstallCustomUniv::Prepare(HANDLE printer)
{
    if (printer == nullptr)
        return 0;
    // Cleared first, so that a return halfway leaves ApplyAllLines refusing to run. SetReady
    // changes the base class's separate flag.
    ready_ = false;
    SetReady(false);
    ReleaseLines();
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        Line& line = lines_[index];
        line.productLine = kLineOrder[index];
        try {
            std::unique_ptr<CFGXAPI::ICfgXDataManager> dataManager = MakeCfgXDataManager(line.productLine);
            if (dataManager == nullptr)
                return 0;
            line.dataManager = dataManager.get();
            line.api = MakeApi(line.productLine, std::move(dataManager));
        } catch (...) {
            // A manager already passed to MakeApi is gone after a throw, and ReleaseLines would
            // call through the stale pointer.
            line.dataManager = nullptr;
            return 0;
        }
        line.printer = OpenLineHandle(printer);
        if (line.printer == nullptr)
            return 0;
    }
    printer_ = printer;
    ready_ = true;
    SetReady(true);
    return 1;
}

int CInstallCustomUniv::ApplyAllLines(int onlyWhenNewer, int usePerQueueFile, int perQueueLine)
{
    if (!ready_ || printer_ == nullptr)
        return 0;
    for (Line& line : lines_) {
        if (line.api == nullptr || line.dataManager == nullptr || line.printer == nullptr)
            return 0;
    }
    for (Line& line : lines_) {
        if (!Initialize(line.printer, line.dataManager, line.api.get()))
            return 0;
        // A failed merge changes neither the loop nor the result. With usePerQueueFile 1 and
        // perQueueLine 2, the page line merges with 0 and then with 1, the others only with 0.
        ApplyDeltaCfgX(onlyWhenNewer, 0);
        if (usePerQueueFile == 1 && perQueueLine == line.productLine)
            ApplyDeltaCfgX(onlyWhenNewer, 1);
    }
    return 1;
}

} // namespace DDI
