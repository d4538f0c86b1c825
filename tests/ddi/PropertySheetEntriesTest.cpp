// The document and device property sheets of the sample driver as the
// common property sheet UI opens them: arguments, header, opening over the
// universal UI data package, the end of a sheet, and what a confirmed device
// sheet stores in the printer's device-property record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "datamgr/ConvProp.h"
#include "datamgr/DataManagerUniv.h"
#include "ddi/ModuleInstance.h"
#include "ddi/PropertySheetSteps.h"
#include "ddi/ZQUnivDDI.h"
#include "ddi/ZQUnivDrvDevicePropertySheetsImp.h"
#include "ddi/ZQUnivDrvDocumentPropertySheetsImp.h"
#include "platform/WinError.h"
#include "tests/ddi/SheetFixture.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/PropertySheetsManagerUniv.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace {

using namespace zq::test;

// Byte length at which the tests build, store and read back the device-property record.
constexpr DWORD kPropertySize = 1616;

// The device sheet with the spooler's record write and directory update
// seen (and the write refused when the test says so).
class CTestDeviceSheets : public DDI::CZQUnivDrvDevicePropertySheetsImp {
public:
    // Static because ShowDeviceSheet makes a new object for each reason; a member count would be
    // lost between two calls. SetUp resets both values.
    static inline int publishes = 0;
    static inline bool refuseStore = false;

protected:
    DWORD StoreDeviceProperty(HANDLE printer, BYTE* record, DWORD size) override
    {
        // Returns before the base call, so a refused record leaves the printer's data as they
        // were.
        if (refuseStore)
            return ERROR_ACCESS_DENIED;
        return CZQUnivDrvDevicePropertySheetsImp::StoreDeviceProperty(printer, record, size);
    }
    BOOL PublishPrinter(HANDLE printer) override
    {
        // Counted before the base call, so an attempt counts whatever the spooler then answers.
        ++publishes;
        return CZQUnivDrvDevicePropertySheetsImp::PublishPrinter(printer);
    }
};

// Routes one sheet callback to the method for its reason, as the driver entry would, but on an
// object the test supplies. A reason without a case of its own ends in GetIcon.
template <class Sheets, class Header>
LONG Dispatch(Sheets& sheets, PPROPSHEETUI_INFO info, Header* header, LPARAM lParam)
{
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: return sheets.Init(info, header);
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return sheets.GetInfoHeader(info, header, lParam);
    case PROPSHEETUI_REASON_DESTROY: return sheets.Destroy(info, header, lParam);
    case PROPSHEETUI_REASON_SET_RESULT: return sheets.SetResult(info, header, lParam);
    default: return sheets.GetIcon(info, header, lParam);
    }
}

// A package over a data manager the test made, without a UI manager.
class CTestPackage : public UIProc::CUIDataPackageCommon {
public:
    // The data manager moves into a UI view that the package owns, so its life ends with the
    // package. The package is complete once constructed, which is why Initialize has nothing to
    // open and just answers 1.
    explicit CTestPackage(std::unique_ptr<DataMgr::CDataManagerCommon> dataManager)
    {
        Fill(std::make_unique<UIProc::CDataManagerUIView>(std::move(dataManager)), nullptr);
    }
    int Initialize(HANDLE, LPCWSTR, DWORD, DWORD) override { return 1; }
};

// Stands in for the manager that Init would leave in UserData, so that SetResult can be called
// without opening a sheet first.
class CTestSheets : public UIProc::CPropertySheetsManagerCommon {
public:
    explicit CTestSheets(std::unique_ptr<DataMgr::CDataManagerCommon> dataManager)
    {
        SetPackage(std::make_unique<CTestPackage>(std::move(dataManager)));
    }
    int Initialize(HANDLE, LPCWSTR, DWORD, DWORD) override { return 1; }
};

