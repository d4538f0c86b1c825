// The printer events on the sample driver: what the installation of a queue
// leaves in printer data, the settings store and the data folder, what the
// removal takes away and keeps, and the connection's cache refresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datamgr/ConvProp.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerHelpers.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/UserRecords.h"
#include "ddi/LineDataManager.h"
#include "ddi/PrinterEventSteps.h"
#include "ddi/ZQUnivDrvPrinterEventImp.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "services/QueueGuid.h"
#include "settings/UICore.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

// Runs the printer events on their implementation classes and checks what they left in the queue's
// printer data, the settings store and the data folder. A test plants its input first, chiefly the
// installer's ZQCFGX.XML in the data folder and ZQDRV.INI in the driver folder, then calls the
// event and reads the results back. The queue GUID ties the places together: it is kept in printer
// data and names both the queue's folder and a key in the store. Calls within a test work on the
// same state, so their order matters.
constexpr char16_t kStoreLibrary[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQAUDF01.DLL";
// The driver's own key in the store. A queue's keys lie below it, one named by the queue GUID and
// one by the printer name.
constexpr char16_t kDriverKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";

std::string SampleFile(const char* name) { return ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / name); }

// The sample data file without its printer category, so that the category of
// a test's configuration files decides the line.
std::string SampleIniWithoutCategory()
{
    std::string ini = SampleFile("ZQDRV.INI");
    const std::size_t at = ini.find("\nDefPrnCategory=");
    // The match starts at the newline before the entry, which stays; the erased range runs from
    // the entry's first character through its own newline. With that first newline at 10 and the
    // next at 30, the 20 characters 11 to 30 go. If the entry is the last line and has no newline,
    // the count is huge and erase stops at the end of the string.
    if (at != std::string::npos)
        ini.erase(at + 1, ini.find('\n', at + 1) - at);
    return ini;
}

// The data file with more lines in its section copied into printer data.
std::string WithPrinterDriverData(std::string ini, const std::string& lines)
{
    // The newline belongs to the search text, so the insertion lands at the start of the section's
    // first line. The lines passed in must therefore end with a newline of their own, or the last
    // would run into the entry that follows.
    const std::string section = "[PrinterDriverData]\n";
    const std::size_t at = ini.find(section);
    EXPECT_NE(at, std::string::npos);
    return ini.insert(at + section.size(), lines);
}

// Swaps the first pc attribute of the model. The 7 characters replaced are the five of the space,
// pc, equals sign and opening quote, then one digit and the closing quote, so the sample's
// category has to be a single character; the new one may be longer.
std::string WithCategory(std::string model, const std::string& category)
{
    const std::size_t at = model.find(" pc=\"");
    EXPECT_NE(at, std::string::npos);
    return model.replace(at, 7, " pc=\"" + category + "\"");
}

// Reads a value in two calls, the first with no buffer to learn the size. A missing value and one
// of zero length both come back empty, so a test that must tell them apart has to look at the
// type, which is written in either case.
std::vector<BYTE> PrinterData(HANDLE printer, const char16_t* name, DWORD* type = nullptr)
{
    DWORD needed = 0;
    DWORD kind = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(name), &kind, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (needed == 0 ||
        GetPrinterDataW(printer, const_cast<LPWSTR>(name), &kind, data.data(), needed, &needed) != ERROR_SUCCESS)
        data.clear();
    if (type != nullptr)
        *type = kind;
    return data;
}

