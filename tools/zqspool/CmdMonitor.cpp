// zqspool monitor commands: add-monitor, add-port, delete-port, send-raw.
// Ports are added and configured through the monitor's Xcv commands, as the
// port configuration dialog would; the values the installation owns
// (AllowChangeURL, LoginMode, LoginID) are written beside them.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"

namespace {

using namespace zq::spool;

constexpr DWORD kDefaultChunk = 65536;
constexpr std::size_t kUrlChars = 259;
constexpr std::size_t kDomainChars = 259;

// Field layout of the port monitor's ConfigCommandOK block.
#pragma pack(push, 1)
struct ConfigBlock {
    char16_t url[260];
    char16_t domain[260];
    char16_t address[16];
};
#pragma pack(pop)
static_assert(sizeof(ConfigBlock) == 1072);

// An Xcv handle on a monitor or one of its ports, closed with the object.
class XcvHandle {
public:
    explicit XcvHandle(const std::u16string& object)
    {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
        std::u16string name = object;
        if (!OpenPrinterW(name.data(), &handle_, &defaults))
            handle_ = nullptr;
    }
    ~XcvHandle()
    {
        if (handle_)
            ClosePrinter(handle_);
    }
    XcvHandle(const XcvHandle&) = delete;
    XcvHandle& operator=(const XcvHandle&) = delete;
    bool ok() const { return handle_ != nullptr; }

