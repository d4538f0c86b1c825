// The data manager of a printer over the installed driver: what it makes and
// when, the stamp managers and binding of its engine, the converter, the
// stored configuration difference, the item gates, the release of everything
// and the services that run on it.
#include "datamgr/DataManagerCommon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "datamgr/DataManagerHelpers.h"
#include "platform/Identity.h"
#include "platform/Ini.h"
#include "platform/WideString.h"
#include "services/AUDFController.h"
#include "services/BidiInk.h"
#include "services/ExtModuleCtrlCommon.h"
#include "services/LightFilePathManager.h"
#include "services/PrinterDataHelpers.h"
#include "services/RegTempPath.h"
#include "stamp/StampManager.h"
#include "tests/datamgr/HubFixture.h"
#include "uires/UIResource.h"

using namespace zq::test;
using DataMgr::kCfgXDataValue;
using DataMgr::kCfgXInfoValue;

namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the bytes arrive as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

DWORD StoredInfo(HANDLE printer)
{
    // The marker survives when the value does not exist, which lets a test tell "never stored"
    // (0xDEAD) from "stored as 0".
    DWORD value = 0xDEAD;
    GetPrinterDataFixed(printer, kCfgXInfoValue, &value, sizeof(value), nullptr);
    return value;
}

DWORD StoredDataSize(HANDLE printer)
{
    DWORD size = 0;
    // Asks without a buffer: ERROR_MORE_DATA means there is data, and size then holds its length.
    // Any other answer, such as a missing or an empty value, counts as 0.
    return GetPrinterDataFixed(printer, kCfgXDataValue, nullptr, 0, &size) == ERROR_MORE_DATA ? size : 0;
}

// Adds to the hub fixture what the tests on configuration and driver ini need: a changed copy of
// the sample model, single ini entries, and a look for leftover temporary files.
class DataManagerHubTest : public HubFixture {
protected:
    // The page model as the queue's configuration file with another custom
    // version and another default colour mode.
    std::u16string WriteConfiguration(int version)
    {
        std::string xml = ReadText(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQCFGXP.XML");
        // Just the first match is replaced, so later attributes of the same form keep their value.
        // The number written here is the one StoreCfgXDiff compares and stores.
        xml = std::regex_replace(xml, std::regex("ctmver=\"1\""), "ctmver=\"" + std::to_string(version) + "\"",
                                 std::regex_constants::format_first_only);
        // Function 6 (colour): the default moves from element 2 to element 3.
        xml = std::regex_replace(xml, std::regex("<E e=\"2\" D=\"t\"( [^/]*)?/>(\\s*)<E e=\"3\"( r=\"3\")?/>"),
                                 "<E e=\"2\"$1/>$2<E e=\"3\"$3 D=\"t\"/>", std::regex_constants::format_first_only);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. Truncating lets a test call this again with a higher
        // version. The path returned is the Windows form of the same file.
        std::ofstream(DriverInstallation::DataFolder() / "ZQCFGXQ.XML", std::ios::binary | std::ios::trunc) << xml;
        return u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver\\ZQCFGXQ.XML";
    }
    static void SetIniValue(const char16_t* section, const char16_t* key, const char16_t* value)
    {
        // ASSERT_TRUE ends this helper but not the calling test; a failed write is reported and
        // the test runs on.
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, DriverInstallation::IniPath().c_str()));
    }
    static std::vector<fs::path> LeftInDataFolder()
    {
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(DriverInstallation::DataFolder())) {
            // Both spellings are checked because the comparison of extensions is case-sensitive.
            if (entry.path().extension() == ".tmp" || entry.path().extension() == ".TMP")
                left.push_back(entry.path());
        }
        return left;
    }
};

} // namespace

