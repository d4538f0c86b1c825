// The driver events of the installed test driver: what installing the driver
// prepares in its data folder and settings store, and what removing it takes
// away, and leaves to the other drivers of the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "datamgr/DataManagerHelpers.h"
#include "ddi/ZQUnivDDI.h"
#include "ddi/ZQUnivDrvDriverEventImp.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "tests/datamgr/HubFixture.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/DriverSharedData.h"

namespace {

namespace fs = std::filesystem;

using zq::test::DriverInstallation;
using zq::test::kDriverName;
using zq::test::ReadFileBytes;
using zq::test::WriteFileBytes;

using zq::test::kOtherDriverKey;
using zq::test::kOwnDriverKey;
using zq::test::kSharedDataFiles;
using zq::test::kSharedDriversKey;
using zq::test::kSharedVendorKey;

// Each test drives the event object directly with the DRIVER_INFO_3W prepared here, then looks at
// the data folder, the settings store and the registry. The store controller is the fixture's own,
// used to create keys and to look them up after an event.
class DriverEvents : public zq::test::HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        iniPath = DriverInstallation::IniPath();
        info.pName = const_cast<LPWSTR>(kDriverName);
        // The structure borrows the buffer of iniPath, so iniPath must stay alive and unchanged
        // while info, or a copy of it, is in use.
        info.pDataFile = iniPath.data();
        const std::u16string library = std::u16string(zq::kDriverPath) + u"\\ZQAUDF01.DLL";
        store = DataMgr::NewAUDFController(library.c_str());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // store without checking it.
        ASSERT_NE(store, nullptr);
    }

    // The events take the driver information as a plain byte pointer, with the level passed
    // separately.
    LPBYTE Info() { return reinterpret_cast<LPBYTE>(&info); }

    static fs::path ConvBinFolder() { return DriverInstallation::DataFolder() / "ConvBinData"; }
    // The store's file is not in the driver's data folder but in PRINTER, a folder beside it.
    static fs::path StoreDataFile()
    {
        return DriverInstallation::DataFolder().parent_path() / "PRINTER" / "ZQAUDL02.AUD";
    }

    // A compiled model, every shared configuration file and the driver's keys.
    void MakeSharedData()
    {
        fs::create_directories(ConvBinFolder());
        WriteFileBytes(ConvBinFolder() / "ZQCFGB.BIN", "compiled");
        for (const char* name : kSharedDataFiles)
            WriteFileBytes(DriverInstallation::DataFolder() / name, "shared");
        // A file outside the shared list, there to show that Delete removes by name and does not
        // empty the folder.
        WriteFileBytes(DriverInstallation::DataFolder() / "KEEP.TXT", "not the driver's");
        MakeKeys(kOwnDriverKey);
    }

    // The assertion leaves this helper, not the calling test: a failure is recorded, but the test
    // goes on.
    void MakeKeys(const std::u16string& key) { ASSERT_TRUE(zq::test::MakeDriverKeys(*store, key)); }
    // Keys are looked up in two places, the store and the registry, and the delete tests expect
    // both to agree.
    bool InStore(const char16_t* key) { return zq::test::StoreHasKey(*store, key); }
    static bool InRegistry(const char16_t* key) { return zq::test::RegistryHasKey(key); }

    std::u16string iniPath;
    DRIVER_INFO_3W info{};
    std::unique_ptr<AUDF::CAUDFController> store;
    DDI::CZQUnivDrvDriverEventImp events;
};

TEST_F(DriverEvents, TheModuleMakesTheDriverEventObject)
{
    DDI::CZQUnivDDI entry;
    DDI::IImplementObject* object = nullptr;
    ASSERT_EQ(entry.CreateImplementObject(DDI::kImplDriverEvent, &object), S_OK);
    // The caller owns the object handed out, so it is wrapped before the type check and released
    // when the test ends.
    std::unique_ptr<DDI::IImplementObject> owned(object);
    EXPECT_NE(dynamic_cast<DDI::CZQUnivDrvDriverEventImp*>(object), nullptr);
}

TEST_F(DriverEvents, WithoutDriverInformationBothEventsFail)
{
    for (DWORD level : {1u, 2u, 3u}) {
        EXPECT_FALSE(events.Initialize(level, nullptr)) << level;
        EXPECT_FALSE(events.Delete(level, nullptr, 0)) << level;
    }
}

