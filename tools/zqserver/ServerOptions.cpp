#include "tools/zqserver/ServerOptions.h"

#include <arpa/inet.h>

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

bool ParseInt(const std::string& text, int* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < 0 || parsed > 1000000)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool IsLoopback(const std::string& host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return host == "::1";
}

// REQUEST=VALUE or REQUEST=VALUE/TIMES.
std::optional<std::string> ParseFault(const std::string& text, bool isDelay, std::map<std::string, Fault>* into)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        return "expected REQUEST=VALUE, got '" + text + "'";
    const std::string name = text.substr(0, eq);
    if (!KnownRequest(name))
        return "unknown request '" + name + "'";
    std::string value = text.substr(eq + 1);
    Fault fault;
    if (const auto slash = value.find('/'); slash != std::string::npos) {
        if (!ParseInt(value.substr(slash + 1), &fault.times))
            return "bad count in '" + text + "'";
        value.resize(slash);
    }
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || number < 0)
        return "bad value in '" + text + "'";
    if (isDelay) {
        fault.delaySeconds = number;
    } else {
        if (number < 100 || number > 599)
            return "bad status in '" + text + "'";
        fault.status = static_cast<int>(number);
    }
    (*into)[name] = fault;
    return std::nullopt;
}

} // namespace

std::string BaseUriOf(const ServerOptions& options)
{
    return std::string(options.tlsCert.empty() ? "http" : "https") + "://" + options.host + ":" +
           std::to_string(options.port);
}

std::optional<std::string> ParseServerOptions(const std::vector<std::string>& args, ServerOptions* options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (i + 1 >= args.size())
            return "missing value after " + arg;
        const std::string& value = args[++i];
        if (arg == "--listen") {
            const auto colon = value.rfind(':');
            if (colon == std::string::npos || !ParseInt(value.substr(colon + 1), &options->port) ||
                options->port > 65535)
                return "--listen needs HOST:PORT";
            options->host = value.substr(0, colon);
            if (!IsLoopback(options->host))
                return "--listen accepts loopback addresses only";
        } else if (arg == "--store") {
            options->store = value;
        } else if (arg == "--pages") {
            if (!ParseInt(value, &options->pages))
                return "bad --pages";
        } else if (arg == "--page-size") {
            if (!ParseInt(value, &options->pageSizeMiB))
                return "bad --page-size";
        } else if (arg == "--total-size") {
            if (!ParseInt(value, &options->totalSizeMiB))
                return "bad --total-size";
        } else if (arg == "--tls-cert") {
            options->tlsCert = value;
        } else if (arg == "--tls-key") {
            options->tlsKey = value;
        } else if (arg == "--fail") {
            if (auto error = ParseFault(value, false, &options->failures))
                return error;
        } else if (arg == "--delay") {
            if (auto error = ParseFault(value, true, &options->delays))
                return error;
        } else {
            return "unknown option " + arg;
        }
    }
    if (options->port == 0)
        return "--listen 127.0.0.1:PORT is required";
    if (options->store.empty())
        return "--store DIR is required";
    if (options->tlsCert.empty() != options->tlsKey.empty())
        return "--tls-cert and --tls-key go together";
    return std::nullopt;
}

} // namespace zq::server
