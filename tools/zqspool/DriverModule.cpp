/*
 * Finds a printer's driver files through its level 2 driver information and loads one of them as a
 * module. Both loaders ask for the size first, then fetch the record into a buffer of that size.
 * LoadDriverModule drops the cause of a failure, while OpenDriverModule puts it into words.
 */
#include "tools/zqspool/DriverModule.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "tools/zqspool/Command.h"

namespace zq::spool {

ModuleHandle LoadDriverModule(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return nullptr;
    // The record's string pointers point into buffer, so the path is used before buffer goes out
    // of scope.
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    return ModuleHandle(driver->pDriverPath != nullptr ? LoadLibraryW(driver->pDriverPath) : nullptr);
}

bool OpenDriverModule(const std::string& printer, PrinterHandle& handle, ModuleHandle& module, std::string& reason,
                      ACCESS_MASK access)
{
    // The caller's handle is filled first and stays open when a later step fails.
    handle = OpenPrinterForUse(printer, reason, access);
    if (!handle)
        return false;
    DWORD needed = 0;
    GetPrinterDriverW(handle.get(), nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(handle.get(), nullptr, 2, buffer.data(), needed, &needed)) {
        reason = printer + ": the driver's information cannot be read: " + ErrorText(GetLastError());
        return false;
    }
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    // A missing name and an empty one both count as no module.
    if (!driver->pConfigFile || driver->pConfigFile[0] == u'\0') {
        reason = printer + ": the driver has no module";
        return false;
    }
    module.reset(LoadLibraryW(driver->pConfigFile));
    if (!module) {
        reason = printer + ": the driver's module " + Narrow(driver->pConfigFile) +
                 " does not load: " + ErrorText(GetLastError());
        return false;
    }
    return true;
}

int FailDriver(const std::string& what, const char* exportName)
{
    // Reads the thread's last error, so nothing that may change it can run between the failed
    // export and this call.
    const DWORD code = GetLastError();
    if (code == ERROR_SUCCESS)
        return Fail(what, std::string(exportName) + " failed without giving a reason");
    return Fail(what, std::string(exportName) + " failed: " + ErrorText(code));
}

} // namespace zq::spool