// Gives the tests three ways to look at the printer from outside the sheet (stored record,
// presence of a value, published attribute) and one way to run a whole device sheet on it.
class PropertySheetEntries : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // The statics outlive a single test, so a refusal or a count left by one test would
        // otherwise reach the next.
        CTestDeviceSheets::publishes = 0;
        CTestDeviceSheets::refuseStore = false;
    }

    // The printer's stored record; empty when there is none.
    std::vector<BYTE> StoredProperty(DriverLine line)
    {
        std::vector<BYTE> record(kPropertySize);
        DWORD type = 0;
        DWORD read = 0;
        if (GetPrinterDataW(Printer(line), const_cast<LPWSTR>(u"ZQDeviceProperty"), &type, record.data(), kPropertySize,
                            &read) != ERROR_SUCCESS)
            return {};
        // Cut to the bytes really read, so that callers can check the stored size; an answer other
        // than ERROR_SUCCESS gives an empty vector instead.
        record.resize(read);
        return record;
    }
    bool HasPrinterData(DriverLine line, const char16_t* name)
    {
        BYTE byte = 0;
        DWORD type = 0;
        DWORD needed = 0;
        // Asks with a buffer of zero bytes, since only the presence of the value matters. A value
        // that exists then shows up as success, as ERROR_MORE_DATA or as a needed size above zero.
        const DWORD rc = GetPrinterDataW(Printer(line), const_cast<LPWSTR>(name), &type, &byte, 0, &needed);
        return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA || needed != 0;
    }
    bool Published(DriverLine line)
    {
        DWORD needed = 0;
        // The first call has no buffer and serves to learn the size; the second one fills a buffer
        // of that size. If the second fails, the printer counts as not published.
        GetPrinterW(Printer(line), 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (!GetPrinterW(Printer(line), 2, info.data(), needed, &needed))
            return false;
        return (reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Attributes & PRINTER_ATTRIBUTE_PUBLISHED) != 0;
    }
    // A device sheet of the printer opened with the test's device object for
    // every reason, confirmed or cancelled by the script.
    LONG ShowDeviceSheet(DriverLine line, SSheetRun& run, const std::function<void(HWND)>& script)
    {
        // Kept in the fixture and not in a local, because the function stored in run.sheet refers
        // to it and run belongs to the caller, so it outlives this call.
        header = DEVICEPROPERTYHEADER{sizeof(DEVICEPROPERTYHEADER), 0, Printer(line),
                                      const_cast<LPWSTR>(DriverInstallation::PrinterName(line))};
        run.sheet = [this](PPROPSHEETUI_INFO info, LPARAM lParam) {
            // A new object for each reason, so whatever the sheet must remember between INIT,
            // SET_RESULT and DESTROY has to travel in info and not in members of the object.
            CTestDeviceSheets sheets;
            return Dispatch(sheets, info, &header, lParam);
        };
        return ShowSheet(run, reinterpret_cast<LPARAM>(&header), script);
    }

    DEVICEPROPERTYHEADER header{};
};