TEST_F(DataManagerHubTest, EngineAndConverterAloneMakeNothingElse)
{
    auto hub = std::make_unique<TestDataManagerLine>(DriverLine::Page);
    hub->pathsWithOwnLanguageManager = true;
    ASSERT_EQ(1, hub->Initialize(driver_.Printer(DriverLine::Page), 0, nullptr, nullptr, 0, 0, nullptr,
                                 UICore::ModelLoadFlags::NoCacheWrite, 0));
    ASSERT_NE(nullptr, hub->GetUICore());
    ASSERT_NE(nullptr, hub->GetConvDev());
    // Both getters hand out the same converter, and the count of one shows that the second call
    // did not make another.
    EXPECT_EQ(hub->GetConvDev(), hub->GetConvDevWithProperty());
    EXPECT_EQ(1, hub->counts.convDev);
    EXPECT_EQ(0, hub->counts.uiResource);
    EXPECT_EQ(0, hub->counts.lightUIResource);
    EXPECT_EQ(0, hub->counts.extModule);
    // Held looks at what exists without making it. The getters could not be used for this check,
    // since asking for a companion creates it.
    const auto held = hub->Held();
    EXPECT_FALSE(held.styleTemplates);
    EXPECT_FALSE(held.mlManager);
    EXPECT_FALSE(held.stmWrapper);
    EXPECT_FALSE(held.uiResource);
    // Asked for, they are made once and kept.
    IUIResource* light = hub->GetLightUIResource();
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(light, hub->GetLightUIResource());
    EXPECT_EQ(1, hub->counts.lightUIResource);
    EXPECT_FALSE(hub->Held().styleTemplates);
}

TEST_F(DataManagerHubTest, StampManagersFollowTheModelsStampSlots)
{
    auto ink = Open(DriverLine::Ink);
    UICore::CUICoreDataValidater* engine = ink->GetUICore();
    ASSERT_NE(nullptr, engine);
    Stamp::CStampManager* slot0 = ink->GetStampManager0();
    ASSERT_NE(nullptr, slot0);
    EXPECT_EQ(nullptr, ink->GetStampManager1());
    EXPECT_NE(nullptr, engine->GetCoreStamp()) << "the binding listens";
    EXPECT_EQ(u"DRAFT", slot0->GetItem(Stamp::Text).GetText());
    // The length of 5 is the four letters of VOID and the terminator. The text is set on the
    // engine alone, so the manager can have it only through the listening binding.
    ASSERT_EQ(S_OK, engine->SetStringValue(41, u"VOID", 5, nullptr, 0));
    EXPECT_EQ(u"VOID", slot0->GetItem(Stamp::Text).GetText());

    auto page = Open(DriverLine::Page);
    ASSERT_NE(nullptr, page->GetUICore());
    EXPECT_EQ(nullptr, page->GetStampManager0());
    ASSERT_NE(nullptr, page->GetStampManager1());
    // The page model has its stamp on slot 1, so the id is chosen with function 411 and arrives in
    // the second manager. The ink model above is the mirror image, with slot 0 and function 41.
    ASSERT_EQ(1, page->SetItemValue(411, 1));
    EXPECT_EQ(1, page->GetStampManager1()->GetInt(Stamp::Id));
}

TEST_F(DataManagerHubTest, AModelWithoutStampFunctionsLoadsWithoutStampManagers)
{
    // The list limits the engine to these functions, and none of them belongs to a stamp slot.
    const std::vector<DWORD> ids = {1, 2, 3, 6, 9};
    auto hub = Open(DriverLine::Ink, UICore::ModelLoadFlags::NoCacheWrite, &ids);
    UICore::CUICoreDataValidater* engine = hub->GetUICore();
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(0, engine->HasFunction(40));
    EXPECT_EQ(nullptr, hub->GetStampManager0());
    EXPECT_EQ(nullptr, hub->GetStampManager1());
    // The binding is made all the same; it finds no slot, so there are no managers and it does not
    // register with the engine.
    EXPECT_EQ(1, hub->counts.coreStamp);
    EXPECT_EQ(nullptr, engine->GetCoreStamp()) << "a binding without managers does not listen";
}

