/*
 * Builds, in two stages, the set of objects through which UI code reads and changes one printer.
 * OpenPrinterPieces takes the data file path from the driver record, gives it to a path manager
 * chosen by product line, loads the engine on that path manager and the templates on both; a stage
 * that fails drops the set and returns null with a reason. OpenUI may follow on a finished set and
 * adds the records, UI resources and UI information, which are initialised from the earlier
 * members. The item methods ask the engine first and the UI information only for ids that are not
 * functions.
 */
#include "tools/zqspool/PrinterPieces.h"

#include "datamgr/DataManagerHelpers.h"
#include "datamgr/StoredProductLine.h"
#include "datamgr/UIInfoInk.h"
#include "datamgr/UIInfoPage.h"
#include "platform/LastError.h"
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "services/FilePathManagerUnivLIJ.h"
#include "settings/CoreFunction.h"
#include "settings/ModelInfo.h"
#include "tools/zqspool/Command.h"

namespace zq::spool {
namespace {

constexpr WORD kLinePage = 2;
constexpr WORD kLineUnivLIJ = 3;
// Goes to the engine only; callers of GetRegionCode get 0 instead.
constexpr WCHAR kEngineRegion = u'W';

std::unique_ptr<FileUtil::CFilePathManager> PathManagerOf(WORD line)
{
    if (line == kLinePage)
        return std::make_unique<FileUtil::CFilePathManagerPage>();
    if (line == kLineUnivLIJ)
        return std::make_unique<FileUtil::CFilePathManagerUnivLIJ>();
    // Every other value lands here, 0 included, so an unknown line is treated as ink.
    return std::make_unique<FileUtil::CFilePathManagerInk>();
}

std::unique_ptr<DataMgr::CUIInfoCommon> UIInfoOf(WORD line)
{
    if (line == kLinePage)
        return std::make_unique<DataMgr::CUIInfoPage>();
    return std::make_unique<DataMgr::CUIInfoInk>();
}

// A record of the two-call size protocol; false when refused.
template <typename Get>
bool ReadRecord(std::vector<BYTE>& buffer, Get get)
{
    // The sizing call is expected to fail, so its result is ignored and only the size counts; it
    // stays 0 when the call fails for another reason, such as a bad handle.
    DWORD needed = 0;
    get(nullptr, 0, &needed);
    buffer.assign(needed, 0);
    // A size of 0 ends here without a second call.
    return needed != 0 && get(buffer.data(), needed, &needed);
}

bool ReadDriverInfo(HANDLE printer, std::vector<BYTE>& buffer)
{
    // The strings of a level 2 record lie in the same buffer and are reached by pointers, so the
    // buffer must outlive every use of them.
    return ReadRecord(buffer, [printer](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetPrinterDriverW(printer, nullptr, 2, data, size, needed) != FALSE;
    });
}

// Both ranges include their ends: 500 and 801 are function ids, 501 to 800 and 1200 are not.
bool IsFunctionId(DWORD id) { return id <= 500 || (id >= 801 && id <= 1199); }

} // namespace

PrinterHandle OpenPrinterForUse(const std::string& name, std::string& reason)
{
    // OpenPrinterW takes a non-const string, hence the local copy.
    std::u16string wide = Wide(name);
    HANDLE opened = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(wide.data(), &opened, &defaults)) {
        reason = name + ": " + ErrorText(GetLastError());
        return nullptr;
    }
    return PrinterHandle(opened);
}

// Defined here because the header only forward-declares CUIInfoCommon, and unique_ptr needs the
// full type to delete it.
PrinterPieces::PrinterPieces() = default;

// The UI pieces read the engine and the templates while they go.
PrinterPieces::~PrinterPieces()
{
    // Engine and paths are left to member destruction, which runs against declaration order: the
    // engine goes first, then the path manager it was initialised with.
    resources.reset();
    uiInfo.reset();
    templates.reset();
}

const PRINTER_INFO_2W* PrinterPieces::GetPrinterInfo2()
{
    // Null until OpenUI has filled the buffer; the pointer dies with the buffer's contents.
    return printerInfo.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.data());
}

const DRIVER_INFO_2W* PrinterPieces::GetDriverInfo2()
{
    return driverInfo.empty() ? nullptr : reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo.data());
}

