// Printer-usage export of the communication library. Files under
// <system root>/stmusage/ (decimal): count (default 1), size (default 16),
// value (missing: the read with a buffer fails). Writes "printer" with the
// name it was asked about.
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstring>
#include <exception>
#include <fstream>

namespace {

constexpr INT kCountFollows = -58;
constexpr INT kSizeFollows = -57;

constexpr char kFolder[] = "stmusage";

long ReadNumber(const char* name, long fallback) { return zq::standin::ReadNumber(kFolder, name, fallback); }

} // namespace

extern "C" __attribute__((visibility("default"))) INT PrGetPrinterUsage(LPCWSTR printer, DWORD selector, DWORD* count,
                                                                        BYTE* buffer, DWORD* size)
{
    try {
        std::ofstream(zq::standin::DataFile(kFolder, "printer"), std::ios::trunc)
            << zq::WideToUtf8(printer != nullptr ? printer : u"");
        if (selector == 0 && buffer == nullptr && count != nullptr) {
            *count = static_cast<DWORD>(ReadNumber("count", 1));
            return kCountFollows;
        }
        if (selector != 1 || size == nullptr)
            return -1;
        if (buffer == nullptr) {
            *size = static_cast<DWORD>(ReadNumber("size", 16));
            return kSizeFollows;
        }
        const long value = ReadNumber("value", -1);
        if (value < 0 || *size < sizeof(DWORD))
            return -1;
        const auto v = static_cast<DWORD>(value);
        std::memcpy(buffer, &v, sizeof(v));
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}