TEST_F(DataManagerHubTest, ASecondInitializeDropsTheEngineAndAppendsTheIds)
{
    const std::vector<DWORD> first = {1, 9};
    auto hub = Open(DriverLine::Ink, UICore::ModelLoadFlags::NoCacheWrite, &first);
    ASSERT_NE(nullptr, hub->GetUICore());
    ASSERT_NE(nullptr, hub->GetConvDev());
    // Function 6 is missing at first, which shows that the list really limits the model. Otherwise
    // finding it later would say nothing about the second list.
    EXPECT_EQ(0, hub->GetUICore()->HasFunction(6));

    const std::vector<DWORD> second = {6};
    ASSERT_EQ(1, hub->Initialize(driver_.Printer(DriverLine::Ink), 0, nullptr, &second, 0, 0, nullptr,
                                 UICore::ModelLoadFlags::NoCacheWrite, 0));
    // Checked through Held because GetUICore would make a new engine at once and hide that the old
    // one was dropped.
    EXPECT_FALSE(hub->Held().engine);
    EXPECT_FALSE(hub->Held().convDev);
    UICore::CUICoreDataValidater* engine = hub->GetUICore();
    ASSERT_NE(nullptr, engine);
    for (DWORD id : {1u, 9u, 6u})
        EXPECT_EQ(1, engine->HasFunction(id)) << id;
    // The joined list still limits the new engine: it holds 1, 9 and 6, and not the whole model.
    EXPECT_EQ(0, engine->HasFunction(40));
}

TEST_F(DataManagerHubTest, WithoutAPrinterHandleThereIsNoPrinterInformation)
{
    auto hub = std::make_unique<TestDataManagerLine>(DriverLine::Page);
    const std::u16string ini = DriverInstallation::IniPath();
    // The ini path stands in for the handle: it is enough for the path manager, while whatever is
    // read from or written to the printer answers null or 0.
    ASSERT_EQ(
        1, hub->Initialize(nullptr, 0, ini.c_str(), nullptr, 0, 0, nullptr, UICore::ModelLoadFlags::NoCacheWrite, 0));
    EXPECT_EQ(nullptr, hub->GetPrinterInfo2());
    EXPECT_EQ(nullptr, hub->GetDriverInfo2());
    EXPECT_EQ(nullptr, hub->GetPrinterInfo4());
    EXPECT_EQ(0, hub->IsNetworkPrinter());
    EXPECT_NE(nullptr, hub->GetFilePathManager()) << "made from the data file";
    EXPECT_EQ(nullptr, hub->GetAUDFController());
    EXPECT_EQ(0, hub->StoreCfgXDiff(kCfgXDataValue, kCfgXInfoValue, WriteConfiguration(5).c_str()));
    EXPECT_EQ(nullptr, hub->GetSTMWrapper());
}

TEST_F(DataManagerHubTest, WithoutAnEngineItemsAnswerTheirFallbacks)
{
    auto hub = std::make_unique<TestDataManagerLine>(DriverLine::Page);
    // Neither a handle nor an ini path is given. Initialize still answers 1, and the lack shows
    // later, when the engine is asked for.
    ASSERT_EQ(1, hub->Initialize(nullptr, 0, nullptr, nullptr, 0, 0, nullptr, 0, 0));
    EXPECT_EQ(nullptr, hub->GetUICore());
    EXPECT_EQ(FALSE, hub->HasUICore());
    EXPECT_EQ(0u, hub->GetItemValue(6));
    EXPECT_EQ(0, hub->SetItemValue(6, 1));
    // Without an engine an item counts as available, although its value reads as 0 and setting it
    // fails. Callers cannot take availability as a sign that an engine exists.
    EXPECT_EQ(TRUE, hub->IsItemAvailable(6));
    EXPECT_EQ(nullptr, hub->GetConvDev());
    EXPECT_EQ(nullptr, hub->GetStampManager0());
    EXPECT_EQ(0, hub->GetRegionCode());
}

