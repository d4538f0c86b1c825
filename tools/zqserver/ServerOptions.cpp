/*
 * Turns the command line into a ServerOptions, or into an error text at the first argument it
 * cannot take; nullopt means success. ParseServerOptions walks the arguments and looks up options
 * with a value in kValueOptions, whose functions read and store it. Required options and pairs are
 * checked after the walk, since options may come in any order. ServerOptionNames reads the same
 * table, while the text of ServerUsage has to be extended by hand.
 */
#include "tools/zqserver/ServerOptions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zq::server {
namespace {

const char* const kRequestNames[] = {
    "Login", "StartPrint", "GetPrintDataCapability", "PostData", "UpdatePrint", "EndPrint", "Logout", "SendErrorLog"};

bool KnownRequest(const std::string& name)
{
    for (const char* known : kRequestNames) {
        if (name == known)
            return true;
    }
    return false;
}

// The largest count or number of seconds an option takes.
constexpr long kMaxCount = 1000000;

// Leaves *value alone when it refuses. strtol skips leading blanks and takes a sign, so "+7" reads
// as 7; ParseFault adds a check of its own where only digits will do.
bool ParseInt(const std::string& text, int* value)
{
    // strtol answers 0 for empty text and leaves end at the terminator, so without this test a
    // missing number would pass as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The x of "12x" leaves end before the terminator. A number too large for long comes back as
    // LONG_MAX, which the range test refuses, so errno is not needed.
    if (*end != '\0' || parsed < 0 || parsed > kMaxCount)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

std::string NotACount(const std::string& option, const std::string& value)
{
    return option + " needs a whole number from 0 to 1000000, not '" + value + "'";
}

constexpr char kIpv6Loopback[] = "::1";
constexpr char kIpv4Loopback[] = "127.0.0.1";
// The name of the loopback host wherever it is looked up (RFC 6761): served
// on the IPv4 loopback address, which its clients reach whichever address of
// it they try first.
constexpr char kLoopbackName[] = "localhost";

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    // The sizes come first because std::equal reads as many characters of b as a has. The casts
    // keep tolower from getting a negative char, for which it is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Takes an address, not a name. IPv6 is compared as text, so ::1 is the one spelling that passes.
bool IsLoopback(const std::string& host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return host == kIpv6Loopback;
}

// REQUEST=VALUE or REQUEST=VALUE/TIMES.
std::optional<std::string> ParseFault(const std::string& text, bool isDelay, std::map<std::string, Fault>* into)
{
    // "PostData=503/2" splits into the name PostData and the value 503/2; the slash then gives
    // times = 2 and cuts the value to 503. The map is written after the checks, so a refused text
    // leaves it as it was, and a later fault for the same request replaces the earlier one.
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        return "expected REQUEST=VALUE, got '" + text + "'";
    const std::string name = text.substr(0, eq);
    if (!KnownRequest(name))
        return "unknown request '" + name + "'";
    std::string value = text.substr(eq + 1);
    Fault fault;
    // Without a slash times keeps its -1, which stands for every call.
    if (const auto slash = value.find('/'); slash != std::string::npos) {
        if (!ParseInt(value.substr(slash + 1), &fault.times))
            return "the count after '/' in '" + text + "' is not a whole number from 0 to 1000000";
        value.resize(slash);
    }
    if (isDelay) {
        // Plain decimal seconds: no sign, exponent, infinity or NaN, which
        // strtod would take and no delay can be.
        const bool decimal = !value.empty() && value.find_first_not_of("0123456789.") == std::string::npos &&
                             value.find('.') == value.rfind('.') && value != ".";
        // The -1 sends text that is not plain decimal into the range test below, so both refusals
        // share one message.
        const double seconds = decimal ? std::strtod(value.c_str(), nullptr) : -1;
        if (seconds < 0 || seconds > kMaxCount)
            return "the seconds in '" + text + "' are not a number of seconds from 0 to 1000000";
        fault.delaySeconds = seconds;
    } else {
        int status = 0;
        // ParseInt alone would let "+503" or a leading blank through, so the status must also
        // consist of digits only.
        if (!ParseInt(value, &status) || value.find_first_not_of("0123456789") != std::string::npos)
            return "the status in '" + text + "' is not a whole number";
        if (status < 100 || status > 599)
            return "the status in '" + text + "' is not an HTTP status from 100 to 599";
        fault.status = status;
    }
    (*into)[name] = fault;
    return std::nullopt;
}

} // namespace

std::string BaseUriOf(const ServerOptions& options)
{
    // An IPv6 address stands in brackets in a URI, before its port.
    const bool ipv6 = options.host.find(':') != std::string::npos;
    // The host is stored without brackets, so they are put back here: ::1 with port 8080 ends the
    // URI as [::1]:8080.
    return std::string(options.tlsCert.empty() ? "http" : "https") + "://" + (ipv6 ? "[" : "") + options.host +
           (ipv6 ? "]" : "") + ":" + std::to_string(options.port);
}

namespace {

using OptionParser = std::optional<std::string> (*)(const std::string& value, ServerOptions* options);

// The parsers capture nothing, which is what lets the lambdas of the table convert to plain
// function pointers.
struct OptionEntry {
    const char* name;
    OptionParser parse;
};

// The options with a value, and how each is read.
const OptionEntry kValueOptions[] = {
    {"--listen",
     [](const std::string& value, ServerOptions* options) -> std::optional<std::string> {
         // The last colon divides host and port, so ::1:8080 gives ::1 and 8080. A bare ::1 reads
         // as host ":" with port 1, which the loopback test below refuses, as it does an empty
         // host.
         const auto colon = value.rfind(':');
         if (colon == std::string::npos || !ParseInt(value.substr(colon + 1), &options->port) || options->port < 1 ||
             options->port > 65535)
             return "--listen needs HOST:PORT with a port from 1 to 65535, not '" + value + "'";
         options->host = value.substr(0, colon);
         // [::1]:PORT, as a URI writes it, and ::1:PORT.
         if (options->host.size() > 2 && options->host.front() == '[' && options->host.back() == ']')
             options->host = options->host.substr(1, options->host.size() - 2);
         // This has to come before the loopback test, which knows addresses only and would refuse
         // the name.
         if (EqualsNoCase(options->host, kLoopbackName))
             options->host = kIpv4Loopback;
         if (!IsLoopback(options->host))
             return "--listen accepts loopback addresses only (127.0.0.0/8, [::1] or localhost): the server takes "
                    "jobs from this machine alone, and " +
                    (options->host.size() <= 80 ? options->host : options->host.substr(0, 80) + "...") +
                    " is not one of them";
         return std::nullopt;
     }},
    {"--store",
     [](const std::string& value, ServerOptions* options) -> std::optional<std::string> {
         options->store = value;
         return std::nullopt;
     }},
    {"--pages",
     [](const std::string& value, ServerOptions* options) -> std::optional<std::string> {
         if (!ParseInt(value, &options->pages))
             return NotACount("--pages", value);
         return std::nullopt;
     }},
    {"--page-size",
     [](const std::string& value, ServerOptions* options) -> std::optional<std::string> {
         if (!ParseInt(value, &options->pageSizeMiB))
             return NotACount("--page-size", value);
         return std::nullopt;
     }},
    {"--total-size",
     [](const std::string& value, ServerOptions* options) -> std::optional<std::string> {
         if (!ParseInt(value, &options->totalSizeMiB))
             return NotACount("--total-size", value);
         return std::nullopt;
     }},
    {"--tls-cert",
     [](const std::string& value, ServerOptions* options) -> std::optional<std::string> {
         options->tlsCert = value;
         return std::nullopt;
     }},
    {"--tls-key",
     [](const std::string& value, ServerOptions* options) -> std::optional<std::string> {
         options->tlsKey = value;
         return std::nullopt;
     }},
    {"--fail",
     [](const std::string& value, ServerOptions* options) { return ParseFault(value, false, &options->failures); }},
    {"--delay",
     [](const std::string& value, ServerOptions* options) { return ParseFault(value, true, &options->delays); }},
};

// These stay out of kValueOptions because they take no value: the argument after them must not be
// consumed.
constexpr char kHelpOption[] = "--help";
constexpr char kShortHelpOption[] = "-h";
constexpr char kVersionOption[] = "--version";

// --fail and --delay add a fault each time; every other option takes one value.
bool Repeatable(const std::string& name) { return name == "--fail" || name == "--delay"; }

} // namespace

std::string ServerUsage()
{
    // The defaults 100, 10 and 100 in this text repeat the initial values of pages, pageSizeMiB
    // and totalSizeMiB in ServerOptions and have to change with them.
    return "usage: zqserver --listen 127.0.0.1:PORT --store DIR [options]\n"
           "  --listen HOST:PORT         the loopback address to serve (127.0.0.0/8, [::1] or localhost,\n"
           "                             which is served as 127.0.0.1)\n"
           "  --store DIR                the folder of the server's jobs and its request log; a folder of\n"
           "                             another user, or one others may write in, is refused\n"
           "  --pages N                  pages a job may hold (default 100)\n"
           "  --page-size MiB            bytes a page may hold, in MiB (default 10; a picture that fills an\n"
           "                             A3 page at 1200 dpi may take 1,062 MiB)\n"
           "  --total-size MiB           bytes a job may hold, in MiB (default 100)\n"
           "  --tls-cert FILE            serve HTTPS with this PEM certificate (chain); needs --tls-key\n"
           "  --tls-key FILE             the PEM private key of --tls-cert\n"
           "  --fail REQUEST=STATUS[/N]  answer REQUEST with STATUS (every time, or the first N times)\n"
           "  --delay REQUEST=SECONDS[/N]\n"
           "                             answer REQUEST after SECONDS (every time, or the first N times);\n"
           "                             SIGUSR1 ends the delays under way\n"
           "  --version                  print the version of the package\n"
           "  --help, -h                 print this usage\n";
}

std::vector<std::string> ServerOptionNames()
{
    std::vector<std::string> names;
    for (const auto& option : kValueOptions)
        names.emplace_back(option.name);
    // The options without a value are not in the table, so they are added here; the short form -h
    // is left out.
    names.emplace_back(kHelpOption);
    names.emplace_back(kVersionOption);
    return names;
}

std::optional<std::string> ParseServerOptions(const std::vector<std::string>& args, ServerOptions* options)
{
    std::vector<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == kHelpOption || arg == kShortHelpOption) {
            options->showHelp = true;
            continue;
        }
        if (arg == kVersionOption) {
            options->showVersion = true;
            continue;
        }
        const OptionEntry* entry = nullptr;
        for (const auto& option : kValueOptions) {
            if (arg == option.name)
                entry = &option;
        }
        if (!entry)
            return "unknown option " +
                   (arg.size() <= 80 ? arg : arg.substr(0, 80) + "... (" + std::to_string(arg.size()) + " bytes)");
        if (i + 1 >= args.size())
            return "missing value after " + arg;
        // A repeat is refused rather than left to override the first value unnoticed.
        if (!Repeatable(arg) && std::find(given.begin(), given.end(), arg) != given.end())
            return arg + " is given twice: it takes one value";
        given.push_back(arg);
        // ++i steps onto the value and the loop's own ++i past it: for --pages 5 --help, i goes
        // from 0 to 1 here and then to 2.
        if (auto error = entry->parse(args[++i], options))
            return error;
    }
    // This comes after the loop, so a bad argument is still an error beside --help.
    if (options->showHelp || options->showVersion)
        return std::nullopt;
    // Port 0 means that --listen was not given, as it takes no port below 1.
    if (options->port == 0)
        return "--listen 127.0.0.1:PORT is required";
    if (options->store.empty())
        return "--store DIR is required";
    // The two sides differ when exactly one of the options is set; both or neither pass.
    if (options->tlsCert.empty() != options->tlsKey.empty())
        return "--tls-cert and --tls-key go together";
    return std::nullopt;
}

} // namespace zq::server
