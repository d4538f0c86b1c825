// zqspool configure-port: the port configuration dialog of a port's monitor,
// opened as the spooler's port user interface opens it (the monitor names its
// UI library, whose ConfigurePortUI runs the dialog) and filled from the
// command line, since this build has no one to type into it.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "formats/PortAddress.h"
#include "formats/PortFieldRules.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/WinError.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "portui/MonitorUi.h"
#include "portui/PortUiStrings.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/MonitorUi.h"

namespace {

using namespace zq::spool;

using namespace zq::portui;

struct UrlParts {
    int schemeIndex;
    std::u16string host;
};

const std::string kFixedPath = "/QuillonWeb";

// The scheme item and host box of a URL; the dialog adds the fixed path
// itself, so a URL may end in it or in its server, and nowhere else.
std::optional<UrlParts> SplitUrl(const std::string& url, std::string& bad)
{
    // The scheme is case-insensitive; the dialog offers it in small letters.
    const std::size_t schemeLength = zq::portaddress::SchemeLength(Wide(url));
    if (schemeLength != 0) {
        const int index = zq::portaddress::IsHttpsUrl(Wide(url)) ? 1 : 0;
        const std::string prefix = index == 0 ? "http://" : "https://";
        std::string host = url.substr(schemeLength);
        if (host.size() >= kFixedPath.size() &&
            host.compare(host.size() - kFixedPath.size(), kFixedPath.size(), kFixedPath) == 0)
            host.resize(host.size() - kFixedPath.size());
        if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
            bad = "--url " + url + ": a port's server URL is " + prefix + "SERVER" + kFixedPath +
                  " (the path is always " + kFixedPath + "), so it cannot end in " + host.substr(slash);
            return std::nullopt;
        }
        return UrlParts{index, Wide(host)};
    }
    bad = "--url must begin with http:// or https://";
    return std::nullopt;
}

} // namespace

namespace zq::spool {

bool PortServerUrl(const std::string& url, std::string& full, std::string& bad)
{
    const auto parts = SplitUrl(url, bad);
    if (!parts)
        return false;
    if (parts->host.empty()) {
        bad = "--url " + url + " names no server";
        return false;
    }
    full = std::string(parts->schemeIndex == 0 ? "http://" : "https://") + Narrow(parts->host) + kFixedPath;
    return true;
}

} // namespace zq::spool

