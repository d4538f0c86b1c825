// zqspool settings on the sample driver's printers: every function of the
// printer's model with its name, current choice and state, after a DEVMODE
// file when one is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/ConvDev.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerFactories.h"
#include "datamgr/PrivateRecords.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "settings/ModelInfo.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::ProcessResult;

constexpr DWORD kPaperFunction = 9;
constexpr DWORD kLegal = 5;
// The confidential job (on: 1) and its password.
constexpr DWORD kConfidentialJob = 443, kConfidentialPassword = 446;
constexpr DWORD kValueNameChars = 256;
constexpr DWORD kValueBytes = 64 * 1024;

// Every file of the system root (path and bytes) but the registry database,
// whose pages a reader may touch (printer data is compared through the
// spooler instead), and the stand-in language module's log of its calls.
using FileSnapshot = std::map<std::string, std::string>;

FileSnapshot FilesUnder(const fs::path& root)
{
    FileSnapshot files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.rfind("registry.db", 0) == 0 || name == "ZQLMW.LOG") {
            continue;
        }
        files[fs::relative(entry.path(), root).string()] = zq::test::ReadFileBytes(entry.path());
    }
    return files;
}

// The printer's data values: name to type and bytes.
std::map<std::u16string, std::string> PrinterDataOf(HANDLE printer)
{
    std::map<std::u16string, std::string> values;
    std::vector<WCHAR> name(kValueNameChars, 0);
    std::vector<BYTE> data(kValueBytes, 0);
    for (DWORD index = 0;; ++index) {
        DWORD nameNeeded = 0;
        DWORD type = 0;
        DWORD dataNeeded = 0;
        if (EnumPrinterDataW(printer, index, name.data(), kValueNameChars * sizeof(WCHAR), &nameNeeded, &type,
                             data.data(), kValueBytes, &dataNeeded) != ERROR_SUCCESS) {
            break;
        }
        values[name.data()] = std::to_string(type) + ":" +
                              std::string(reinterpret_cast<const char*>(data.data()), dataNeeded);
    }
    return values;
}

using zq::test::Zqspool;