// An ASSERT in here leaves only this helper; the calling test records the failure and goes on.
void SetBinary(HANDLE printer, const char16_t* name, const std::vector<BYTE>& data)
{
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY, const_cast<BYTE*>(data.data()),
                              static_cast<DWORD>(data.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// Empty when no GUID can be read. QueueFolder of an empty name is the data folder itself, so check
// the result before looking for, or expecting the loss of, a queue's folder.
std::u16string QueueGuid(HANDLE printer)
{
    WCHAR guid[kQueueGuidCapacity] = {};
    return ReadQueueGuid(printer, guid, kQueueGuidCapacity) ? std::u16string(guid) : std::u16string();
}

class PrinterEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        // The installation copies this file into the queue's folder beside the configuration, and
        // takes it away when the configuration carries the delete-sources mark.
        WriteFileBytes(Data("ZQUSTX.XML"), SampleFile("ZQUSTX.XML"));
        WriteFileBytes(DriverInstallation::DriverFolder() / "ZQDRV.INI", SampleIniWithoutCategory());
    }

    static fs::path Data(const std::string& name) { return DriverInstallation::DataFolder() / name; }
    static fs::path QueueFolder(const std::u16string& guid) { return Data(WideToUtf8(guid)); }

    // A new event object serves each call, so nothing kept in its members passes from one
    // installation to the next.
    BOOL Install(DriverLine line)
    {
        DDI::CZQUnivDrvPrinterEventImp events;
        return events.Initialize(const_cast<LPWSTR>(DriverInstallation::PrinterName(line)), 0);
    }
    // Runs the removal event only. The printer itself stays, which lets a test go on reading its
    // printer data and install on the same queue again.
    BOOL Remove(DriverLine line)
    {
        DDI::CZQUnivDrvPrinterEventImp events;
        return events.Delete(const_cast<LPWSTR>(DriverInstallation::PrinterName(line)), 0);
    }

    // A data manager of the line bound to the printer, for the converter's
    // checks and the model's defaults.
    std::unique_ptr<DataMgr::CDataManagerCommon> LineDataManager(int line, DriverLine printer)
    {
        auto manager = DDI::CreateLineDataManager(line);
        // EXPECT is used because gtest's ASSERT macros cannot return from a function that yields a
        // value. The null check comes first so that a failed creation is not dereferenced, but the
        // caller may then receive null.
        EXPECT_TRUE(manager && DDI::InitializeEventDataManager(*manager, driver.Printer(printer), 2));
        return manager;
    }

    // Opens the settings store for the tests to plant values before an event and to read back what
    // the event wrote or deleted.
    std::unique_ptr<AUDF::CAUDFController> Store() { return DataMgr::NewAUDFController(kStoreLibrary); }

    // Must stay ahead of the driver: the installation is built after the root and torn down before
    // it.
    ScopedSystemRoot root;
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(PrinterEventTest, InstallationGivesTheQueueItsIdentityAndItsOwnFiles)
{
    // The installer's file has one name for any line, while the queue's copy is named after the
    // line chosen, here ZQCFGXI.XML for ink.
    WriteFileBytes(Data("ZQCFGX.XML"), SampleFile("ZQCFGXI.XML"));
    WriteFileBytes(DriverInstallation::DriverFolder() / "ZQDRV.INI",
                   WithPrinterDriverData(SampleIniWithoutCategory(), "KXAPIB6Name=ZQKXB6.DLL\n"));
    ASSERT_EQ(Install(DriverLine::Ink), TRUE);
    HANDLE printer = driver.Printer(DriverLine::Ink);
    DWORD type = 0;
    const std::vector<BYTE> stored = PrinterData(printer, u"ZQPQGUID", &type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The GUID's 38 characters at two bytes each make 76; a stored terminator would make 78. Bytes
    // 74 and 75 are thus the last character, which the check below wants to be other than zero.
    ASSERT_EQ(stored.size(), 76u);
    const std::u16string guid = QueueGuid(printer);
    ASSERT_EQ(guid.size(), 38u);
    // No terminator is stored.
    EXPECT_NE(stored[74] | stored[75], 0);
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(QueueFolder(guid) / "ZQCFGXI.XML"), SampleFile("ZQCFGXI.XML")));
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(QueueFolder(guid) / "ZQUSTX.XML"), SampleFile("ZQUSTX.XML")));
    // The installer's files stay without the delete-sources mark.
    EXPECT_TRUE(fs::exists(Data("ZQCFGX.XML")));
    // The model's name is stored only along with the delete-sources mark, which the plain sample
    // does not carry.
    EXPECT_TRUE(PrinterData(printer, u"ZQMDLNAME").empty());

    const std::vector<BYTE> property = PrinterData(printer, u"ZQDeviceProperty");
    ASSERT_EQ(property.size(), static_cast<std::size_t>(ConvDev::kPropertySize));
    auto manager = LineDataManager(1, DriverLine::Ink);
    // The converter answers 3 for a record it accepts as valid; the tests below rely on the same
    // answer.
    EXPECT_EQ(manager->GetConvProp()->CheckPROPERTY(property.data(), static_cast<DWORD>(property.size())), 3);
    // Unlike the GUID, this text is stored with its terminator: ten characters and the zero make
    // 22 bytes, which is what sizeof gives for the literal.
    EXPECT_EQ(PrinterData(printer, u"KXAPIB6Name").size(), sizeof(u"ZQKXB6.DLL"));
}

