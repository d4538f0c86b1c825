// The printer information dialog of an ink printer driven through the window
// layer against the status-monitor stand-ins: the fresh status it asks for
// and polls on the faked clock, the page counters, the printer ID typed at
// OK, the duplex unit, and a power-off time sent to the printer as a setting
// job. The counter arithmetic is checked on its own as well.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datamgr/UIInfoCommon.h"
#include "platform/Clock.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "services/DataManagerAccess.h"
#include "services/STMCtrlManager.h"
#include "tests/ui_productline/ProductLineFixture.h"
#include "ui/productline/DialogPinfo.h"
#include "ui/productline/DialogPinfoCounters.h"
#include "ui/productline/PrinterInfoFactories.h"

using namespace zq::test;
using UIProc::SPageCounterTexts;
namespace fs = std::filesystem;

namespace {

// Runs the dialog with the test in the printer's role. OpenPrinter builds the model and the store,
// a dialog script then acts inside RunDialog, PutStatus leaves a reply with its flag, and Pump
// moves the faked clock until the dialog's timer picks it up. The store is shared by both sides,
// so the tests also read from it what the dialog wrote: the request flag, the printer ID and the
// timer values. The counter functions are called directly, without a window.
constexpr WORD kPrinterInfoDialogDialog = 2250;
// These have to agree with the CL numbers in PrinterInfoDialogStyle, which place the controls in
// the dialog.
constexpr int kDuplexGroup = 2252, kDuplexBox = 2251, kPrinterIdBox = 2253, kIdSheetButton = 2254, kCondition = 2255,
              kPage1 = 2256, kPage2 = 2257, kReading = 2258, kOffCondition = 2260, kOffList = 2261, kOffSend = 2262,
              kSleepList = 2264, kSleepSpin = 2265, kSleepUpDown = 2266, kSleepRange = 2267;
constexpr char16_t kPrinterInfoDialogDriver[] = u"ORVIX Universal Driver";
constexpr char16_t kPrinter[] = u"Office";
// A counter with all bits set counts as not reported, even when the status has a place for it.
constexpr DWORD kUnreported = 0xFFFFFFFFu;

// ---- The counter arithmetic ----

TEST(PinfoCounters, TwoCountersGiveTheSingleAndTheDoubleSidedPages)
{
    SPageCounterTexts texts;
    const std::vector<uint32_t> counters{1000, 1300};
    EXPECT_EQ(UIProc::FillMainCounters(&counters, false, texts), UIProc::CounterState::Read);
    EXPECT_EQ(texts.text[0], u"700");
    EXPECT_EQ(texts.text[1], u"300");
}

// A reported counter 0 is shown as it is. Otherwise counters 2 to 4 are added, leaving out
// unreported or absent ones, as in 10 + 5 = 15; counter 1 is never part of the sum. A sum that
// exceeds 32 bits, such as 0xFFFFFFF0 + 0x20, stops at 4294967294, one below the value that marks
// a counter as unreported.
TEST(PinfoCounters, ATotalOnlyModelSumsCountersTwoToFourWhenCounterZeroIsMissing)
{
    const struct {
        const char* name;
        std::vector<uint32_t> counters;
        DWORD state;
        const char16_t* text;
    } cases[] = {
        {"sum", {kUnreported, 99, 10, kUnreported, 5}, UIProc::CounterState::Read, u"15"},
        {"counter 0", {1234, 99, 10, 1, 5}, UIProc::CounterState::Read, u"1234"},
        {"none reported",
         {kUnreported, 1, kUnreported, kUnreported, kUnreported},
         UIProc::CounterState::NotAvailable,
         u" - "},
        {"short status", {kUnreported, 1, 7}, UIProc::CounterState::Read, u"7"},
        {"capped", {kUnreported, 0, 0xFFFFFFF0u, 0x20, 0}, UIProc::CounterState::Read, u"4294967294"},
    };
    for (const auto& c : cases) {
        SPageCounterTexts texts;
        EXPECT_EQ(UIProc::FillMainCounters(&c.counters, true, texts), c.state) << c.name;
        EXPECT_EQ(texts.text[0], c.text) << c.name;
        EXPECT_EQ(texts.text[1], u" - ") << c.name;
    }
}

// Both subtractions need 0 <= counter 1 - counter 0 <= counter 0. With 1300 and 1000 the second
// text would be negative, with 100 and 300 the first would be 200 - 300; in unsigned arithmetic
// each would turn into a huge page count.
TEST(PinfoCounters, MissingOrInconsistentCountersAreNotAvailableInsteadOfWrapped)
{
    const struct {
        const char* name;
        std::vector<uint32_t> counters;
    } cases[] = {
        {"counter 1 missing", {1000}},
        {"counter 0 unreported", {kUnreported, 5}},
        {"second below first", {1300, 1000}},
        {"second above twice the first", {100, 300}},
    };
    for (const auto& c : cases) {
        SPageCounterTexts texts;
        EXPECT_EQ(UIProc::FillMainCounters(&c.counters, false, texts), UIProc::CounterState::NotAvailable) << c.name;
        EXPECT_EQ(texts.text[0], u" - ") << c.name;
        EXPECT_EQ(texts.text[1], u" - ") << c.name;
    }
    SPageCounterTexts texts;
    EXPECT_EQ(UIProc::FillMainCounters(nullptr, false, texts), UIProc::CounterState::NotAvailable);
}

// The third text is counter 5 and the fourth is counter 6 plus counter 7: 4294967280 + 32 =
// 4294967312, which needs a 64-bit sum. The fourth needs both of its counters, so a status that
// ends after counter 6 has none.
TEST(PinfoCounters, TheThirdAndFourthTextsNeedTheirCounters)
{
    SPageCounterTexts texts;
    const std::vector<uint32_t> all{0, 0, 0, 0, 0, 42, 0xFFFFFFF0u, 0x20};
    EXPECT_EQ(UIProc::FillThirdCounter(&all, texts), UIProc::CounterState::Read);
    EXPECT_EQ(UIProc::FillFourthCounter(&all, texts), UIProc::CounterState::Read);
    EXPECT_EQ(texts.text[2], u"42");
    EXPECT_EQ(texts.text[3], u"4294967312") << "the sum is not wrapped to 32 bits";
    const std::vector<uint32_t> shortStatus{0, 0, 0, 0, 0, kUnreported, 3};
    SPageCounterTexts missing;
    EXPECT_EQ(UIProc::FillThirdCounter(&shortStatus, missing), UIProc::CounterState::NotAvailable);
    EXPECT_EQ(UIProc::FillFourthCounter(&shortStatus, missing), UIProc::CounterState::NotAvailable);
    EXPECT_EQ(missing.text[2], u" - ");
}

// ---- The dialog ----

// The fixture's data manager that the status reader can bind as well.
class PinfoData : public ProductLineData, public DataMgr::IDataManagerAccess {
public:
    // The handle is ignored, because OpenPrinter sets `printer` itself.
    BOOL Initialize(HANDLE) override { return TRUE; }
    HANDLE GetPrinterHandle() override { return printer; }
    // Forwards by qualified name: an unqualified call would come back to this override and never
    // end. The other forwarding methods do the same.
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return ProductLineData::GetPrinterInfo2(); }
    const PRINTER_INFO_4W* GetPrinterInfo4() override { return nullptr; }
    const DRIVER_INFO_2W* GetDriverInfo2() override { return ProductLineData::GetDriverInfo2(); }
    IAUDFCtrl* GetAUDFController() override { return ProductLineData::GetAUDFController(); }
    IFilePath* GetFilePathManager() override { return ProductLineData::GetFilePathManager(); }
    BOOL HasUICore() override { return TRUE; }
    DataMgr::IDevmodeItemReader* GetConvDev() override { return nullptr; }
    DataMgr::ILogPrinterSummary* GetLogPrinter() override { return ProductLineData::GetLogPrinter(); }
    HRESULT GetLanguageId(WORD*) override { return E_FAIL; }

