#include "services/PerfLog.h"

#include "platform/DebugOutput.h"
#include "platform/Time.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/CommonHelpers.h"

namespace {

constexpr std::size_t kPerformanceChars = 128;
constexpr WCHAR kPerformanceLogValue[] = u"ZQPerformanceLog";

} // namespace

DWORD IsPerformanceLogEnabled(HANDLE printer)
{
    if (printer == nullptr)
        return 0;
    DWORD value = 0;
    DWORD needed = 0;
    DWORD type = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kPerformanceLogValue), &type, reinterpret_cast<BYTE*>(&value),
                        sizeof(value), &needed) != ERROR_SUCCESS)
        return 0;
    return value;
}

void DebugTrace(const WCHAR* text)
{
    WCHAR line[kPerformanceChars] = {};
    FormatStringWHr(line, kPerformanceChars, u"%s, %s, %d\n", u"UICore", text != nullptr ? text : u"",
                    static_cast<int>(timeGetTime()));
    line[kPerformanceChars - 1] = u'\0';
    OutputDebugStringW(line);
}