TEST_F(PrinterEventTest, APrinterThatCannotBeOpenedIsAnsweredTrueAndAMissingNameFalse)
{
    DDI::CZQUnivDrvPrinterEventImp events;
    // A name that opens no printer is not treated as a failure. With a null name the answer
    // depends on the event: Initialize, AddConnection and CacheRefresh return FALSE, while Delete,
    // AttributesChanged and ConfigurationUpdate return TRUE.
    EXPECT_EQ(events.Initialize(const_cast<LPWSTR>(u"No Such Printer"), 0), TRUE);
    EXPECT_EQ(events.Initialize(nullptr, 0), FALSE);
    EXPECT_EQ(events.Delete(nullptr, 0), TRUE);
    EXPECT_EQ(events.AddConnection(nullptr, 0), FALSE);
    EXPECT_EQ(events.CacheRefresh(nullptr, 0), FALSE);
    EXPECT_EQ(events.AttributesChanged(nullptr, 0, 0), TRUE);
    EXPECT_EQ(events.ConfigurationUpdate(nullptr, 0), TRUE);
    // The removal without a name must return before it creates the backup folder.
    EXPECT_FALSE(fs::exists(Data("BackUpAdminData")));
}

TEST_F(PrinterEventTest, AValidStoredDevicePropertyIsLeftAlone)
{
    ASSERT_EQ(Install(DriverLine::Ink), TRUE);
    HANDLE printer = driver.Printer(DriverLine::Ink);
    std::vector<BYTE> property = PrinterData(printer, u"ZQDeviceProperty");
    auto manager = LineDataManager(1, DriverLine::Ink);
    ConvDev::IConvProp* convert = manager->GetConvProp();
    const auto size = static_cast<DWORD>(property.size());
    // The item is set through the converter, and the record must still check as 3 afterwards. A
    // record that had become invalid would be open to replacement, and the comparison at the end
    // would no longer test the rule.
    ASSERT_NE(convert->SetPROPERTYItem(property.data(), size, 164, 1), 0);
    ASSERT_EQ(convert->CheckPROPERTY(property.data(), size), 3);
    SetBinary(printer, u"ZQDeviceProperty", property);
    ASSERT_EQ(Install(DriverLine::Ink), TRUE);
    EXPECT_EQ(PrinterData(printer, u"ZQDeviceProperty"), property);
}

TEST_F(PrinterEventTest, ThePreviewSwitchIsWrittenOnlyWhenAbsent)
{
    ASSERT_EQ(Install(DriverLine::Ink), TRUE);
    auto store = Store();
    ASSERT_NE(store, nullptr);
    // Starts at a number the installation does not write, so a query that succeeded without
    // filling it would be noticed.
    DWORD value = 99;
    ASSERT_TRUE(store->QueryDWORDValue(u"SOFTWARE\\ORVIX\\PRINTER\\", u"ORVIX Universal Driver", nullptr,
                                       u"PRINTPREVIEWOFF", &value));
    auto manager = LineDataManager(1, DriverLine::Ink);
    DWORD arranger = 9, preview = 9;
    manager->GetUICore()->GetCurrentElementId(112, &arranger, 1);
    manager->GetUICore()->GetCurrentElementId(113, &preview, 1);
    // The switch is expected to be 1 only if both items stand at element 0, and 0 otherwise. Both
    // variables start at 9, so an item that was not read counts as not zero.
    EXPECT_EQ(value, arranger == 0 && preview == 0 ? 1u : 0u);

    // The installation itself writes 0 or 1, so a 7 that outlives the second run shows that a
    // present value was not touched.
    ASSERT_TRUE(
        store->SetDWORDValue(u"SOFTWARE\\ORVIX\\PRINTER\\", u"ORVIX Universal Driver", nullptr, u"PRINTPREVIEWOFF", 7));
    ASSERT_EQ(Install(DriverLine::Ink), TRUE);
    ASSERT_TRUE(store->QueryDWORDValue(u"SOFTWARE\\ORVIX\\PRINTER\\", u"ORVIX Universal Driver", nullptr,
                                       u"PRINTPREVIEWOFF", &value));
    EXPECT_EQ(value, 7u);
}