    // The command's status (or the call's error).
    DWORD Run(const char16_t* command, const void* input, DWORD inputSize)
    {
        BYTE output[4] = {};
        DWORD needed = 0;
        DWORD status = 0;
        if (!XcvDataW(handle_, command, static_cast<PBYTE>(const_cast<void*>(input)), inputSize, output,
                      sizeof(output), &needed, &status))
            return GetLastError();
        return status;
    }

private:
    HANDLE handle_ = nullptr;
};

std::unique_ptr<zq::LoadedPrintMonitor> LoadMonitor(const std::string& what, const std::u16string& name, int& rc)
{
    std::string error;
    auto monitor = zq::LoadedPrintMonitor::Load(name, error);
    if (!monitor)
        rc = Fail(what, error);
    return monitor;
}

bool IsIpv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsServerUrl(const std::string& text)
{
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

void CopyField(char16_t* field, const std::u16string& text) { std::memcpy(field, text.c_str(), text.size() * 2); }

DWORD WritePortValue(const std::u16string& monitor, const std::u16string& port, const char16_t* name,
                     const std::u16string& value)
{
    const std::u16string path = std::u16string(zq::kMonitorsKey) + u"\\" + monitor + u"\\Ports\\" + port;
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key);
    if (status != 0)
        return static_cast<DWORD>(status);
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}

int RunAddMonitor(const Args& args)
{
    Options options;
    std::string bad;
    if (!ParseOptions(args, {"--library"}, options, bad) || options.positional.size() != 1 || !options.Find("--library"))
        return Fail("add-monitor", bad.empty() ? "usage: add-monitor NAME --library PATH" : bad);
    const std::u16string name = Wide(options.positional[0]);
    std::error_code ec;
    const auto library = std::filesystem::absolute(*options.Find("--library"), ec);
    if (ec || !std::filesystem::is_regular_file(library))
        return Fail("add-monitor", "no library file " + *options.Find("--library"));
    if (DWORD rc = zq::AddPrintMonitor(name, Wide(library.string())); rc != ERROR_SUCCESS)
        return FailCode("add-monitor: " + options.positional[0], rc);
    int rc = 0;
    return LoadMonitor("add-monitor", name, rc) ? 0 : rc;
}

int RunAddPort(const Args& args)
{
    Options options;
    std::string bad;
    const char* usage = "usage: add-port PORT --monitor NAME --url URL [--domain D] [--device-address IPV4] "
                        "[--login-mode 0|1] [--login-id ID]";
    if (!ParseOptions(args, {"--monitor", "--url", "--domain", "--device-address", "--login-mode", "--login-id"},
                      options, bad) ||
        options.positional.size() != 1 || !options.Find("--monitor") || !options.Find("--url"))
        return Fail("add-port", bad.empty() ? usage : bad);
    const std::string url = *options.Find("--url");
    const std::string domain = options.Find("--domain") ? *options.Find("--domain") : "";
    const std::string address = options.Find("--device-address") ? *options.Find("--device-address") : "";
    const std::string loginMode = options.Find("--login-mode") ? *options.Find("--login-mode") : "0";
    const std::string loginId = options.Find("--login-id") ? *options.Find("--login-id") : "";
    if (!IsServerUrl(url) || Wide(url).size() > kUrlChars)
        return Fail("add-port", "--url must be an http:// or https:// address of at most 259 characters");
    if (Wide(domain).size() > kDomainChars)
        return Fail("add-port", "--domain is longer than 259 characters");
    if (!address.empty() && !IsIpv4(address))
        return Fail("add-port", "--device-address must be an IPv4 address");
    if (loginMode != "0" && loginMode != "1")
        return Fail("add-port", "--login-mode must be 0 or 1");
    const std::u16string port = Wide(options.positional[0]);
    const std::u16string monitorName = Wide(*options.Find("--monitor"));
    int rc = 0;
    auto monitor = LoadMonitor("add-port", monitorName, rc);
    if (!monitor)
        return rc;

    XcvHandle onMonitor(u",XcvMonitor " + monitorName);
    if (!onMonitor.ok())
        return FailCode("add-port: " + options.positional[0], GetLastError());
    if (DWORD status = onMonitor.Run(u"AddPort", port.c_str(), static_cast<DWORD>((port.size() + 1) * 2)))
        return FailCode("add-port: " + options.positional[0], status);
    // The installation's values; the monitor itself never writes them.
    const std::pair<const char16_t*, std::u16string> installed[] = {
        {u"AllowChangeURL", u"1"}, {u"LoginMode", Wide(loginMode)}, {u"LoginID", Wide(loginId)},
        {u"DeviceAddress", u""},   {u"DomainName", u""},            {u"URL1", u""}};
    for (const auto& [name, value] : installed) {
        if (DWORD status = WritePortValue(monitorName, port, name, value))
            return FailCode("add-port: " + options.positional[0], status);
    }
    ConfigBlock block{};
    CopyField(block.url, Wide(url));
    CopyField(block.domain, Wide(domain));
    CopyField(block.address, Wide(address));
    XcvHandle onPort(u",XcvPort " + port);
    if (!onPort.ok())
        return FailCode("add-port: " + options.positional[0], GetLastError());
    if (DWORD status = onPort.Run(u"ConfigCommandOK", &block, sizeof(block)))
        return FailCode("add-port: " + options.positional[0], status);
    return 0;
}

int RunDeletePort(const Args& args)
{
    if (args.size() != 1)
        return Fail("delete-port", "usage: delete-port PORT");
    const std::u16string port = Wide(args[0]);
    const std::u16string monitorName = zq::PortMonitorName(port);
    if (monitorName.empty())
        return FailCode("delete-port: " + args[0], ERROR_UNKNOWN_PORT);
    int rc = 0;
    auto monitor = LoadMonitor("delete-port", monitorName, rc);
    if (!monitor)
        return rc;
    XcvHandle onMonitor(u",XcvMonitor " + monitorName);
    if (!onMonitor.ok())
        return FailCode("delete-port: " + args[0], GetLastError());
    if (DWORD status = onMonitor.Run(u"DeletePort", port.c_str(), static_cast<DWORD>((port.size() + 1) * 2)))
        return FailCode("delete-port: " + args[0], status);
    return 0;
}

// The first printer that prints to the port.
bool PrinterOnPort(const std::u16string& port, std::u16string& printer)
{
    std::vector<BYTE> buffer;
    DWORD returned = 0;
    if (!EnumPrinterInfo2(PRINTER_ENUM_LOCAL, buffer, returned))
        return false;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        if (printers[i].pPortName && zq::WideEqualsNoCase(printers[i].pPortName, port)) {
            printer = printers[i].pPrinterName;
            return true;
        }
    }
    return false;
}