    // Borrowed from the fixture by OpenPrinter; this class does not close it.
    HANDLE printer = nullptr;
};

// The status reply as the monitor stores it: a text line, then the binary
// fields after the total length: the printer state (field 1), the status
// word (field 40) and the counters (field 54).
std::string StatusReply(BYTE state, uint32_t word, const std::vector<uint32_t>& counters)
{
    // Every field is a type byte, a length byte and that many data bytes. Numbers go out low byte
    // first.
    std::string fields;
    fields += std::string{'\x01', '\x01', static_cast<char>(state)};
    fields += std::string{'\x28', '\x04'};
    for (int i = 0; i < 4; ++i)
        fields += static_cast<char>((word >> (8 * i)) & 0xFF);
    fields += '\x36';
    // The length has to fit one byte, so at most 63 counters can be given: 63 x 4 = 252.
    fields += static_cast<char>(counters.size() * 4);
    for (uint32_t value : counters)
        for (int i = 0; i < 4; ++i)
            fields += static_cast<char>((value >> (8 * i)) & 0xFF);
    // The total counts its own two bytes too. With two counters the fields take 3 + 6 + 10 = 19
    // bytes, so 21 is written.
    const size_t total = fields.size() + 2;
    return std::string("@BDC ST2\r\n") + static_cast<char>(total & 0xFF) + static_cast<char>(total >> 8) + fields;
}