TEST_F(DataManagerHubTest, ItemValuesGoThroughTheEngine)
{
    auto hub = Open(DriverLine::Page);
    // The test does not ask for the engine first; the item calls have to reach it themselves. A
    // refused value is answered with 0, an accepted one with 1 and can be read back.
    ASSERT_EQ(1, hub->SetItemValue(6, 3));
    EXPECT_EQ(3u, hub->GetItemValue(6));
    ASSERT_EQ(1, hub->SetItemValue(14, 7));
    EXPECT_EQ(7u, hub->GetItemValue(14));
    EXPECT_EQ(0, hub->SetItemValue(6, 77)) << "no such element";
}

TEST_F(DataManagerHubTest, StoredDifferenceIsRewrittenOnlyForANewerFile)
{
    auto hub = Open(DriverLine::Page);
    hub->SetCfgXProductLine(DataMgr::kProductLinePage);
    const HANDLE printer = driver_.Printer(DriverLine::Page);
    // Version 5 with the default of function 6 moved from element 2 to 3, which is the change the
    // stored difference must contain.
    const std::u16string config = WriteConfiguration(5);

    ASSERT_EQ(1, hub->StoreCfgXDiff(kCfgXDataValue, kCfgXInfoValue, config.c_str()));
    // The info value takes the version of the file, and later calls compare against it.
    EXPECT_EQ(5u, StoredInfo(printer));
    const DWORD size = StoredDataSize(printer);
    EXPECT_GT(size, 0u);
    std::vector<BYTE> difference(size);
    ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataFixed(printer, kCfgXDataValue, difference.data(), size, nullptr));
    EXPECT_NE(std::string(difference.begin(), difference.end()).find("f=\"6\""), std::string::npos);
    // Storing must not leave temporary files behind in the data folder, neither here nor after the
    // failed write tested further down.
    EXPECT_TRUE(LeftInDataFolder().empty());

    // Current: nothing is written.
    const int writes = hub->writes;
    ASSERT_EQ(1, hub->StoreCfgXDiff(kCfgXDataValue, kCfgXInfoValue, config.c_str()));
    // The same version 5 again succeeds without a single write, so repeated calls do not touch the
    // printer data.
    EXPECT_EQ(writes, hub->writes);

    // Newer: both values again.
    ASSERT_EQ(1, hub->StoreCfgXDiff(kCfgXDataValue, kCfgXInfoValue, WriteConfiguration(6).c_str()));
    // Exactly two writes, the difference and its version: they belong together, and one without
    // the other would describe a file that was never stored.
    EXPECT_EQ(writes + 2, hub->writes);
    EXPECT_EQ(6u, StoredInfo(printer));
    EXPECT_GT(StoredDataSize(printer), 0u);
}

TEST_F(DataManagerHubTest, AFailedDataWriteLeavesNoDifferenceWithoutItsCounter)
{
    auto hub = Open(DriverLine::Page);
    hub->SetCfgXProductLine(DataMgr::kProductLinePage);
    const HANDLE printer = driver_.Printer(DriverLine::Page);
    // A complete difference of version 5 has to exist first, so that the test can see it vanish
    // and not merely fail to appear.
    ASSERT_EQ(1, hub->StoreCfgXDiff(kCfgXDataValue, kCfgXInfoValue, WriteConfiguration(5).c_str()));
    ASSERT_GT(StoredDataSize(printer), 0u);

    // Lets the first write of the next call through and fails the second. The call is then stopped
    // halfway through the pair.
    hub->failingWrite = hub->writes + 2;
    EXPECT_EQ(0, hub->StoreCfgXDiff(kCfgXDataValue, kCfgXInfoValue, WriteConfiguration(7).c_str()));
    // The result is neither the old 5 nor the new 7. It is also not 0xDEAD, so the value exists
    // and is 0, below the version of any file this test class writes with success.
    EXPECT_EQ(0u, StoredInfo(printer));
    EXPECT_EQ(0u, StoredDataSize(printer));
    EXPECT_TRUE(LeftInDataFolder().empty());
}