TEST_F(PrinterEventTest, TheDataFoldersCategoryWinsOverTheIniWhichWinsOverTheDriverFolders)
{
    // Later sources override earlier ones: driver folder, then ini, then data folder. With 2, 3
    // and 1 the data folder decides and the copy is ZQCFGXI.XML; with 2, 3 and 9 the 9 is passed
    // over and the ini's 3 gives ZQCFGXL.XML. With 7, none and 0 no source counts and the choice
    // stays at ink. The value 0x2 shows that the ini also accepts hexadecimal.
    struct Row {
        const char* driverFolder; // the driver folder's configuration's category, or none
        const char* ini;          // DefPrnCategory, or none
        const char* dataFolder;   // the installer's configuration's category
        const char* queueCopy;    // the name its per-queue copy takes: the line chosen
    };
    // A category other than 1, 2 and 3 leaves the choice as it was.
    for (const Row& row : {Row{"2", nullptr, "9", "ZQCFGXP.XML"}, Row{"2", "3", "9", "ZQCFGXL.XML"},
                           Row{"2", "3", "1", "ZQCFGXI.XML"}, Row{nullptr, "0x2", "9", "ZQCFGXP.XML"},
                           Row{"7", nullptr, "0", "ZQCFGXI.XML"}, Row{"1", "2", "3", "ZQCFGXL.XML"}}) {
        SCOPED_TRACE(row.queueCopy);
        std::string ini = SampleIniWithoutCategory();
        // The 13 characters replaced are the section header with its newline, which is written
        // back with the category as the section's first entry.
        if (row.ini != nullptr)
            ini.replace(ini.find("[PrnterInfo]\n"), 13, std::string("[PrnterInfo]\nDefPrnCategory=") + row.ini + "\n");
        WriteFileBytes(DriverInstallation::DriverFolder() / "ZQDRV.INI", ini);
        // Takes away the file of the row before. Otherwise the row without a driver folder
        // category would still find the earlier 2 and could pass for the wrong reason.
        fs::remove(DriverInstallation::DriverFolder() / "ZQCFGX.XML");
        if (row.driverFolder != nullptr)
            WriteFileBytes(DriverInstallation::DriverFolder() / "ZQCFGX.XML",
                           WithCategory(SampleFile("ZQCFGXI.XML"), row.driverFolder));
        WriteFileBytes(Data("ZQCFGX.XML"), WithCategory(SampleFile("ZQCFGXI.XML"), row.dataFolder));
        // The page printer is used for every row, also where ink or the third line is expected, so
        // the categories and not the printer decide.
        ASSERT_EQ(Install(DriverLine::Page), TRUE);
        const fs::path queue = QueueFolder(QueueGuid(driver.Printer(DriverLine::Page)));
        // Exactly one of the three names may exist, so a copy under a second name fails as well.
        for (const char* name : {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML"})
            EXPECT_EQ(fs::exists(queue / name), std::string(name) == row.queueCopy) << name;
    }
}

TEST_F(PrinterEventTest, TheDeleteSourcesMarkTakesTheInstallersFilesAndNamesTheModel)
{
    std::string model = SampleFile("ZQCFGXI.XML");
    // The 11 characters are the whole element. 0x105 keeps the sample's 5 and adds bit 0x100,
    // which is the delete-sources mark.
    model.replace(model.find("<CD v=\"5\"/>"), 11, "<CD v=\"0x105\"/>");
    WriteFileBytes(Data("ZQCFGX.XML"), model);
    ASSERT_EQ(Install(DriverLine::Ink), TRUE);
    EXPECT_FALSE(fs::exists(Data("ZQCFGX.XML")));
    EXPECT_FALSE(fs::exists(Data("ZQUSTX.XML")));
    HANDLE printer = driver.Printer(DriverLine::Ink);
    // The copy equals the changed model although the source is gone, so the copy has to be made
    // before the deletion.
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(QueueFolder(QueueGuid(printer)) / "ZQCFGXI.XML"), model));
    const std::vector<BYTE> name = PrinterData(printer, u"ZQMDLNAME");
    const std::u16string expected = u"ORVIX Ink Model";
    // This value includes its terminator: 15 characters and the zero make 32 bytes. The string
    // built from the raw pointer below depends on that zero.
    ASSERT_EQ(name.size(), (expected.size() + 1) * 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.data())), expected);
}