// The status with one more field appended, its total length adjusted.
std::string WithField(std::string reply, BYTE type, const std::string& data)
{
    reply += static_cast<char>(type);
    // One byte of length again, so `data` may have at most 255 bytes.
    reply += static_cast<char>(data.size());
    reply += data;
    // The text line has 10 characters, which puts the total at bytes 10 and 11. It has to be
    // rewritten after the field is added: 21 becomes 24 with one byte of data.
    const size_t total = reply.size() - std::strlen("@BDC ST2\r\n");
    reply[10] = static_cast<char>(total & 0xFF);
    reply[11] = static_cast<char>(total >> 8);
    return reply;
}

// One name on each line. The four programs are the ones SetUp writes as scripts, and the library
// is the one the usage record test replaces, so the names have to stay the same in all three
// places.
std::string InkRecord()
{
    return "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\nZQSTMCOM.DLL\n";
}

// The fixture's style template with the printer information dialog and its
// two messages added.
std::string PrinterInfoDialogStyle()
{
    std::string xml = DialogStyleTemplate();
    // The new dialog goes in front of the closing tag. If the template had no such tag, find would
    // give npos and insert would throw.
    xml.insert(xml.find("</DI>"), R"(<DG DI="2250" T="307">
      <CL CL="2252" T="350"/>
      <CL CL="2251" T="261"/>
      <CL CL="2253" T="262"/>
      <CL CL="2254" T="263"/>
      <CL CL="2259" T="377"/>
      <CL CL="2255" T="264"/>
      <CL CL="2256" T="265"/>
      <CL CL="2257" T="266"/>
      <CL CL="2258" T="267"/>
      <CL CL="2260" T="308"/>
      <CL CL="2261" T="309"/>
      <CL CL="2262" T="310"/>
      <CL CL="2263" T="344"/>
      <CL CL="2264" T="345"/>
      <CL CL="2265" T="507" BC="2266"/>
      <CL CL="2267" T="508"/>
      <CL CL="38510" T="332"/>
      <CL CL="38511" T="509"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
  )");
    // The TI numbers are string ids: 2290 and 2291 get their texts in OpenPrinter's overlay.
    xml.insert(xml.find("</MI>"), R"(<MG m="22" CI="5010" TI="2290" BT="0"/>
    <MG m="89" CI="5010" TI="2291" BT="1"/>
  )");
    return xml;
}

class PrinterInfoDialogTest : public ProductLineFixture {
protected:
    void SetUp() override
    {
        ProductLineFixture::SetUp();
        ASSERT_NE(printer, nullptr);
        fs::path host;
        InstallMonitorStandins(&host);
        // The monitor program only has to start: the test plays the monitor.
        for (const char* program : {"ZQSTMMAIN.EXE", "ZQSTMSET.EXE", "ZQSTMMON.EXE", "ZQSTMID.EXE"}) {
            WriteFileBytes(host / program, "#!/bin/sh\nexit 0\n");
            // Without the execute permission the scripts could not be started as programs.
            chmod((host / program).c_str(), 0755);
        }
        WriteFileBytes(Folder("stminfo") / "kind3", InkRecord());
        WriteFileBytes(Folder("stmcomm") / "channel2", "0");
        WriteStyle(PrinterInfoDialogStyle());
        UIProc::RegisterPrinterInfoFactories(UIProc::InkLineFactories());
    }
    // The faked clock is not tied to a fixture object, so it is dropped here even when a test
    // ended early; otherwise the next test would start on stopped time.
    void TearDown() override
    {
        zq::SetFakeClock(std::nullopt);
        FrameworkFixture::TearDown();
    }
    // The caller owns the object. The pointer kept here gives access to `printer`, which the base
    // type does not have.
    std::unique_ptr<TestUIDataManager> MakeDataManager() override
    {
        auto owned = std::make_unique<PinfoData>();
        pinfoData = owned.get();
        return owned;
    }
    static fs::path Folder(const char* name) { return zq::SystemRoot() / name; }