TEST_F(PropertySheetEntries, MissingArgumentsAndObjectsAnswerMinusOne)
{
    DDI::CZQUnivDrvDevicePropertySheetsImp device;
    DDI::CZQUnivDrvDocumentPropertySheetsImp document;
    PROPSHEETUI_INFO info{};
    // The headers are present but carry no printer handle, so Init is tried with a missing info, a
    // missing header and a missing printer in turn.
    DEVICEPROPERTYHEADER withoutPrinter{sizeof(DEVICEPROPERTYHEADER), 0, nullptr, nullptr};
    DOCUMENTPROPERTYHEADER documentWithoutPrinter{};
    SETRESULT_INFO result{};
    EXPECT_EQ(device.Init(nullptr, &withoutPrinter), -1);
    EXPECT_EQ(device.Init(&info, nullptr), -1);
    EXPECT_EQ(device.Init(&info, &withoutPrinter), -1);
    EXPECT_EQ(document.Init(nullptr, &documentWithoutPrinter), -1);
    EXPECT_EQ(document.Init(&info, nullptr), -1);
    EXPECT_EQ(document.Init(&info, &documentWithoutPrinter), -1);
    // The refused Init calls must not leave a value here, because the later reasons take UserData
    // for the manager.
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(device.SetResult(&info, &withoutPrinter, reinterpret_cast<LPARAM>(&result)), -1);
    EXPECT_EQ(device.SetResult(&info, nullptr, reinterpret_cast<LPARAM>(&result)), -1);
    // An lParam of 0 means there is no SETRESULT_INFO to read the result from; the call must
    // refuse before it looks for a manager.
    EXPECT_EQ(document.SetResult(&info, &documentWithoutPrinter, 0), -1);
    // No manager in UserData: nothing to store into, nothing to destroy.
    EXPECT_EQ(document.SetResult(&info, &documentWithoutPrinter, reinterpret_cast<LPARAM>(&result)), -1);
    EXPECT_EQ(device.Destroy(&info, &withoutPrinter, 0), -1);
    EXPECT_EQ(document.Destroy(&info, &documentWithoutPrinter, 0), -1);
    EXPECT_EQ(device.Destroy(nullptr, nullptr, 0), -1);
    // Here the lParam is the header to fill in, and 0 gives the method nothing to write to.
    EXPECT_EQ(device.GetInfoHeader(&info, &withoutPrinter, 0), -1);
    EXPECT_EQ(document.GetInfoHeader(&info, nullptr, 0), -1);
    EXPECT_EQ(device.GetIcon(&info, &withoutPrinter, 0), -1);
    EXPECT_EQ(document.GetIcon(&info, &documentWithoutPrinter, 0), -1);
}

TEST_F(PropertySheetEntries, TheInfoHeaderNamesThePrinterAndTheModule)
{
    // A made-up handle that is merely compared. The module instance is shared by the whole
    // process, so it is set back to null at the end of the test.
    DDI::SetModuleInstance(reinterpret_cast<HINSTANCE>(0x5a00));
    PROPSHEETUI_INFO info{};
    PROPSHEETUI_INFO_HEADER infoHeader{};
    // Set to a value other than the expected 0, so the check below proves that the call wrote the
    // member.
    infoHeader.IconID = 99;
    DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), 0, Printer(DriverLine::Ink),
                                const_cast<LPWSTR>(kInkPrinterName)};
    DDI::CZQUnivDrvDevicePropertySheetsImp deviceSheets;
    EXPECT_EQ(deviceSheets.GetInfoHeader(&info, &device, reinterpret_cast<LPARAM>(&infoHeader)), 1);
    EXPECT_EQ(infoHeader.Flags, 4);
    // Compares the pointers and not the text: the title is the caller's own string, which must
    // therefore stay alive as long as the info header is used.
    EXPECT_EQ(infoHeader.pTitle, device.pszPrinterName);
    EXPECT_EQ(infoHeader.hInst, reinterpret_cast<HINSTANCE>(0x5a00));
    EXPECT_EQ(infoHeader.IconID, 0u);

    // This header has a printer name but no printer handle, which shows that the title can be
    // given without opening the printer.
    DOCUMENTPROPERTYHEADER document{};
    document.pszPrinterName = const_cast<LPWSTR>(kPagePrinterName);
    infoHeader = PROPSHEETUI_INFO_HEADER{};
    DDI::CZQUnivDrvDocumentPropertySheetsImp documentSheets;
    EXPECT_EQ(documentSheets.GetInfoHeader(&info, &document, reinterpret_cast<LPARAM>(&infoHeader)), 1);
    EXPECT_EQ(infoHeader.pTitle, document.pszPrinterName);
    DDI::SetModuleInstance(nullptr);
}

