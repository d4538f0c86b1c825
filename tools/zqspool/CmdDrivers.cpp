// zqspool driver commands: delete-driver.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"

namespace {

using namespace zq::spool;

// Removes one printer driver by name through the spooler and, when it is refused because the
// driver is in use, names the printers that hold it; other failures are reported with their error
// code.
int RunDeleteDriver(const Args& args)
{
    if (args.size() != 1 || args[0].empty())
        return Fail("delete-driver", CommandUsage("delete-driver"));
    std::u16string driver = Wide(args[0]);
    if (DeletePrinterDriverW(nullptr, nullptr, driver.data())) {
        std::printf("deleted driver %s\n", args[0].c_str());
        return 0;
    }
    // Read directly after the failed call, because the string building and the printer lookup
    // below may make system calls that replace the thread's last error.
    const DWORD error = GetLastError();
    const std::string what = "delete-driver: " + args[0];
    if (error != ERROR_PRINTER_DRIVER_IN_USE)
        return FailCode(what, error);
    return Fail(what, "the driver is in use" + PrintersUsing(driver) + "; delete its printers first (error " +
                          std::to_string(error) + ")");
}

const GroupRegistrar kDriversGroup("drivers", {
                                                  {"delete-driver", "delete-driver DRIVER",
                                                   "removes a driver that no printer uses, after its module's clean-up",
                                                   RunDeleteDriver},
                                              });

} // namespace