TEST_F(PrinterEventTest, RemovalKeepsTheAdministratorDataAndTakesTheQueuesFilesAndKeys)
{
    ASSERT_EQ(Install(DriverLine::Ink), TRUE);
    HANDLE printer = driver.Printer(DriverLine::Ink);
    const std::u16string guid = QueueGuid(printer);
    ASSERT_FALSE(guid.empty());
    ASSERT_TRUE(fs::exists(QueueFolder(guid)));
    // The installation did not make this folder; it is planted so that the removal has a converted
    // image of the queue to clear.
    fs::create_directories(Data("ConvBinData") / WideToUtf8(guid));
    WriteFileBytes(Data("ConvBinData") / WideToUtf8(guid) / "ZQCFGB.BIN", "image");
    auto store = Store();
    // Settings can lie under the queue's GUID or under the printer's name. One value is planted
    // under each, and the removal has to take both keys.
    ASSERT_TRUE(store->SetDWORDAt((std::u16string(kDriverKey) + u"\\" + guid).c_str(), u"V", 1));
    ASSERT_TRUE(store->SetDWORDAt((std::u16string(kDriverKey) + u"\\Ink Printer").c_str(), u"V", 1));
    const std::vector<BYTE> admin = {1, 2, 3, 4, 5};
    SetBinary(printer, u"ZQAdminUCFData", admin);

    ASSERT_EQ(Remove(DriverLine::Ink), TRUE);
    EXPECT_FALSE(fs::exists(QueueFolder(guid)));
    EXPECT_FALSE(fs::exists(Data("ConvBinData") / WideToUtf8(guid)));
    DWORD value = 0;
    EXPECT_FALSE(store->QueryDWORDAt((std::u16string(kDriverKey) + u"\\" + guid).c_str(), u"V", &value));
    EXPECT_FALSE(store->QueryDWORDAt((std::u16string(kDriverKey) + u"\\Ink Printer").c_str(), u"V", &value));
    // The backup is named after the printer and not the GUID, since a new queue of the same name
    // has to find it once the old GUID's folder is gone.
    const fs::path backup = Data("BackUpAdminData") / "Ink Printer.UCB";
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(backup), std::string("\1\2\3\4\5")));

    // A new queue of the same name takes the administrator data back.
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ZQAdminUCFData"));
    // The value was deleted just before, so the data found now can only come from the backup.
    // Restoring uses the backup up: the file must be gone afterwards.
    ASSERT_EQ(Install(DriverLine::Ink), TRUE);
    EXPECT_EQ(PrinterData(printer, u"ZQAdminUCFData"), admin);
    EXPECT_FALSE(fs::exists(backup));
}