// Dereferences the engine unchecked, which holds for any set OpenPrinterPieces returned.
DWORD PrinterPieces::GetItemValue(DWORD id, DWORD) { return DataMgr::CurrentItemValue(*engine, id); }

BOOL PrinterPieces::IsItemAvailable(DWORD id)
{
    if (IsFunctionId(id)) {
        const LONG state = engine->GetFunctionState(UICore::CNodeDataAccessor::Function(id));
        return state != UICore::NodeState::Hidden && state != UICore::NodeState::NotFound;
    }
    // Only ids outside the function ranges, such as 600, depend on OpenUI having run.
    if (!uiInfo)
        return TRUE;
    DWORD state = 0;
    // A failed lookup and a state of 0 both count as unavailable, just like Hidden.
    return uiInfo->GetSubFunctionState(id, &state) && state != 0 && state != DataMgr::SubFunctionState::Hidden;
}

BOOL PrinterPieces::SetItemValue(DWORD id, DWORD value, DWORD, std::vector<DWORD>* messages, DWORD, DWORD, DWORD)
{
    // An integer function takes the value as its number; any other type takes it as the id of the
    // element to select. The mode and option arguments are ignored.
    if (engine->GetFunctionType(id) == UICore::FunctionValueType::Integer)
        return engine->SetIntValue(id, static_cast<LONG>(value), messages, 0) >= 0;
    return engine->SetCurrentElement(id, value, messages, 0, 0, 0, 1, nullptr, 0, 0) >= 0;
}

bool PrinterPieces::OpenUI(HANDLE printer, std::string& reason)
{
    const bool records = ReadRecord(printerInfo,
                                    [printer](LPBYTE data, DWORD size, LPDWORD needed) {
                                        return GetPrinterW(printer, 2, data, size, needed) != FALSE;
                                    }) &&
                         ReadDriverInfo(printer, driverInfo);
    if (!records) {
        reason = "the printer's records cannot be read";
        return false;
    }
    resources = std::make_unique<UIRes::CUIResourceUniv>();
    // Needs the templates and paths already in place, so OpenUI must follow a successful
    // OpenPrinterPieces.
    if (!resources->Initialize(templates.get(), paths.get())) {
        reason = "the driver's UI resource modules cannot be loaded";
        return false;
    }
    uiInfo = UIInfoOf(line);
    if (!uiInfo->BindAndLoad(engine.get())) {
        reason = "the printer's UI information cannot be read";
        return false;
    }
    return true;
}

std::unique_ptr<PrinterPieces> OpenPrinterPieces(HANDLE printer, std::string& reason)
{
    auto pieces = std::make_unique<PrinterPieces>();
    // A local record, used just for the data file path; the driverInfo member stays empty until
    // OpenUI.
    std::vector<BYTE> driver;
    const auto* info = ReadDriverInfo(printer, driver) ? reinterpret_cast<const DRIVER_INFO_2W*>(driver.data())
                                                       : nullptr;
    if (!info || !info->pDataFile) {
        reason = "the printer's driver is not installed";
        return nullptr;
    }
    const std::u16string dataFile = info->pDataFile;
    pieces->line = DataMgr::StoredProductLine(printer);
    pieces->paths = PathManagerOf(pieces->line);
    if (!pieces->paths->Initialize(nullptr, dataFile.c_str(), nullptr, FileUtil::kLocationInstalled)) {
        reason = "the driver's data file " + Narrow(dataFile) + " cannot be read";
        return nullptr;
    }
    pieces->engine = std::make_unique<UICore::CUICoreDataValidater>();
    // Anything but S_OK is a failure here, even another success code, whereas SetItemValue accepts
    // every result from 0 up.
    if (pieces->engine->Initialize(printer, pieces->paths.get(), nullptr, nullptr, 0, kEngineRegion,
                                   UICore::ModelLoadFlags::NoCacheWrite) != S_OK) {
        reason = "the printer's settings model cannot be loaded";
        return nullptr;
    }
    pieces->templates = std::make_unique<UIRes::CUIStyleTemplateManager>();
    if (!pieces->templates->Initialize(printer, pieces->paths.get(), pieces->engine.get(), 0)) {
        reason = "the printer's UI style template cannot be loaded";
        return nullptr;
    }
    return pieces;
}

} // namespace zq::spool