    // The sample ink line with the store and the paths the status reader binds.
    void OpenPrinter(DWORD modelFlags, bool duplexFunction = false)
    {
        // Model and UI information of the ink line where the printer-ID
        // entry (612) is shown; with the automatic duplex function (164)
        // when asked for.
        std::string sections = ProductLineSections(1);
        // Puts function 164 at the head of the model's function list. This has to be done before
        // Open reads the sections.
        if (duplexFunction)
            sections.replace(sections.find("<f>"), 3, "<f>" + ListFunction(164, {{1, 0}, {0, 0}}));
        const std::string hiddenId = "<J i=\"612\" S=\"f\"/>";
        // Guards the replace below, which would throw on npos if the fixture's text changed.
        ASSERT_NE(sections.find(hiddenId), std::string::npos);
        sections.replace(sections.find(hiddenId), hiddenId.size(), "<J i=\"612\"/>");
        ASSERT_TRUE(Open(sections));
        // The overlay has to be in place before the dialog is made, because the dialog's texts are
        // looked up through it.
        overlay = std::make_unique<OverlayResources>(&resources);
        data->uiResource = overlay.get();
        data->logPrinter.capsCommon = kMarkedMedia;
        auto inkOwned = std::make_unique<UIProc::CUIProcManagerInk>();
        ink = inkOwned.get();
        manager->AddSubManager(std::move(inkOwned));
        ink->Initialize(data);
        const std::u16string library = zq::Utf8ToWide(BuiltModule("zqaudf").string());
        // The dialog and the test use this one store, which is how PutStatus reaches the dialog
        // and how its writes can be read back.
        ASSERT_EQ(store.Initialize(kAUDFModeLibrary, printer, library.c_str()), S_OK);
        data->store = &store;
        auto files = FrameworkFiles();
        // Only this entry differs from the fixture's files: it names the same settings library
        // that the store was bound to above.
        files[9] = BuiltModule("zqaudf").string();
        paths = std::make_unique<FolderPaths>(dir.path(), files);
        // 1460 and 1461 are the power-off timer's default and choices, 1462 and 1463 those of the
        // sleep timer. The power-off choices are a list and the sleep choices a range, so both
        // forms get used.
        paths->SetIniString(1460, u"30");
        paths->SetIniString(1461, u"3,5,10,15,30,60,120,240,480,720");
        paths->SetIniString(1462, u"5");
        paths->SetIniString(1463, u"1-15");
        data->paths = paths.get();
        pinfoData->printer = printer;
        // The model flags a test passes take effect here, after the model is open and before the
        // dialog is run.
        data->logPrinter.lineCaps2 = modelFlags;
        overlay->strings = {{4950, u"The printer status cannot be read."},
                            {4951, u"The printer status was read."},
                            {4957, u"Reading..."},
                            {4960, u"(waiting)"},
                            {4961, u"(sending)"},
                            {4964, u"Off"},
                            {4966, u"hour"},
                            {4967, u"hours"},
                            {4968, u"minute"},
                            {4969, u"minutes"},
                            {2290, u"Type a printer ID from %s to %s."},
                            {2291, u"Print the status sheet?"}};
    }
    // A flag of 0 means a request is still open, 1 that it failed and 2 that the reply can be
    // read. The reply is stored before the flag, so a finished request never points to an old
    // reply. Only the low byte is filled from `flag`.
    void PutStatus(const std::string& reply, DWORD flag)
    {
        ASSERT_TRUE(store.SetBinaryValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"KX_STATUS",
                                         reinterpret_cast<const BYTE*>(reply.data()),
                                         static_cast<DWORD>(reply.size())));
        const BYTE bytes[4] = {static_cast<BYTE>(flag), 0, 0, 0};
        ASSERT_TRUE(store.SetBinaryValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"KX_FLAG", bytes, 4));
    }
    // Gives the low byte of the flag, or -1 when none is stored, so a missing flag is not taken
    // for an open request.
    int Flag()
    {
        BYTE bytes[4] = {};
        DWORD size = 4;
        return store.QueryBinaryValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"KX_FLAG", bytes, &size)
                   ? bytes[0]
                   : -1;
    }
    // Lets `ms` of the faked clock pass one millisecond at a time, running
    // every timer that falls due.
    static void Pump(int ms)
    {
        MSG msg;
        // Small steps let a timer that is set again by its own handler fall due at its proper
        // time. One jump of `ms` would run the handlers late and could leave out repeats.
        for (int i = 0; i < ms; ++i) {
            zq::AdvanceFakeClock(1);
            // The queue is emptied before the clock moves on, so everything due in this
            // millisecond has been handled.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
    }
    static std::u16string Text(HWND dialog, int id) { return zq::ui::WindowText(GetDlgItem(dialog, id)); }
    // An empty result means that no record is stored. Otherwise its length is the size the store
    // returned, so a shorter record would show in the comparison.
    std::vector<BYTE> StoredId()
    {
        BYTE record[8] = {};
        DWORD size = sizeof(record);
        if (!store.QueryBinaryValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"ZQHT_INFO", record, &size))
            return {};
        return std::vector<BYTE>(record, record + size);
    }

    // Not owned: it points to the object that MakeDataManager handed over. `store` and `paths` are
    // the reverse case, owned here while the data manager holds plain pointers to them, so they
    // have to live as long as a dialog can run.
    PinfoData* pinfoData = nullptr;
    AUDF::CAUDFController store;
    std::unique_ptr<FolderPaths> paths;
};