TEST_F(DriverEvents, BelowLevelThreeNothingIsTouched)
{
    MakeSharedData();
    // Removed after MakeSharedData, so that a store file found later could only come from
    // Initialize. A file that is already absent is no error for fs::remove.
    fs::remove(StoreDataFile());
    // Level 4 is tried too: levels other than 3 are accepted and report success, but do no work.
    for (DWORD level : {1u, 2u, 4u}) {
        EXPECT_TRUE(events.Initialize(level, Info())) << level;
        EXPECT_TRUE(events.Delete(level, Info(), 0)) << level;
    }
    EXPECT_TRUE(fs::exists(ConvBinFolder() / "ZQCFGB.BIN"));
    EXPECT_FALSE(fs::exists(StoreDataFile()));
    for (const char* name : kSharedDataFiles)
        EXPECT_TRUE(fs::exists(DriverInstallation::DataFolder() / name)) << name;
    EXPECT_TRUE(InRegistry(kOwnDriverKey));
}

TEST_F(DriverEvents, InitializeDropsTheCompiledModelsAndCreatesTheStoreFile)
{
    // The stale file lies one folder down, so the test passes only if the whole tree is removed,
    // not just the files at its top.
    fs::create_directories(ConvBinFolder() / "Models");
    WriteFileBytes(ConvBinFolder() / "Models" / "ZQCFGB.BIN", "stale");
    fs::remove(StoreDataFile());
    ASSERT_FALSE(fs::exists(StoreDataFile()));

    EXPECT_TRUE(events.Initialize(3, Info()));

    EXPECT_FALSE(fs::exists(ConvBinFolder()));
    EXPECT_TRUE(fs::exists(StoreDataFile()));
    // The configuration the models are compiled from stays.
    EXPECT_TRUE(fs::exists(DriverInstallation::DataFolder() / "ZQCFGXI.XML"));
}

TEST_F(DriverEvents, InstallingTheDriverThroughTheSpoolerRunsItsInitialisation)
{
    fs::create_directories(ConvBinFolder());
    WriteFileBytes(ConvBinFolder() / "ZQCFGB.BIN", "stale");
    fs::remove(StoreDataFile());
    // Unlike the fixture's info, this one gives bare file names and goes through the spooler, so
    // the events object is not called by the test.
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(kDriverName);
    // The empty u"" prefix makes the joined literal a char16_t string, whatever narrow text the
    // module name macro holds.
    driver.pDriverPath = const_cast<LPWSTR>(u"" ZQ_DDI_MODULE_NAME ".dll");
    driver.pDataFile = const_cast<LPWSTR>(u"ZQDRV.INI");
    driver.pConfigFile = driver.pDriverPath;

    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();

    // The stale compiled model is gone; the driver was there already, so its
    // printer was upgraded after it and compiled the models again.
    const fs::path compiled = ConvBinFolder() / "ZQCFGB.BIN";
    // Both outcomes pass: no file, or a file with new contents. Only a file still reading "stale"
    // fails, and the && keeps a missing file from being read.
    EXPECT_FALSE(fs::exists(compiled) && ReadFileBytes(compiled) == "stale");
    EXPECT_TRUE(fs::exists(StoreDataFile()));
}

TEST_F(DriverEvents, InitializeKeepsTheStoresContents)
{
    // Writing keys gives the store file contents to compare. Without the check that it isn't
    // empty, two empty reads would match and prove nothing.
    MakeKeys(kOwnDriverKey);
    const std::string before = ReadFileBytes(StoreDataFile());
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(events.Initialize(3, Info()));
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(StoreDataFile()), before));
}

TEST_F(DriverEvents, InitializeFailsWithoutTheDataFileOrTheStoreLibrary)
{
    // A copy is changed, so info keeps its data file for the second half, where the missing
    // library must be the sole cause of failure.
    DRIVER_INFO_3W noDataFile = info;
    noDataFile.pDataFile = nullptr;
    EXPECT_FALSE(events.Initialize(3, reinterpret_cast<LPBYTE>(&noDataFile)));

    // The fixture gives up its controller before the library and the store file are removed. From
    // here on MakeKeys and InStore must not be called, since they dereference store.
    store.reset();
    fs::remove(DriverInstallation::DriverFolder() / "libZQAUDF01.so");
    fs::remove(StoreDataFile());
    EXPECT_FALSE(events.Initialize(3, Info()));
    EXPECT_FALSE(fs::exists(StoreDataFile()));
}