TEST_F(PrinterEventTest, RemovalWithoutAQueueGuidDeletesNothingShared)
{
    auto store = Store();
    ASSERT_TRUE(store->SetDWORDAt(kDriverKey, u"Shared", 1));
    WriteFileBytes(Data("keep.txt"), "shared");
    HANDLE printer = driver.Printer(DriverLine::Ink);
    // None of these may be used as a folder or key name. Joined to the data folder, a single dot
    // is that folder itself and the one with two dots leaves it, so a removal that trusted them
    // would take files shared by all queues.
    for (const std::u16string& stored : {std::u16string(), std::u16string(u"..\\x"), std::u16string(u".")}) {
        SCOPED_TRACE(WideToUtf8(stored));
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQPQGUID"), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(stored.c_str())),
                                  static_cast<DWORD>(stored.size() * 2)),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ASSERT_EQ(Remove(DriverLine::Ink), TRUE);
        DWORD value = 0;
        EXPECT_TRUE(store->QueryDWORDAt(kDriverKey, u"Shared", &value));
        EXPECT_EQ(ReadFileBytes(Data("keep.txt")), "shared");
        EXPECT_TRUE(fs::exists(Data("ZQCFGXI.XML")));
    }
}

TEST_F(PrinterEventTest, AClientQueueGetsNoIdentityButTheClientItems)
{
    ASSERT_EQ(AddPortEntry(u"Client:1", u"Local Port"), static_cast<DWORD>(ERROR_SUCCESS));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Client Queue");
    info.pDriverName = const_cast<LPWSTR>(kDriverName);
    info.pPortName = const_cast<LPWSTR>(u"Client:1");
    // This attribute together with the Client port makes up the client queue the test is about.
    info.Attributes = PRINTER_ATTRIBUTE_TS;
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(printer, nullptr);
    // Clears values that may already be there after the queue was added, so that what is found
    // later was written by the Initialize call below.
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ZQPQGUID"));
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ZQDeviceProperty"));
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileInfo"));
    fs::create_directories(Data("BackUpAdminData"));
    // Administrator data is restored for a client queue too, although the removal at the end of
    // the test must not save any.
    WriteFileBytes(Data("BackUpAdminData") / "Client Queue.UCB", "kept");
    // Category 3 puts the queue on the third line, the line of the data manager that reads the
    // property below.
    WriteFileBytes(DriverInstallation::DriverFolder() / "ZQCFGX.XML", WithCategory(SampleFile("ZQCFGXI.XML"), "3"));

    DDI::CZQUnivDrvPrinterEventImp events;
    ASSERT_EQ(events.Initialize(const_cast<LPWSTR>(u"Client Queue"), 0), TRUE);
    EXPECT_TRUE(PrinterData(printer, u"ZQPQGUID").empty());
    EXPECT_TRUE(PrinterData(printer, u"ZQCFGXFileInfo").empty());
    EXPECT_EQ(PrinterData(printer, u"ZQAdminUCFData"), std::vector<BYTE>({'k', 'e', 'p', 't'}));
    EXPECT_FALSE(fs::exists(Data("BackUpAdminData") / "Client Queue.UCB"));
    std::vector<BYTE> property = PrinterData(printer, u"ZQDeviceProperty");
    ASSERT_EQ(property.size(), static_cast<std::size_t>(ConvDev::kPropertySize));
    auto manager = DDI::CreateLineDataManager(3);
    ASSERT_TRUE(DDI::InitializeEventDataManager(*manager, printer, 2));
    struct Item {
        DWORD id;
        LONG value;
    };
    for (const Item& item : {Item{166, 0xFFFF}, Item{164, 1}, Item{162, 1}, Item{163, 1}, Item{165, 1}, Item{168, 1},
                             Item{198, 1}, Item{167, 5}}) {
        // No row expects -1, so a call that reports success without writing the value fails the
        // comparison.
        LONG value = -1;
        ASSERT_NE(manager->GetConvProp()->GetPROPERTYItem(property.data(), static_cast<DWORD>(property.size()), item.id,
                                                          &value),
                  0)
            << item.id;
        EXPECT_EQ(value, item.value) << item.id;
    }

    // Its removal keeps no backup.
    SetBinary(printer, u"ZQAdminUCFData", {9});
    // There is administrator data again at this point, so the missing backup comes from the kind
    // of queue and not from having nothing to save.
    ASSERT_EQ(events.Delete(const_cast<LPWSTR>(u"Client Queue"), 0), TRUE);
    EXPECT_FALSE(fs::exists(Data("BackUpAdminData") / "Client Queue.UCB"));
    // The handle came from this test's own AddPrinterW and not from the fixture, so it is closed
    // here.
    ClosePrinter(printer);
}

