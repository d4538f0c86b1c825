#include "services/PerfLog.h"

#include "platform/DebugOutput.h"
#include "platform/SystemRoot.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/CommonHelpers.h"
#include "services/StampedValueCache.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPerformanceChars = 128;
constexpr WCHAR kPerformanceLogValue[] = u"ZQPerformanceLog";
constexpr char kMachineFolder[] = ".machine";
constexpr char kRegistryDatabase[] = "registry.db";
constexpr char kWriteAheadLog[] = "-wal";

zq::StampedValueCache& SwitchCache()
{
    static zq::StampedValueCache cache;
    return cache;
}

// The files of the machine's registry database, where printer data lives:
// a write changes the database or its write-ahead log.
std::vector<std::filesystem::path> RegistryFiles(const std::filesystem::path& root)
{
    const std::filesystem::path machine = root / kMachineFolder;
    return {machine / kRegistryDatabase, machine / (std::string(kRegistryDatabase) + kWriteAheadLog)};
}

// The switch and whether the answer is the stored value's (present, missing
// or of another size) rather than a failure to read it.
DWORD ReadSwitch(HANDLE printer, bool* fromValue)
{
    DWORD value = 0;
    DWORD needed = 0;
    DWORD type = 0;
    const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(kPerformanceLogValue), &type,
                                     reinterpret_cast<BYTE*>(&value), sizeof(value), &needed);
    *fromValue = rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND || rc == ERROR_MORE_DATA;
    return rc == ERROR_SUCCESS ? value : 0;
}

} // namespace

// Every entry point asks, so the value is kept per printer while the registry
// database stays as it was read.
DWORD IsPerformanceLogEnabled(HANDLE printer)
{
    if (printer == nullptr)
        return 0;
    std::u16string name;
    bool fromValue = false;
    if (!zq::PrinterNameOfHandle(printer, name))
        return ReadSwitch(printer, &fromValue);
    const std::filesystem::path root = zq::ConfiguredSystemRoot();
    const std::string key = root.string() + '\n' + zq::WideToUtf8(name);
    if (const std::optional<DWORD> kept = SwitchCache().Find(key))
        return *kept;
    std::vector<std::filesystem::path> files = RegistryFiles(root);
    std::vector<zq::FileStamp> before = zq::StampedValueCache::StampsOf(files);
    const DWORD value = ReadSwitch(printer, &fromValue);
    if (fromValue)
        SwitchCache().Keep(key, std::move(files), std::move(before), value);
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