TEST_F(PrinterInfoDialogTest, PollsUntilTheFreshStatusArrivesThenShowsTheCounters)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    // The clock is faked before the dialog opens, so its polling timer is set on faked time and
    // moves only with Pump.
    zq::SetFakeClock(1'700'000'000'000);
    bool ran = false;
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        ran = true;
        // The test has stored no flag, so the 0 was written by the dialog when it opened.
        EXPECT_EQ(Flag(), 0) << "a fresh status was asked for";
        EXPECT_EQ(Text(dialog, kCondition), u"Reading...");
        EXPECT_EQ(Text(dialog, kReading), u"Reading...");
        Pump(50);
        EXPECT_EQ(Text(dialog, kCondition), u"Reading...") << "still polling while the flag is 0";
        EXPECT_EQ(Text(dialog, kPage1), u" - ");
        // The reply arrives in the middle of the polling, after 50 ms without an answer.
        PutStatus(StatusReply(4, 0, {1000, 1300}), 2);
        Pump(20); // a window timer falls due after 10 ms at the least
        EXPECT_EQ(Text(dialog, kCondition), u"The printer status was read.");
        EXPECT_EQ(Text(dialog, kPage1), u"700");
        EXPECT_EQ(Text(dialog, kPage2), u"300");
        EXPECT_EQ(Text(dialog, kReading), u"");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kIdSheetButton)))
            << "the printer-ID sheet is offered only without a status";
        // The script has to close the dialog, since RunDialog returns only then.
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog), IDCANCEL);
    // The checks are inside the script; if it were never called, the test would pass without
    // having looked at anything.
    EXPECT_TRUE(ran);
}

TEST_F(PrinterInfoDialogTest, AFlagThatStaysZeroKeepsThePollingGoingUntilTheDialogCloses)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    zq::SetFakeClock(1'700'000'000'000);
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        // Five rounds of 200 ms make one second without an answer, which must neither end the
        // polling nor change the flag.
        for (int round = 0; round < 5; ++round) {
            Pump(200);
            EXPECT_EQ(Text(dialog, kCondition), u"Reading...") << round;
            EXPECT_EQ(Flag(), 0) << round;
        }
        PutStatus(StatusReply(4, 0, {5, 6}), 2);
        Pump(20);
        // 2 x 5 - 6 = 4, so the text comes from the late reply.
        EXPECT_EQ(Text(dialog, kPage1), u"4") << "the polling was still running after a second";
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog), IDCANCEL);
}

TEST_F(PrinterInfoDialogTest, AFailedRequestOffersThePrinterIdSheet)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    zq::SetFakeClock(1'700'000'000'000);
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        // The stored reply has usable counters that would give 700 and 300. The flag of 1 has to
        // keep them from being shown.
        PutStatus(StatusReply(4, 0, {1000, 1300}), 1);
        Pump(10);
        EXPECT_EQ(Text(dialog, kCondition), u"The printer status cannot be read.");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kIdSheetButton)));
        EXPECT_EQ(Text(dialog, kPage1), u" - ");
        EXPECT_EQ(Text(dialog, kReading), u"") << "not available shows no reading text";
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
}

// The duplex group frames the duplex box: it is never shown without it, for
// every combination of the model's duplex flags.
struct DuplexFlagsCase {
    // Goes into the model's line flags; function 164 is present in all cases, so only these bits
    // vary.
    DWORD flags;
    bool shown;
};

class PrinterInfoDuplexGroupTest : public PrinterInfoDialogTest,
                                   public ::testing::WithParamInterface<DuplexFlagsCase> {};

TEST_P(PrinterInfoDuplexGroupTest, TheDuplexGroupIsShownOnlyWithItsBox)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(GetParam().flags, true));
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        // Visibility is read from the real windows right after opening, with no status stored, so
        // the model alone decides it.
        const bool group = IsWindowVisible(GetDlgItem(dialog, kDuplexGroup)) != 0;
        const bool box = IsWindowVisible(GetDlgItem(dialog, kDuplexBox)) != 0;
        EXPECT_EQ(group, GetParam().shown);
        // Says that a visible group implies a visible box. A box without its group would still
        // pass this line.
        EXPECT_TRUE(box || !group) << "an empty duplex group";
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
}

// DuplexUnit alone is the one combination of the five for which the group is expected. Adding
// DuplexExcluded hides it again.
INSTANTIATE_TEST_SUITE_P(
    ModelFlags, PrinterInfoDuplexGroupTest,
    ::testing::Values(DuplexFlagsCase{0, false}, DuplexFlagsCase{UIProc::PinfoModel::DuplexUnit, true},
                      DuplexFlagsCase{UIProc::PinfoModel::DuplexExcluded, false},
                      DuplexFlagsCase{UIProc::PinfoModel::DuplexUnit | UIProc::PinfoModel::DuplexExcluded, false},
                      DuplexFlagsCase{UIProc::PinfoModel::DuplexUnit | UIProc::PinfoModel::DuplexExcluded |
                                          UIProc::PinfoModel::DuplexExclusionLifted,
                                      false}));

