// zqspool printer commands: add-printer, delete-printer, list, set-data, get-data.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/SpoolerNames.h"
#include "platform/Ini.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "standins/rendercore/RenderCore.h"
#include "tools/zqspool/Command.h"

namespace {

using namespace zq::spool;

// The module files a driver installed from the command line gets unless told otherwise.
constexpr char kDefaultDriverFile[] = "ZQUnivDDI64.dll";
constexpr char kDefaultDataFile[] = "ZQUnivDDI.ini";

struct HeldPrinter {
    HANDLE h = nullptr;
    ~HeldPrinter()
    {
        if (h)
            ClosePrinter(h);
    }
};

DWORD OpenNamedPrinter(const std::string& name, ACCESS_MASK access, HeldPrinter& printer)
{
    if (name.empty()) // not the print server's handle
        return ERROR_INVALID_PRINTER_NAME;
    std::u16string wide = Wide(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    return OpenPrinterW(wide.data(), &printer.h, &defaults) ? ERROR_SUCCESS : GetLastError();
}

constexpr char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";

// The names of the installed drivers, joined by ", "; "none" when there are none.
std::string InstalledDriverNames()
{
    HKEY key = nullptr;
    std::string names;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriversKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            WCHAR name[256] = {};
            DWORD length = 256;
            if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names += (names.empty() ? "" : ", ") + Narrow(name);
        }
        RegCloseKey(key);
    }
    return names.empty() ? "none" : names;
}

bool DriverInstalled(const std::u16string& driver)
{
    std::u16string path = std::u16string(kDriversKey) + u"\\" + driver;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

DWORD InstallDriver(const std::u16string& driver, const Options& options)
{
    auto option = [&](const char* name, const char* fallback) {
        const std::string* given = options.Find(name);
        return Wide(given ? *given : fallback);
    };
    std::u16string name = driver;
    std::u16string driverPath = option("--driver-path", kDefaultDriverFile);
    std::u16string dataFile = option("--data-file", kDefaultDataFile);
    std::u16string configFile = option("--config-file", kDefaultDriverFile);
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = name.data();
    info.pDriverPath = driverPath.data();
    info.pDataFile = dataFile.data();
    info.pConfigFile = configFile.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)) ? ERROR_SUCCESS : GetLastError();
}

// ERROR_SUCCESS when the port exists; else ERROR_UNKNOWN_PORT, or the
// reason the machine's ports cannot be listed at all.
DWORD PortProblem(const std::u16string& port)
{
    if (!zq::PortMonitorName(port).empty())
        return ERROR_SUCCESS;
    DWORD needed = 0;
    DWORD returned = 0;
    if (!EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return GetLastError();
    return ERROR_UNKNOWN_PORT;
}

// Why the spooler cannot take the name for a new printer (it is one registry
// key and one spool folder); empty when it can.
std::string NewPrinterNameProblem(const std::string& name) { return zq::spoolernames::PrinterNameProblem(Wide(name)); }

int RunAddPrinter(const Args& args)
{
    Options options;
    std::string bad;
    if (!ParseOptions(args, ValuedOptions("add-printer"), options, bad))
        return Fail("add-printer", bad);
    const std::string* driver = options.Find("--driver");
    const std::string* port = options.Find("--port");
    if (options.positional.size() != 1 || !driver || !port)
        return Fail("add-printer", CommandUsage("add-printer"));
    if (const std::string problem = NewPrinterNameProblem(options.positional[0]); !problem.empty())
        return Fail("add-printer", problem);
    std::u16string name = Wide(options.positional[0]);
    std::u16string driverName = Wide(*driver);
    std::u16string portName = Wide(*port);
    const std::string installedBefore = InstalledDriverNames();
    const bool installDriver = !DriverInstalled(driverName);
    // A driver is installed only for a printer that can then be added: a
    // taken name or a port that does not exist is refused first, so that a
    // failed add-printer leaves no driver behind either.
    if (installDriver) {
        if (const std::string problem = KeyNameProblem("driver", *driver); !problem.empty())
            return Fail("add-printer", problem);
        if (const DWORD problem = PortProblem(portName); problem != ERROR_SUCCESS)
            return FailCode("add-printer: " + options.positional[0], problem);
        if (HeldPrinter existing;
            OpenNamedPrinter(options.positional[0], PRINTER_ACCESS_USE, existing) == ERROR_SUCCESS)
            return FailCode("add-printer: " + options.positional[0], ERROR_PRINTER_ALREADY_EXISTS);
    }
    if (installDriver)
        if (DWORD rc = InstallDriver(driverName, options); rc != ERROR_SUCCESS)
            return FailCode("add-printer: driver " + *driver, rc);
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driverName.data();
    info.pPortName = portName.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer) {
        const DWORD error = GetLastError();
        if (error == ERROR_PRINTER_DELETED)
            return Fail("add-printer: " + options.positional[0],
                        "the printer was deleted while it was being installed, so it was not added");
        if (!installDriver)
            return FailCode("add-printer: " + options.positional[0], error);
        // The driver made here stays (see below): the line says so.
        if (error != ERROR_INSTALL_FAILURE)
            return Fail("add-printer: " + options.positional[0],
                        ErrorText(error) + ", so no printer was added; the driver " + *driver +
                            " it installed stays (delete-driver " + *driver + " removes it)");
        // The driver was missing and made here from the default (or given)
        // files, whose module refused the queue: name the driver. It stays
        // installed, since its module's removal could take files that
        // another driver shares.
        const std::string* dataFile = options.Find("--data-file");
        const std::string* module = options.Find("--config-file");
        return Fail("add-printer: " + options.positional[0],
                    "there was no driver " + *driver + " (installed were: " + installedBefore +
                        "); made from the module " + (module ? *module : kDefaultDriverFile) + " and the data file " +
                        (dataFile ? *dataFile : kDefaultDataFile) +
                        ", it refused the printer, so no printer was added (delete-driver " + *driver +
                        " removes that driver)");
    }
    ClosePrinter(printer);
    std::printf("added printer %s\n", options.positional[0].c_str());
    return 0;
}