TEST_F(PrinterEventTest, ARemoteConnectionsRefreshDropsItsCachedConfiguration)
{
    HANDLE printer = driver.Printer(DriverLine::Ink);
    struct Row {
        const char16_t* name;
        bool dropped;
    };
    // Both rows work on the same local printer and the same files; only the name passed to the
    // event differs, so the leading server part alone decides whether the cache is dropped.
    for (const Row& row : {Row{u"\\\\server\\Ink Printer", true}, Row{u"Ink Printer", false}}) {
        SCOPED_TRACE(WideToUtf8(row.name));
        DWORD none = 0;
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileInfo"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&none), sizeof(none)),
                  static_cast<DWORD>(ERROR_SUCCESS));
        fs::create_directories(Data("ConvBinData"));
        WriteFileBytes(Data("ConvBinData") / "ZQCFGX.XML", "configuration");
        WriteFileBytes(Data("ConvBinData") / "ZQCFGB.BIN", "image");
        auto manager = DDI::CreateLineDataManager(1);
        DDI::CZQCommonDrvPrinterEventImp events;
        // The event gets its data manager and printer handle from here, so the remote name never
        // has to be opened. Both must outlive the call, as raw values are passed.
        events.SetContext(manager.get(), printer);
        EXPECT_EQ(events.CacheRefresh(const_cast<LPWSTR>(row.name), 0), TRUE);
        EXPECT_EQ(fs::exists(Data("ConvBinData") / "ZQCFGX.XML"), !row.dropped);
        if (row.dropped) {
            // Checked only for the remote name; for the local one the configuration file stands
            // for the cache.
            EXPECT_FALSE(fs::exists(Data("ConvBinData") / "ZQCFGB.BIN"));
        }
    }
}

TEST_F(PrinterEventTest, TheInstallationSavesTheUserRecordOnlyWhenTheSummaryAsksForIt)
{
    struct Row {
        const char* caps2; // the summary's second capability word
        bool saved;
    };
    // Bits 0 and 2 together ask for it; the job-user switch is on by default.
    for (const Row& row : {Row{"0x7", true}, Row{"0x5", true}, Row{"0x3", false}, Row{"0x4", false}}) {
        SCOPED_TRACE(row.caps2);
        std::string model = SampleFile("ZQCFGXI.XML");
        const std::string caps = "<PC2 v=\"0x7\"/>";
        ASSERT_NE(model.find(caps), std::string::npos);
        model.replace(model.find(caps), caps.size(), std::string("<PC2 v=\"") + row.caps2 + "\"/>");
        const std::string jobUser =
            "<F f=\"192\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Print-Time Authentication</N>\n      "
            "<E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\"><N li=\"1033\">On</N></E>";
        // The search text has to match the sample down to line breaks and indentation. If the
        // sample is laid out anew, the test stops here instead of running with an unchanged model.
        ASSERT_NE(model.find(jobUser), std::string::npos);
        // Moves the default mark of feature 192 from Off to On, so that the capability bits are
        // all that differs between the rows.
        model.replace(model.find(jobUser), jobUser.size(),
                      "<F f=\"192\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Print-Time Authentication</N>\n      "
                      "<E e=\"0\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\" D=\"t\"><N li=\"1033\">On</N></E>");
        WriteFileBytes(Data("ZQCFGX.XML"), model);
        HANDLE printer = driver.Printer(DriverLine::Ink);
        // A record saved by an earlier row would otherwise still be found in the rows that expect
        // none.
        DeletePrinterDataW(printer, const_cast<LPWSTR>(DataMgr::kUserAuthValue));
        ASSERT_EQ(Install(DriverLine::Ink), TRUE);
        DataMgr::SUserRecord record{};
        EXPECT_EQ(DataMgr::ReadPrinterUserRecord(printer, record), row.saved);
    }
}

} // namespace
} // namespace zq::test
