/*
 * Builds a working driver under the test's system root by copying files, registering the driver
 * and adding one queue per product line, in that order, since each step relies on the one before.
 * The constructor runs the whole chain and stops early when copying or registration fails. Its
 * steps report through error_, which starts empty and is not cleared by later successes, so one
 * failed step leaves Ready() false for good. The static helpers work on the installed folders
 * alone and hand failures back by return value, string or exception instead.
 */
#include "tests/support/DriverInstallation.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/Ini.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

namespace {

namespace fs = std::filesystem;

constexpr char16_t kDataFile[] = u"ZQDRV.INI";
// Programs built outside the test tree (the fuzz targets) install no module.
#ifdef ZQ_DDI_MODULE_NAME
constexpr char16_t kDriverLibrary[] = u"" ZQ_DDI_MODULE_NAME ".dll";
#else
constexpr char16_t kDriverLibrary[] = u"ZQUnivDDI64.dll";
#endif
constexpr char16_t kPort[] = u"FILE:";
// The files of the sample driver (samples/driver) that the data file names.
const char* const kDriverFiles[] = {"ZQDRV.INI", "ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML", "ZQLMW.DAT"};
// These also go to the data folder, so each model file exists there and in the driver folder.
const char* const kModelFiles[] = {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML"};
// The data folder of the driver: the common application data, ORVIX and the
// data file's DriverNameForInstall.
constexpr char16_t kDataFolder[] = u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver";

// The base configuration of each line under the name the language module
// gives it for the installed language (ZQLMW.DAT, section LibraryPath2).
constexpr const char* kLanguageBaseConfigs[][2] = {
    {"ZQCFGXI.XML", "ZQCFGXI_1033.XML"}, {"ZQCFGXP.XML", "ZQCFGXP_1033.XML"}, {"ZQCFGXL.XML", "ZQCFGXL_1033.XML"}};

// Without installedName the file keeps its source name. The error string is written only on
// failure, so a success leaves an earlier reason standing.
bool CopyInto(const fs::path& from, const fs::path& folder, const char* name, std::string& error,
              const char* installedName = nullptr)
{
    std::error_code code;
    InstallFile(from / name, folder / (installedName != nullptr ? installedName : name), code);
    if (code) {
        error = "cannot install " + std::string(name) + ": " + code.message();
        return false;
    }
    return true;
}

} // namespace

// After an early return the three handles stay null, which the destructor tolerates.
DriverInstallation::DriverInstallation(const fs::path& dataDir)
{
    if (!CopyDriverFiles(dataDir) || !AddDriver()) {
        return;
    }
    AddBareLinePrinters();
}

void DriverInstallation::AddBareLinePrinters()
{
#ifdef ZQ_DDI_MODULE_FILE
    // The queues start as the driver has not installed them yet: its module
    // is out of the way while the spooler adds them, so no printer event
    // runs. Tests of the installation run the event themselves.
    const fs::path module = DriverFolder() / ZQ_DDI_MODULE_FILE;
    // The suffix is appended to the full file name and the folder stays the same, so the rename
    // only hides the module from a lookup by its name.
    fs::path aside = module;
    aside += ".aside";
    std::error_code code;
    fs::rename(module, aside, code);
    if (code) {
        error_ = "cannot set the driver's module aside: " + code.message();
        return;
    }
#endif
    // A queue that cannot be added leaves a null handle and a reason in error_, but the others are
    // still tried and the module is still put back below.
    ink_ = AddLinePrinter(DriverLine::Ink);
    page_ = AddLinePrinter(DriverLine::Page);
    lij_ = AddLinePrinter(DriverLine::UnivLIJ);
#ifdef ZQ_DDI_MODULE_FILE
    fs::rename(aside, module, code);
    if (code)
        error_ = "cannot put the driver's module back: " + code.message();
#endif
}

DriverInstallation::~DriverInstallation()
{
    // Closing releases the handles only; the queues and the copied files are not removed here.
    for (HANDLE printer : {ink_, page_, lij_}) {
        if (printer != nullptr) {
            ClosePrinter(printer);
        }
    }
}

fs::path DriverInstallation::DriverFolder() { return zq::MapWindowsPath(std::u16string_view(zq::kDriverPath)); }

std::u16string DriverInstallation::IniPath() { return std::u16string(zq::kDriverPath) + u"\\" + kDataFile; }

const char16_t* DriverInstallation::PrinterName(DriverLine line)
{
    switch (line) {
    case DriverLine::Ink: return kInkPrinterName;
    case DriverLine::UnivLIJ: return kLIJPrinterName;
    default: return kPagePrinterName;
    }
}

// Null when the constructor stopped early or that queue could not be added, so check Ready()
// first.
HANDLE DriverInstallation::Printer(DriverLine line) const
{
    switch (line) {
    case DriverLine::Ink: return ink_;
    case DriverLine::UnivLIJ: return lij_;
    default: return page_;
    }
}

bool DriverInstallation::InstallDataManagerModules()
{
#ifdef ZQ_BUILD_LIB_DIR
    return InstallDataManagerModules(ZQ_BUILD_LIB_DIR);
#else
    error_ = "no built modules to install";
    return false;
#endif
}

// The list pairs build names with installed names. libzquires.so is copied twice, once under the
// plain name and once under the 1033 name. Copying stops at the first failure, and the modules
// already copied stay in place.
bool DriverInstallation::InstallDataManagerModules(const fs::path& libDir)
{
    const struct {
        const char* built;
        const char* installed;
    } modules[] = {{"libzqaudf.so", "libZQAUDF01.so"},   {"libzqlmw.so", "libZQLMW.so"},
                   {"libzquires.so", "libZQUIRES.so"},   {"libzquires.so", "libZQUIRES_1033.so"},
                   {"libzquicres.so", "libZQUICRES.so"}, {"libzquiptres.so", "libZQUIPTRES.so"}};
    for (const auto& module : modules)
        if (!CopyInto(libDir, DriverFolder(), module.built, error_, module.installed))
            return false;
    return true;
}

void DriverInstallation::InstallHelpModule()
{
#ifdef ZQ_BUILD_LIB_DIR
    InstallFile(fs::path(ZQ_BUILD_LIB_DIR) / "libzqhelpm.so", DriverFolder() / "ZQHELPM.DLL");
#else
    throw std::runtime_error("no built help module to install");
#endif
    // These two files hold placeholder text, enough for a check that they exist but not for
    // loading them as modules.
    for (const char* name : {"ZQHELPRES.DLL", "ZQHELPRES_1033.DLL"})
        WriteFileBytes(DriverFolder() / name, "help resources");
}

bool DriverInstallation::InstallRenderingModules(std::string& error)
{
#if defined(ZQ_BUILD_LIB_DIR) && defined(ZQ_PNG_MODULE_FILE)
    const std::u16string ini = IniPath();
    const struct {
        const char* file;
        const char16_t* key;
    } modules[] = {{ZQ_PNG_MODULE_FILE, u"PNGUMRModule"}, {"libzqrasterengine.so", u"IMMDModule"}};
    // Each module is copied before the data file names it, so a failed copy adds no entry for a
    // module that is not there. The entries go into the installed ZQDRV.INI, which the constructor
    // must have copied first; copying it again would drop them.
    for (const auto& module : modules) {
        if (!CopyInto(ZQ_BUILD_LIB_DIR, DriverFolder(), module.file, error))
            return false;
        if (!WritePrivateProfileStringW(u"CommonDrvInfo", module.key, zq::Utf8ToWide(module.file).c_str(),
                                        ini.c_str())) {
            error = "cannot name " + std::string(module.file) + " in the driver's data file";
            return false;
        }
    }
    return true;
#else
    error = "no built rendering modules to install";
    return false;
#endif
}

fs::path DriverInstallation::DataFolder() { return zq::MapWindowsPath(std::u16string_view(kDataFolder)); }

bool StoreDevicePropertyLine(HANDLE printer, WORD productLine, std::string& error)
{
    std::vector<BYTE> record(ConvDev::kPropertySize, 0);
    // The record's words are little-endian.
    record[ConvDev::PropOffset::kProductLine] = static_cast<BYTE>(productLine & 0xFF);
    // The low byte goes first: 0x0102 is stored as 02 01. The rest of the record stays zero.
    record[ConvDev::PropOffset::kProductLine + 1] = static_cast<BYTE>(productLine >> 8);
    const DWORD stored = SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"), REG_BINARY, record.data(),
                                         static_cast<DWORD>(record.size()));
    // SetPrinterDataW returns an error code, not a BOOL, so zero means success here.
    if (stored != ERROR_SUCCESS) {
        error = "cannot store the device property: error " + std::to_string(stored);
        return false;
    }
    return true;
}