TEST_F(PrinterInfoDialogTest, ATotalOnlyModelShowsTheSumOfTheCountersItReports)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(UIProc::PinfoModel::TotalCounterOnly));
    zq::SetFakeClock(1'700'000'000'000);
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        // Counters 0 and 3 are unreported, which leaves 10 + 5 = 15. As there is only a total, the
        // second page text is hidden.
        PutStatus(StatusReply(4, 0, {kUnreported, 0, 10, kUnreported, 5}), 2);
        Pump(10);
        EXPECT_EQ(Text(dialog, kPage1), u"15");
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kPage2)));
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
}

TEST_F(PrinterInfoDialogTest, APrinterIdOutOfRangeOrEmptyShowsMessage22AndStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(UIProc::PinfoModel::ShowsPrinterId));
    zq::SetFakeClock(1'700'000'000'000);
    // One value just above the limit, an empty text, and one far too large for 32 bits, which must
    // not wrap into the allowed range.
    for (const char16_t* typed : {u"256", u"", u"99999999999999"}) {
        // Messages stay recorded between rounds, and the count of exactly one below depends on
        // starting from none.
        zq::ui::ClearMessageBoxes();
        // Byte 1 holds the ID, so the box shows 7. A known record also makes any unwanted write
        // visible.
        const BYTE before[8] = {1, 7, 0, 0, 0, 0, 0, 0};
        ASSERT_TRUE(
            store.SetBinaryValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"ZQHT_INFO", before, 8));
        zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
            // The request has to fail, because the sheet button is enabled only without a status,
            // and the ID can be typed only after that button was used.
            PutStatus(StatusReply(4, 0, {}), 1);
            Pump(10);
            zq::ui::ClickButton(GetDlgItem(dialog, kIdSheetButton));
            ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kPrinterIdBox))) << "editable after the sheet";
            EXPECT_EQ(Text(dialog, kPrinterIdBox), u"7");
            zq::ui::ReplaceText(GetDlgItem(dialog, kPrinterIdBox), typed);
            zq::ui::PressKey(dialog, VK_RETURN);
            EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
            ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
            EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"Type a printer ID from 0 to 255.");
            // OK was refused and the dialog is still open, so it has to be cancelled before the
            // next round.
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
        EXPECT_EQ(StoredId(), std::vector<BYTE>(before, before + 8)) << zq::WideToUtf8(typed);
    }
}

