// The spooler's calls into a driver's UI module when the driver itself or
// one of its queues is installed, upgraded or removed, and the removal of a
// driver.
#include <string>
#include <vector>

#include "platform/Identity.h"
#include "platform/Module.h"
#include "platform/WinError.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/SpoolerInternal.h"

namespace zq::spooler {

namespace {

using DriverEventFn = BOOL (*)(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam);
using PrinterEventFn = BOOL (*)(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
using UpgradePrinterFn = BOOL (*)(DWORD level, LPBYTE info);
using ConvertDevModeFn = BOOL (*)(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, LONG* size, DWORD mode);

// The level told to DrvDriverEvent; it has to match the DRIVER_INFO_3W layout of the records
// passed along with it.
constexpr DWORD kDriverInfoLevel = 3;

// The UI module the driver's registration names, loaded; null for a driver
// without one or a module that cannot be loaded.
ScopedModule LoadUIModule(const std::vector<BYTE>& driverInfo)
{
    if (driverInfo.empty())
        return nullptr;
    const auto* record = reinterpret_cast<const DRIVER_INFO_3W*>(driverInfo.data());
    if (!record->pConfigFile || !*record->pConfigFile)
        return nullptr;
    return ScopedModule(LoadLibraryW(record->pConfigFile));
}

} // namespace

// Tells the driver about an event in its own life. A driver without a module or without the entry
// is passed over, and the entry's answer is dropped, so callers cannot learn of a refusal here.
void RunDriverEvent(const std::u16string& driver, DWORD event)
{
    std::vector<BYTE> info = DriverInfo3Record(driver);
    const ScopedModule module = LoadUIModule(info);
    DriverEventFn entry = nullptr;
    if (!module || !zq::BindProc(module.get(), "DrvDriverEvent", entry))
        return;
    entry(event, kDriverInfoLevel, info.data(), 0);
}

// Hands back the driver's own answer. A driver with no module or no DrvPrinterEvent has nothing to
// object to, so the result is then TRUE.
BOOL RunPrinterEvent(const std::u16string& printer, const std::u16string& driver, INT event)
{
    const ScopedModule module = LoadUIModule(DriverInfo3Record(driver));
    PrinterEventFn entry = nullptr;
    if (!module || !zq::BindProc(module.get(), "DrvPrinterEvent", entry))
        return TRUE;
    // The entry takes a writable string, so it gets a copy rather than the caller's constant one.
    std::u16string name = printer;
    return entry(name.data(), event, 0, 0);
}

void RunUpgradePrinter(const std::u16string& printer, const std::u16string& driver)
{
    std::vector<BYTE> info = DriverInfo3Record(driver);
    const ScopedModule module = LoadUIModule(info);
    UpgradePrinterFn entry = nullptr;
    if (info.empty() || !module || !zq::BindProc(module.get(), "DrvUpgradePrinter", entry))
        return;
    std::u16string name = printer;
    const auto* record = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    std::u16string folder = record->pDriverPath ? record->pDriverPath : u"";
    const std::size_t slash = folder.find_last_of(u'\\');
    // Cuts the file name and its backslash off the driver path: "x\y\z.dll" becomes "x\y". A path
    // without a backslash gives an empty folder.
    folder.resize(slash == std::u16string::npos ? 0 : slash);
    DRIVER_UPGRADE_INFO_1 upgrade{name.data(), folder.data()};
    entry(1, reinterpret_cast<LPBYTE>(&upgrade));
}

// Asks the driver for its default DEVMODE in two calls, one for the size and one for the data. An
// empty result stands for each kind of failure, including a driver without the entry.
std::vector<BYTE> DriverDefaultDevMode(const std::u16string& printer, const std::u16string& driver)
{
    const ScopedModule module = LoadUIModule(DriverInfo3Record(driver));
    ConvertDevModeFn entry = nullptr;
    if (!module || !zq::BindProc(module.get(), "DrvConvertDevMode", entry))
        return {};
    std::u16string name = printer;
    // The driver says how large its DEVMODE is when the buffer is too small.
    LONG size = 0;
    // This call is expected to fail with ERROR_INSUFFICIENT_BUFFER. Success, another error or a
    // size below the public DEVMODEW structure means that no usable size was given. The last error
    // has to be read straight after the entry returns.
    if (entry(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || size < static_cast<LONG>(sizeof(DEVMODEW)))
        return {};
    std::vector<BYTE> devMode(static_cast<std::size_t>(size));
    // The driver may change the count it is handed, so it gets a copy; the result keeps the length
    // first reported.
    LONG given = size;
    if (!entry(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(devMode.data()), &given, CDM_DRIVER_DEFAULT))
        return {};
    return devMode;
}

} // namespace zq::spooler

// The checks run from cheapest to most specific: a name, administrator rights, then whether the
// driver can be removed at all. Nothing is changed until they have passed.
BOOL DeletePrinterDriverW(LPWSTR, LPWSTR environment, LPWSTR driverName)
{
    using namespace zq::spooler;
    return Guarded([&]() -> BOOL {
        if (!driverName || !*driverName)
            return Fail(ERROR_INVALID_PARAMETER);
        if (!zq::IsCurrentUserAdministrator())
            return Fail(ERROR_ACCESS_DENIED);
        std::u16string stored;
        if (DWORD rc = FindRemovableDriver(environment, driverName, stored); rc != ERROR_SUCCESS)
            return Fail(rc);
        // The event comes before the removal because the UI module is found through the driver's
        // registration, which must still be there. It uses the name found by the lookup, not the
        // caller's text.
        RunDriverEvent(stored, DRIVER_EVENT_DELETE);
        if (DWORD rc = RemoveDriver(stored); rc != ERROR_SUCCESS)
            return Fail(rc);
        return TRUE;
    });
}