// What deleting a printer did to its jobs, for the line that says it was
// deleted: how many went, and which of them a program was still writing or
// sending, which stops at its next write.
std::string DeletedJobsText(const std::vector<zq::SpoolJob>& jobs)
{
    if (jobs.empty())
        return {};
    std::string text = " with its " + std::to_string(jobs.size()) + (jobs.size() == 1 ? " job" : " jobs");
    for (const auto& job : jobs) {
        const char* doing = (job.status & JOB_STATUS_SPOOLING)   ? "spooled"
                            : (job.status & JOB_STATUS_PRINTING) ? "sent"
                                                                 : nullptr;
        if (doing)
            text += "; job " + std::to_string(job.id) + ", which was being " + doing +
                    ", was cancelled and stops at its next write";
    }
    return text;
}

int RunDeletePrinter(const Args& args)
{
    if (args.size() != 1)
        return Fail("delete-printer", CommandUsage("delete-printer"));
    if (args[0].empty())
        return Fail("delete-printer", kEmptyPrinterName);
    HeldPrinter printer;
    if (DWORD rc = OpenNamedPrinter(args[0], PRINTER_ALL_ACCESS, printer); rc == ERROR_INSTALL_SUSPEND) {
        // Nothing opens what a stopped installation left: it is taken away as such.
        if (DWORD removed = zq::RemoveUnfinishedPrinter(Wide(args[0])); removed != ERROR_SUCCESS)
            return FailCode("delete-printer: " + args[0], removed);
        std::printf("deleted printer %s, whose installation had not finished\n", args[0].c_str());
        return 0;
    } else if (rc != ERROR_SUCCESS) {
        return FailCode("delete-printer: " + args[0], rc);
    }
    // The jobs it held, looked at before they go with it.
    std::vector<zq::SpoolJob> jobs;
    zq::ListSpoolJobs(Wide(args[0]), jobs);
    if (!DeletePrinter(printer.h))
        return FailCode("delete-printer: " + args[0], GetLastError());
    std::printf("deleted printer %s%s\n", args[0].c_str(), DeletedJobsText(jobs).c_str());
    return 0;
}

