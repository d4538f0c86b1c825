/*
 * Reads the stored record into a local buffer and picks out its 16-bit product line.
 */
#include "datamgr/StoredProductLine.h"

#include <array>

#include "datamgr/PrivateRecords.h"
#include "platform/spooler/Printers.h"

namespace DataMgr {

WORD StoredProductLine(HANDLE printer)
{
    if (printer == nullptr)
        return 0;
    std::array<BYTE, ConvDev::kPropertySize> record{};
    DWORD type = 0;
    DWORD read = 0;
    // A record larger than the buffer makes the call fail and gives 0; a shorter one passes if it
    // reaches the end of the line.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"), &type, record.data(),
                        static_cast<DWORD>(record.size()), &read) != ERROR_SUCCESS ||
        read < ConvDev::PropOffset::kProductLine + sizeof(WORD))
        return 0;
    return ConvDev::ReadRecordU16(record.data(), ConvDev::PropOffset::kProductLine);
}

} // namespace DataMgr