TEST_F(DataManagerHubTest, StoreCfgXDiffNeedsAReadableFile)
{
    auto hub = Open(DriverLine::Page);
    EXPECT_EQ(0, hub->StoreCfgXDiff(kCfgXDataValue, kCfgXInfoValue, u"C:\\nowhere\\ZQCFGX.XML"));
    // The file is readable this time, so the missing name of the data value alone makes the call
    // fail.
    EXPECT_EQ(0, hub->StoreCfgXDiff(nullptr, kCfgXInfoValue, WriteConfiguration(5).c_str()));
    // The marker is still there: neither of the failed calls stored a version.
    EXPECT_EQ(0xDEADu, StoredInfo(driver_.Printer(DriverLine::Page)));
}

TEST_F(DataManagerHubTest, DriverIniClosesSingleItems)
{
    auto hub = Open(DriverLine::Page);
    // Both items are open before the ini is changed. The later FALSE for 443 therefore comes from
    // the new entry, and it shows that the hub does not keep its first answer.
    EXPECT_EQ(TRUE, hub->IsItemAvailable(443));
    EXPECT_EQ(TRUE, hub->IsItemAvailable(451));
    SetIniValue(u"SecurityInfo", u"ConfidentialJob", u"0");
    SetIniValue(u"SecurityInfo", u"AccessControl", u"7");
    // The driver ini has the last word: an entry of 0 closes the item whatever the engine says
    // about the function.
    EXPECT_EQ(FALSE, hub->IsItemAvailable(443)) << "even though the function is selectable";
    EXPECT_EQ(0, hub->IsItemEnabledByIni(446));
    EXPECT_EQ(1, hub->IsItemEnabledByIni(447));
    EXPECT_EQ(TRUE, hub->IsItemAvailable(451));
    SetIniValue(u"OpenPlatform", u"PTUserName", u"0");
    EXPECT_EQ(0, hub->IsItemEnabledByIni(468));

    // Sub-functions of the UI information: shown ones only.
    EXPECT_EQ(TRUE, hub->IsItemAvailable(1));
    EXPECT_EQ(FALSE, hub->IsItemAvailable(600)) << "no DrvSubFunction entry";
    // Gives 500. Like 600 above it is refused, but for another reason: here the model has no such
    // function.
    EXPECT_EQ(FALSE, hub->IsItemAvailable(481 + 19)) << "a function the model lacks";
}

TEST_F(DataManagerHubTest, RegionFromTheIniWhenTheLanguageModuleCannotTell)
{
    // Removed before the hub is opened, so that the region cannot come from the language module
    // and the ini entry has to serve.
    fs::remove(DriverInstallation::DriverFolder() / "libZQLMW.so");
    auto hub = Open(DriverLine::Page);
    SetIniValue(u"Region Setting", u"Region", u"WW,US");
    WCHAR region[32] = {};
    ASSERT_EQ(1, hub->GetRegionString(region, 32));
    // The entry WW,US comes back as the single letter W.
    EXPECT_EQ(u"W", std::u16string(region));
    // The model's capabilities do not ask for a region code.
    EXPECT_EQ(0, hub->GetRegionCode());
}