bool HasLine(const std::string& out, const std::string& line)
{
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

class ZqspoolSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        StoreLine(DriverLine::Page, DataMgr::kProductLinePage);
    }
    // The line the printer's device-property record names.
    void StoreLine(DriverLine printer, WORD line)
    {
        ASSERT_TRUE(driver_.StoreProductLine(printer, line)) << driver_.Error();
    }
    // The default DEVMODE of the ink printer, written to a file. The store
    // holds the driver's key but none of the administrator values that
    // loading a DEVMODE writes when they are missing: the driver's own load
    // below writes them, and the store is then given back what it held.
    std::string InkDevmodeWithAdministratorValuesMissing()
    {
        const fs::path storeFolder = zq::MapWindowsPath(u"C:\\ProgramData");
        std::string record(ConvDev::kDevModeSize, '\0');
        auto manager = DataMgr::MakeDataManager(DataMgr::kProductLineInk);
        EXPECT_EQ(1, manager->Initialize(driver_.Printer(DriverLine::Ink), DataMgr::kCallerOther, nullptr, nullptr, 0,
                                         0, nullptr, UICore::ModelLoadFlags::NoCacheWrite, 0));
        IAUDFCtrl* store = manager->GetAUDFController();
        const PRINTER_INFO_2W* info = manager->GetPrinterInfo2();
        ConvDev::IConvDev* converter = manager->GetConvDev();
        if (store == nullptr || info == nullptr || converter == nullptr) {
            ADD_FAILURE() << "the ink printer's data manager is incomplete";
            return {};
        }
        const std::u16string driverKey = std::u16string(kAUDFPrinterRoot) + info->pDriverName;
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(ERROR_SUCCESS, store->CreateKey(HKEY_LOCAL_MACHINE, driverKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                  nullptr, &key, &disposition));
        store->CloseKey(key);
        EXPECT_EQ(1, converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize));
        const FileSnapshot held = FilesUnder(storeFolder);
        DWORD silentMode = 0;
        EXPECT_FALSE(store->QueryDWORDValue(kAUDFPrinterRoot, info->pDriverName, nullptr, u"SilentMode", &silentMode));
        EXPECT_EQ(1, converter->SetDEVMODEtoUICore(reinterpret_cast<const DEVMODEW*>(record.data()),
                                                   ConvDev::kDevModeSize, nullptr, 0, 0));
        EXPECT_TRUE(store->QueryDWORDValue(kAUDFPrinterRoot, info->pDriverName, nullptr, u"SilentMode", &silentMode))
            << "the driver's own load writes the missing values: what the command must not do";
        manager.reset();
        fs::remove_all(storeFolder);
        for (const auto& [relative, bytes] : held) {
            fs::create_directories((storeFolder / relative).parent_path());
            zq::test::WriteFileBytes(storeFolder / relative, bytes);
        }
        const std::string file = (dir_.path() / "ink.dev").string();
        zq::test::WriteFileBytes(file, record);
        return file;
    }
    // A DEVMODE of the page printer with what `change` set, written to a file.
    template <class Change>
    std::string PageDevmode(const std::string& name, Change&& change)
    {
        auto manager = DataMgr::MakeDataManager(DataMgr::kProductLinePage);
        EXPECT_EQ(1, manager->Initialize(driver_.Printer(DriverLine::Page), DataMgr::kCallerOther, nullptr, nullptr, 0,
                                         0, nullptr, UICore::ModelLoadFlags::NoCacheWrite, 0));
        // The converter's first use loads the default DEVMODE into the engine.
        ConvDev::IConvDev* converter = manager->GetConvDev();
        EXPECT_NE(converter, nullptr);
        change(*manager);
        std::string record(ConvDev::kDevModeSize, '\0');
        if (converter != nullptr) {
            EXPECT_EQ(1, converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize));
        }
        const std::string file = (dir_.path() / name).string();
        zq::test::WriteFileBytes(file, record);
        return file;
    }
    // A DEVMODE of the page printer with Legal paper, written to a file.
    std::string LegalDevmode()
    {
        return PageDevmode("legal.dev",
                           [](auto& manager) { EXPECT_EQ(1, manager.SetItemValue(kPaperFunction, kLegal)); });
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    zq::test::ScopedTempDir dir_;
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
};

} // namespace

TEST_F(ZqspoolSettingsTest, ListsThePaperSizeWithItsElementName)
{
    const ProcessResult r = Zqspool({"settings", "Page Printer"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, "function 9 \"Paper Size\": element 9 \"A4\" (selectable)")) << r.out;
    // A function and elements named through the UI string module.
    EXPECT_TRUE(HasLine(r.out, "function 6 \"Color Mode\": element 2 \"Color\" (selectable)")) << r.out;
}

TEST_F(ZqspoolSettingsTest, ADevmodeFileIsLoadedFirst)
{
    const std::string legal = LegalDevmode();
    const ProcessResult r = Zqspool({"settings", "Page Printer", "--devmode", legal});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(HasLine(r.out, "function 9 \"Paper Size\": element 5 \"Legal\" (selectable)")) << r.out;
}

// A password the DEVMODE carries is listed as set, never shown.
TEST_F(ZqspoolSettingsTest, APasswordIsListedAsSetButNotShown)
{
    const std::string confidential = PageDevmode("confidential.dev", [](auto& manager) {
        UICore::CUICore* engine = manager.GetUICore();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(1, manager.SetItemValue(kConfidentialJob, 1));
        const std::u16string password = u"4711";
        EXPECT_EQ(S_OK, engine->SetStringValue(kConfidentialPassword, password.c_str(),
                                               static_cast<DWORD>(password.size() + 1), nullptr, 0));
    });
    const ProcessResult r = Zqspool({"settings", "Page Printer", "--devmode", confidential});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("4711"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"Confidential Password\": value hidden (a password is set)"), std::string::npos) << r.out;
    // An empty password is listed as empty.
    const ProcessResult plain = Zqspool({"settings", "Page Printer"});
    EXPECT_NE(plain.out.find("\"Confidential Password\": value \"\""), std::string::npos) << plain.out;
}

