// upgrade-driver over the installed sample driver: the driver keeps the files
// it was installed with unless others of its folder are named, so that every
// printer of it still prints, opens its sheet and lists its settings; a file
// that is not in the driver folder is refused in words that name it, before
// anything changes; and a print that is being sent while the driver is
// upgraded finishes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "tests/e2e/SamplePrintersOnServer.h"
#include "tests/support/StoreSnapshot.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

constexpr char kDriver[] = "ORVIX Universal Driver";
constexpr char kDriverKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
                              "Version-3\\ORVIX Universal Driver";
constexpr char kDriverFolder[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";

class UpgradeDriverTest : public SamplePrintersOnServerTest {
protected:
    // Every key and value of the machine's registry.
    static Snapshot Registry()
    {
        Snapshot snapshot;
        CollectRegistry(HKEY_LOCAL_MACHINE, "HKLM", snapshot);
        return snapshot;
    }

    // The files of the driver's data folder (its shared data and each
    // printer's copies of the models), with their sizes and times.
    std::map<std::string, std::string> DriverData() const
    {
        std::map<std::string, std::string> files;
        const auto folder = root.path() / "c" / "ProgramData" / "ORVIX" / "ORVIX Universal Driver";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            std::string what = "folder";
            if (entry.is_regular_file())
                what = std::to_string(entry.file_size()) + " bytes, written " +
                       std::to_string(entry.last_write_time().time_since_epoch().count());
            files[entry.path().lexically_relative(folder).string()] = what;
        }
        return files;
    }

    // The driver's record as `reg query` lists it.
    static std::string DriverRecord()
    {
        const auto record = Spool({"reg", "query", kDriverKey});
        EXPECT_EQ(record.exitCode, 0) << record.err;
        return record.out;
    }

    // Each printer of the driver prints, opens its sheet and gives its
    // document settings, which list its functions.
    void EveryPrinterWorks()
    {
        for (const char* printer : {"Ink", "Page"}) {
            SCOPED_TRACE(printer);
            EXPECT_FALSE(Print(printer).empty());
            const auto sheet = Spool({"properties", printer, "--ok"});
            EXPECT_EQ(sheet.exitCode, 0) << sheet.err;
            const std::string devMode = (files_.path() / "document.dev").string();
            const auto document = Spool({"devmode", "document", printer, "--out", devMode});
            EXPECT_EQ(document.exitCode, 0) << document.err;
            const auto settings = Spool({"settings", printer, "--devmode", devMode});
            EXPECT_EQ(settings.exitCode, 0) << settings.err;
            EXPECT_NE(settings.out.find("function 9 \"Paper Size\""), std::string::npos) << settings.out;
        }
    }
};

} // namespace

// The form the usage line gives, and named files of the driver folder (by name
// or by path): the driver's record names the files it was installed with, or
// those named, and every printer of it works afterwards, on both lines; the
// installation script still adds another printer of the driver.
TEST_F(UpgradeDriverTest, TheDriverKeepsItsFilesUnlessOthersOfItsFolderAreNamed)
{
    const std::string installed = DriverRecord();
    ASSERT_NE(installed.find(std::string("Data File\tREG_SZ\t") + kDriverFolder + "\\ZQDRV.INI\n"), std::string::npos)
        << installed;
    const std::vector<std::vector<std::string>> upgrades = {
        {},
        {"--data-file", "ZQDRV.INI"},
        {"--data-file", std::string(kDriverFolder) + "\\zqdrv.ini", "--driver-path", "ZQUnivDDI64.dll", "--config-file",
         std::string(kDriverFolder) + "\\ZQUnivDDI64.dll"},
    };
    for (const auto& options : upgrades) {
        SCOPED_TRACE(options.empty() ? "the plain form" : options[0] + " " + options[1]);
        std::vector<std::string> args{"upgrade-driver", kDriver};
        args.insert(args.end(), options.begin(), options.end());
        const auto upgraded = Spool(args);
        ASSERT_EQ(upgraded.exitCode, 0) << upgraded.err;
        EXPECT_EQ(upgraded.out, "upgraded driver ORVIX Universal Driver, used by printers Ink, Page\n");
        EXPECT_EQ(upgraded.err, "");
        // The same files: a name of the folder is kept as its path there, and
        // a path as the folder names it.
        std::string record = DriverRecord();
        const std::string lower = std::string(kDriverFolder) + "\\zqdrv.ini";
        if (const auto at = record.find(lower); at != std::string::npos)
            record.replace(at, lower.size(), std::string(kDriverFolder) + "\\ZQDRV.INI");
        EXPECT_EQ(record, installed);
        ASSERT_NO_FATAL_FAILURE(EveryPrinterWorks());
    }
    const auto added = RunProgram("/usr/bin/env", {"ZQ_BUILD_DIR=" ZQ_TEST_BUILD_DIR, "/bin/bash",
                                                   ZQ_ROOT "/scripts/add-sample-printer.sh", "Another", "--port", kPort,
                                                   "--line", "ink"});
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    EXPECT_FALSE(Print("Another").empty());
}