// The end of a printer's line of `list` while its installation is not whole.
std::string InstallationWords(const PRINTER_INFO_2W& printer)
{
    if (printer.Status & PRINTER_STATUS_NOT_AVAILABLE)
        return "\tunfinished: its installation did not finish (install it again under its name to mend it, or "
               "remove it with zqspool delete-printer)";
    if (printer.Status & PRINTER_STATUS_INITIALIZING)
        return "\tbeing installed";
    return {};
}

int RunList(const Args& args)
{
    if (!args.empty())
        return Fail("list", "takes no arguments");
    std::vector<BYTE> buffer;
    DWORD returned = 0;
    if (!EnumPrinterInfo2(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, buffer, returned))
        return FailCode("list", GetLastError());
    auto* printers = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    if (returned == 0)
        std::printf("no printers (add-printer adds one)\n");
    // A name stored before its control characters were refused still lists
    // on one line, written as `jobs` writes them.
    for (DWORD i = 0; i < returned; ++i)
        std::printf("%s\tdriver=%s\tport=%s\tjobs=%u%s\n", OneLineField(Narrow(printers[i].pPrinterName)).c_str(),
                    OneLineField(Narrow(printers[i].pDriverName)).c_str(),
                    OneLineField(Narrow(printers[i].pPortName)).c_str(), printers[i].cJobs,
                    InstallationWords(printers[i]).c_str());
    return 0;
}

int RunSetData(const Args& args)
{
    Options options;
    std::string bad;
    if (!ParseOptions(args, ValuedOptions("set-data"), options, bad))
        return Fail("set-data", bad);
    if (options.positional.size() != 2)
        return Fail("set-data", CommandUsage("set-data"));
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ValueFromOptions(options, type, data, bad))
        return Fail("set-data", bad);
    HeldPrinter printer;
    const std::string& printerName = options.positional[0];
    if (printerName.empty())
        return Fail("set-data", kEmptyPrinterName);
    if (DWORD rc = OpenNamedPrinter(printerName, PRINTER_ALL_ACCESS, printer); rc != ERROR_SUCCESS)
        return FailCode("set-data: " + printerName, rc);
    std::u16string value = Wide(options.positional[1]);
    DWORD rc = SetPrinterDataW(printer.h, value.data(), type, data.data(), static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS)
        return FailCode("set-data: " + options.positional[1], rc);
    const std::string shown = type == REG_BINARY ? std::to_string(data.size()) + " bytes" : FormatValue(type, data);
    std::printf("set printer data %s of %s to %s %s\n", options.positional[1].c_str(), printerName.c_str(),
                TypeName(type), shown.c_str());
    return 0;
}

