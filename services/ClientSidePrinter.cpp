#include "services/ClientSidePrinter.h"

#include "platform/Identity.h"
#include "platform/WideString.h"

#include <string_view>

namespace {

constexpr std::u16string_view kUncPrefix = u"\\\\";
constexpr std::u16string_view kHttpPrefix = u"HTTP://";

} // namespace

bool IsRemoteConnectionName(LPCWSTR printerName)
{
    if (printerName == nullptr)
        return false;
    const std::u16string_view name(printerName);
    if (name.substr(0, kUncPrefix.size()) != kUncPrefix)
        return false;
    const std::u16string_view rest = name.substr(kUncPrefix.size());
    const std::u16string_view server = rest.substr(0, rest.find(u'\\'));
    if (server.empty())
        return false;
    const std::u16string upper = zq::WideUpper(server);
    if (std::u16string_view(upper).substr(0, kHttpPrefix.size()) == kHttpPrefix)
        return false;
    return upper != zq::WideUpper(zq::ComputerName());
}

bool IsClientSidePrinter(const PRINTER_INFO_2W* info)
{
    if (info == nullptr)
        return false;
    return IsRemoteConnectionName(info->pPrinterName) || (info->Attributes & PRINTER_ATTRIBUTE_TS) != 0;
}