TEST_F(ZqspoolSettingsTest, TheLineComesFromTheDeviceProperty)
{
    // Without a record the ink line serves: its model has other papers.
    const ProcessResult ink = Zqspool({"settings", "Ink Printer"});
    ASSERT_EQ(ink.exitCode, 0) << ink.err;
    EXPECT_TRUE(HasLine(ink.out, "function 9 \"Paper Size\": element 1 \"Letter\" (selectable)")) << ink.out;
}

TEST_F(ZqspoolSettingsTest, AForeignOrDamagedDevmodeIsRefused)
{
    // A public DEVMODE holds none of the driver's settings, and says so; one
    // of another version is none of this driver's; a file shorter than a
    // DEVMODE is none at all.
    std::string publicOnly(220, '\0');
    publicOnly[64] = '\x01';
    publicOnly[65] = '\x04';
    publicOnly[68] = '\xdc';
    const std::string foreign = (dir_.path() / "foreign.dev").string();
    zq::test::WriteFileBytes(foreign, publicOnly);
    std::string otherVersion = publicOnly;
    otherVersion[65] = '\x01';
    const std::string older = (dir_.path() / "older.dev").string();
    zq::test::WriteFileBytes(older, otherVersion);
    const std::string shortFile = (dir_.path() / "short.dev").string();
    zq::test::WriteFileBytes(shortFile, std::string(100, '\0'));
    const std::pair<std::string, std::string> cases[] = {
        {foreign, foreign + " holds only a DEVMODE's public part (dmDriverExtra is 0), without the driver's settings "
                            "to list: give a DEVMODE of the printer's driver, as zqspool devmode document Page Printer "
                            "--out FILE writes one\n"},
        {older, older + " is not a DEVMODE of this printer's driver: its public part is not one (dmSpecVersion 257, "
                        "dmSize 220)\n"},
        {shortFile, shortFile + " holds 100 bytes, fewer than the 220 of a DEVMODE"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        const ProcessResult r = Zqspool({"settings", "Page Printer", "--devmode", file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind("zqspool: settings: " + reason, 0), 0u) << r.err;
    }
}

TEST_F(ZqspoolSettingsTest, LoadingADevmodeLeavesTheStoreAndThePrinterDataAsTheyWere)
{
    StoreLine(DriverLine::Ink, DataMgr::kProductLineInk);
    const std::string ink = InkDevmodeWithAdministratorValuesMissing();
    const FileSnapshot filesBefore = FilesUnder(root_.path());
    const auto dataBefore = PrinterDataOf(driver_.Printer(DriverLine::Ink));
    ASSERT_FALSE(dataBefore.empty());
    const ProcessResult r = Zqspool({"settings", "Ink Printer", "--devmode", ink});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\nfunction 9 "), std::string::npos) << r.out;
    const FileSnapshot filesAfter = FilesUnder(root_.path());
    for (const auto& [relative, bytes] : filesAfter) {
        const auto before = filesBefore.find(relative);
        if (before == filesBefore.end()) {
            ADD_FAILURE() << relative << " was created";
        } else {
            EXPECT_TRUE(before->second == bytes) << relative << " was changed";
        }
    }
    for (const auto& [relative, bytes] : filesBefore) {
        EXPECT_EQ(1u, filesAfter.count(relative)) << relative << " was removed";
    }
    EXPECT_EQ(dataBefore, PrinterDataOf(driver_.Printer(DriverLine::Ink)));
}