// Spools the bytes as a job of the printer; 0 when that failed.
DWORD SpoolJob(const std::u16string& printer, const std::u16string& document, const std::vector<BYTE>& bytes)
{
    std::u16string name = printer;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        return 0;
    std::u16string doc = document;
    std::u16string datatype = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, datatype.data()};
    const DWORD jobId = StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&info));
    DWORD written = 0;
    const bool ok = jobId != 0 &&
                    (bytes.empty() || WritePrinter(handle, const_cast<BYTE*>(bytes.data()),
                                                   static_cast<DWORD>(bytes.size()), &written)) &&
                    EndDocPrinter(handle);
    ClosePrinter(handle);
    return ok ? jobId : 0;
}

int RunSendRaw(const Args& args)
{
    Options options;
    std::string bad;
    if (!ParseOptions(args, {"--user", "--machine", "--document", "--chunk"}, options, bad) ||
        options.positional.size() != 2)
        return Fail("send-raw", bad.empty() ? "usage: send-raw PORT FILE [--user U] [--machine M] [--document NAME] "
                                              "[--chunk BYTES]"
                                            : bad);
    DWORD chunk = kDefaultChunk;
    if (const auto* text = options.Find("--chunk"); text && (!ParseDword(*text, chunk) || chunk == 0))
        return Fail("send-raw", "--chunk must be a positive number of bytes");
    const std::string& file = options.positional[1];
    std::vector<BYTE> bytes;
    if (!ReadFileBytes(file, bytes))
        return Fail("send-raw", "cannot read " + file);
    const std::u16string port = Wide(options.positional[0]);
    const std::u16string monitorName = zq::PortMonitorName(port);
    if (monitorName.empty())
        return FailCode("send-raw: " + options.positional[0], ERROR_UNKNOWN_PORT);
    std::u16string printer;
    if (!PrinterOnPort(port, printer))
        return Fail("send-raw", "no printer prints to port " + options.positional[0]);
    const std::u16string document = Wide(options.Find("--document") ? *options.Find("--document") : file);
    if (const auto* machine = options.Find("--machine"))
        setenv("ZQ_COMPUTER_NAME", machine->c_str(), 1);
    DWORD jobId = 0;
    {
        std::optional<zq::ScopedThreadUser> user;
        if (const auto* name = options.Find("--user"))
            user.emplace(Wide(*name));
        jobId = SpoolJob(printer, document, bytes);
    }
    if (jobId == 0)
        return FailCode("send-raw: spooling on " + Narrow(printer), GetLastError());
    int rc = 0;
    auto monitor = LoadMonitor("send-raw", monitorName, rc);
    if (!monitor)
        return rc;
    std::string error;
    const DWORD status = monitor->Despool(port, printer, jobId, document, bytes, chunk, error);
    zq::DeleteSpoolJob(printer, jobId);
    if (status != ERROR_SUCCESS)
        return Fail("send-raw: " + options.positional[0], error + ": " + ErrorText(status));
    return 0;
}

const GroupRegistrar kMonitor("monitor", {
    {"add-monitor", "add-monitor NAME --library PATH", "registers a print monitor library", RunAddMonitor},
    {"add-port",
     "add-port PORT --monitor NAME --url URL [--domain D] [--device-address IPV4] [--login-mode 0|1] [--login-id ID]",
     "adds and configures a port of a print monitor", RunAddPort},
    {"delete-port", "delete-port PORT", "deletes a port through its print monitor", RunDeletePort},
    {"send-raw", "send-raw PORT FILE [--user U] [--machine M] [--document NAME] [--chunk BYTES]",
     "despools the file as one job through the port's monitor", RunSendRaw},
});

} // namespace
