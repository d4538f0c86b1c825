/*
 * Classifies a printer by the server part of its UNC name and by its terminal services attributes
 * and port. The public functions share small helpers that work on string views, with null text
 * treated as empty. Server names are compared in upper case.
 */
#include "services/ClientSidePrinter.h"

#include "platform/Identity.h"
#include "platform/WideString.h"

#include <string>
#include <string_view>

namespace {

constexpr std::u16string_view kUncPrefix = u"\\\\";
constexpr std::u16string_view kHttpPrefix = u"HTTP://";
constexpr std::u16string_view kClientPort = u"Client:";

bool IsUncName(std::u16string_view name) { return name.substr(0, kUncPrefix.size()) == kUncPrefix; }

// The server part of a UNC name, upper-cased.
std::u16string UpperServerPart(std::u16string_view name)
{
    // The name must have passed IsUncName, since substr throws when the text is shorter than the
    // prefix. For \\srv\P1 the result is SRV.
    const std::u16string_view rest = name.substr(kUncPrefix.size());
    return zq::WideUpper(rest.substr(0, rest.find(u'\\')));
}

// A server part that is this computer or an HTTP connection.
bool IsLocalOrHttpServer(const std::u16string& upperServer)
{
    // The prefix constant is in upper case, so this test works on upper-cased server text alone.
    return std::u16string_view(upperServer).substr(0, kHttpPrefix.size()) == kHttpPrefix ||
           upperServer == zq::WideUpper(zq::ComputerName());
}

std::u16string_view Text(LPCWSTR text) { return text != nullptr ? std::u16string_view(text) : std::u16string_view(); }

} // namespace

bool IsRemoteConnectionName(LPCWSTR printerName)
{
    const std::u16string_view name = Text(printerName);
    if (!IsUncName(name))
        return false;
    const std::u16string server = UpperServerPart(name);
    return !server.empty() && !IsLocalOrHttpServer(server);
}

// Needs both attribute bits and a port that begins with Client: in exactly this case.
bool IsTerminalServicesClientPrinter(const PRINTER_INFO_2W* info)
{
    constexpr DWORD kBoth = PRINTER_ATTRIBUTE_TS | PRINTER_ATTRIBUTE_LOCAL;
    return info != nullptr && (info->Attributes & kBoth) == kBoth &&
           Text(info->pPortName).substr(0, kClientPort.size()) == kClientPort;
}

bool IsClientSidePrinter(const PRINTER_INFO_2W* info)
{
    if (info == nullptr)
        return false;
    return IsRemoteConnectionName(info->pPrinterName) || IsTerminalServicesClientPrinter(info);
}

bool IsClientOfOtherServer(const PRINTER_INFO_2W* info)
{
    if (info == nullptr)
        return false;
    const std::u16string_view name = Text(info->pPrinterName);
    // The order matters: UpperServerPart runs after the UNC test has passed.
    if (!IsUncName(name) || IsLocalOrHttpServer(UpperServerPart(name)))
        return IsTerminalServicesClientPrinter(info);
    const std::u16string_view server = Text(info->pServerName);
    if (server.empty())
        return true;
    const std::size_t start = server.find_first_not_of(u'\\');
    // Leading backslashes of the server name are skipped, so \\srv matches the printer name
    // \\SRV\P1.
    if (start != std::u16string_view::npos && zq::WideUpper(server.substr(start)) == UpperServerPart(name))
        return true;
    // Reached when the record names a different server; without the network attribute it still
    // counts as a client.
    if ((info->Attributes & PRINTER_ATTRIBUTE_NETWORK) == 0)
        return true;
    return IsTerminalServicesClientPrinter(info);
}
