// cfgx: customises a printer's configuration through the configuration API
// of its driver module, as an outside tool does: the module named by the
// printer's driver information is loaded and its ZQ_CFGX* exports are called
// on the configuration folder given. Every step prints its code; the first
// step that fails ends the command (the handle is always closed, which
// removes its work folder).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Synch.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "settings/DocumentLimits.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/DriverModule.h"
#include "tools/zqspool/PrinterUI.h"

namespace {

using zq::spool::LoadDriverModule;
using zq::spool::ModuleHandle;
using zq::spool::PrinterHandle;

using zq::spool::Args;

constexpr const char* kCfgXWhat = "cfgx";
constexpr char kStoreFlag[] = "--store";

struct Request {
    std::string printer;
    std::string config;
    std::vector<int32_t> hidden;
    std::vector<std::pair<int32_t, int32_t>> defaults;
    std::vector<std::vector<SCfgXProhibitEntry>> prohibitions;
    std::optional<std::string> saveFolder;
    bool store = false;
};

// What a code of the configuration API means.
std::string CodeText(int32_t code)
{
    switch (code) {
    case ZQ_CFGX_ERR_NO_FOLDER: return "the folder does not exist or is not a folder";
    case ZQ_CFGX_ERR_NO_FUNCTION: return "the printer's settings model has no such function";
    case ZQ_CFGX_ERR_NOT_READY: return "the driver's configuration API is not ready (it failed inside the call)";
    case ZQ_CFGX_ERR_VALUE_TYPE: return "the function does not take a value of that type";
    case ZQ_CFGX_ERR_STATE_TARGET: return "the function cannot take that state";
    case ZQ_CFGX_ERR_TEXT_TOO_LONG: return "the text is too long";
    case ZQ_CFGX_ERR_PRINTER: return "the printer cannot be opened";
    case ZQ_CFGX_ERR_REFUSED: return "the printer's settings refuse that value";
    case ZQ_CFGX_ERR_ARGUMENT: return "the argument is not valid";
    case ZQ_CFGX_ERR_NO_MEMORY: return "out of memory";
    case ZQ_CFGX_ERR_FAILED: return "the driver could not carry it out (a file, printer data or setting failed)";
    default: return "the driver's configuration API failed";
    }
}

// One line on standard error in the family's form, the step and its code,
// followed by what went wrong; exit status 1.
int FailStep(const std::string& step, int32_t code, const std::string& reason = {})
{
    return zq::spool::Fail(kCfgXWhat,
                           step + ": " + std::to_string(code) + ": " + (reason.empty() ? CodeText(code) : reason));
}

std::optional<int32_t> Number(const std::string& text)
{
    DWORD value = 0;
    if (text.empty() || !zq::spool::ParseDword(text, value) || value > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// "FID" SEPARATOR "VALUE".
std::optional<std::pair<int32_t, int32_t>> Pair(const std::string& text, char separator)
{
    const std::size_t at = text.find(separator);
    if (at == std::string::npos)
        return std::nullopt;
    const auto first = Number(text.substr(0, at));
    const auto second = Number(text.substr(at + 1));
    if (!first || !second)
        return std::nullopt;
    return std::make_pair(*first, *second);
}

std::optional<std::vector<SCfgXProhibitEntry>> Rule(const std::string& text)
{
    std::vector<SCfgXProhibitEntry> entries;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find(',', start);
        const auto pair = Pair(text.substr(start, end == std::string::npos ? std::string::npos : end - start), ':');
        if (!pair)
            return std::nullopt;
        entries.push_back({pair->first, pair->second, 0, 0});
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return entries;
}

// The folder as the driver's API takes it, a folder of the machine: "C:\...",
// "\\server\..." and relative paths as given; a host path ("/...") in its
// machine form when it lies in a drive of the system root. Any other host
// path is refused: the API would join its file name to it with a backslash
// and write beside the folder instead of into it.
std::optional<std::string> MachineFolder(const std::string& given, std::string& why)
{
    if (given.empty() || given[0] != '/')
        return given;
    std::string rest;
    const std::filesystem::path host = std::filesystem::path(given).lexically_normal();
    if (zq::PathBelowRoot(host, rest)) {
        const std::string first = rest.substr(0, rest.find('/'));
        if (first.size() == 1 || first == "unc")
            return zq::WideToUtf8(zq::ToWindowsPath(host));
    }
    std::filesystem::path root;
    std::string error;
    zq::TrySystemRoot(root, error);
    why = given + " is not a folder of the machine: give C:\\... or a host path under a drive of the system root (" +
          (root.empty() ? zq::ConfiguredSystemRoot().string() : root.string()) + "/c/...)";
    return std::nullopt;
}

// Reads the request; a word that is not understood is reported as its step
// with ZQ_CFGX_ERR_ARGUMENT before anything is opened.
int ReadRequest(const Args& args, Request& request)
{
    Args words;
    for (const std::string& word : args) {
        if (word == kStoreFlag)
            request.store = true;
        else
            words.push_back(word);
    }
    zq::spool::Options options;
    std::string bad;
    if (!zq::spool::ParseOptions(words, zq::spool::ValuedOptions(kCfgXWhat), options, bad))
        return zq::spool::Fail(kCfgXWhat, bad);
    if (options.positional.size() != 1)
        return zq::spool::Fail(kCfgXWhat, zq::spool::CommandUsage(kCfgXWhat));
    request.printer = options.positional[0];
    for (const auto& [name, value] : options.named) {
        const std::string step = name.substr(2) + " " + value;
        if (name == "--config" || name == "--save") {
            std::string why;
            const auto folder = MachineFolder(value, why);
            if (!folder)
                return FailStep(step, ZQ_CFGX_ERR_ARGUMENT, why);
            (name == "--config" ? request.config : request.saveFolder.emplace()) = *folder;
        } else if (name == "--hide") {
            const auto id = Number(value);
            if (!id)
                return FailStep(step, ZQ_CFGX_ERR_ARGUMENT, "--hide takes a function id, a number");
            request.hidden.push_back(*id);
        } else if (name == "--default") {
            const auto pair = Pair(value, '=');
            if (!pair)
                return FailStep(step, ZQ_CFGX_ERR_ARGUMENT, "--default takes FID=VALUE, both numbers");
            request.defaults.push_back(*pair);
        } else {
            const auto rule = Rule(value);
            if (!rule)
                return FailStep(step, ZQ_CFGX_ERR_ARGUMENT,
                                "--prohibit takes FID:EID pairs of numbers separated by commas");
            request.prohibitions.push_back(*rule);
        }
    }
    if (request.config.empty())
        return FailStep("config", ZQ_CFGX_ERR_ARGUMENT, "--config DIR names the configuration folder to edit");
    return 0;
}

// The exports the command calls, bound from the loaded module.
struct Exports {
    decltype(&ZQ_CFGXInitEx) initEx = nullptr;
    decltype(&ZQ_CFGXExit) exit = nullptr;
    decltype(&ZQ_CFGXSetFunctionStatus) setFunctionStatus = nullptr;
    decltype(&ZQ_CFGXSetDefault) setDefault = nullptr;
    decltype(&ZQ_CFGXAddProhibitData) addProhibitData = nullptr;
    decltype(&ZQ_CFGXSave) save = nullptr;
    decltype(&ZQ_CFGXSetCustomVersionAuto) setCustomVersionAuto = nullptr;
    decltype(&ZQ_CFGXUpdateREGData) updateREGData = nullptr;

    bool Bind(HMODULE module)
    {
        return zq::BindProc(module, "ZQ_CFGXInitEx", initEx) && zq::BindProc(module, "ZQ_CFGXExit", exit) &&
               zq::BindProc(module, "ZQ_CFGXSetFunctionStatus", setFunctionStatus) &&
               zq::BindProc(module, "ZQ_CFGXSetDefault", setDefault) &&
               zq::BindProc(module, "ZQ_CFGXAddProhibitData", addProhibitData) &&
               zq::BindProc(module, "ZQ_CFGXSave", save) &&
               zq::BindProc(module, "ZQ_CFGXSetCustomVersionAuto", setCustomVersionAuto) &&
               zq::BindProc(module, "ZQ_CFGXUpdateREGData", updateREGData);
    }
};

// Prints the step; true when the code lets the command go on.
bool Step(const std::string& step, int32_t code, std::string& failed, int32_t& failedCode)
{
    std::printf("%s: %d\n", step.c_str(), static_cast<int>(code));
    if (code >= 0)
        return true;
    failed = step;
    failedCode = code;
    return false;
}

constexpr DWORD kStoreWaitMs = 120000;

// Holds the printer's store lock: the version step reads the stored version
// and the store writes the next one, so two commands storing at once would
// both take the same version and one difference would never take effect.
// Each --store takes the lock across both steps and so bumps the version by
// exactly one.
class StoreLock {
public:
    explicit StoreLock(const std::string& printer)
    {
        std::u16string name = u"ZQCfgXStore,";
        for (char16_t c : zq::spool::Wide(printer))
            name.push_back(c == u'\\' || c == u'/' || c == u':' ? u',' : c);
        mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
        if (mutex_ == nullptr)
            return;
        const DWORD waited = WaitForSingleObject(mutex_, kStoreWaitMs);
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~StoreLock()
    {
        if (held_)
            ReleaseMutex(mutex_);
        if (mutex_ != nullptr)
            CloseHandle(mutex_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Held() const { return held_; }

private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// The edits, the save and the store on an open handle; stops at the first
// step below 0.
bool RunEdits(const Exports& api, ZQCFGXHANDLE handle, HANDLE printer, const Request& request, std::string& failed,
              int32_t& code, std::string& reason)
{
    for (int32_t id : request.hidden) {
        if (!Step("hide " + std::to_string(id), api.setFunctionStatus(handle, id, ZQ_CFGX_STATE_HIDDEN), failed, code))
            return false;
    }
    for (const auto& [id, value] : request.defaults) {
        const std::string step = "default " + std::to_string(id) + "=" + std::to_string(value);
        if (!Step(step, api.setDefault(handle, id, value, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), failed, code))
            return false;
    }
    for (const auto& rule : request.prohibitions) {
        std::string step = "prohibit";
        for (const SCfgXProhibitEntry& entry : rule)
            step += " " + std::to_string(entry.functionId) + ":" + std::to_string(entry.elementId);
        if (!Step(step, api.addProhibitData(handle, rule.data(), static_cast<int32_t>(rule.size()), 0), failed, code))
            return false;
    }
    // A stored difference is merged only when it is newer than what the
    // printer has: the documents take the next custom version first, so the
    // saved file and the stored difference carry the same one.
    std::optional<StoreLock> lock;
    if (request.store) {
        lock.emplace(request.printer);
        if (!lock->Held()) {
            failed = "store";
            code = ZQ_CFGX_ERR_FAILED;
            reason = "another cfgx --store of " + request.printer + " did not finish within " +
                     std::to_string(kStoreWaitMs / 1000) + " s";
            return false;
        }
    }
    if (request.store && !Step("version", api.setCustomVersionAuto(handle, printer), failed, code))
        return false;
    if (request.saveFolder &&
        !Step("save", api.save(handle, zq::spool::Wide(*request.saveFolder).c_str()), failed, code))
        return false;
    return !request.store ||
           Step("store", api.updateREGData(handle, printer, ZQ_CFGX_UPDATE_DIFFERENCE, nullptr, 0), failed, code);
}

// The first entry of the folder that is neither a file nor a folder.
std::string NonRegularEntry(const std::string& folder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(zq::HostPathOf(zq::spool::Wide(folder).c_str()), ec)) {
        const auto type = std::filesystem::status(entry.path(), ec).type();
        if (!ec && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory)
            return entry.path().filename().string();
    }
    return {};
}

// Why the handle could not be made, as the API's code and last error tell.
std::string InitFailure(const std::string& folder, int32_t code, DWORD lastError)
{
    if (code == ZQ_CFGX_ERR_NO_FOLDER)
        return "the configuration folder " + folder + " does not exist or is not a folder";
    if (code == ZQ_CFGX_ERR_FAILED && lastError == ERROR_FILE_TOO_LARGE)
        return "a configuration document of " + folder + " is larger than the " +
               std::to_string(UICore::kMaxCfgXDocumentBytes >> 20) + " MiB a CfgX document may be";
    if (code == ZQ_CFGX_ERR_FAILED && lastError == ERROR_NOT_SUPPORTED) {
        const std::string entry = NonRegularEntry(folder);
        return "the configuration folder " + folder + " holds " + (entry.empty() ? std::string("an entry") : entry) +
               ", which is not a regular file (a pipe, socket or device is never read)";
    }
    return {};
}

// Why the default of a failed "default FID=VALUE" step could not be set, when
// the model tells: VALUE is no element of the list function; empty otherwise.
std::string UnofferedDefault(HANDLE printer, const Request& request, const std::string& step)
{
    for (const auto& [id, value] : request.defaults) {
        if (step == "default " + std::to_string(id) + "=" + std::to_string(value) && id >= 0 && value >= 0)
            return zq::spool::UnofferedElement(printer, static_cast<DWORD>(id), static_cast<DWORD>(value));
    }
    return {};
}

int RunCfgX(const Args& args)
{
    Request request;
    if (const int bad = ReadRequest(args, request); bad != 0)
        return bad;
    const std::u16string printerName = zq::spool::Wide(request.printer);
    HANDLE opened = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (request.printer.empty())
        return FailStep("printer", ZQ_CFGX_ERR_PRINTER, zq::spool::kEmptyPrinterName);
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &opened, &access))
        return FailStep("printer", ZQ_CFGX_ERR_PRINTER,
                        request.printer + " cannot be opened: " + zq::spool::ErrorText(GetLastError()));
    PrinterHandle printer(opened);
    ModuleHandle module = LoadDriverModule(printer.get());
    Exports api;
    if (!module || !api.Bind(module.get()))
        return zq::spool::Fail(kCfgXWhat, "the driver of " + request.printer + " offers no configuration API");
    std::string failed;
    int32_t code = 0;
    ZQCFGXHANDLE handle = nullptr;
    const std::u16string folder = zq::spool::Wide(request.config);
    SetLastError(ERROR_SUCCESS);
    if (!Step("init", api.initEx(&handle, nullptr, folder.c_str(), printerName.c_str(), 0), failed, code))
        return FailStep(failed, code, InitFailure(request.config, code, GetLastError()));
    std::string reason;
    const bool done = RunEdits(api, handle, printer.get(), request, failed, code, reason);
    api.exit(handle);
    if (done)
        return 0;
    if (!reason.empty())
        return FailStep(failed, code, reason);
    if (failed == "save" && code == ZQ_CFGX_ERR_NO_FOLDER)
        return FailStep(failed, code, "the folder " + *request.saveFolder + " does not exist or is not a folder");
    if (code == ZQ_CFGX_ERR_FAILED && failed.rfind("default ", 0) == 0)
        return FailStep(failed, code, UnofferedDefault(printer.get(), request, failed));
    return FailStep(failed, code);
}

const zq::spool::GroupRegistrar kCfgXGroup("configuration API",
                                           {
                                               {"cfgx",
                                                "cfgx PRINTER --config DIR [--hide FID]... [--default FID=VALUE]...",
                                                "edits the configuration in DIR through the driver's API",
                                                RunCfgX,
                                                true,
                                                {{"--config", "DIR"},
                                                 {"--hide", "FID", true},
                                                 {"--default", "FID=VALUE", true},
                                                 {"--prohibit", "FID:EID,...", true},
                                                 {"--save", "DIR"},
                                                 {kStoreFlag}}},
                                           });

} // namespace