TEST_F(PrinterInfoDialogTest, AnAcceptedPrinterIdBecomesByteOneOfTheRecord)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(UIProc::PinfoModel::ShowsPrinterId));
    zq::SetFakeClock(1'700'000'000'000);
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        PutStatus(StatusReply(4, 0, {}), 1);
        Pump(10);
        // No record was stored before the dialog opened, so the 0 comes from the one it creates
        // itself.
        EXPECT_EQ(Text(dialog, kPrinterIdBox), u"0") << "{1, 0} written when none is stored";
        zq::ui::ClickButton(GetDlgItem(dialog, kIdSheetButton));
        zq::ui::ReplaceText(GetDlgItem(dialog, kPrinterIdBox), u"255");
        zq::ui::PressKey(dialog, VK_RETURN);
    });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog), IDOK);
    // 255 is the highest ID accepted. The record keeps its full eight bytes, and only byte 1
    // differs from the new one.
    EXPECT_EQ(StoredId(), (std::vector<BYTE>{1, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
    std::vector<zq::SpoolJob> jobs;
    ASSERT_EQ(zq::ListSpoolJobs(kPrinter, jobs), static_cast<DWORD>(ERROR_SUCCESS));
    // The one job comes from the sheet button; accepting the ID prints nothing more.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, u"Setting Sheet");
}

TEST_F(PrinterInfoDialogTest, ThePowerOffTimeIsSnappedShownAndSentAsASettingJob)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    // Has to be stored before the dialog opens, as the snapping is done before the script gets
    // control.
    ASSERT_TRUE(store.SetDWORDValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"AUTO_OFF_TIME", 45));
    // What the printer answers when the dialog reads the timer back.
    WriteFileBytes(Folder("stmcomm") / "reply", "@BDC PS\r\not:01;60;\r\n");
    zq::SetFakeClock(1'700'000'000'000);
    std::int64_t sendStarted = 0;
    std::int64_t sendEnded = 0;
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        DWORD stored = 0;
        EXPECT_TRUE(
            store.QueryDWORDValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"AUTO_OFF_TIME", &stored));
        EXPECT_EQ(stored, 30u) << "45 snaps to 30, the tie going to the lower";
        EXPECT_EQ(SendDlgItemMessageW(dialog, kOffList, CB_GETCOUNT, 0, 0), 10);
        // Counted from 0, item 6 of the choices is 120 minutes.
        zq::ui::SelectComboItem(GetDlgItem(dialog, kOffList), 6); // 2 hours
        // Both readings come from the faked clock, which the test does not move in between. The
        // difference is therefore exactly the dialog's own wait.
        sendStarted = zq::MonotonicMs();
        zq::ui::ClickButton(GetDlgItem(dialog, kOffSend));
        sendEnded = zq::MonotonicMs();
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
    EXPECT_EQ(sendEnded - sendStarted, 900) << "the dialog waits 900 ms of the virtual clock";
    std::vector<zq::SpoolJob> jobs;
    ASSERT_EQ(zq::ListSpoolJobs(kPrinter, jobs), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, u"ORVIX PrinterSetting");
    std::vector<BYTE> bytes;
    ASSERT_EQ(zq::ReadSpoolJobBytes(kPrinter, jobs[0].id, bytes), static_cast<DWORD>(ERROR_SUCCESS));
    // The strings contain zero bytes, so each is built with an explicit length; without it the
    // expected job would be cut at the first one.
    const std::string header = std::string("\0\0\0\x1B\x01", 5) + "@WRK 1284.4\n@WRK     \n";
    const std::string entry = std::string("\x1B\x28\x52\x08\x00\x00", 6) + "REMOTE1";
    // The chosen time is sent in minutes, low byte first: 0x78, 0x00 is 120.
    const std::string command = std::string("LD\0\0", 4) + std::string("OT\x04\0\0\x01\x78\x00", 8) +
                                std::string("SV\0\0", 4) + std::string("\x1B\0\0\0", 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), header + entry + command);
    // Read again after closing: the value is neither the snapped 30 nor the 60 of the prepared
    // answer.
    DWORD stored = 0;
    EXPECT_TRUE(store.QueryDWORDValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"AUTO_OFF_TIME", &stored));
    EXPECT_EQ(stored, 120u) << "the sent value is kept";
}

// NearestChoice finds no pair around 1000, so the dialog falls back to the largest choice, 720.
// That is item 9 of the ten, and it also replaces the stored value.
TEST_F(PrinterInfoDialogTest, AStoredValueAboveTheLargestChoiceBecomesTheLargest)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    ASSERT_TRUE(store.SetDWORDValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"AUTO_OFF_TIME", 1000));
    zq::SetFakeClock(1'700'000'000'000);
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageW(dialog, kOffList, CB_GETCURSEL, 0, 0), 9);
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
    DWORD stored = 0;
    EXPECT_TRUE(store.QueryDWORDValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"AUTO_OFF_TIME", &stored));
    EXPECT_EQ(stored, 720u);
}

TEST_F(PrinterInfoDialogTest, TheUsageRecordModelTakesItsCounterFromTheMonitorLibrary)
{
    std::string style = PrinterInfoDialogStyle();
    // Only the dialog's type changes. The style has to be written before OpenPrinter, which opens
    // the model with it.
    style.replace(style.find("T=\"307\""), 7, "T=\"376\"");
    WriteStyle(style);
    // Used only to learn the driver folder in which the monitor library is looked for.
    CommuUtil::CSTMCtrlManager probe;
    ASSERT_TRUE(probe.Initialize(printer));
    const fs::path host = zq::MapWindowsPath(probe.DriverFolder());
    // SetUp has already put a library of this name there, so the copy must be allowed to overwrite
    // it.
    fs::copy_file(BuiltModule("zqstmusage"), host / "ZQSTMCOM.DLL", fs::copy_options::overwrite_existing);
    fs::create_directories(Folder("stmusage"));
    WriteFileBytes(Folder("stmusage") / "value", "4242");
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    zq::SetFakeClock(1'700'000'000'000);
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        // These counters would give 700, so they cannot be confused with the library's 4242.
        PutStatus(StatusReply(4, 0, {1000, 1300}), 2);
        Pump(20);
        EXPECT_EQ(Text(dialog, kPage1), u"4242") << "not the status's counters";
        // The test never writes this file, so its content shows that the library was called for
        // this printer.
        EXPECT_EQ(ReadFileBytes(Folder("stmusage") / "printer"), "Office");
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
}

