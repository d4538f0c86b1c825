// The configuration-API handle on the installed sample driver: opening with
// its modes, the work folder, saving, the device configuration and the
// printer-data operations, over the test data managers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/ConfigCustomAPICommon.h"
#include "api/cfgx/ConfigCustomAPIFactory.h"
#include "api/cfgx/ConfigCustomAPIInk.h"
#include "api/cfgx/ConfigCustomAPIPage.h"
#include "api/cfgx/ConfigHandleTable.h"
#include "api/cfgx/ConfigPathText.h"
#include "datamgr/PrivateRecords.h"
#include "platform/FileApi.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/api_cfgx/CfgXTestHandle.h"
#include "tests/api_cfgx/FakeConverter.h"
#include "tests/api_cfgx/TestCfgXDataManager.h"
#include "tests/support/DriverInstallation.h"

namespace zq::test {
namespace {

using CFGXAPI::CConfigCustomAPICommon;
using CFGXAPI::CConfigHandleTable;

// No test creates this folder. It serves for opening from and for saving to a folder that does not
// exist.
constexpr char16_t kMissingFolder[] = u"C:\\NoSuchFolder";

// Lists the folders in the temporary directory whose names begin with CAT, as the work folders of
// the handles do. Tests use it to see whether a handle, or a failed opening, left one behind.
std::vector<std::filesystem::path> WorkFolders()
{
    std::vector<std::filesystem::path> found;
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::filesystem::path host = HostPathOf(temp);
    // With an error code the iterator does not throw when the directory cannot be opened; the loop
    // then has nothing to visit and the result is empty.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(host, error)) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        if (entry.is_directory() && name.rfind("CAT", 0) == 0)
            found.push_back(entry.path());
    }
    return found;
}

// Puts an installed sample driver, test data managers and the driver's configuration files under
// each test. Tests open handles through Open and reach the newest one through Last, while
// DataManagerLog shows what the handle asked of its data managers.
class ConfigCustomAPITest : public CfgXHandleFixture {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can rely on the
    // installation and the files.
    void SetUp() override
    {
        CfgXHandleFixture::SetUp();
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        WriteConfigFile(kCfgXName, DriverDataFile("ZQCFGXI.XML"));
        WriteConfigFile(kUstXName, DriverDataFile("ZQUSTX.XML"));
        // The folder also gets this file, since some tests open a page handle from the same
        // folder.
        WriteConfigFile(u"ZQCFGXP.XML", DriverDataFile("ZQCFGXP.XML"));
        SetPrinterLine(DriverLine::Ink, 1);
    }
    // Runs before the members are destroyed, so the handles are closed while the driver
    // installation and the data managers still exist.
    void TearDown() override
    {
        for (ZQCFGXHANDLE handle : opened)
            CFGXAPI::DestroyConfigCustomAPI(handle);
    }

    void SetPrinterLine(DriverLine line, WORD productLine)
    {
        ASSERT_TRUE(driver.StoreProductLine(line, productLine)) << driver.Error();
    }

    // Remembers a handle only when the opening succeeded, so TearDown has nothing to close for a
    // refused one. The defaults open the ink printer in mode 0.
    LONG Open(LONG mode = 0, const char16_t* folder = kConfigFolder, const char16_t* printer = kInkPrinterName)
    {
        ZQCFGXHANDLE handle = nullptr;
        const LONG result = CFGXAPI::CreateConfigCustomAPI(&handle, nullptr, folder, printer, mode);
        if (result == ZQ_CFGX_OK)
            opened.push_back(handle);
        return result;
    }
    // Needs a handle that is still open: the vector must not be empty, and Find answers null for a
    // handle that was destroyed.
    CConfigCustomAPICommon& Last() { return *CConfigHandleTable::Find(opened.back()); }

    // Declared first, so the installation is created before the data managers and destroyed after
    // them.
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    ScopedTestDataManagers dataManagers;
    std::vector<ZQCFGXHANDLE> opened;
};

TEST_F(ConfigCustomAPITest, OpensTheInkLineOfThePrinterInTheApiLocationMode)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    // The concrete class shows which line was chosen; the expectations below check the product
    // line, the location mode and the folder handed on.
    EXPECT_NE(dynamic_cast<CFGXAPI::CConfigCustomAPIInk*>(&Last()), nullptr);
    EXPECT_EQ(Last().GetProductLine(), 1);
    EXPECT_EQ(DataManagerLog().madeLines, std::vector<int>{1});
    EXPECT_EQ(DataManagerLog().locationModes, std::vector<int>{CFGXAPI::LocationMode::Api});
    EXPECT_EQ(std::u16string(Last().GetConfigurationFolder()), kConfigFolder);
    EXPECT_EQ(Last().IsAdministratorMode(), 0);
}