// The first argument picks the queue and the second is the number stored, with no check that they
// match.
bool DriverInstallation::StoreProductLine(DriverLine printer, WORD productLine)
{
    return StoreDevicePropertyLine(Printer(printer), productLine, error_);
}

bool DriverInstallation::CopyDriverFiles(const fs::path& dataDir)
{
    for (const char* name : kDriverFiles) {
        if (!CopyInto(dataDir, DriverFolder(), name, error_)) {
            return false;
        }
    }
    for (const char* name : kModelFiles) {
        if (!CopyInto(dataDir, DataFolder(), name, error_)) {
            return false;
        }
    }
    // Each pair is source name, then installed name: ZQCFGXI.XML is copied a second time into the
    // driver folder as ZQCFGXI_1033.XML.
    for (const auto& config : kLanguageBaseConfigs) {
        if (!CopyInto(dataDir, DriverFolder(), config[0], error_, config[1])) {
            return false;
        }
    }
#ifdef ZQ_DDI_MODULE_FILE
    // The printer interface module, as the driver's module applications load.
    return CopyInto(ZQ_BUILD_LIB_DIR, DriverFolder(), ZQ_DDI_MODULE_FILE, error_);
#else
    return true;
#endif
}

// The same library serves as driver and configuration module, so code that loads pConfigFile, as
// DriverSheets does, gets the printer interface module. The casts are needed because the
// structure's strings are not const.
bool DriverInstallation::AddDriver()
{
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(kDriverName);
    driver.pDriverPath = const_cast<LPWSTR>(kDriverLibrary);
    driver.pDataFile = const_cast<LPWSTR>(kDataFile);
    driver.pConfigFile = const_cast<LPWSTR>(kDriverLibrary);
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) {
        error_ = "the driver cannot be registered";
        return false;
    }
    return true;
}

// The queue refers to the driver by name, so AddDriver must have succeeded before this.
HANDLE DriverInstallation::AddLinePrinter(DriverLine line)
{
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(PrinterName(line));
    info.pDriverName = const_cast<LPWSTR>(kDriverName);
    info.pPortName = const_cast<LPWSTR>(kPort);
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (printer == nullptr) {
        error_ = "the printer of a line cannot be added";
    }
    return printer;
}

bool DriverInstallation::EditDriverFile(const char* name, const std::string& from, const std::string& to)
{
    bool edited = false;
    for (const auto& folder : {DriverFolder(), DataFolder()}) {
        const auto path = folder / name;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The reader is closed before the same path is truncated and rewritten below. The
        // temporary writer there closes at the end of its statement, so the new text is on disk
        // before the next folder is handled.
        in.close();
        const auto at = text.find(from);
        if (at == std::string::npos)
            return false;
        text.replace(at, from.size(), to);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        edited = true;
    }
    return edited;
}

} // namespace zq::test