TEST_F(PrinterInfoDialogTest, ASleepRangeFillsTheListAndTheSpinFieldInMinutes)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    zq::SetFakeClock(1'700'000'000'000);
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kSleepList);
        ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 15);
        // The item data holds the minutes themselves, so the choice does not have to be read back
        // from the text.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, i, 0), i + 1);
        INT low = 0;
        INT high = 0;
        // UDM_GETRANGE32 returns its limits through the two pointers, not as its result.
        SendDlgItemMessageW(dialog, kSleepUpDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                            reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(low, 1);
        EXPECT_EQ(high, 15);
        EXPECT_EQ(Text(dialog, kSleepSpin), u"5") << "the default while nothing is stored";
        EXPECT_EQ(Text(dialog, kSleepRange), u"[1 ... 15]");
        WCHAR item[64] = {};
        SendMessageW(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(std::u16string(item), u"1 minute");
        SendMessageW(list, CB_GETLBTEXT, 14, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(std::u16string(item), u"15 minutes");
        // Item 5 is 60 minutes and item 9 is 720, shown as 720 / 60 = 12 hours.
        SendMessageW(GetDlgItem(dialog, kOffList), CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(std::u16string(item), u"1 hour") << "the power-off timer has no spin field";
        SendMessageW(GetDlgItem(dialog, kOffList), CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(std::u16string(item), u"12 hours");
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
}

TEST_F(PrinterInfoDialogTest, TheDisconnectedPowerOffSupportOfTheStatusChoosesThePowerOffGroup)
{
    constexpr int kGroupWithout = 38510, kGroupWith = 38511;
    const struct {
        BYTE reported;
        // The order matters, as the store is kept between rounds: the 2 writes a stored 1, and the
        // last case then shows that this 1 is cleared again.
        bool supported;
    } cases[] = {{0, false}, {2, true}, {1, false}};
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    zq::SetFakeClock(1'700'000'000'000);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reported));
        zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
            // Appends the support flag as field 72 behind the counters. Of the three values, only
            // 2 counts as supported.
            PutStatus(WithField(StatusReply(4, 0, {1000, 1300}), 72, std::string(1, static_cast<char>(c.reported))), 2);
            Pump(20);
            EXPECT_EQ(Text(dialog, kCondition), u"The printer status was read.");
            EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, kGroupWithout)) != FALSE, !c.supported);
            EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, kGroupWith)) != FALSE, c.supported);
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
        // Missing counts as 0, which is written only over a stored 1.
        BYTE stored = 0;
        DWORD size = 1;
        // The result is not checked, because a missing value leaves `stored` at 0, which is the
        // expected answer in the first round.
        store.QueryBinaryValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"SUP_AD", &stored, &size);
        EXPECT_EQ(stored, c.supported ? 1 : 0) << "the status's flag is kept in the store";
    }
}

TEST_F(PrinterInfoDialogTest, ThePowerOffSupportIsWorkedOutOncePerStatusNotOnEveryRefresh)
{
    ASSERT_NO_FATAL_FAILURE(OpenPrinter(0));
    zq::SetFakeClock(1'700'000'000'000);
    // Reads the flag anew on each call and gives 0 when it is missing.
    auto storedFlag = [&] {
        BYTE stored = 0;
        DWORD size = 1;
        store.QueryBinaryValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"SUP_AD", &stored, &size);
        return stored;
    };
    zq::ui::SetDialogScript(kPrinterInfoDialogDialog, [&](HWND dialog) {
        PutStatus(WithField(StatusReply(4, 0, {1000, 1300}), 72, std::string(1, '\x02')), 2);
        Pump(20);
        ASSERT_EQ(Text(dialog, kCondition), u"The printer status was read.");
        // The stored flag has to be 1 first, or the 0 expected after the refreshes would prove
        // nothing.
        ASSERT_EQ(storedFlag(), 1) << "the status's flag was synchronised into the store";
        // Someone else clears the stored flag; refreshing the controls must
        // not read and write it again for a status that did not change.
        const BYTE cleared = 0;
        ASSERT_TRUE(store.SetBinaryValue(kAUDFPrinterRoot, kPrinterInfoDialogDriver, kPrinter, u"SUP_AD", &cleared, 1));
        constexpr WPARAM kRefreshAll = 2;
        // SendMessage returns only after the dialog has handled the message, so all five refreshes
        // are finished before the store is read.
        for (int i = 0; i < 5; ++i)
            SendMessageW(dialog, WM_USER, kRefreshAll, 0);
        EXPECT_EQ(storedFlag(), 0) << "the refreshes synchronised the flag again";
        // Store and status now disagree, so a visible group shows that the answer worked out from
        // the status is the one in use.
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 38511))) << "the controls keep the status's answer";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 38510)));
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), kPrinterInfoDialogDialog);
}

} // namespace