TEST_F(PropertySheetEntries, AFailedInitLeavesNoManagerBehind)
{
    // Without the help module the UI manager of the package cannot be bound.
    std::filesystem::remove(DriverInstallation::DriverFolder() / "ZQHELPM.DLL");
    PROPSHEETUI_INFO info{};
    // Starts non-zero so that the 0 expected afterwards proves Init cleared it. A stale value
    // would be taken for a manager pointer by SetResult or Destroy.
    info.UserData = 0x1234;
    DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), 0, Printer(DriverLine::Page),
                                const_cast<LPWSTR>(kPagePrinterName)};
    DDI::CZQUnivDrvDevicePropertySheetsImp deviceSheets;
    EXPECT_EQ(deviceSheets.Init(&info, &device), -1);
    EXPECT_EQ(info.UserData, 0u);

    // Set again because the device sheet's failed Init has just cleared it; the document sheet has
    // to clear it by itself.
    info.UserData = 0x1234;
    DOCUMENTPROPERTYHEADER document{};
    document.hPrinter = Printer(DriverLine::Page);
    document.pszPrinterName = const_cast<LPWSTR>(kPagePrinterName);
    DDI::CZQUnivDrvDocumentPropertySheetsImp documentSheets;
    EXPECT_EQ(documentSheets.Init(&info, &document), -1);
    EXPECT_EQ(info.UserData, 0u);
}

TEST_F(PropertySheetEntries, TheDocumentSheetOpensOverThePackageOfThePrintersLine)
{
    struct Row {
        DriverLine printer;
        WORD storedLine; // 0: no record
        int managerLine;
        DWORD mode;
        DWORD mayChange;
    };
    const Row rows[] = {
        {DriverLine::Page, 0, DataMgr::kProductLinePage, DM_IN_BUFFER, 1},
        {DriverLine::Ink, 1, DataMgr::kProductLineInk, DDI::kNoPermissionMode, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.managerLine);
        if (row.storedLine) {
            ASSERT_TRUE(driver_.StoreProductLine(row.printer, row.storedLine)) << driver_.Error();
        }
        DOCUMENTPROPERTYHEADER document{};
        document.cbSize = sizeof(document);
        document.hPrinter = Printer(row.printer);
        document.pszPrinterName = const_cast<LPWSTR>(DriverInstallation::PrinterName(row.printer));
        document.fMode = row.mode;
        SSheetRun run;
        // Taken at INIT, once the entry has put the manager into info. It is used while the sheet
        // is open, before DESTROY ends the manager's life.
        UIProc::CPropertySheetsManagerCommon* opened = nullptr;
        run.sheet = [&](PPROPSHEETUI_INFO info, LPARAM lParam) {
            DDI::CZQUnivDDI entry;
            const LONG answer = entry.DocumentPropertySheets(info, lParam);
            if (info->Reason == PROPSHEETUI_REASON_INIT)
                opened = DDI::SheetsManagerOf(info);
            return answer;
        };
        int line = 0;
        // Neither 99 nor the -1 below is an expected answer, so they show up in the checks if the
        // script finds no package.
        DWORD mayChange = 99;
        int switchToSame = -1;
        ShowSheet(run, reinterpret_cast<LPARAM>(&document), [&](HWND sheet) {
            if (auto* package = opened ? dynamic_cast<UIProc::CUIDataPackageUniv*>(opened->GetPackage()) : nullptr) {
                line = package->GetDataManagerUniv()->GetProductLine();
                mayChange = package->GetUIProcManager()->MayChangeSettings();
                switchToSame = package->SwitchProductLine(static_cast<DWORD>(line), 1);
            }
            // Outside the condition, so that the sheet is closed even if no manager or package was
            // found; otherwise the test would wait on an open sheet.
            PressCancel(sheet);
        });
        EXPECT_EQ(AnswersOf(run, PROPSHEETUI_REASON_INIT), std::vector<LONG>{1});
        EXPECT_GT(run.pagesAdded, 0);
        EXPECT_EQ(line, row.managerLine);
        EXPECT_EQ(mayChange, row.mayChange);
        EXPECT_EQ(switchToSame, 0) << "the package already serves that line";
        EXPECT_EQ(AnswersOf(run, PROPSHEETUI_REASON_GET_INFO_HEADER), std::vector<LONG>{1});
        EXPECT_EQ(AnswersOf(run, PROPSHEETUI_REASON_DESTROY), std::vector<LONG>{1});
        EXPECT_TRUE(AnswersOf(run, PROPSHEETUI_REASON_SET_RESULT).empty()) << "cancelled";
    }
}

