/*
 * Determines the product line of a call from two sources. ChooseProductLine trusts a known code in
 * the DEVMODE first and reads the printer's record only when there is none, with the ink line as
 * the last resort.
 */
#include "ddi/ProductLine.h"

#include <cstring>
#include <memory>
#include <new>

#include "datamgr/DataManagerCommon.h"
#include "platform/spooler/Printers.h"
#include "services/PrinterDataHelpers.h"

namespace DDI {

namespace {

constexpr DWORD kPropertySize = 1616;
constexpr std::size_t kPropertyLineOffset = 70;
constexpr std::size_t kDevModeCodeOffset = 232;

struct LineCode {
    DWORD code;
    int line;
};

constexpr LineCode kLineCodes[] = {
    {11, DataMgr::kProductLineInk},
    {12, DataMgr::kProductLinePage},
    {13, DataMgr::kProductLineUnivLIJ},
};

bool IsKnownLine(int line)
{
    return line == DataMgr::kProductLineInk || line == DataMgr::kProductLinePage ||
           line == DataMgr::kProductLineUnivLIJ;
}

} // namespace

WORD GetProductLineFromDeviceProperty(HANDLE printer)
{
    if (!printer)
        return 0;
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[kPropertySize]());
    if (!record)
        return 0;
    DWORD read = 0;
    if (GetPrinterDataFixed(printer, u"ZQDeviceProperty", record.get(), kPropertySize, &read) != ERROR_SUCCESS)
        return 0;
    WORD line = 0;
    // Copied bytewise, since the record is a plain byte buffer.
    std::memcpy(&line, record.get() + kPropertyLineOffset, sizeof(line));
    return line;
}

int IsInkFamilyLine(HANDLE printer, int* isLine3)
{
    if (isLine3)
        *isLine3 = 0;
    if (!printer)
        return 1;
    const WORD line = GetProductLineFromDeviceProperty(printer);
    if (line == DataMgr::kProductLinePage)
        return 0;
    if (line == DataMgr::kProductLineUnivLIJ && isLine3)
        *isLine3 = 1;
    return 1;
}

int ProductLineFromDevMode(const DEVMODEW* devMode)
{
    if (!devMode)
        return 0;
    // Both sizes are 16-bit and are added as DWORD, so the sum cannot wrap. A public part of 220
    // bytes needs a private part of at least 3704 to reach 3924.
    const DWORD size = static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra;
    if (size < kLineCodeDevModeSize)
        return 0;
    DWORD code = 0;
    std::memcpy(&code, reinterpret_cast<const BYTE*>(devMode) + kDevModeCodeOffset, sizeof(code));
    // Code 12 gives the page line, 2; a code outside the table gives 0, which sends
    // ChooseProductLine to the printer's record.
    for (const LineCode& row : kLineCodes)
        if (row.code == code)
            return row.line;
    return 0;
}

int ChoosePrinterLine(HANDLE printer)
{
    const int line = GetProductLineFromDeviceProperty(printer);
    // A stored 3 is kept, while 0 or 7 becomes the ink line.
    return IsKnownLine(line) ? line : DataMgr::kProductLineInk;
}

int ChooseProductLine(const DEVMODEW* devMode, HANDLE printer)
{
    const int line = ProductLineFromDevMode(devMode);
    return line != 0 ? line : ChoosePrinterLine(printer);
}

} // namespace DDI
