#include "printticket/DeviceProductLine.h"

#include <array>

#include "datamgr/PrivateRecords.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

namespace PTProvider {

namespace {

constexpr WCHAR kDevicePropertyValue[] = u"ZQDeviceProperty";

} // namespace

int GetProductLineFromDeviceProperty(HANDLE printer)
{
    if (!printer)
        return 0;
    std::array<BYTE, ConvDev::kPropertySize> record{};
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(kDevicePropertyValue), &type, record.data(),
                                        static_cast<DWORD>(record.size()), &needed);
    if (error != ERROR_SUCCESS || needed < ConvDev::PropOffset::kProductLine + sizeof(WORD))
        return 0;
    return ConvDev::ReadRecordU16(record.data(), ConvDev::PropOffset::kProductLine);
}

int ProviderProductLine(HANDLE printer)
{
    const int line = GetProductLineFromDeviceProperty(printer);
    const bool keptAsItIs = line == static_cast<int>(ConvDev::ProductLine::Ink) ||
                            line == static_cast<int>(ConvDev::ProductLine::UnivLIJ);
    return keptAsItIs ? line : static_cast<int>(ConvDev::ProductLine::Page);
}

} // namespace PTProvider
