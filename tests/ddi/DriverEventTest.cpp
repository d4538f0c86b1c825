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

namespace {

namespace fs = std::filesystem;

using zq::test::DriverInstallation;
using zq::test::kDriverName;
using zq::test::ReadFileBytes;
using zq::test::WriteFileBytes;

constexpr char16_t kOwnKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";
constexpr char16_t kOtherKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\Other Driver";
constexpr char16_t kDriversKey[] = u"SOFTWARE\\ORVIX\\PRINTER";
constexpr char16_t kVendorKey[] = u"SOFTWARE\\ORVIX";
// The files of the data folder that the data file names for the path ids the
// removal deletes.
const char* const kSharedFiles[] = {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML",
                                    "ZQCFGX.XML",  "ZQUSTX.XML",  "ZQDELTA.XML"};

class DriverEvents : public zq::test::HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        iniPath = DriverInstallation::IniPath();
        info.pName = const_cast<LPWSTR>(kDriverName);
        info.pDataFile = iniPath.data();
        const std::u16string library = std::u16string(zq::kDriverPath) + u"\\ZQAUDF01.DLL";
        store = DataMgr::NewAUDFController(library.c_str());
        ASSERT_NE(store, nullptr);
    }

    LPBYTE Info() { return reinterpret_cast<LPBYTE>(&info); }

    static fs::path ConvBinFolder() { return DriverInstallation::DataFolder() / "ConvBinData"; }
    static fs::path StoreDataFile()
    {
        return DriverInstallation::DataFolder().parent_path() / "PRINTER" / "ZQAUDL02.AUD";
    }

    // A compiled model, every shared configuration file and the driver's keys.
    void MakeSharedData()
    {
        fs::create_directories(ConvBinFolder());
        WriteFileBytes(ConvBinFolder() / "ZQCFGB.BIN", "compiled");
        for (const char* name : kSharedFiles)
            WriteFileBytes(DriverInstallation::DataFolder() / name, "shared");
        WriteFileBytes(DriverInstallation::DataFolder() / "KEEP.TXT", "not the driver's");
        MakeKeys(kOwnKey);
    }

    void MakeKeys(const std::u16string& key)
    {
        const std::u16string below = key + u"\\Settings";
        ASSERT_TRUE(store->SetDWORDAt(below.c_str(), u"Value", 1));
        HKEY created = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, below.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                                  nullptr),
                  ERROR_SUCCESS);
        const DWORD value = 1;
        EXPECT_EQ(RegSetValueExW(created, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(created);
    }

    bool InStore(const char16_t* key)
    {
        HKEY opened = nullptr;
        if (store->OpenKey(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
            return false;
        store->CloseKey(opened);
        return true;
    }

    static bool InRegistry(const char16_t* key)
    {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
            return false;
        RegCloseKey(opened);
        return true;
    }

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
    fs::remove(StoreDataFile());
    for (DWORD level : {1u, 2u, 4u}) {
        EXPECT_TRUE(events.Initialize(level, Info())) << level;
        EXPECT_TRUE(events.Delete(level, Info(), 0)) << level;
    }
    EXPECT_TRUE(fs::exists(ConvBinFolder() / "ZQCFGB.BIN"));
    EXPECT_FALSE(fs::exists(StoreDataFile()));
    for (const char* name : kSharedFiles)
        EXPECT_TRUE(fs::exists(DriverInstallation::DataFolder() / name)) << name;
    EXPECT_TRUE(InRegistry(kOwnKey));
}

TEST_F(DriverEvents, InitializeDropsTheCompiledModelsAndCreatesTheStoreFile)
{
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
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(kDriverName);
    driver.pDriverPath = const_cast<LPWSTR>(u"" ZQ_DDI_MODULE_NAME ".dll");
    driver.pDataFile = const_cast<LPWSTR>(u"ZQDRV.INI");
    driver.pConfigFile = driver.pDriverPath;

    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();

    EXPECT_FALSE(fs::exists(ConvBinFolder()));
    EXPECT_TRUE(fs::exists(StoreDataFile()));
}

TEST_F(DriverEvents, InitializeKeepsTheStoresContents)
{
    MakeKeys(kOwnKey);
    const std::string before = ReadFileBytes(StoreDataFile());
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(events.Initialize(3, Info()));
    EXPECT_EQ(ReadFileBytes(StoreDataFile()), before);
}

TEST_F(DriverEvents, InitializeFailsWithoutTheDataFileOrTheStoreLibrary)
{
    DRIVER_INFO_3W noDataFile = info;
    noDataFile.pDataFile = nullptr;
    EXPECT_FALSE(events.Initialize(3, reinterpret_cast<LPBYTE>(&noDataFile)));

    store.reset();
    fs::remove(DriverInstallation::DriverFolder() / "libZQAUDF01.so");
    fs::remove(StoreDataFile());
    EXPECT_FALSE(events.Initialize(3, Info()));
    EXPECT_FALSE(fs::exists(StoreDataFile()));
}

TEST_F(DriverEvents, DeleteRemovesTheDriversFilesAndKeysAndTheSharedKeysWithTheLastDriver)
{
    MakeSharedData();
    ASSERT_TRUE(InStore(kOwnKey));

    EXPECT_TRUE(events.Delete(3, Info(), 0));

    for (const char* name : kSharedFiles)
        EXPECT_FALSE(fs::exists(DriverInstallation::DataFolder() / name)) << name;
    EXPECT_FALSE(fs::exists(ConvBinFolder()));
    EXPECT_TRUE(fs::exists(DriverInstallation::DataFolder() / "KEEP.TXT"));
    for (const char16_t* key : {kOwnKey, kDriversKey, kVendorKey}) {
        EXPECT_FALSE(InStore(key)) << zq::WideToUtf8(key);
        EXPECT_FALSE(InRegistry(key)) << zq::WideToUtf8(key);
    }
}

TEST_F(DriverEvents, DeleteLeavesTheSharedKeysToOtherDrivers)
{
    MakeSharedData();
    MakeKeys(kOtherKey);

    EXPECT_TRUE(events.Delete(3, Info(), 0));

    EXPECT_FALSE(InStore(kOwnKey));
    EXPECT_FALSE(InRegistry(kOwnKey));
    for (const char16_t* key : {kOtherKey, kDriversKey, kVendorKey}) {
        EXPECT_TRUE(InStore(key)) << zq::WideToUtf8(key);
        EXPECT_TRUE(InRegistry(key)) << zq::WideToUtf8(key);
    }
}

TEST_F(DriverEvents, AHostileDriverNameDeletesNoKeyTree)
{
    MakeKeys(kOwnKey);
    MakeKeys(kOtherKey);
    for (const char16_t* name : {u"", u"\\", u"/", u"Other Driver\\..", u"..\\Other Driver", u"x/../Other Driver"}) {
        DRIVER_INFO_3W hostile = info;
        hostile.pName = const_cast<LPWSTR>(name);
        EXPECT_TRUE(events.Delete(3, reinterpret_cast<LPBYTE>(&hostile), 0)) << zq::WideToUtf8(name);
        for (const char16_t* key : {kOwnKey, kOtherKey, kDriversKey, kVendorKey}) {
            EXPECT_TRUE(InStore(key)) << zq::WideToUtf8(name) << " " << zq::WideToUtf8(key);
            EXPECT_TRUE(InRegistry(key)) << zq::WideToUtf8(name) << " " << zq::WideToUtf8(key);
        }
    }
}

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
    for (const auto& row : rows)
        EXPECT_EQ(DDI::IsOwnDriverKeyName(row.name), row.own) << (row.name ? zq::WideToUtf8(row.name) : "null");
}

} // namespace