int RunGetData(const Args& args)
{
    if (args.size() != 2)
        return Fail("get-data", CommandUsage("get-data"));
    if (args[0].empty())
        return Fail("get-data", kEmptyPrinterName);
    HeldPrinter printer;
    if (DWORD rc = OpenNamedPrinter(args[0], PRINTER_ACCESS_USE, printer); rc != ERROR_SUCCESS)
        return FailCode("get-data: " + args[0], rc);
    std::u16string value = Wide(args[1]);
    DWORD type = 0, needed = 0;
    DWORD rc = GetPrinterDataW(printer.h, value.data(), &type, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (rc == ERROR_MORE_DATA)
        rc = GetPrinterDataW(printer.h, value.data(), &type, data.data(), needed, &needed);
    if (rc != ERROR_SUCCESS)
        return FailCode("get-data: " + args[1], rc);
    std::printf("%s\n", FormatValue(type, data).c_str());
    return 0;
}

// The files of an installed driver as the spooler keeps them: an upgrade
// names the same ones again unless others are given.
struct DriverFiles {
    std::u16string driverPath, dataFile, configFile, helpFile, monitor, datatype;
    // Each name ended by a null, the list by another; empty for none.
    std::u16string dependentFiles;
};

// A text value of the driver's record; empty when the record has none.
std::u16string DriverValue(const std::u16string& key, const char16_t* name, DWORD kind)
{
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, kind, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return {};
    std::u16string text(bytes / sizeof(WCHAR), u'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, kind, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return {};
    text.resize(bytes / sizeof(WCHAR));
    if (kind == RRF_RT_REG_SZ)
        return text.substr(0, text.find(u'\0'));
    // A list holds at least one name, and ends with two nulls however it was stored.
    if (text.find_first_not_of(u'\0') == std::u16string::npos)
        return {};
    return text + std::u16string(2, u'\0');
}

DWORD ReadDriverFiles(const std::u16string& driver, DriverFiles& files)
{
    const std::u16string key = std::u16string(kDriversKey) + u"\\" + driver;
    HKEY opened = nullptr;
    if (const LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened); rc != ERROR_SUCCESS)
        return static_cast<DWORD>(rc);
    RegCloseKey(opened);
    files.driverPath = DriverValue(key, u"Driver", RRF_RT_REG_SZ);
    files.dataFile = DriverValue(key, u"Data File", RRF_RT_REG_SZ);
    files.configFile = DriverValue(key, u"Configuration File", RRF_RT_REG_SZ);
    files.helpFile = DriverValue(key, u"Help File", RRF_RT_REG_SZ);
    files.monitor = DriverValue(key, u"Monitor", RRF_RT_REG_SZ);
    files.datatype = DriverValue(key, u"Datatype", RRF_RT_REG_SZ);
    files.dependentFiles = DriverValue(key, u"Dependent Files", RRF_RT_REG_MULTI_SZ);
    return ERROR_SUCCESS;
}

// One of the files an upgrade registers: what it is, the option that names
// it, and the file (the installed one unless the option named another).
struct UpgradeFile {
    const char* what;
    const char* option;
    bool module;
    std::u16string* file;
};

// Why the file of the driver folder cannot serve as what the record names
// it for; empty when it can. Every printer of the driver opens its sheets
// through the modules and prints through the PNG job output module the data
// file names, so another file of the folder would leave each of them broken.
std::string DriverFileKindProblem(const UpgradeFile& entry, const std::u16string& full, const std::string& shown)
{
    if (entry.module) {
        const zq::ScopedModule module(LoadLibraryW(full.c_str()));
        if (!module)
            return shown + " does not load: " + ErrorText(GetLastError());
        if (!GetProcAddress(module.get(), "DrvDocumentPropertySheets"))
            return shown + " is not a printer interface module: it has no DrvDocumentPropertySheets";
        return {};
    }
    WCHAR output[MAX_PATH] = {};
    GetPrivateProfileStringW(u"CommonDrvInfo", u"PNGUMRModule", u"", output, MAX_PATH, full.c_str());
    if (output[0] == 0)
        return shown + " is not a data file of a driver: it names no PNG job output module (PNGUMRModule of "
                       "[CommonDrvInfo])";
    zq::rendercore::RenderCore core;
    const DWORD status = core.Load(full);
    if (status == ERROR_PROC_NOT_FOUND)
        return shown + " names " + Narrow(output) +
               " as its PNG job output module, which it is not: it has no "
               "DsplStartDoc";
    if (status != ERROR_SUCCESS)
        return shown + " names the PNG job output module " + Narrow(output) +
               ", which cannot be used: " + ErrorText(status);
    return {};
}

// Why the driver cannot be registered with the file; empty when the file is
// in the driver folder and of the kind the record names it for. A file of the
// record that the command did not name is said to be the one the driver was
// installed with.
std::string DriverFileProblem(const UpgradeFile& entry, bool named)
{
    const std::u16string& file = *entry.file;
    const std::string shown = std::string(entry.what) + " " + (file.empty() ? "(none)" : Narrow(file)) +
                              (named ? std::string(" given with ") + entry.option
                                     : std::string(", which the driver was installed with,"));
    const std::string folder = Narrow(zq::kDriverPath);
    const std::u16string full = file.find(u'\\') == std::u16string::npos
                                    ? std::u16string(zq::kDriverPath) + u"\\" + file
                                    : file;
    const std::filesystem::path host = zq::MapWindowsPath(std::u16string_view(full)).lexically_normal();
    const std::filesystem::path driverFolder = zq::MapWindowsPath(std::u16string_view(zq::kDriverPath));
    const std::string name = named ? "" : " (name the one to use with " + std::string(entry.option) + ")";
    if (file.empty() || host.parent_path() != driverFolder.lexically_normal())
        return shown + " lies outside the driver folder " + folder + ", where the files of a driver are" + name;
    std::error_code ec;
    const bool there = entry.module ? zq::ModuleFileExists(full) : std::filesystem::is_regular_file(host, ec);
    if (!there)
        return shown + " is not in the driver folder " + folder + name;
    return DriverFileKindProblem(entry, full, shown + name);
}

// The driver's files were replaced: it is added again, so that its module
// prepares its shared data anew and each of its printers is upgraded. It
// keeps the files it was installed with unless others are named, and every
// file it is to name must be in the driver folder: a driver registered with
// a file that is not there leaves each of its printers without a module.
int RunUpgradeDriver(const Args& args)
{
    Options options;
    std::string bad;
    if (!ParseOptions(args, ValuedOptions("upgrade-driver"), options, bad))
        return Fail("upgrade-driver", bad);
    if (options.positional.size() != 1 || options.positional[0].empty())
        return Fail("upgrade-driver", CommandUsage("upgrade-driver"));
    const std::string& name = options.positional[0];
    const std::u16string driver = Wide(name);
    if (!DriverInstalled(driver))
        return Fail("upgrade-driver: " + name, "no driver of that name is installed (installed: " +
                                                   InstalledDriverNames() + "; add-printer installs one)");
    DriverFiles files;
    if (const DWORD rc = ReadDriverFiles(driver, files); rc != ERROR_SUCCESS)
        return FailCode("upgrade-driver: " + name, rc);
    const UpgradeFile entries[] = {
        {"the driver module", "--driver-path", true, &files.driverPath},
        {"the data file", "--data-file", false, &files.dataFile},
        {"the configuration module", "--config-file", true, &files.configFile},
    };
    for (const UpgradeFile& entry : entries) {
        const std::string* given = options.Find(entry.option);
        if (given)
            *entry.file = Wide(*given);
        if (const std::string problem = DriverFileProblem(entry, given != nullptr); !problem.empty())
            return Fail("upgrade-driver: " + name, problem + "; nothing was changed");
    }
    std::u16string driverName = driver;
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = driverName.data();
    info.pDriverPath = files.driverPath.data();
    info.pDataFile = files.dataFile.data();
    info.pConfigFile = files.configFile.data();
    info.pHelpFile = files.helpFile.data();
    info.pMonitorName = files.monitor.data();
    info.pDefaultDataType = files.datatype.data();
    info.pDependentFiles = files.dependentFiles.empty() ? nullptr : files.dependentFiles.data();
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)))
        return FailCode("upgrade-driver: " + name, GetLastError());
    const std::string users = PrintersUsing(driver);
    std::printf("upgraded driver %s%s\n", name.c_str(),
                users.empty() ? " (no printer uses it)" : (", used" + users).c_str());
    return 0;
}