TEST_F(DataManagerHubTest, PrinterInformationHelpersKeepAHeldBuffer)
{
    // Stands for information the caller already holds. The helper must refuse a pointer that is
    // not null, or it would replace a buffer that nobody could free any more.
    BYTE held[4] = {1, 2, 3, 4};
    BYTE* buffer = held;
    const HANDLE printer = driver_.Printer(DriverLine::Ink);
    EXPECT_EQ(E_INVALIDARG, DataMgr::GetPrinterInfo2(printer, &buffer));
    // Pointer and content are both checked: the refused call may neither swap the buffer nor write
    // into it.
    EXPECT_EQ(held, buffer);
    EXPECT_EQ(1, held[0]);
    EXPECT_EQ(E_INVALIDARG, DataMgr::GetDriverInfo2(nullptr, &buffer));
    EXPECT_EQ(E_INVALIDARG, DataMgr::GetPrinterInfo4(printer, nullptr));

    buffer = nullptr;
    ASSERT_EQ(S_OK, DataMgr::GetPrinterInfo2(printer, &buffer));
    // The helper allocates and the caller owns the result, to be freed with delete[]. The name
    // read next points into this block, so the owner must outlive its use.
    const std::unique_ptr<BYTE[]> info(buffer);
    EXPECT_EQ(std::u16string(kInkPrinterName), reinterpret_cast<PRINTER_INFO_2W*>(buffer)->pPrinterName);

    EXPECT_NE(nullptr, DataMgr::NewLightFilePathManagerForPrinter(printer));
    EXPECT_EQ(nullptr, DataMgr::NewLightFilePathManager(kDriverName, nullptr));
}

TEST_F(DataManagerHubTest, TheLaunchersAndTheInkStatusReaderRunOnIt)
{
    auto hub = Open(DriverLine::Ink);
    // This launcher belongs to the test and only borrows the hub, which is declared first and so
    // is destroyed last.
    CommuUtil::CExtModuleCtrlCommon launcher;
    ASSERT_TRUE(launcher.Open(driver_.Printer(DriverLine::Ink), CommuUtil::kExtNoJob, hub.get()));
    EXPECT_TRUE(launcher.IsInitialized());
    EXPECT_EQ(1033u, launcher.LanguageId());

    // The information belongs to the hub. The driver and printer names given to the status reader
    // below come from it, so the hub has to stay open meanwhile.
    const PRINTER_INFO_2W* info = hub->GetPrinterInfo2();
    ASSERT_NE(nullptr, info);
    CommuUtil::CBidiInk bidi(nullptr, hub.get(), info->pDriverName, info->pPrinterName, nullptr);
    EXPECT_TRUE(bidi.IsBound());
    // Being bound does not mean that a channel exists: without one the reader answers with its own
    // status code.
    EXPECT_EQ(CommuUtil::kChannelUnavailable, bidi.ReadStatusFromChannel(hub.get()));
    EXPECT_FALSE(bidi.HasModelInkId9(0, hub.get()));

    // The status-monitor wrapper brings the data manager's own launcher.
    ASSERT_NE(nullptr, hub->GetSTMWrapper());
    // The hub counts what it makes itself. The launcher opened above is not among them, so this
    // one came with the status-monitor wrapper.
    EXPECT_EQ(1, hub->counts.extModule);
}