TEST_F(DriverEvents, DeleteRemovesTheDriversFilesAndKeysAndTheSharedKeysWithTheLastDriver)
{
    MakeSharedData();
    // Makes sure the key was there beforehand; otherwise its absence after Delete would say
    // nothing.
    ASSERT_TRUE(InStore(kOwnDriverKey));

    EXPECT_TRUE(events.Delete(3, Info(), 0));

    for (const char* name : kSharedDataFiles)
        EXPECT_FALSE(fs::exists(DriverInstallation::DataFolder() / name)) << name;
    EXPECT_FALSE(fs::exists(ConvBinFolder()));
    EXPECT_TRUE(fs::exists(DriverInstallation::DataFolder() / "KEEP.TXT"));
    // With no other driver's key present, the driver's own key goes and so do the two shared ones,
    // in the store and in the registry alike.
    for (const char16_t* key : {kOwnDriverKey, kSharedDriversKey, kSharedVendorKey}) {
        EXPECT_FALSE(InStore(key)) << zq::WideToUtf8(key);
        EXPECT_FALSE(InRegistry(key)) << zq::WideToUtf8(key);
    }
}

TEST_F(DriverEvents, DeleteLeavesTheSharedKeysToOtherDrivers)
{
    MakeSharedData();
    // A second driver's key is the one difference from the test before, and it is what keeps the
    // shared keys in place.
    MakeKeys(kOtherDriverKey);

    EXPECT_TRUE(events.Delete(3, Info(), 0));

    EXPECT_FALSE(InStore(kOwnDriverKey));
    EXPECT_FALSE(InRegistry(kOwnDriverKey));
    for (const char16_t* key : {kOtherDriverKey, kSharedDriversKey, kSharedVendorKey}) {
        EXPECT_TRUE(InStore(key)) << zq::WideToUtf8(key);
        EXPECT_TRUE(InRegistry(key)) << zq::WideToUtf8(key);
    }
}

// An empty name joined to a parent key's path would give the parent itself, and a name with
// separators or ".." could lead to another driver's key. Delete still reports success for such
// names, but leaves all the keys alone.
TEST_F(DriverEvents, AHostileDriverNameDeletesNoKeyTree)
{
    // The keys are made once for all six names: since no pass may delete anything, each one starts
    // from the same state.
    MakeKeys(kOwnDriverKey);
    MakeKeys(kOtherDriverKey);
    for (const char16_t* name : {u"", u"\\", u"/", u"Other Driver\\..", u"..\\Other Driver", u"x/../Other Driver"}) {
        DRIVER_INFO_3W hostile = info;
        hostile.pName = const_cast<LPWSTR>(name);
        EXPECT_TRUE(events.Delete(3, reinterpret_cast<LPBYTE>(&hostile), 0)) << zq::WideToUtf8(name);
        for (const char16_t* key : {kOwnDriverKey, kOtherDriverKey, kSharedDriversKey, kSharedVendorKey}) {
            EXPECT_TRUE(InStore(key)) << zq::WideToUtf8(name) << " " << zq::WideToUtf8(key);
            EXPECT_TRUE(InRegistry(key)) << zq::WideToUtf8(name) << " " << zq::WideToUtf8(key);
        }
    }
}

// The name check behind the test above, run without the fixture because it needs no installed
// driver. A name passes if it is neither null nor empty and holds no slash or backslash at any
// position, the last included; spaces are fine and one letter is enough.
TEST(DriverKeyNames, OnlyAPlainNameNamesADriversOwnKey)
{
    const struct {
        const char16_t* name;
        bool own;
    } rows[] = {
        {u"ORVIX Universal Driver", true},
        {u"A", true},
        {nullptr, false},
        {u"", false},
        {u"\\", false},
        {u"a\\b", false},
        {u"a/b", false},
        {u"Driver\\", false},
    };
    // The null row is printed as "null", so that no null pointer reaches WideToUtf8.
    for (const auto& row : rows)
        EXPECT_EQ(DDI::IsOwnDriverKeyName(row.name), row.own) << (row.name ? zq::WideToUtf8(row.name) : "null");
}

} // namespace
