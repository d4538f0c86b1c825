// A paper source that the device sheet's printer information says is not
// installed never reaches the print-management server: on both sample
// printers (scripts/add-sample-printer.sh) on a port of the server port
// monitor, a job printed from the user's printing preferences, or from a
// DEVMODE an application kept, that still name the tray goes out from the
// source that prints instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"
#include "tests/e2e/SamplePrintersOnServer.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/UserPreferences.h"

namespace zq::test {
namespace {

class InstalledOptionsPrintTest : public SamplePrintersOnServerTest {
protected:
    // Puts the DEVMODE back as the user's printing preferences (level 9).
    static bool StoreUserPreferences(const std::string& printer, std::vector<BYTE> devMode)
    {
        std::u16string name(printer.begin(), printer.end());
        HANDLE handle = nullptr;
        if (devMode.empty() || !OpenPrinterW(name.data(), &handle, nullptr))
            return false;
        PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(devMode.data())};
        const bool stored = SetPrinterW(handle, 9, reinterpret_cast<BYTE*>(&info), 0) != FALSE;
        ClosePrinter(handle);
        return stored;
    }
};

TEST_F(InstalledOptionsPrintTest, ATrayNotInstalledNeverReachesTheServer)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        // Tray 2 (the second entry of the paper sources) chosen while it is
        // installed; the DEVMODE an application gets then is kept.
        const auto chosen = Spool({"properties", printer, "--select", "1005=1", "--ok"});
        ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
        const std::string kept = (files_.path() / (std::string(printer) + ".devmode")).string();
        const auto document = Spool({"devmode", "document", printer, "--out", kept});
        ASSERT_EQ(document.exitCode, 0) << document.err;
        EXPECT_EQ(Print(printer)["PaperSource"], "Front2") << "installed, the tray prints";
        const std::vector<BYTE> preferences = UserPreferences(printer);
        ASSERT_FALSE(preferences.empty());

        // The printer information: no optional paper source installed. The
        // user's stored record still names the tray.
        const auto device = Spool({"properties", printer, "--device", "--page", "1", "--click", "2241", "--select",
                                   "2454=0", "--click", "2456", "--ok"});
        ASSERT_EQ(device.exitCode, 0) << device.err;
        ASSERT_TRUE(StoreUserPreferences(printer, preferences));

        EXPECT_EQ(Print(printer)["PaperSource"], "Auto") << "from the printing preferences";
        EXPECT_EQ(Print(printer, {"--devmode", kept})["PaperSource"], "Auto") << "from the DEVMODE kept";
    }
}

} // namespace
} // namespace zq::test