TEST_F(DataManagerHubTest, TemporaryFoldersAndTheDataFolderReachTheStore)
{
    auto hub = Open(DriverLine::Page);
    CommuUtil::CRegTempPath temp;
    const HANDLE printer = driver_.Printer(DriverLine::Page);
    // Both calls need the printer as well as the hub, through which they reach the settings store;
    // the two calls below with one of them missing answer 0.
    ASSERT_EQ(1, temp.Update(printer, hub.get()));
    ASSERT_EQ(1, temp.UpdateFilesPath(printer, hub.get()));
    EXPECT_EQ(0, temp.Update(printer, nullptr));
    EXPECT_EQ(0, temp.Update(nullptr, hub.get()));

    IAUDFCtrl* store = hub->GetAUDFController();
    ASSERT_NE(nullptr, store);
    WCHAR user[MAX_PATH] = {};
    DWORD userLength = MAX_PATH;
    // The temporary folders are stored per user, so the name is needed as the subkey for the
    // queries that follow.
    ASSERT_TRUE(GetUserNameW(user, &userLength));
    for (const char16_t* name : {u"TempFilePathUser", u"TempFilePath"}) {
        WCHAR value[MAX_PATH] = {};
        // Set anew in each round, because the query takes the size of the buffer here and may
        // write the length of the value back.
        DWORD length = MAX_PATH;
        EXPECT_TRUE(store->QueryStringValue(kAUDFPrinterRoot, kDriverName, user, name, value, &length))
            << zq::WideToUtf8(name);
        EXPECT_NE(0, value[0]);
    }
    WCHAR files[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    // The data folder is stored for the driver as a whole: the user argument is null, unlike with
    // the temporary folders.
    ASSERT_TRUE(store->QueryStringValue(kAUDFPrinterRoot, kDriverName, nullptr, u"ZQFilesPath", files, &length));
    EXPECT_NE(std::u16string(files).find(u"ORVIX Universal Driver"), std::u16string::npos);
}

// Run under AddressSanitizer: every companion made, stamps set through the
// engine, everything released and made again.
TEST_F(DataManagerHubTest, EveryCompanionReleasedAndMadeAgain)
{
    // Flags of 0 allow the compiled model cache to be written, so the first round covers that as
    // well. The second round runs with NoCacheWrite, set by the Initialize at the end of the loop.
    auto hub = Open(DriverLine::Ink, 0);
    // The second round repeats the same steps on the same hub, which proves that ReleaseAll leaves
    // it fit for use again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(nullptr, hub->GetUICore());
        ASSERT_NE(nullptr, hub->GetConvDev());
        ASSERT_NE(nullptr, hub->GetConvProp());
        ASSERT_NE(nullptr, hub->GetLogPrinter());
        ASSERT_NE(nullptr, hub->GetUIInfo());
        ASSERT_NE(nullptr, hub->GetStyleTemplateManager());
        ASSERT_NE(nullptr, hub->GetUIResource());
        ASSERT_NE(nullptr, hub->GetLightUIResource());
        ASSERT_NE(nullptr, hub->GetMLManager());
        ASSERT_NE(nullptr, hub->GetSTMWrapper());
        ASSERT_NE(nullptr, hub->GetUCFileManager());
        ASSERT_NE(nullptr, hub->GetPrinterInfo4());
        // Fetched anew in each round: the manager goes away with ReleaseAll, and a pointer kept
        // from the first round would then dangle.
        Stamp::CStampManager* slot0 = hub->GetStampManager0();
        ASSERT_NE(nullptr, slot0);
        std::u16string name;
        EXPECT_TRUE(hub->GetLightUIResource()->LoadString(10001, name));
        EXPECT_TRUE(hub->GetUIResource()->LoadString(10001, name));
        EXPECT_EQ(u"ORVIX Universal", name);

        ASSERT_EQ(1, hub->SetItemValue(40, 1));
        // The length of 6 is the five letters and the terminator. The text must arrive in the
        // manager of this round, so the binding has to be connected again after the release.
        ASSERT_EQ(S_OK, hub->GetUICore()->SetStringValue(41, u"ROUND", 6, nullptr, 0));
        EXPECT_EQ(u"ROUND", slot0->GetItem(Stamp::Text).GetText());
        // The converter itself tells how large its record is, so the buffer follows the line's own
        // size and not that of a bare DEVMODEW.
        std::vector<BYTE> record(hub->GetConvDev()->GetDEVMODESize(), 0);
        ASSERT_EQ(1, hub->GetConvDev()->GetDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()),
                                                   static_cast<DWORD>(record.size())));

        hub->ReleaseAll();
        // Read through Held, since a getter would make the companion again and could never show it
        // as released.
        const auto held = hub->Held();
        EXPECT_FALSE(held.engine || held.convDev || held.coreStamp || held.stampManager0 || held.styleTemplates ||
                     held.uiResource || held.lightUIResource || held.paths || held.mlManager || held.stmWrapper ||
                     held.extModule || held.store || held.userFiles);
        // Makes the hub ready for the next round. After the last round nothing is asked for any
        // more, so the hub is destroyed initialised but without being used again.
        ASSERT_EQ(1, hub->Initialize(driver_.Printer(DriverLine::Ink), 0, nullptr, nullptr, 0, 0, nullptr,
                                     UICore::ModelLoadFlags::NoCacheWrite, 0));
    }
}