const GroupRegistrar kPrinters("printers",
                               {
                                   {"add-printer",
                                    "add-printer NAME --driver DRIVER --port PORT",
                                    "adds a printer (installing its driver from the module files named, by default "
                                    "ZQUnivDDI64.dll and ZQUnivDDI.ini)",
                                    RunAddPrinter,
                                    true,
                                    {{"--driver", "DRIVER"},
                                     {"--port", "PORT"},
                                     {"--driver-path", "FILE"},
                                     {"--data-file", "FILE"},
                                     {"--config-file", "FILE"}}},
                                   {"upgrade-driver",
                                    "upgrade-driver DRIVER",
                                    "installs an installed driver again once its files were replaced (keeping the "
                                    "files it was installed with unless others of the driver folder are named) "
                                    "and upgrades each of its printers",
                                    RunUpgradeDriver,
                                    true,
                                    {{"--driver-path", "FILE"}, {"--data-file", "FILE"}, {"--config-file", "FILE"}}},
                                   {"delete-printer", "delete-printer NAME", "deletes a printer and its jobs",
                                    RunDeletePrinter},
                                   {"list", "list", "lists the printers", RunList},
                                   {"set-data",
                                    "set-data PRINTER VALUE (--dword N | --string S | --binary-file F)",
                                    "sets printer data (N decimal, or hexadecimal after 0x)",
                                    RunSetData,
                                    true,
                                    {{"--dword", "N"}, {"--string", "S"}, {"--binary-file", "F"}}},
                                   {"get-data", "get-data PRINTER VALUE", "prints printer data", RunGetData},
                               });

} // namespace