TEST_F(PropertySheetEntries, PrinterPropertiesReachesTheDeviceSheetsInit)
{
    // The answer is the result the sheet stored: OK when confirmed.
    struct Row {
        void (*script)(HWND);
        BOOL answer;
    };
    // Both endings are needed: cancelling must give FALSE and confirming TRUE, so a constant
    // answer cannot pass.
    for (const Row row : {Row{PressCancel, FALSE}, Row{PressOk, TRUE}}) {
        SCOPED_TRACE(row.answer);
        SSheetRun run;
        run.sheet = [](PPROPSHEETUI_INFO info, LPARAM lParam) {
            DDI::CZQUnivDDI entry;
            return entry.DevicePropertySheets(info, lParam);
        };
        // PrinterProperties takes a plain function, which cannot carry a capture, so
        // RunSheetFunction finds the run through this global. It is cleared after the call because
        // run ends with the loop pass.
        g_sheetRun = &run;
        // Queued before the call, since PrinterProperties comes back only when the sheet has been
        // closed.
        zq::ui::QueuePropertySheetScript(row.script);
        DDI::CZQUnivDDI entry;
        EXPECT_EQ(entry.PrinterProperties(nullptr, Printer(DriverLine::Page), RunSheetFunction), row.answer);
        g_sheetRun = nullptr;
        EXPECT_EQ(AnswersOf(run, PROPSHEETUI_REASON_INIT), std::vector<LONG>{1});
        EXPECT_GT(run.pagesAdded, 0) << "the device pages came through the sheet callback";
        EXPECT_EQ(AnswersOf(run, PROPSHEETUI_REASON_DESTROY), std::vector<LONG>{1});
    }
}

TEST_F(PropertySheetEntries, SetResultBeforeAnyApplyCopiesTheResultAndSavesOnlyTheUserRecord)
{
    // Builds the state of a sheet in which a setting was changed but no page was applied, then
    // calls SetResult directly, first for the device and then for the document sheet.
    auto hub = Open(DriverLine::Ink);
    ASSERT_EQ(hub->SetItemValue(192, 1), 1) << "the job user switch on, kept printer-wide";
    CTestSheets sheets(std::move(hub));
    PROPSHEETUI_INFO info{};
    // Cast to the base class before it becomes a number, because the number is read back as a base
    // pointer. The manager stays a local of the test; UserData only refers to it.
    info.UserData = reinterpret_cast<ULONG_PTR>(static_cast<UIProc::CPropertySheetsManagerCommon*>(&sheets));
    DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), 0, Printer(DriverLine::Ink),
                                const_cast<LPWSTR>(kInkPrinterName)};
    SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
    // Absent beforehand, so its presence after SetResult can come from that call alone.
    EXPECT_FALSE(HasPrinterData(DriverLine::Ink, u"Data002"));
    CTestDeviceSheets deviceSheets;
    EXPECT_EQ(deviceSheets.SetResult(&info, &device, reinterpret_cast<LPARAM>(&result)), 1);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
    EXPECT_TRUE(HasPrinterData(DriverLine::Ink, u"Data002")) << "the summary asks for the job user record";
    EXPECT_TRUE(StoredProperty(DriverLine::Ink).empty()) << "no page was applied";
    EXPECT_EQ(CTestDeviceSheets::publishes, 0);

    // The document sheet likewise.
    DOCUMENTPROPERTYHEADER document{};
    document.hPrinter = Printer(DriverLine::Ink);
    document.fMode = DM_COPY;
    // Filled with a pattern so that a write anywhere in the 4080 bytes would show in the
    // comparison at the end.
    std::vector<BYTE> out(4080, 0x5a);
    document.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
    document.cbOut = 4080;
    // Differs from the CPSUI_OK that the device sheet left in info.Result, so the check below sees
    // a fresh copy and not the old value.
    result.Result = CPSUI_CANCEL;
    DDI::CZQUnivDrvDocumentPropertySheetsImp documentSheets;
    EXPECT_EQ(documentSheets.SetResult(&info, &document, reinterpret_cast<LPARAM>(&result)), 1);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_CANCEL));
    EXPECT_EQ(out, std::vector<BYTE>(4080, 0x5a)) << "nothing applied, nothing written";
}