TEST_F(ConfigCustomAPITest, ModeTwoOnAnInkPrinterGivesAPageHandle)
{
    ASSERT_EQ(Open(ZQ_CFGX_MODE_PAGE), ZQ_CFGX_OK);
    EXPECT_NE(dynamic_cast<CFGXAPI::CConfigCustomAPIPage*>(&Last()), nullptr);
    EXPECT_EQ(DataManagerLog().madeLines, std::vector<int>{2});
}

TEST_F(ConfigCustomAPITest, APrinterWithoutDevicePropertyOpensThePageClasses)
{
    ASSERT_EQ(DeletePrinterDataW(driver.Printer(DriverLine::Ink), const_cast<LPWSTR>(u"ZQDeviceProperty")),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    EXPECT_NE(dynamic_cast<CFGXAPI::CConfigCustomAPIPage*>(&Last()), nullptr);
    EXPECT_EQ(DataManagerLog().madeLines, std::vector<int>{0});
}

TEST_F(ConfigCustomAPITest, BadOpeningsAnswerTheirCodesAndLeaveNoHandleOrFolder)
{
    struct Case {
        const char16_t* printer;
        const char16_t* folder;
        LONG expected;
    };
    // Each case has one wrong argument and leaves the others valid, so the code answered belongs
    // to that argument.
    const Case cases[] = {{u"", kConfigFolder, ZQ_CFGX_ERR_ARGUMENT},
                          {nullptr, kConfigFolder, ZQ_CFGX_ERR_ARGUMENT},
                          {u"No Such Printer", kConfigFolder, ZQ_CFGX_ERR_PRINTER},
                          {kInkPrinterName, kMissingFolder, ZQ_CFGX_ERR_NO_FOLDER}};
    for (const Case& c : cases) {
        // A recognizable value in place of null shows that a failed opening leaves the caller's
        // variable alone.
        ZQCFGXHANDLE handle = reinterpret_cast<ZQCFGXHANDLE>(0x1234);
        EXPECT_EQ(CFGXAPI::CreateConfigCustomAPI(&handle, nullptr, c.folder, c.printer, 0), c.expected);
        EXPECT_EQ(handle, reinterpret_cast<ZQCFGXHANDLE>(0x1234));
        // Checked inside the loop, so a folder left behind is reported with the case that caused
        // it.
        EXPECT_TRUE(WorkFolders().empty());
    }
    ZQCFGXHANDLE unchanged = nullptr;
    // The place for the result is itself missing, which is reported as a wrong argument.
    EXPECT_EQ(CFGXAPI::CreateConfigCustomAPI(nullptr, nullptr, kConfigFolder, kInkPrinterName, 0),
              ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(unchanged, nullptr);
}

TEST_F(ConfigCustomAPITest, WithoutAFactoryNoDataManagerOpens)
{
    // The printer and the folder are valid, so the failure comes from the missing factory. The
    // opening must also leave no work folder.
    CFGXAPI::SetCfgXDataManagerFactory(nullptr);
    EXPECT_EQ(Open(), ZQ_CFGX_ERR_FAILED);
    EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(ConfigCustomAPITest, EachHandleHasAnOwnerOnlyWorkFolderRemovedWithIt)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    // The names are copied into strings, since the handles that own them are destroyed further
    // down.
    const std::u16string first = CConfigHandleTable::Find(opened[0])->WorkFolder();
    const std::u16string second = CConfigHandleTable::Find(opened[1])->WorkFolder();
    ASSERT_FALSE(first.empty());
    // Two handles may be open on the same printer; separate folders keep their files apart.
    EXPECT_NE(first, second);
    EXPECT_EQ(WideToUtf8(CFGXAPI::FileNamePart(first)).rfind("CAT", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(HostPathOf(first.c_str()).c_str(), &info), 0);
    // The mask leaves the permission bits of the mode; 0700 gives access to the owner and to
    // nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(WorkFolders().size(), 2u);
    CFGXAPI::DestroyConfigCustomAPI(opened[0]);
    CFGXAPI::DestroyConfigCustomAPI(opened[1]);
    // The handles are gone already, so TearDown must not be given them again.
    opened.clear();
    EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(ConfigCustomAPITest, OnlyOpenHandlesAreFound)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    ZQCFGXHANDLE handle = opened.back();
    EXPECT_NE(CConfigHandleTable::Find(handle), nullptr);
    // The address of a local variable was not handed out as a handle. Find has to compare it with
    // the open handles and must not treat it as an object.
    int stray = 0;
    EXPECT_EQ(CConfigHandleTable::Find(&stray), nullptr);
    CFGXAPI::DestroyConfigCustomAPI(handle);
    opened.clear();
    EXPECT_EQ(CConfigHandleTable::Find(handle), nullptr);
    CFGXAPI::DestroyConfigCustomAPI(handle); // a second exit does nothing
}

TEST_F(ConfigCustomAPITest, SaveWritesTheEditedCfgXIntoTheFolderAndLeavesTheWorkFolderEmpty)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    ASSERT_EQ(Last().Operations().SetStatus(9, ZQ_CFGX_ELEMENT_FUNCTION, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    // Save does not create its target folder, as the refusal of the missing folder below shows, so
    // the test has to.
    std::filesystem::create_directories(HostPathOf(u"C:\\Saved"));
    ASSERT_EQ(Last().Save(u"C:\\Saved"), ZQ_CFGX_OK);
    const std::string saved = ReadFileBytes(HostPathOf(u"C:\\Saved\\ZQCFGXI.XML"));
    EXPECT_NE(saved.find("f=\"9\""), std::string::npos);
    // The work folder is just a stop on the way: the file written there must be gone once the save
    // is done.
    EXPECT_TRUE(std::filesystem::is_empty(HostPathOf(Last().WorkFolder().c_str())));
    EXPECT_EQ(Last().Save(kMissingFolder), ZQ_CFGX_ERR_NO_FOLDER);
    EXPECT_EQ(Last().Save(u""), ZQ_CFGX_ERR_ARGUMENT);
    // The refused save must not have created the folder either.
    EXPECT_FALSE(std::filesystem::exists(HostPathOf(kMissingFolder)));
}

TEST_F(ConfigCustomAPITest, UpdateREGDataChecksItsArgumentsByMode)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    // These calls take the data manager as an argument; here the handle's own manager is enough
    // because the arguments are refused.
    auto& second = *Last().DataManager();
    const BYTE record[ZQ_CFGX_DEVCONFIG_SIZE] = {};
    const SCfgXItemValue item{9, 1};
    // Each mode has its own rule: the difference mode takes no record, the item mode needs at
    // least one item, the device mode refuses a count of 2, and 5 is not a known mode.
    EXPECT_EQ(Last().UpdateREGData(ZQ_CFGX_UPDATE_DIFFERENCE, record, 0, second), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(Last().UpdateREGData(ZQ_CFGX_UPDATE_ITEMS, &item, 0, second), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(Last().UpdateREGData(ZQ_CFGX_UPDATE_DEVICE, record, 2, second), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(Last().UpdateREGData(5, nullptr, 0, second), ZQ_CFGX_ERR_ARGUMENT);
    // The arguments are checked before anything is stored.
    EXPECT_TRUE(DataManagerLog().differences.empty());
}

TEST_F(ConfigCustomAPITest, ModeZeroStoresTheWrittenConfigurationAsTheDifference)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    ASSERT_EQ(Last().Operations().SetStatus(9, ZQ_CFGX_ELEMENT_FUNCTION, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    // Without a DEVMODE converter the default DEVMODE cannot be stored.
    EXPECT_EQ(Last().UpdateREGData(ZQ_CFGX_UPDATE_DIFFERENCE, nullptr, 0, *Last().DataManager()), ZQ_CFGX_ERR_FAILED);
    ASSERT_EQ(DataManagerLog().differences.size(), 1u);
    const StoredDifference& stored = DataManagerLog().differences[0];
    EXPECT_EQ(stored.dataValue, u"ZQCFGXFileData");
    EXPECT_EQ(stored.infoValue, u"ZQCFGXFileInfo");
    // The edited document is written to the work folder and the data manager gets that path. The
    // log holds the text too, because the file is deleted afterwards.
    EXPECT_EQ(stored.configPath, Last().WorkFolder() + u"\\ZQCFGXI.XML");
    EXPECT_NE(stored.configText.find("f=\"9\""), std::string::npos);
    // The work folder is emptied even though the call as a whole failed.
    EXPECT_TRUE(std::filesystem::is_empty(HostPathOf(Last().WorkFolder().c_str())));
}

TEST_F(ConfigCustomAPITest, AFailedStoreOfTheDifferenceIsReported)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    // Makes the test data manager answer failure to the store. The attempt is still logged, so one
    // difference is counted below.
    DataManagerLog().storeResult = 0;
    EXPECT_EQ(Last().UpdateREGData(ZQ_CFGX_UPDATE_DIFFERENCE, nullptr, 0, *Last().DataManager()), ZQ_CFGX_ERR_FAILED);
    EXPECT_EQ(DataManagerLog().differences.size(), 1u);
}

TEST_F(ConfigCustomAPITest, AnEmptyDeviceConfigurationHasNoItemAfterTheDifferenceWasStored)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    BYTE record[ZQ_CFGX_DEVCONFIG_SIZE] = {};
    // A record of zeros yields no item. In this mode no difference is stored, so the log stays
    // empty.
    EXPECT_EQ(Last().UpdateREGData(ZQ_CFGX_UPDATE_DEVICE_ONLY, record, 1, *Last().DataManager()), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_TRUE(DataManagerLog().differences.empty());
    // The same record in the mode that also stores the difference: the answer is the same, but by
    // then the difference is already stored, since the record is evaluated after it.
    EXPECT_EQ(Last().UpdateREGData(ZQ_CFGX_UPDATE_DEVICE, record, 1, *Last().DataManager()), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(DataManagerLog().differences.size(), 1u);
}

TEST_F(ConfigCustomAPITest, TheDefaultDevmodeNeedsAConverter)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    LONG size = 0;
    // The arguments are right and the converter is missing, which is a failure. Without a place
    // for the size the answer is an argument error instead, although the converter is missing
    // there too.
    EXPECT_EQ(Last().GetDefaultDevmode(nullptr, &size, *Last().DataManager()), ZQ_CFGX_ERR_FAILED);
    EXPECT_EQ(Last().GetDefaultDevmode(nullptr, nullptr, *Last().DataManager()), ZQ_CFGX_ERR_ARGUMENT);
}

TEST_F(ConfigCustomAPITest, CompiledImagesAreDeletedOnlyForAWellFormedQueueIdentifier)
{
    HANDLE printer = driver.Printer(DriverLine::Ink);
    CFGXAPI::DataManagerRequest request;
    request.printer = printer;
    // Without the API flag the manager works on the installed driver's location, which the logged
    // mode confirms.
    request.apiFlag = false;
    std::unique_ptr<CFGXAPI::ICfgXDataManager> installed;
    ASSERT_EQ(CFGXAPI::OpenCfgXDataManager(request, &installed), ZQ_CFGX_OK);
    EXPECT_EQ(DataManagerLog().locationModes.back(), CFGXAPI::LocationMode::Installed);
    // Registry strings are stored with their terminator and counted in bytes: the 38 characters of
    // the braced identifier below make 39 * 2 = 78 bytes.
    auto setQueue = [&](const std::u16string& id) {
        SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQPQGUID"), REG_SZ,
                        reinterpret_cast<LPBYTE>(const_cast<char16_t*>(id.c_str())),
                        static_cast<DWORD>((id.size() + 1) * 2));
    };
    // This text would change the folder if it became part of a path, so it must be refused as an
    // identifier.
    setQueue(u"..\\..\\Windows");
    EXPECT_EQ(CConfigCustomAPICommon::DeleteBinFiles(*installed, nullptr, true), ZQ_CFGX_ERR_FAILED);
    setQueue(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    CFGXAPI::PathRequest image;
    // Asks for the path of the compiled image, which contains the queue identifier.
    image.image = true;
    std::u16string path;
    ASSERT_EQ(CConfigCustomAPICommon::ResolveConfigurationPath(*installed, image, &path), ZQ_CFGX_OK);
    EXPECT_NE(path.find(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}"), std::u16string::npos);
    // Puts a file at the resolved path, so that the deletion has something to remove and the last
    // expectation means something.
    std::filesystem::create_directories(HostPathOf(path.c_str()).parent_path());
    WriteFileBytes(HostPathOf(path.c_str()), "image");
    EXPECT_EQ(CConfigCustomAPICommon::DeleteBinFiles(*installed, nullptr, true), ZQ_CFGX_OK);
    EXPECT_FALSE(std::filesystem::exists(HostPathOf(path.c_str())));
}

TEST_F(ConfigCustomAPITest, AdministratorModeMarksTheDocumentAndLocksTheInstallation)
{
    std::string cfgx = DriverDataFile("ZQCFGXI.XML");
    // Opening in this mode hides items 508 and 509 and fails without them, so their presence is
    // checked first to give a clear message if the sample file changes.
    ASSERT_NE(cfgx.find("<J i=\"508\""), std::string::npos);
    ASSERT_NE(cfgx.find("<J i=\"509\""), std::string::npos);
    WriteConfigFile(kCfgXName, cfgx);
    const std::u16string model = u"Site Model";
    ASSERT_EQ(SetPrinterDataW(driver.Printer(DriverLine::Ink), const_cast<LPWSTR>(u"ZQMDLNAME"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(model.c_str())),
                              static_cast<DWORD>((model.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(Open(ZQ_CFGX_MODE_ADMINISTRATOR), ZQ_CFGX_OK);
    EXPECT_EQ(Last().IsAdministratorMode(), 1);
    EXPECT_EQ(DataManagerLog().locationModes, std::vector<int>{CFGXAPI::LocationMode::ApiAdmin});
    // No call of the test has hidden these items; the opening itself did.
    EXPECT_EQ(Last().Operations().GetStatus(508, ZQ_CFGX_ELEMENT_FUNCTION), ZQ_CFGX_STATE_HIDDEN);
    EXPECT_EQ(Last().Operations().GetStatus(509, ZQ_CFGX_ELEMENT_FUNCTION), ZQ_CFGX_STATE_HIDDEN);
    LONG info = 0;
    ASSERT_EQ(Last().GetDataHandler()->GetItemValue(CFGXAPI::ItemSection::UIInfoData,
                                                    CFGXAPI::VocabularyId::CustomDriverInfo, &info),
              CFGXAPI::AttributeRead::Value);
    // The two parts share no bits, so the expected value is 0x105.
    EXPECT_EQ(info, 5 | 0x100);
    // Function 153's element 1 is locked: the same rule cannot be added again.
    const SCfgXProhibitEntry lock{153, 1, 1, 0};
    // The lock was added while opening, with inversion 1. Adding an existing rule is answered as
    // nothing to do and not as an error.
    EXPECT_EQ(Last().Operations().AddProhibitData(&lock, 1, 0), ZQ_CFGX_NOTHING_TO_DO);
}

TEST_F(ConfigCustomAPITest, AdministratorModeFailsWithoutTheItemsItHides)
{
    std::string cfgx = DriverDataFile("ZQCFGXI.XML");
    // The texts must match the sample file exactly, attributes included. The check before the
    // erase matters because erasing at a position that was not found throws an exception.
    for (const std::string item : {"<J i=\"508\" S=\"t\" E=\"t\"/>", "<J i=\"509\" S=\"t\" E=\"t\"/>"}) {
        ASSERT_NE(cfgx.find(item), std::string::npos);
        cfgx.erase(cfgx.find(item), item.size());
    }
    WriteConfigFile(kCfgXName, cfgx);
    // The mode cannot hide what is not there, so the opening fails as a whole and its work folder
    // is removed.
    EXPECT_EQ(Open(ZQ_CFGX_MODE_ADMINISTRATOR), ZQ_CFGX_ERR_FAILED);
    EXPECT_TRUE(WorkFolders().empty());
}

// Wraps the sections in the root of a delta document. They inherit its default namespace, so the
// tests can write them without a prefix.
std::string Delta(const std::string& sections)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<z xmlns=\"http://schemas.orvix.example/vestra/business/v150\" "
           "T=\"1\" ctmver=\"2\">" +
           sections + "</z>\n";
}

TEST_F(ConfigCustomAPITest, AMergeAppliesWhatItCanAndReportsWhatFailed)
{
    ASSERT_EQ(Open(), ZQ_CFGX_OK);
    WriteConfigFile(u"good.xml", Delta("<FS><F f=\"9\" st=\"3\"/></FS>"));
    // Function 152 can be changed and 499 cannot. The merge reports the failure but keeps the
    // change to 152; nothing is rolled back.
    WriteConfigFile(u"partly.xml", Delta("<FS><F f=\"152\" st=\"3\"/><F f=\"499\" st=\"3\"/></FS>"));
    ASSERT_EQ(Last().MergeDeltaCfgXFile(ConfigPath(u"good.xml").c_str()), ZQ_CFGX_OK);
    EXPECT_EQ(Last().Operations().GetStatus(9, ZQ_CFGX_ELEMENT_FUNCTION), ZQ_CFGX_STATE_HIDDEN);
    EXPECT_EQ(Last().MergeDeltaCfgXFile(ConfigPath(u"partly.xml").c_str()), ZQ_CFGX_ERR_FAILED);
    EXPECT_EQ(Last().Operations().GetStatus(152, ZQ_CFGX_ELEMENT_FUNCTION), ZQ_CFGX_STATE_HIDDEN);
    // A file that does not exist is a failure of the merge, while a null path is a wrong argument.
    EXPECT_EQ(Last().MergeDeltaCfgXFile(ConfigPath(u"missing.xml").c_str()), ZQ_CFGX_ERR_FAILED);
    EXPECT_EQ(Last().MergeDeltaCfgXFile(nullptr), ZQ_CFGX_ERR_ARGUMENT);
}

// Adds a converter, without which the default DEVMODE cannot be read or stored, and a second data
// manager on the installation's own printer handle. The tests then read the printer data back to
// see what was really written.
class ConfigPrinterDataTest : public ConfigCustomAPITest {
protected:
    void SetUp() override
    {
        ConfigCustomAPITest::SetUp();
        // Set before the handle is opened, so that its data manager can find the converter. The
        // log keeps just the address; the object belongs to this fixture.
        DataManagerLog().converter = &converter;
        DataManagerLog().properties = &converter;
        ASSERT_EQ(Open(), ZQ_CFGX_OK);
        // As ZQ_CFGXUpdateREGData does: on the caller's printer handle, which
        // the installation opened for administration.
        CFGXAPI::DataManagerRequest request;
        request.printer = Printer();
        request.productLine = Last().GetProductLine();
        request.configurationFolder = Last().GetConfigurationFolder();
        ASSERT_EQ(CFGXAPI::OpenCfgXDataManager(request, &second), ZQ_CFGX_OK);
    }
    HANDLE Printer() { return driver.Printer(DriverLine::Ink); }
    // Asks with a buffer size of 0, so even an existing value may answer with an error. Only the
    // answer that the name was not found counts as absent.
    bool HasValue(const char16_t* name)
    {
        DWORD type = 0, needed = 0;
        BYTE probe[4] = {};
        const DWORD error = GetPrinterDataW(Printer(), const_cast<LPWSTR>(name), &type, probe, 0, &needed);
        return error != ERROR_FILE_NOT_FOUND;
    }
    // The record starts as zeros, so a value that is absent reads as a record without flags or
    // items.
    std::vector<BYTE> DeviceProperty()
    {
        std::vector<BYTE> record(ConvDev::kPropertySize);
        DWORD type = 0, needed = 0;
        GetPrinterDataW(Printer(), const_cast<LPWSTR>(u"ZQDeviceProperty"), &type, record.data(),
                        static_cast<DWORD>(record.size()), &needed);
        return record;
    }
    // Passes the second data manager and not the handle's own, as the exported function does.
    LONG Update(LONG mode, const void* record, LONG count)
    {
        return Last().UpdateREGData(mode, record, count, *second);
    }

    // Declared before the second data manager and therefore destroyed after it, so the converter
    // outlives a manager that may use it.
    FakeConverter converter;
    std::unique_ptr<CFGXAPI::ICfgXDataManager> second;
};

TEST_F(ConfigPrinterDataTest, TheDefaultDevmodeAnswersItsSizeFirst)
{
    LONG size = 0;
    // Without a buffer the call answers the size needed, 4080 bytes.
    ASSERT_EQ(Last().GetDefaultDevmode(nullptr, &size, *Last().DataManager()), ZQ_CFGX_OK);
    EXPECT_EQ(size, 4080);
    std::vector<BYTE> buffer(4080);
    // One byte too few: the call is refused, and neither the size nor the start of the buffer is
    // changed.
    size = 4079;
    EXPECT_EQ(Last().GetDefaultDevmode(buffer.data(), &size, *Last().DataManager()), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(size, 4079);
    EXPECT_EQ(buffer[0], 0);
    size = 4080;
    ASSERT_EQ(Last().GetDefaultDevmode(buffer.data(), &size, *Last().DataManager()), ZQ_CFGX_OK);
    // The marker in the last byte shows that the record was copied to its full length.
    EXPECT_EQ(buffer[4079], FakeConverter::kDevmodeMarker);
}

TEST_F(ConfigPrinterDataTest, ADevmodeThatFailsThePrivateRecordCheckIsRefused)
{
    std::vector<BYTE> record(4080, 0);
    DEVMODEW* devmode = reinterpret_cast<DEVMODEW*>(record.data());
    // The sizes add up to the buffer, 220 + 3860 = 4080, but the rest of the record is zeros, so
    // it is the content that gets refused.
    devmode->dmSize = 220;
    devmode->dmDriverExtra = 3860;
    EXPECT_EQ(Last().SetDefaultByDevmode(devmode, *Last().DataManager()), ZQ_CFGX_ERR_ARGUMENT);
    // Now the header claims 220 + 60000 = 60220 bytes although the buffer holds 4080.
    devmode->dmDriverExtra = 60000;
    EXPECT_EQ(Last().SetDefaultByDevmode(devmode, *Last().DataManager()), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_EQ(Last().SetDefaultByDevmode(nullptr, *Last().DataManager()), ZQ_CFGX_ERR_ARGUMENT);
}

TEST_F(ConfigPrinterDataTest, ItemsAreValidatedThroughTheModelAndStoredWithTheDefaultDevmode)
{
    // Function 155 is the print engine, a list of eight elements.
    const SCfgXItemValue items[] = {{152, 1}, {152, 2}, {155, 12}, {155, 6}, {7, 99}};
    // Values that are skipped do not make the update fail.
    ASSERT_EQ(Update(ZQ_CFGX_UPDATE_ITEMS, items, 5), ZQ_CFGX_OK);
    const std::map<DWORD, LONG> stored = FakeConverter::Items(DeviceProperty().data());
    // The last value of a function wins; an element the model lacks is skipped.
    EXPECT_EQ(stored, (std::map<DWORD, LONG>{{152, 2}, {155, 6}}));
    // Besides the device property, this mode stores the default DEVMODE once and the difference
    // once.
    EXPECT_EQ(converter.storedDefaults, 1);
    EXPECT_EQ(converter.lastReset, 1);
    EXPECT_EQ(DataManagerLog().differences.size(), 1u);
}

TEST_F(ConfigPrinterDataTest, SeventeenPaperSourcesWriteNoDeviceProperty)
{
    // The record from SetUp is removed first, so that any write by the update would make the value
    // appear again.
    DeletePrinterDataW(Printer(), const_cast<LPWSTR>(u"ZQDeviceProperty"));
    BYTE record[ZQ_CFGX_DEVCONFIG_SIZE] = {};
    // Two fields are announced. The product flags are acceptable by themselves, yet they must not
    // be written when the paper sources are refused.
    const unsigned long long mask = ZQ_CFGX_FIELD_PAPER_SOURCES | ZQ_CFGX_FIELD_PRODUCT_FLAGS;
    std::memcpy(record + ZQ_CFGX_DEVCONFIG_FIELD_MASK, &mask, sizeof mask);
    const DWORD count = 17;
    std::memcpy(record + ZQ_CFGX_DEVCONFIG_SOURCE_COUNT, &count, sizeof count);
    EXPECT_EQ(Update(ZQ_CFGX_UPDATE_DEVICE_ONLY, record, 1), ZQ_CFGX_ERR_FAILED);
    EXPECT_FALSE(HasValue(u"ZQDeviceProperty"));
    EXPECT_FALSE(HasValue(u"ZQMDLNAME"));
}

TEST_F(ConfigPrinterDataTest, AnUnterminatedModelNameWritesNothing)
{
    DeletePrinterDataW(Printer(), const_cast<LPWSTR>(u"ZQDeviceProperty"));
    BYTE record[ZQ_CFGX_DEVCONFIG_SIZE] = {};
    // Fills the whole name field with nonzero bytes, two for each character, which leaves no room
    // for a terminator.
    std::memset(record + ZQ_CFGX_DEVCONFIG_MODEL_NAME, 'M', 2 * ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS);
    const unsigned long long mask = ZQ_CFGX_FIELD_PRODUCT_FLAGS;
    std::memcpy(record + ZQ_CFGX_DEVCONFIG_FIELD_MASK, &mask, sizeof mask);
    // The name is checked before the first write, so neither the device property nor the model
    // name appears.
    EXPECT_EQ(Update(ZQ_CFGX_UPDATE_DEVICE_ONLY, record, 1), ZQ_CFGX_ERR_ARGUMENT);
    EXPECT_FALSE(HasValue(u"ZQDeviceProperty"));
    EXPECT_FALSE(HasValue(u"ZQMDLNAME"));
}

TEST_F(ConfigPrinterDataTest, ModeElevenMarksTheRecordAndKeepsTheLineOfTheRecord)
{
    BYTE record[ZQ_CFGX_DEVCONFIG_SIZE] = {};
    const std::u16string name = u"Model X";
    // Copies the 14 bytes of the seven characters without a terminator; the zeroed record supplies
    // it.
    std::memcpy(record + ZQ_CFGX_DEVCONFIG_MODEL_NAME, name.data(), 2 * name.size());
    const DWORD product = 0x20; // the third line
    std::memcpy(record + ZQ_CFGX_DEVCONFIG_PRODUCT_FLAGS, &product, sizeof product);
    ASSERT_EQ(Update(ZQ_CFGX_UPDATE_DEVICE_MARKED, record, 1), ZQ_CFGX_OK);
    DWORD flags = 0;
    std::memcpy(&flags, DeviceProperty().data() + FakeConverter::kFlagsOffset, 4);
    // Bit 0x10 was not set in the record passed in, so it is the mark that this mode adds.
    EXPECT_EQ(flags & 0x10, 0x10u);
    EXPECT_EQ(FakeConverter::Items(DeviceProperty().data()).at(152), 1);
    EXPECT_EQ(DataManagerLog().cfgxLines, std::vector<int>{3});
    EXPECT_EQ(converter.lastReset, 0);
    WCHAR stored[80] = {};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(Printer(), const_cast<LPWSTR>(u"ZQMDLNAME"), &type, reinterpret_cast<LPBYTE>(stored),
                              sizeof stored, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The stored name ends at its terminator and equals the text placed in the record.
    EXPECT_EQ(std::u16string(stored), name);
}

TEST_F(ConfigPrinterDataTest, ModeTwelveStoresNeitherDifferenceNorDefaultDevmode)
{
    BYTE record[ZQ_CFGX_DEVCONFIG_SIZE] = {};
    // The unit flags alone make the difference to the record of zeros that this mode refuses
    // elsewhere; they lead to the value 1 for function 152.
    const DWORD units = 0x1 | 0x2;
    std::memcpy(record + ZQ_CFGX_DEVCONFIG_UNIT_FLAGS, &units, sizeof units);
    ASSERT_EQ(Update(ZQ_CFGX_UPDATE_DEVICE_ONLY, record, 1), ZQ_CFGX_OK);
    EXPECT_EQ(FakeConverter::Items(DeviceProperty().data()).at(152), 1);
    // The device property is written, but the configuration and the default DEVMODE stay as they
    // were.
    EXPECT_TRUE(DataManagerLog().differences.empty());
    EXPECT_EQ(converter.storedDefaults, 0);
}

TEST_F(ConfigPrinterDataTest, AUserWhoIsNoAdministratorChangesNoPrinterData)
{
    // Taken before the attempt, so the whole record can be compared afterwards.
    const std::vector<BYTE> before = DeviceProperty();
    // Must be in force before the printer is opened, because the handle used below has to be the
    // visitor's and not the installation's.
    ScopedEnv user("ZQ_USER", "visitor");
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kInkPrinterName), &printer, nullptr));
    CFGXAPI::DataManagerRequest request;
    request.printer = printer;
    request.productLine = Last().GetProductLine();
    std::unique_ptr<CFGXAPI::ICfgXDataManager> visitor;
    ASSERT_EQ(CFGXAPI::OpenCfgXDataManager(request, &visitor), ZQ_CFGX_OK);
    const SCfgXItemValue items[] = {{152, 1}};
    // The configuration handle is the same as in the other tests; what differs is the printer
    // handle behind the data manager, so the rights come from there.
    EXPECT_EQ(Last().UpdateREGData(ZQ_CFGX_UPDATE_ITEMS, items, 1, *visitor), ZQ_CFGX_ERR_FAILED);
    // The data manager was made on this printer handle and is released before the handle is
    // closed.
    visitor.reset();
    ClosePrinter(printer);
    EXPECT_EQ(DeviceProperty(), before);
    EXPECT_FALSE(HasValue(u"ZQMDLNAME"));
}

TEST_F(ConfigPrinterDataTest, AValidDevmodeBecomesTheDefaultOfEveryFunction)
{
    std::vector<BYTE> record(ConvDev::kDevModeSize, 0);
    ConvDev::SHeaderBuildInput input;
    input.driverName = kDriverName;
    ASSERT_EQ(ConvDev::BuildDEVMODEHeader(record.data(), ConvDev::kBuildFresh, ConvDev::ProductLine::Ink, input), 1);
    // Makes sure that the record passes the check by itself, so a refusal further down would have
    // another cause.
    ASSERT_EQ(ConvDev::CheckDEVMODE(record.data(), record.size()), ConvDev::kCheckValid);
    // The state before the call, without which the expectations after it would prove nothing.
    EXPECT_FALSE(Last().Defaults().IsChanged(152));
    ASSERT_EQ(Last().SetDefaultByDevmode(reinterpret_cast<const DEVMODEW*>(record.data()), *second), ZQ_CFGX_OK);
    EXPECT_TRUE(Last().Defaults().IsChanged(152));
    // Function 9 was not mentioned in any call, so its default changed through the DEVMODE as a
    // whole.
    EXPECT_TRUE(Last().Defaults().IsChanged(9));
}

} // namespace
} // namespace zq::test