namespace {

struct FieldValues {
    std::optional<UrlParts> url;
    std::optional<std::u16string> domain;
    std::optional<std::u16string> address;
    std::optional<std::string> screenshot;
    // What is wrong with the first value the dialog will refuse (it checks
    // the URL, the domain, then the address), in words; empty when all fit.
    std::string cause;
};

bool HasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// What the dialog's checks find wrong with each value, in words. A control
// character is refused before the dialog, as add-port refuses it: an edit
// box drops it and the dialog would store another text than the one given.
bool CheckValues(const Options& options, FieldValues& values, std::string& bad)
{
    std::vector<std::string> causes;
    if (const std::string* url = options.Find("--url")) {
        const std::u16string full = std::u16string(values.url->schemeIndex == 0 ? u"http://" : u"https://") +
                                    values.url->host + u"/QuillonWeb";
        std::string problem = zq::portaddress::ServerUrlProblem(full);
        if (problem.empty() && !zq::portui::IsValidHost(values.url->host))
            problem = "the server " + Narrow(values.url->host) + " is not one the port's dialog takes (at most " +
                      std::to_string(zq::portui::kMaxHostLength) + " letters, digits, '-', '_', '.' and ':')";
        if (HasControlCharacter(*url)) {
            bad = "--url: " + problem;
            return false;
        }
        causes.push_back(problem.empty() ? problem : "--url " + *url + ": " + problem);
    }
    if (const std::string* domain = options.Find("--domain"); domain && !domain->empty()) {
        const std::string problem = zq::portaddress::DomainProblem(Wide(*domain));
        if (HasControlCharacter(*domain)) {
            bad = "--domain: " + problem;
            return false;
        }
        causes.push_back(problem.empty() ? problem : "--domain " + *domain + ": " + problem);
    }
    if (const std::string* address = options.Find("--device-address")) {
        const bool valid = zq::portui::IsValidIpv4Address(Wide(*address));
        if (!valid && HasControlCharacter(*address)) {
            bad = "--device-address: the address cannot hold control characters";
            return false;
        }
        causes.push_back(valid ? std::string()
                               : "--device-address " + *address +
                                     ": an address is four numbers from 0 to 255, without leading zeros, joined by "
                                     "dots");
    }
    for (const std::string& cause : causes) {
        if (!cause.empty()) {
            values.cause = cause;
            break;
        }
    }
    return true;
}

bool IsVisible(HWND control) { return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// Enters the values as an administrator would and presses OK; an empty
// answer when the values went in, else why they could not.
std::string FillAndConfirm(HWND dialog, const FieldValues& values)
{
    if (values.url) {
        if (!zq::ui::SelectComboItem(GetDlgItem(dialog, kIdScheme), values.url->schemeIndex) ||
            !zq::ui::ReplaceText(GetDlgItem(dialog, kIdHost), values.url->host))
            return "the port does not allow changing its server URL";
    }
    if (values.domain) {
        const bool wanted = !values.domain->empty();
        const bool ticked = IsDlgButtonChecked(dialog, kIdUseDomain) == BST_CHECKED;
        if (wanted != ticked && !zq::ui::ClickButton(GetDlgItem(dialog, kIdUseDomain)))
            return "the domain cannot be changed";
        if (wanted && !zq::ui::ReplaceText(GetDlgItem(dialog, kIdDomain), *values.domain))
            return "the domain cannot be changed";
    }
    if (values.address) {
        HWND box = GetDlgItem(dialog, kIdAddress);
        // The dialog only offers the address of a port that has one.
        if (!IsVisible(box) || !zq::ui::ReplaceText(box, *values.address))
            return "the port has no device address to change";
    }
    if (values.screenshot) {
        std::string reason;
        if (!SaveWindowPicture(dialog, *values.screenshot, reason))
            return reason;
    }
    zq::ui::ClickButton(GetDlgItem(dialog, kIdOk));
    return {};
}

std::string OneLine(std::u16string text)
{
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.pop_back();
    return Narrow(text);
}

bool ReadOptions(const Args& args, std::string& port, FieldValues& values, std::string& bad)
{
    Options options;
    if (!ParseOptions(args, ValuedOptions("configure-port"), options, bad))
        return false;
    if (options.positional.size() != 1) {
        bad = CommandUsage("configure-port");
        return false;
    }
    port = options.positional[0];
    if (const std::string* url = options.Find("--url")) {
        values.url = SplitUrl(*url, bad);
        if (!values.url)
            return false;
    }
    if (const std::string* domain = options.Find("--domain"))
        values.domain = Wide(*domain);
    if (const std::string* address = options.Find("--device-address"))
        values.address = Wide(*address);
    if (const std::string* file = options.Find("--screenshot"))
        values.screenshot = *file;
    return CheckValues(options, values, bad);
}

// What the confirmed dialog stored, as the command line gave it.
std::string StoredValues(const Args& args)
{
    Options options;
    std::string bad;
    ParseOptions(args, ValuedOptions("configure-port"), options, bad);
    std::string text;
    auto add = [&](const char* label, const char* option, const std::string& suffix = {}) {
        if (const std::string* value = options.Find(option))
            text += std::string(text.empty() ? ": " : ", ") + label + " " +
                    (value->empty() ? std::string("(none)") : *value + suffix);
    };
    // The URL as the dialog composed and stored it.
    if (const std::string* url = options.Find("--url")) {
        std::string stored;
        if (zq::spool::PortServerUrl(*url, stored, bad))
            text += std::string(text.empty() ? ": " : ", ") + "server URL " + stored;
    }
    add("domain", "--domain");
    add("device address", "--device-address");
    return text.empty() ? " with the values it had" : text;
}

int RunConfigurePort(const Args& args)
{
    std::string portText;
    FieldValues values;
    std::string bad;
    if (!ReadOptions(args, portText, values, bad))
        return Fail("configure-port", bad);
    const std::string what = "configure-port: " + portText;
    const std::u16string port = Wide(portText);
    const std::u16string monitorName = zq::PortMonitorName(port);
    if (monitorName.empty())
        return FailCode(what, ERROR_UNKNOWN_PORT);
    if (const std::string problem = SpoolerPortProblem(monitorName, "configure it"); !problem.empty())
        return Fail(what, problem);
    std::string error;
    auto monitor = zq::LoadedPrintMonitor::Load(monitorName, error);
    if (!monitor)
        return Fail(what, error);
    DWORD status = 0;
    const auto libraryName = MonitorUiLibrary(monitorName, status);
    if (!libraryName)
        return Fail(what, "the monitor names no UI library: " + ErrorText(status));
    HMODULE library = LoadLibraryW(libraryName->c_str());
    if (!library)
        return Fail(what, "cannot load " + Narrow(*libraryName) + ": " + ErrorText(GetLastError()));
    InitializePrintMonitorUIFn initialize = nullptr;
    const MONITORUI* ui = zq::BindProc(library, "InitializePrintMonitorUI", initialize) ? initialize() : nullptr;
    if (!ui || !ui->pfnConfigurePortUI) {
        FreeLibrary(library);
        return Fail(what, Narrow(*libraryName) + " is not a port monitor UI library");
    }

    std::string fillError;
    zq::ui::ClearMessageBoxes();
    zq::ui::SetDialogScript(kConfigDialogId, [&](HWND dialog) {
        fillError = FillAndConfirm(dialog, values);
        // A dialog that refused the values stays up; an ended one is hidden.
        if (IsWindowVisible(dialog))
            zq::ui::ClickButton(GetDlgItem(dialog, kIdCancel));
    });
    const BOOL stored = ui->pfnConfigurePortUI(nullptr, nullptr, port.c_str());
    const DWORD reason = GetLastError();
    zq::ui::ClearScripts();
    FreeLibrary(library);

    // The box that refused the values is the error line; it is not printed
    // before it as well.
    const auto& boxes = zq::ui::ShownMessageBoxes();
    const bool refusedByBox = !stored && fillError.empty() && !boxes.empty();
    for (std::size_t i = 0; i < boxes.size() - (refusedByBox ? 1 : 0); ++i)
        std::printf("%s: %s\n", OneLine(boxes[i].caption).c_str(), OneLine(boxes[i].text).c_str());
    if (stored) {
        std::printf("configured port %s%s\n", portText.c_str(), StoredValues(args).c_str());
        return 0;
    }
    if (!fillError.empty())
        return Fail(what, fillError);
    if (refusedByBox)
        return Fail(what, "not stored: " + OneLine(boxes.back().text) +
                              (values.cause.empty() ? std::string() : " (" + values.cause + ")"));
    return Fail(what, "not stored: " + ErrorText(reason));
}

const GroupRegistrar kConfigurePortGroup(
    "port configuration",
    {
        {"configure-port",
         "configure-port PORT [--url URL] [--domain D] [--device-address IPV4] [--screenshot FILE]",
         "fills the port's configuration dialog with the values and presses OK",
         RunConfigurePort,
         true,
         {{"--url", "URL"}, {"--domain", "D"}, {"--device-address", "IPV4"}, {"--screenshot", "FILE"}}},
    });

} // namespace