// A file the upgrade would name that is not in the driver folder, named or
// kept from the installation, or one of the folder that is not a printer
// interface module or a data file naming a PNG job output module where the
// record names one, is refused in one line that names it and its option: the registry and the driver's data are as they
// were, and the printers print. Naming the driver's file then mends a record that named one that is gone.
TEST_F(UpgradeDriverTest, AFileThatIsNotInTheDriverFolderIsRefusedAndNothingChanges)
{
    const std::string folder = kDriverFolder;
    struct Case {
        std::vector<std::string> options;
        std::string said;
    };
    const Case cases[] = {
        {{"--data-file", "C:\\nope\\X.INI"},
         "the data file C:\\nope\\X.INI given with --data-file lies outside the driver folder " + folder +
             ", where the files of a driver are"},
        {{"--driver-path", "nope.dll"},
         "the driver module nope.dll given with --driver-path is not in the driver folder " + folder},
        {{"--config-file", folder + "\\ZQUnivDDI.dll"},
         "the configuration module " + folder +
             "\\ZQUnivDDI.dll given with --config-file is not in the driver folder " + folder},
        {{"--data-file", folder + "\\..\\ZQDRV.INI"},
         "the data file " + folder + "\\..\\ZQDRV.INI given with --data-file lies outside the driver folder " + folder +
             ", where the files of a driver are"},
        {{"--data-file", ZQ_SAMPLES_DIR "/driver/ZQDRV.INI"},
         "the data file " ZQ_SAMPLES_DIR "/driver/ZQDRV.INI given with --data-file lies outside the driver folder " +
             folder + ", where the files of a driver are"},
        // A file named is checked before the driver's own are kept.
        {{"--driver-path", "ZQUnivDDI64.dll", "--data-file", "ZQUnivDDI.ini"},
         "the data file ZQUnivDDI.ini given with --data-file is not in the driver folder " + folder},
        // Files of the folder that are not of the kind named.
        {{"--data-file", "ZQCFGXI.XML"},
         "the data file ZQCFGXI.XML given with --data-file is not a data file of a driver: it names no PNG job "
         "output module (PNGUMRModule of [CommonDrvInfo])"},
        {{"--data-file", "NOPNG.INI"},
         "the data file NOPNG.INI given with --data-file names the PNG job output module libZQNope.so, which cannot "
         "be used: the library is not installed (error 126)"},
        {{"--data-file", folder + "\\OTHERPNG.INI"},
         "the data file " + folder +
             "\\OTHERPNG.INI given with --data-file names libZQUnivDDI64.so as its PNG job output module, which it "
             "is not: it has no DsplStartDoc"},
        {{"--config-file", "libZQUmrPng64.so"},
         "the configuration module libZQUmrPng64.so given with --config-file is not a printer interface module: it "
         "has no DrvDocumentPropertySheets"},
        {{"--driver-path", "ZQUmrPng64.dll"},
         "the driver module ZQUmrPng64.dll given with --driver-path is not a printer interface module: it has no "
         "DrvDocumentPropertySheets"},
    };
    // Data files of the folder whose PNG job output module is missing or is
    // another module.
    const auto driverFolder = root.path() / "c" / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3";
    const std::string ini = ReadFileBytes(driverFolder / "ZQDRV.INI");
    const std::string module = "PNGUMRModule=libZQUmrPng64.so";
    const std::size_t named = ini.find(module);
    ASSERT_NE(named, std::string::npos) << ini;
    for (const auto& [file, other] :
         {std::pair{"NOPNG.INI", "libZQNope.so"}, std::pair{"OTHERPNG.INI", "libZQUnivDDI64.so"}}) {
        std::string changed = ini;
        changed.replace(named, module.size(), std::string("PNGUMRModule=") + other);
        WriteFileBytes(driverFolder / file, changed);
    }
    const Snapshot registry = Registry();
    const auto data = DriverData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args{"upgrade-driver", kDriver};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto refused = Spool(args);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err,
                  "zqspool: upgrade-driver: ORVIX Universal Driver: " + c.said + "; nothing was changed\n");
        EXPECT_EQ(Registry(), registry);
        EXPECT_EQ(DriverData(), data);
    }
    ASSERT_NO_FATAL_FAILURE(EveryPrinterWorks());

    // A record that names a data file that is gone (as an upgrade that took
    // add-printer's file names left it) is not upgraded as it stands.
    const auto broken = Spool({"reg", "add", kDriverKey, "Data File", "--string", folder + "\\ZQUnivDDI.ini"});
    ASSERT_EQ(broken.exitCode, 0) << broken.err;
    const auto kept = Spool({"upgrade-driver", kDriver});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_EQ(kept.err, "zqspool: upgrade-driver: ORVIX Universal Driver: the data file " + folder +
                            "\\ZQUnivDDI.ini, which the driver was installed with, is not in the driver folder " +
                            folder + " (name the one to use with --data-file); nothing was changed\n");
    const auto mended = Spool({"upgrade-driver", kDriver, "--data-file", "ZQDRV.INI"});
    ASSERT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_NE(DriverRecord().find("Data File\tREG_SZ\t" + folder + "\\ZQDRV.INI\n"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(EveryPrinterWorks());
}

// The server holds the page of a job of the ink printer while the driver is
// upgraded: the upgrade goes through, the held job is sent whole once the
// server lets it go, and the driver's printers print afterwards.
TEST_F(UpgradeDriverTest, APrintBeingSentWhileTheDriverIsUpgradedFinishes)
{
    ServerProcess held({"--delay", "PostData=600"});
    const auto port = Spool({"add-port", "QP2", "--monitor", "Orvix_Quillon", "--url", held.serverUrl()});
    ASSERT_EQ(port.exitCode, 0) << port.err;
    const auto added = RunProgram("/usr/bin/env",
                                  {"ZQ_BUILD_DIR=" ZQ_TEST_BUILD_DIR, "/bin/bash",
                                   ZQ_ROOT "/scripts/add-sample-printer.sh", "Held", "--port", "QP2", "--line", "ink"});
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    ChildProcess printing(ZQ_SPOOL_PATH, {"print", "Held", text_});
    ASSERT_TRUE(held.WaitForRequest("PostData", std::chrono::minutes(2))) << printing.ErrorText();

    const auto upgraded = Spool({"upgrade-driver", kDriver});
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.err;
    EXPECT_EQ(upgraded.out, "upgraded driver ORVIX Universal Driver, used by printers Held, Ink, Page\n");
    held.EndDelays();
    const auto printed = printing.Wait();
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.out, "printed 1 page(s) on Held through port QP2 (job 1)\n");
    int sent = 0;
    for (const auto& job : std::filesystem::directory_iterator(held.store()))
        sent += job.is_directory() && std::filesystem::exists(job.path() / "ended") ? 1 : 0;
    EXPECT_EQ(sent, 1);
    ASSERT_NO_FATAL_FAILURE(EveryPrinterWorks());
}

} // namespace zq::test