TEST_F(PropertySheetEntries, AConfirmedDeviceSheetWithoutRecordStoresADefaultBasedOneAndPublishes)
{
    // Both preconditions matter: a record or a published state left from before would let the
    // checks at the end pass without the sheet doing anything.
    ASSERT_TRUE(StoredProperty(DriverLine::Page).empty());
    ASSERT_FALSE(Published(DriverLine::Page));
    SSheetRun run;
    ShowDeviceSheet(DriverLine::Page, run, PressOk);
    ASSERT_EQ(AnswersOf(run, PROPSHEETUI_REASON_INIT), std::vector<LONG>{1});
    const auto answers = AnswersOf(run, PROPSHEETUI_REASON_SET_RESULT);
    // Without this check the loop below would pass on an empty list, that is, if SET_RESULT had
    // never arrived.
    ASSERT_FALSE(answers.empty());
    for (LONG answer : answers)
        EXPECT_EQ(answer, 1);
    const std::vector<BYTE> stored = StoredProperty(DriverLine::Page);
    ASSERT_EQ(stored.size(), kPropertySize);
    auto hub = Open(DriverLine::Page);
    ConvDev::IConvProp* property = hub->GetConvProp();
    ASSERT_NE(property, nullptr);
    // The record is judged by a data manager opened after the sheet closed, so it depends on
    // nothing the sheet had in memory. The answer 3 is the one the upgrade tests also expect for a
    // rebuilt record.
    EXPECT_EQ(property->CheckPROPERTY(stored.data(), kPropertySize), 3);
    // At least one and not exactly one, since a sheet may send SET_RESULT more than once.
    EXPECT_GE(CTestDeviceSheets::publishes, 1);
    EXPECT_TRUE(Published(DriverLine::Page));
}

TEST_F(PropertySheetEntries, AFixedStoredRecordKeepsItsItemsAndForcesItsSwitches)
{
    // Values the settings engine would not give these items.
    const std::vector<std::pair<DWORD, LONG>> fixed = {{155, 4321}, {156, 1234}, {157, 77},   {160, 999},  {161, 888},
                                                       {166, 5555}, {167, 666},  {199, 3210}, {200, 2103}, {151, 4097}};
    struct Row {
        DWORD flags;
        bool kept;
    };
    // The same items are stored twice, first with flag 0x10 set and then with it clear, so the
    // flag is the one difference between the passes.
    for (const Row row : {Row{0x10, true}, Row{0, false}}) {
        SCOPED_TRACE(row.flags);
        std::vector<BYTE> record(kPropertySize);
        {
            auto hub = Open(DriverLine::Ink);
            ConvDev::IConvProp* property = hub->GetConvProp();
            ASSERT_NE(property, nullptr);
            // Starts from a full default record so that the items not set here hold values the
            // engine itself gave.
            ASSERT_EQ(property->GetDefaultPROPERTY(record.data(), kPropertySize, 0), 1);
            ASSERT_EQ(property->SetPROPERTYItem(record.data(), kPropertySize, 152, 1), 1);
            ASSERT_EQ(property->SetPROPERTYItem(record.data(), kPropertySize, 154, 1), 1);
            for (auto [item, value] : fixed)
                ASSERT_EQ(property->SetPROPERTYItem(record.data(), kPropertySize, item, value), 1) << item;
            DWORD flags = 0;
            property->GetPROPERTYFlags(record.data(), kPropertySize, &flags);
            // Touches bit 0x10 alone: the bit is cleared first, then set again for the first row,
            // and the other flags stay as the default record had them.
            ASSERT_EQ(property->SetPROPERTYFlags(record.data(), kPropertySize, (flags & ~0x10u) | row.flags), 1);
        }
        // Written straight to the printer and not through a sheet, which could change the values
        // on the way.
        ASSERT_EQ(SetPrinterDataW(Printer(DriverLine::Ink), const_cast<LPWSTR>(u"ZQDeviceProperty"), REG_BINARY,
                                  record.data(), kPropertySize),
                  static_cast<DWORD>(ERROR_SUCCESS));
        SSheetRun run;
        DWORD forced152 = 0;
        // Read right after SET_RESULT, while the manager can still be reached through info; once
        // the sheet is destroyed there is no data manager to ask.
        run.afterSetResult = [&](PPROPSHEETUI_INFO info) {
            if (DataMgr::CDataManagerCommon* dataManager = DDI::SheetDataManager(DDI::SheetsManagerOf(info)))
                forced152 = dataManager->GetItemValue(152);
        };
        ShowDeviceSheet(DriverLine::Ink, run, PressOk);
        ASSERT_FALSE(AnswersOf(run, PROPSHEETUI_REASON_SET_RESULT).empty());
        const std::vector<BYTE> stored = StoredProperty(DriverLine::Ink);
        ASSERT_EQ(stored.size(), kPropertySize);
        auto hub = Open(DriverLine::Ink);
        ConvDev::IConvProp* property = hub->GetConvProp();
        int keptCount = 0;
        for (auto [item, value] : fixed) {
            LONG now = 0;
            property->GetPROPERTYItem(stored.data(), kPropertySize, item, &now);
            // Counts the matches for the second row. The engine may happen to reach one of the
            // values by itself, so nine matches out of ten still pass there, while ten would mean
            // the record was kept without its flag.
            keptCount += now == value ? 1 : 0;
            if (row.kept) {
                EXPECT_EQ(now, value) << item;
            }
        }
        if (row.kept) {
            EXPECT_EQ(forced152, 1u) << "function 152 forced from the record";
            LONG item152 = 0;
            property->GetPROPERTYItem(stored.data(), kPropertySize, 152, &item152);
            EXPECT_EQ(item152, 1);
        } else {
            EXPECT_LT(keptCount, static_cast<int>(fixed.size())) << "without the flag the engine decides";
        }
    }
}

TEST_F(PropertySheetEntries, ARecordTheSpoolerRefusesIsNotPublished)
{
    // Must be set before the sheet opens; being static, it reaches the objects made later for each
    // reason.
    CTestDeviceSheets::refuseStore = true;
    SSheetRun run;
    ShowDeviceSheet(DriverLine::Page, run, PressOk);
    const auto answers = AnswersOf(run, PROPSHEETUI_REASON_SET_RESULT);
    ASSERT_FALSE(answers.empty());
    for (LONG answer : answers)
        EXPECT_EQ(answer, -1);
    // The record is stored first and published afterwards, so a refused store has to end SetResult
    // with -1 before PublishPrinter is called.
    EXPECT_EQ(CTestDeviceSheets::publishes, 0);
    EXPECT_FALSE(Published(DriverLine::Page));
    EXPECT_TRUE(StoredProperty(DriverLine::Page).empty());
}

} // namespace
