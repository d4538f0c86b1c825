// The document events through the entry frame, as GDI calls them around a
// device context and a document, on the installed test driver's printers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "api/uiexp/DRVUIExFunc.h"
#include "datamgr/DataManagerFactories.h"
#include "ddi/ApiBackEnds.h"
#include "ddi/ProductLine.h"
#include "ddi/ZQCommonDrvDocumentEventImp.h"
#include "ddi/ZQUnivDDI.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "platform/ui/UiDriver.h"
#include "services/AUDFCtrl.h"
#include "services/ExtModuleCtrl.h"
#include "tests/ddi/DdiLineFixture.h"
#include "tests/services/TraceTestSupport.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using zq::test::AsDevMode;
using zq::test::DevModeBytes;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::kDriverName;

// The whole DEVMODE, public and private part together: 220 + 3860 bytes.
constexpr DWORD kPrivateSize = 4080;
constexpr WCHAR kClueKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE";
using Settings = std::initializer_list<std::pair<DWORD, DWORD>>;

// Sends events through the entry frame and looks at the DEVMODE, the settings store, the temporary
// folder or the recorded lines afterwards. Managers that the helpers open for themselves are not
// recorded in lines, so that list shows only what the events asked for.
class DocumentEventTest : public zq::test::DdiLineFixture {
protected:
    // The events read the settings store through its library, as the
    // printer's data managers do.
    void SetUp() override
    {
        // The base must run first: it installs a maker of its own, which would otherwise replace
        // the one set below. Its TearDown clears whichever maker is set.
        DdiLineFixture::SetUp();
        DDI::SetLineDataManagerMaker([this](int line) -> std::unique_ptr<DataMgr::CDataManagerCommon> {
            lines.push_back(line);
            if (failMaker)
                return nullptr;
            return DataMgr::MakeDataManager(line);
        });
    }

    // The product line's own data manager of a printer, initialised.
    std::unique_ptr<DataMgr::CDataManagerCommon> LineOpen(DriverLine line)
    {
        // Calls the factory directly and not through the installed maker, so the manager opened
        // here does not appear in lines and failMaker does not affect it.
        auto hub = DataMgr::MakeDataManager(DDI::ChoosePrinterLine(Printer(line)));
        EXPECT_EQ(hub->Initialize(Printer(line), DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr,
                                  UICore::ModelLoadFlags::NoCacheWrite, 0),
                  1);
        return hub;
    }

    // The printer's DEVMODE with the settings made through its line's
    // converter.
    std::vector<BYTE> DevModeFor(DriverLine line, Settings settings)
    {
        auto hub = LineOpen(line);
        // Fetched before the settings are made, because making the converter loads the printer's
        // default DEVMODE; fetched later, that load could overwrite them.
        ConvDev::IConvDev* converter = hub->GetConvDev();
        for (auto [functionId, value] : settings)
            EXPECT_EQ(hub->SetItemValue(functionId, value), 1) << functionId;
        std::vector<BYTE> record(kPrivateSize);
        EXPECT_EQ(converter->GetDEVMODE(AsDevMode(record), kPrivateSize), 1);
        return record;
    }

    // Makes a new entry object for each event, as Caps does for queries. Whatever a Post event
    // needs must therefore travel through the caller's pointer and not through the object.
    INT Event(HANDLE printer, INT escape, ULONG inSize, void* in, ULONG outSize = 0, void* out = nullptr)
    {
        DDI::CZQUnivDDI entry;
        return entry.DocumentEvent(printer, nullptr, escape, inSize, in, outSize, out);
    }

    // CreateDCPre with the application's DEVMODE (none when null); the
    // driver's DEVMODE as bytes, empty when the event failed.
    std::vector<BYTE> CreateDC(DriverLine line, DEVMODEW* input, INT* result = nullptr)
    {
        DOCEVENT_CREATEDCPRE create{nullptr, nullptr, input, FALSE};
        DEVMODEW* made = nullptr;
        const INT answer = Event(Printer(line), DOCUMENTEVENT_CREATEDCPRE, sizeof(create), &create, sizeof(made),
                                 &made);
        // The event's answer is reported even when no DEVMODE was made, so a caller can tell a
        // failure from the empty vector it gets.
        if (result)
            *result = answer;
        if (!made)
            return {};
        // Copied before the Post event, which frees the driver's DEVMODE; the length comes from
        // the record's own two size fields.
        std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(made),
                                reinterpret_cast<BYTE*>(made) + made->dmSize + made->dmDriverExtra);
        EXPECT_EQ(Event(Printer(line), DOCUMENTEVENT_CREATEDCPOST, sizeof(made), &made), DOCUMENTEVENT_SUCCESS);
        EXPECT_EQ(made, nullptr) << "the Post event clears the pointer it freed";
        return bytes;
    }

    // Function 131 of the driver DEVMODE made from an input with the settings.
    DWORD Item131After(DriverLine line, Settings settings)
    {
        // Three separate managers are at work: one builds the input, the event makes its own, and
        // a last one reads the result. What is read back has therefore passed through the DEVMODE
        // bytes alone.
        auto input = DevModeFor(line, settings);
        auto made = CreateDC(line, AsDevMode(input));
        return Item(line, made, 131);
    }

    DWORD Item(DriverLine line, std::vector<BYTE>& record, DWORD functionId)
    {
        auto hub = LineOpen(line);
        // Starts at a value that no test expects, so an item that was never written does not pass
        // for a 0.
        DWORD value = 0xFFFF;
        EXPECT_TRUE(
            hub->GetConvDev()->GetDEVMODEItem(AsDevMode(record), static_cast<DWORD>(record.size()), functionId, &value))
            << functionId;
        return value;
    }

    // Opens the store on first use and keeps its data manager in storeHub_, so that the controller
    // handed out stays usable until the test ends. Callers must not free it.
    IAUDFCtrl* Store()
    {
        if (!storeHub_)
            storeHub_ = Open(DriverLine::Ink);
        return storeHub_->GetAUDFController();
    }
    // Writes at the driver's level: the null third argument is where HasTempPath passes a user
    // name.
    void SetDriverValue(const WCHAR* name, DWORD value)
    {
        ASSERT_TRUE(Store()->SetDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, name, value));
    }
    DWORD DriverValue(const WCHAR* name)
    {
        DWORD value = 0;
        EXPECT_TRUE(Store()->QueryDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, name, &value)) << "read";
        return value;
    }

    // Level 4 is enough here, as only the attributes matter. It changes the printer itself, so
    // later events in the same test see a network printer too.
    void MakeNetworkPrinter(DriverLine line)
    {
        PRINTER_INFO_4W info{};
        info.Attributes = PRINTER_ATTRIBUTE_NETWORK;
        ASSERT_TRUE(SetPrinterW(Printer(line), 4, reinterpret_cast<LPBYTE>(&info), 0));
    }

    // The folder as the platform reports it, mapped to the real path under the test's system root,
    // where the files can be opened.
    static fs::path TempFolder()
    {
        WCHAR buffer[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
        return zq::MapWindowsPath(std::u16string(buffer, length));
    }
    static std::vector<std::string> Dumps()
    {
        std::vector<std::string> names;
        std::error_code ignored;
        // With the error code a missing folder gives an empty list and no exception, which the
        // dump test relies on after removing the folder.
        for (const auto& entry : fs::directory_iterator(TempFolder(), ignored))
            if (entry.path().extension() == ".dev")
                names.push_back(entry.path().filename().string());
        // Directory order is not defined; sorting lets the tests compare whole lists. The counters
        // used stay at one digit, so text order is also counter order.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<zq::test::TestDataManagerLine> storeHub_;
};

// With no input record at all, the event still hands out a full DEVMODE of the printer's own
// model. Product code 11 or 12 at byte 232 tells which model it came from.
TEST_F(DocumentEventTest, CreateDCPreWithoutInputHandsOutThePrintersOwnDevMode)
{
    const struct {
        DriverLine line;
        DWORD productCode;
    } rows[] = {{DriverLine::Ink, 11}, {DriverLine::Page, 12}};
    ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Page, 2)) << driver_.Error();
    for (const auto& row : rows) {
        DEVMODEW* made = nullptr;
        ASSERT_EQ(Event(Printer(row.line), DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, sizeof(made), &made),
                  DOCUMENTEVENT_SUCCESS);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(static_cast<DWORD>(made->dmSize) + made->dmDriverExtra, kPrivateSize);
        // The line's own converter must recognise the record as its own, which it reports as 3.
        EXPECT_EQ(LineOpen(row.line)->GetConvDev()->CheckDEVMODE(made, kPrivateSize), 3);
        DWORD code = 0;
        std::memcpy(&code, reinterpret_cast<BYTE*>(made) + 232, sizeof(code));
        EXPECT_EQ(code, row.productCode);
        EXPECT_EQ(Event(Printer(row.line), DOCUMENTEVENT_CREATEDCPOST, sizeof(made), &made), DOCUMENTEVENT_SUCCESS);
        EXPECT_EQ(made, nullptr);
    }
    // Two entries for four events: the Post events make no data manager, and LineOpen is not
    // recorded.
    EXPECT_EQ(lines, (std::vector<int>{1, 2})) << "the line comes from the printer's record";
}

TEST_F(DocumentEventTest, TheApplicationsDevModeIsMergedIntoTheDriversOwn)
{
    // Only the public part, 220 bytes with no private data, as an application unaware of the
    // driver would pass it. dmFields names the members that count.
    auto input = DevModeBytes(220, 0);
    AsDevMode(input)->dmFields = DM_COPIES | DM_ORIENTATION;
    AsDevMode(input)->dmCopies = 3;
    AsDevMode(input)->dmOrientation = DMORIENT_LANDSCAPE;
    auto made = CreateDC(DriverLine::Ink, AsDevMode(input));
    // The short input grows to the full 4080 bytes, its private part filled in by the driver.
    ASSERT_EQ(made.size(), kPrivateSize);
    EXPECT_EQ(AsDevMode(made)->dmCopies, 3);
    EXPECT_EQ(AsDevMode(made)->dmOrientation, DMORIENT_LANDSCAPE);

    // ResetDCPre takes the address of the application's DEVMODE pointer.
    DEVMODEW* application = AsDevMode(input);
    DEVMODEW* reset = nullptr;
    ASSERT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_RESETDCPRE, sizeof(application), &application,
                    sizeof(reset), &reset),
              DOCUMENTEVENT_SUCCESS);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->dmCopies, 3);
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_RESETDCPOST, sizeof(reset), &reset), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(reset, nullptr);
}

TEST_F(DocumentEventTest, DevModeEventsWithoutWhatTheyNeedFailAndLeaveTheOutputUnset)
{
    DOCEVENT_CREATEDCPRE create{};
    DEVMODEW* application = nullptr;
    // Any non-null address serves as a marker; it is compared and never read through. Finding it
    // unchanged shows that the event failed before touching the output.
    DEVMODEW* const untouched = reinterpret_cast<DEVMODEW*>(&create);
    const struct {
        const char* what;
        bool printer;
        INT escape;
        ULONG inSize;
        void* in;
        bool out;
    } rows[] = {
        {"no printer", false, DOCUMENTEVENT_CREATEDCPRE, sizeof(create), &create, true},
        {"no output", true, DOCUMENTEVENT_CREATEDCPRE, sizeof(create), &create, false},
        {"input record cut short", true, DOCUMENTEVENT_CREATEDCPRE, sizeof(create) - 1, &create, true},
        {"reset without printer", false, DOCUMENTEVENT_RESETDCPRE, sizeof(application), &application, true},
        {"reset pointer cut short", true, DOCUMENTEVENT_RESETDCPRE, sizeof(application) - 1, &application, true},
    };
    for (const auto& row : rows) {
        DEVMODEW* made = untouched;
        EXPECT_EQ(Event(row.printer ? Printer(DriverLine::Ink) : nullptr, row.escape, row.inSize, row.in, sizeof(made),
                        row.out ? &made : nullptr),
                  DOCUMENTEVENT_FAILURE)
            << row.what;
        EXPECT_EQ(made, untouched) << row.what;
    }
    // Unlike the rows above, the pointer starts as null here, so this checks only that nothing is
    // handed out when no data manager can be made.
    failMaker = true;
    DEVMODEW* made = nullptr;
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, sizeof(made), &made),
              DOCUMENTEVENT_FAILURE);
    EXPECT_EQ(made, nullptr);
}

// The Post events free what the in pointer leads to. A null address is a failure, but a null
// DEVMODE behind a valid address is nothing to free and succeeds.
TEST_F(DocumentEventTest, PostEventsFailOnlyWithoutTheirPointersAddress)
{
    for (INT escape : {DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_RESETDCPOST}) {
        EXPECT_EQ(Event(Printer(DriverLine::Ink), escape, 0, nullptr), DOCUMENTEVENT_FAILURE) << escape;
        DEVMODEW* none = nullptr;
        EXPECT_EQ(Event(Printer(DriverLine::Ink), escape, sizeof(none), &none), DOCUMENTEVENT_SUCCESS) << escape;
    }
    EXPECT_TRUE(lines.empty()) << "the Post events make no data manager";
}

TEST_F(DocumentEventTest, AnArrangerRequestIsTurnedIntoTheArrangerElementWhenTheModelHasIt)
{
    // Only the settings engine holds element 3: the common body runs on a
    // data manager the test keeps, to look at the engine afterwards.
    ASSERT_TRUE(EditDriverFile(
        "ZQCFGXI.XML",
        "<E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\"><N li=\"1033\">On</N></E>\n    </F>\n    "
        "<!-- job user",
        "<E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\"><N li=\"1033\">On</N></E>\n      "
        "<E e=\"3\"/>\n    </F>\n    <!-- job user"));
    // Both ways round: a request of 1 must become element 3, and 0 must stay 0, so the added
    // element is not taken when the job never asked for it.
    for (DWORD asked : {1u, 0u}) {
        auto input = DevModeFor(DriverLine::Ink, {{112, asked}});
        // Declared before the events object, which is handed a plain pointer to it, so the manager
        // is destroyed last.
        auto hub = DataMgr::MakeDataManager(DataMgr::kProductLineInk);
        DDI::CZQCommonDrvDocumentEventImp events;
        events.SetContext(hub.get());
        DOCEVENT_CREATEDCPRE create{nullptr, nullptr, AsDevMode(input), FALSE};
        DEVMODEW* made = nullptr;
        ASSERT_EQ(events.CreateDCPre(Printer(DriverLine::Ink), sizeof(create), &create, &made), DOCUMENTEVENT_SUCCESS);
        DWORD element = 0;
        ASSERT_EQ(hub->GetUICore()->GetCurrentElementId(112, &element, 0), S_OK);
        EXPECT_EQ(element, asked == 1 ? 3u : 0u) << asked;
        // The DEVMODE handed out is the one the engine's settings give.
        std::vector<BYTE> rebuilt(kPrivateSize);
        ASSERT_EQ(hub->GetConvDev()->GetDEVMODE(AsDevMode(rebuilt), kPrivateSize), 1);
        // Compares all 4080 bytes: a DEVMODE written before the request was turned into element 3
        // would differ from the engine's settings.
        EXPECT_EQ(std::memcmp(rebuilt.data(), made, kPrivateSize), 0) << asked;
        // The DEVMODE must be given back through the Post event even when the body is called
        // directly, or each round would leak one.
        EXPECT_EQ(events.CreateDCPost(Printer(DriverLine::Ink), sizeof(made), &made), DOCUMENTEVENT_SUCCESS);
    }
}

TEST_F(DocumentEventTest, Function131FollowsTheRulesOfALocalAndANetworkPrinter)
{
    // Settings of the job with the expected value of 131 on a local and on a network printer. For
    // example, 26 = 1 with 117 = 2 gives 0 on both, adding 30 = 1 gives 1 on both, and 113 = 1
    // alone gives 1 only on the network. The last row shows that a 131 already on stays on.
    const struct {
        Settings settings;
        DWORD local;
        DWORD network;
    } rows[] = {
        // Two-sided printing with the duplex that applications see (117).
        {{}, 0, 0},
        {{{26, 1}, {117, 2}, {30, 1}}, 1, 1},
        {{{26, 2}, {117, 3}, {30, 1}}, 1, 1},
        {{{123, 1}}, 1, 1},
        {{{113, 1}}, 0, 1},
        {{{112, 1}}, 0, 1},
        {{{40, 2}}, 0, 1},
        {{{26, 2}, {117, 3}}, 0, 1},
        {{{121, 1}}, 0, 1},
        {{{26, 1}, {117, 2}}, 0, 0},
        {{{131, 1}}, 1, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Item131After(DriverLine::Ink, row.settings), row.local) << "local, row " << (&row - rows);
    // The same printer is switched over after the local pass, so both passes differ in nothing but
    // this attribute.
    MakeNetworkPrinter(DriverLine::Ink);
    for (const auto& row : rows)
        EXPECT_EQ(Item131After(DriverLine::Ink, row.settings), row.network) << "network, row " << (&row - rows);
}

TEST_F(DocumentEventTest, TheThirdLineTurns131OnForItsOwnSettingAfterTheCommonRules)
{
    ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Ink, 3)) << driver_.Error();
    EXPECT_EQ(Item131After(DriverLine::Ink, {{26, 1}, {850, 1}}), 1u);
    // The same 850 = 1 without 26 = 1 gives 0: the third line's rule needs both.
    EXPECT_EQ(Item131After(DriverLine::Ink, {{26, 0}, {850, 1}}), 0u);
    ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Ink, 1)) << driver_.Error();
    EXPECT_EQ(Item131After(DriverLine::Ink, {{26, 1}, {850, 1}}), 0u) << "the ink line asks for 17 and 237 instead";
    ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Page, 2)) << driver_.Error();
    EXPECT_EQ(Item131After(DriverLine::Page, {{26, 1}, {850, 1}}), 0u) << "the page line has no rule of its own";
    EXPECT_EQ(Item131After(DriverLine::Page, {{123, 1}}), 1u);
    // Five events, five entries, in the order of the calls above. The managers that build the
    // inputs and read the results back are not in the list.
    EXPECT_EQ(lines, (std::vector<int>{3, 3, 1, 2, 2})) << "one data manager of the printer's line per event";
}

TEST_F(DocumentEventTest, TheClueSwitchForces131OffBeforeTheInkLinesRule)
{
    // Only the value 3 forces the item off, even when the job set 131 itself; 2 and 0 leave the
    // common rules in force.
    const struct {
        DWORD clue;
        Settings settings;
        DWORD item131;
    } rows[] = {
        {3, {{123, 1}}, 0},
        {3, {{131, 1}}, 0},
        {2, {{123, 1}}, 1},
        {0, {{131, 1}}, 1},
    };
    for (const auto& row : rows) {
        // Writes at a fixed key outside the driver's own branch of the store, so the switch is not
        // tied to one driver or printer.
        ASSERT_TRUE(Store()->SetDWORDAt(kClueKey, u"ZQCLUE", row.clue));
        EXPECT_EQ(Item131After(DriverLine::Ink, row.settings), row.item131) << "clue " << row.clue;
    }
    // The third line's own step runs after the common body's forcing.
    ASSERT_TRUE(Store()->SetDWORDAt(kClueKey, u"ZQCLUE", 3));
    ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Ink, 3)) << driver_.Error();
    EXPECT_EQ(Item131After(DriverLine::Ink, {{26, 1}, {850, 1}}), 1u);
    // On the third line too, a 1 that came from the common rules is forced off. Only the line's
    // own rule, which runs later, can turn the item on again.
    EXPECT_EQ(Item131After(DriverLine::Ink, {{123, 1}}), 0u);
}

TEST_F(DocumentEventTest, DevModeDumpsAtLevel3CarryConsecutiveCountersAndTheCreateNames)
{
    // Starts from no folder at all, so the lists below hold only files of this test, and the event
    // has to cope with the folder being absent.
    fs::remove_all(TempFolder());
    SetDriverValue(u"ZQPrintTicketLog", 2);
    auto input = DevModeBytes(220, 0);
    AsDevMode(input)->dmFields = DM_COPIES;
    AsDevMode(input)->dmCopies = 2;
    CreateDC(DriverLine::Ink, AsDevMode(input));
    EXPECT_TRUE(Dumps().empty()) << "level 2 dumps no DEVMODE here";

    SetDriverValue(u"ZQPrintTicketLog", 3);
    // Starting at 5 shows that the stored counter is used: the input dump takes 5 and the output
    // dump takes 6.
    SetDriverValue(u"ZQPrintTicketLogCounter", 5);
    auto made = CreateDC(DriverLine::Ink, AsDevMode(input));
    const fs::path inDump = TempFolder() / "5.Ink Printer_CreateDCPre_inDev.dev";
    const fs::path outDump = TempFolder() / "6.Ink Printer_CreateDCPre_outDev.dev";
    EXPECT_EQ(Dumps(), (std::vector<std::string>{inDump.filename().string(), outDump.filename().string()}));
    // The input is dumped as the application passed it, 220 bytes, and the output as the driver
    // handed it out, so the two files differ in length.
    EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(inDump), std::string(input.begin(), input.end())));
    EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(outDump), std::string(made.begin(), made.end())));
    for (const fs::path& file : {inDump, outDump}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The files can hold job data, so only their owner may read and write them.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }

    // ResetDCPre writes the same names; without input only the output.
    DEVMODEW* application = AsDevMode(input);
    DEVMODEW* reset = nullptr;
    ASSERT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_RESETDCPRE, sizeof(application), &application,
                    sizeof(reset), &reset),
              DOCUMENTEVENT_SUCCESS);
    Event(Printer(DriverLine::Ink), DOCUMENTEVENT_RESETDCPOST, sizeof(reset), &reset);
    CreateDC(DriverLine::Ink, nullptr);
    // The list adds up over the calls: 5 and 6 from the first, 7 and 8 from the reset, and a
    // single 9 from the call without input.
    EXPECT_EQ(Dumps(),
              (std::vector<std::string>{"5.Ink Printer_CreateDCPre_inDev.dev", "6.Ink Printer_CreateDCPre_outDev.dev",
                                        "7.Ink Printer_CreateDCPre_inDev.dev", "8.Ink Printer_CreateDCPre_outDev.dev",
                                        "9.Ink Printer_CreateDCPre_outDev.dev"}));
    // The store holds the next free number, not the last one used: after file 9 it is 10.
    EXPECT_EQ(DriverValue(u"ZQPrintTicketLogCounter"), 10u);
}

TEST_F(DocumentEventTest, QueryFilterIsUnsupportedAndLeavesItsOutputAlone)
{
    // Filled with a byte other than zero, so that even zeros written by the event would show.
    std::vector<BYTE> output(64, 0xA5);
    const auto before = output;
    BYTE input[16] = {};
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_QUERYFILTER, sizeof(input), input,
                    static_cast<ULONG>(output.size()), output.data()),
              DOCUMENTEVENT_UNSUPPORTED);
    EXPECT_EQ(output, before);
}

// These seven events need neither settings nor a model. Asking for a data manager here would load
// one for every page of a job.
TEST_F(DocumentEventTest, TraceOnlyEventsSucceedWithoutADataManager)
{
    BYTE buffer[8] = {};
    for (INT escape : {DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ENDDOCPRE, DOCUMENTEVENT_ABORTDOC,
                       DOCUMENTEVENT_DELETEDC, DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_ENDDOCPOST})
        EXPECT_EQ(Event(Printer(DriverLine::Ink), escape, sizeof(buffer), buffer, sizeof(buffer), buffer),
                  DOCUMENTEVENT_SUCCESS)
            << escape;
    // The end marker of the event numbers is no event of its own and is refused, not counted as a
    // success.
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_LAST, 0, nullptr), DOCUMENTEVENT_UNSUPPORTED);
    EXPECT_TRUE(lines.empty());
}

TEST_F(DocumentEventTest, EachEventTracesTheUniversalThenTheCommonOperation)
{
    zq::test::SetTraceMode(1);
    DEVMODEW* none = nullptr;
    Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTPAGE, 0, nullptr);
    Event(Printer(DriverLine::Ink), DOCUMENTEVENT_RESETDCPOST, sizeof(none), &none);
    const std::string text = zq::test::TraceText();
    std::size_t at = 0;
    // The space behind each name makes the whole name match, and not merely the start of a longer
    // one.
    for (const char* label :
         {"DDI::CZQUnivDrvDocumentEventImp::StartPage ", "DDI::CZQCommonDrvDocumentEventImp::StartPage ",
          "DDI::CZQUnivDrvDocumentEventImp::ResetDCPost ", "DDI::CZQCommonDrvDocumentEventImp::ResetDCPost "}) {
        // Each search goes on from the last hit, so the labels must follow one another in the
        // trace; a label found only earlier in the text counts as missing.
        at = text.find(label, at);
        ASSERT_NE(at, std::string::npos) << label << " in order in\n" << text;
    }
}

// Adds what the StartDoc tests change and look at: the INI, the model's defaults for
// authentication, and the temporary paths stored under the user's name.
class StartDocTest : public DocumentEventTest {
protected:
    std::u16string UserName()
    {
        WCHAR name[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        GetUserNameW(name, &length);
        return name;
    }
    // Only the presence of the value is tested, not its text, because the path depends on where
    // the test's system root lies.
    bool HasTempPath(const WCHAR* value)
    {
        WCHAR text[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        return Store()->QueryStringValue(kAUDFPrinterRoot, kDriverName, UserName().c_str(), value, text, &length) !=
               FALSE;
    }
    // Puts the key directly behind the section's heading, so it lands in that section whatever
    // follows.
    bool AddIniKey(const std::string& line)
    {
        return EditDriverFile("ZQDRV.INI", "[CommonDrvInfo]\n", "[CommonDrvInfo]\n" + line + "\n");
    }
    // Makes the model's defaults ask for authentication at print time.
    bool DefaultsAskForAuthentication()
    {
        // Moves two default marks: function 192 goes from off to on, and the second function goes
        // from element 1 to element 3, asked at every job. The dialog needs both, as a test below
        // shows by moving the second mark to element 2. The search texts include the names, since
        // the bare elements also occur in other functions.
        return EditDriverFile(
                   "ZQCFGXI.XML",
                   "<F f=\"192\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Print-Time Authentication</N>\n      "
                   "<E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\"><N li=\"1033\">On</N></E>",
                   "<F f=\"192\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Print-Time Authentication</N>\n      "
                   "<E e=\"0\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\" D=\"t\"><N li=\"1033\">On</N></E>") &&
               EditDriverFile("ZQCFGXI.XML",
                              "<E e=\"1\" D=\"t\"><N li=\"1033\">Kept for the Printer</N></E>\n      "
                              "<E e=\"2\"><N li=\"1033\">Kept for Each User</N></E>\n      "
                              "<E e=\"3\"><N li=\"1033\">Asked at Every Job</N></E>",
                              "<E e=\"1\"><N li=\"1033\">Kept for the Printer</N></E>\n      "
                              "<E e=\"2\"><N li=\"1033\">Kept for Each User</N></E>\n      "
                              "<E e=\"3\" D=\"t\"><N li=\"1033\">Asked at Every Job</N></E>");
    }
};

TEST_F(StartDocTest, StartDocPreRefreshesTheTemporaryPathsUnlessTheIniKeepsThem)
{
    // With 1 the paths stay unwritten. This has to be the first event of the test: once a refresh
    // has stored them, their absence could no longer be shown.
    ASSERT_TRUE(AddIniKey("AUDFTLV=1"));
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_FALSE(HasTempPath(u"TempFilePathUser"));
    EXPECT_FALSE(HasTempPath(u"TempFilePath"));

    // The same key with 2 refreshes, so the INI is read again for each event and the value
    // matters, not just the key's presence.
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "AUDFTLV=1", "AUDFTLV=2"));
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_TRUE(HasTempPath(u"TempFilePathUser"));
    EXPECT_TRUE(HasTempPath(u"TempFilePath"));
}

TEST_F(StartDocTest, StartDocPreWithoutTheKeyRefreshesAndWithoutAStoreFails)
{
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_TRUE(HasTempPath(u"TempFilePathUser"));
    // Both failures stop the job before it starts: first no printer, then a store library that
    // cannot be loaded.
    EXPECT_EQ(Event(nullptr, DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_FAILURE);
    // A data file that names no settings-store library cancels the job.
    ASSERT_TRUE(EditDriverFile("ZQDRV.INI", "ZQAUDF01=ZQAUDF01.DLL", "ZQAUDF01=NOSUCH.DLL"));
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_FAILURE);
}

// The engine's compiled model is cached on first use: each test edits the
// model before its first event.
TEST_F(StartDocTest, PrintTimeAuthenticationCancelsTheJobWhileItsDialogCannotBeShown)
{
    ASSERT_TRUE(DefaultsAskForAuthentication());
    // No dialog script and no help module are set up here, so the dialog cannot open. The job must
    // then be cancelled and not go on unauthenticated.
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_FAILURE);
}

TEST_F(StartDocTest, AJobHeldForTheArrangerIsNotAuthenticatedAtStart)
{
    ASSERT_TRUE(DefaultsAskForAuthentication());
    // Turns function 112 on by default. The authentication defaults are those of the test above,
    // which fails, so this one change is what lets the event succeed.
    ASSERT_TRUE(
        EditDriverFile("ZQCFGXI.XML",
                       "<F f=\"112\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Preview Before Printing</N>\n      "
                       "<E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\"><N li=\"1033\">On</N></E>",
                       "<F f=\"112\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Preview Before Printing</N>\n      "
                       "<E e=\"0\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\" D=\"t\"><N li=\"1033\">On</N></E>"));
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_SUCCESS);
}

// The print-time authentication dialog of the sample templates: its OK and
// Cancel buttons.
constexpr WORD kPrintTimeAuthentication = 57851;
constexpr int kAuthenticationOK = 5817;
constexpr int kAuthenticationCancel = 5818;
// The box for the user name, read and filled by the test of the typed name.
constexpr int kAuthenticationUserName = 5814;

// Presses the button of the print-time dialog when it shows; shown tells
// whether it did.
void AnswerAuthentication(int button, bool* shown)
{
    DriverInstallation::InstallHelpModule();
    // The script keeps the caller's pointer, so shown must live until the script is replaced or
    // cleared. The flag is set before the click, which ends the dialog.
    zq::ui::SetDialogScript(kPrintTimeAuthentication, [button, shown](HWND dialog) {
        *shown = true;
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, button)));
    });
}

TEST_F(StartDocTest, PrintTimeAuthenticationLetsTheJobGoOnWithOKAndCancelsItWithCancel)
{
    ASSERT_TRUE(DefaultsAskForAuthentication());
    bool shown = false;
    AnswerAuthentication(kAuthenticationOK, &shown);
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_TRUE(shown);
    // Reset so that the second check tells of the second dialog and not of the first.
    shown = false;
    AnswerAuthentication(kAuthenticationCancel, &shown);
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_FAILURE);
    EXPECT_TRUE(shown);
    // Without this the script would stay set with a pointer to the local flag after the test has
    // returned.
    zq::ui::ClearScripts();
}

// The print-time dialog starts from the job's typed name unless the printer's
// summary asks for an empty one, and OK hands the typed name to the next job
// (Data003) when the summary keeps job user records.
TEST_F(StartDocTest, PrintTimeAuthenticationStartsFromTheJobsNameAndHandsTheTypedNameToTheJob)
{
    ASSERT_TRUE(DefaultsAskForAuthentication());
    // Turns function 801 on by default and, in the next edit, gives the typed name the default
    // bob. Both are needed for the dialog to have a name to start from.
    ASSERT_TRUE(
        EditDriverFile("ZQCFGXI.XML",
                       "<F f=\"801\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Job User</N>\n      "
                       "<E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\"><N li=\"1033\">On</N></E>",
                       "<F f=\"801\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Job User</N>\n      "
                       "<E e=\"0\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\" D=\"t\"><N li=\"1033\">On</N></E>"));
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<E e=\"0\" D=\"t\"><S g=\"84\"></S></E>\n    </F>\n    <F f=\"804\"",
                               "<E e=\"0\" D=\"t\"><S g=\"84\">bob</S></E>\n    </F>\n    <F f=\"804\""));
    DriverInstallation::InstallHelpModule();
    // Neither bob nor empty, so a script that never ran cannot pass for either expected start.
    std::u16string startName = u"-";
    // Notes the name shown before replacing it; the other way round it would only read back carol.
    const auto typeAndConfirm = [&](HWND dialog) {
        HWND box = GetDlgItem(dialog, kAuthenticationUserName);
        startName = zq::ui::WindowText(box);
        EXPECT_TRUE(zq::ui::ReplaceText(box, u"carol"));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kAuthenticationOK)));
    };
    zq::ui::SetDialogScript(kPrintTimeAuthentication, typeAndConfirm);
    ASSERT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(startName, u"bob");
    // Data003: the job user record (flags, typed, place), the name inverted.
    const std::u16string key = std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + kDriverName + u"\\" +
                               DriverInstallation::PrinterName(DriverLine::Ink);
    BYTE record[96] = {};
    DWORD size = sizeof(record);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), u"Data003", RRF_RT_REG_BINARY, nullptr, record, &size),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(size, 96u);
    // Byte 8 holds the place the record belongs to: 3, the same number as the model's default
    // element.
    EXPECT_EQ(record[8], 3) << "asked for every job";
    std::string name;
    // The name starts at byte 12, each byte inverted: c is 0x63 and is stored as 0x9C. The
    // terminator is a plain zero, so the stored byte is tested before it is inverted, and the
    // bound stops a name without one.
    for (std::size_t i = 12; i < sizeof(record) && record[i] != 0; ++i)
        name += static_cast<char>(~record[i]);
    EXPECT_EQ(name, "carol");

    // A summary that asks for an empty name at print time.
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<PC2 v=\"0x7\"/>", "<PC2 v=\"0x20000007\"/>"));
    // The model compiled for the first event is kept in this folder; left there, it would hide the
    // edit just made.
    fs::remove_all(DriverInstallation::DataFolder() / "ConvBinData");
    startName = std::u16string(u"-"); // built apart: GCC 12 sees an overlap in assigning a literal (-Wrestrict, i386)
    ASSERT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    // The job's default name is still bob, so the empty box comes from the summary's bit alone.
    EXPECT_EQ(startName, u"");
    zq::ui::ClearScripts();
}

TEST_F(StartDocTest, AuthenticationThatDoesNotAskAtPrintTimeShowsNoDialog)
{
    ASSERT_TRUE(DefaultsAskForAuthentication());
    // Moves the default from element 3 to element 2 in two steps, so that the function again has
    // exactly one default element.
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<E e=\"2\"><N li=\"1033\">Kept for Each User</N></E>",
                               "<E e=\"2\" D=\"t\"><N li=\"1033\">Kept for Each User</N></E>"));
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML", "<E e=\"3\" D=\"t\"><N li=\"1033\">Asked at Every Job</N></E>",
                               "<E e=\"3\"><N li=\"1033\">Asked at Every Job</N></E>"));
    bool shown = false;
    // Scripted to press Cancel, so a dialog that opened by mistake would fail the event as well as
    // set the flag.
    AnswerAuthentication(kAuthenticationCancel, &shown);
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPRE, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    EXPECT_FALSE(shown);
    zq::ui::ClearScripts();
}

TEST_F(StartDocTest, TheExtendedUIFunctionForAuthenticationAnswersOneWithOKAndFailsWithCancel)
{
    ASSERT_TRUE(DefaultsAskForAuthentication());
    // Reaches the same dialog by way of the extended UI object and not a document event; here the
    // user's choice comes back as the answer of Dispatch.
    auto object = DDI::ApiBackEnds().createDRVUIExFunc();
    ASSERT_NE(object, nullptr);
    SAuthenticationRequest request{Printer(DriverLine::Ink), 0xFFFFFFFF};
    bool shown = false;
    AnswerAuthentication(kAuthenticationOK, &shown);
    EXPECT_EQ(object->Dispatch(DRVUIEX_AUTHENTICATION, 0, &request, nullptr), DRVUIEX_OK);
    EXPECT_TRUE(shown);
    shown = false;
    AnswerAuthentication(kAuthenticationCancel, &shown);
    EXPECT_EQ(object->Dispatch(DRVUIEX_AUTHENTICATION, 0, &request, nullptr), DRVUIEX_FAILED);
    EXPECT_TRUE(shown);
    // A null request must fail by itself: the last script is still set to Cancel, so the message
    // marks this as the case without a request.
    EXPECT_EQ(object->Dispatch(DRVUIEX_AUTHENTICATION, 0, nullptr, nullptr), DRVUIEX_FAILED) << "no request";
    zq::ui::ClearScripts();
}

// Gives the driver an editor to start and real spooler jobs to start it for, then reads the launch
// journal to see what ran.
class StartDocPostTest : public StartDocTest {
protected:
    void SetUp() override
    {
        StartDocTest::SetUp();
        ASSERT_TRUE(AddIniKey("PreviewJobEditExe=PREVIEW.EXE"));
        // A real program that ends at once with success: the start can be carried out in full
        // without a window or a process left behind.
        fs::copy_file("/bin/true", DriverInstallation::DriverFolder() / "PREVIEW.EXE");
    }
    // A job whose DEVMODE is the driver's with the settings.
    DWORD StartJob(Settings settings)
    {
        auto devMode = DevModeFor(DriverLine::Ink, settings);
        std::u16string name = DriverInstallation::PrinterName(DriverLine::Ink);
        // The job takes its DEVMODE from the defaults the printer is opened with, which is how the
        // settings reach the event later on.
        PRINTER_DEFAULTSW defaults{nullptr, AsDevMode(devMode), PRINTER_ACCESS_USE};
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
        std::u16string document = u"Report";
        DOC_INFO_1W info{document.data(), nullptr, nullptr};
        const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
        EXPECT_NE(job, 0u);
        // The document ends and the handle closes before the event is sent, so the event must find
        // the job by its id through the spooler.
        EndDocPrinter(printer);
        ClosePrinter(printer);
        return job;
    }
    std::vector<std::u16string> Programs()
    {
        std::vector<std::u16string> programs;
        // The journal grows over the whole test, so the tests compare totals. Only file names are
        // kept, since the folder depends on the installation.
        for (const auto& record : zq::LaunchJournal())
            programs.push_back(
                fs::path(zq::MapWindowsPath(std::u16string_view(record.program))).filename().u16string());
        return programs;
    }
};

TEST_F(StartDocPostTest, ThePreviewEditorStartsForAPreviewJobUnlessPreviewIsSwitchedOff)
{
    // Setting 113 marks the job as one to preview. The same job is used for both switch values, so
    // only the switch can account for the difference.
    DWORD job = StartJob({{113, 1}});
    SetDriverValue(CommuUtil::kPreviewOffValue, 0);
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPOST, sizeof(job), &job), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(Programs(), std::vector<std::u16string>{u"PREVIEW.EXE"});

    SetDriverValue(CommuUtil::kPreviewOffValue, 1);
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPOST, sizeof(job), &job), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(Programs().size(), 1u) << "switched off: nothing more starts";

    SetDriverValue(CommuUtil::kPreviewOffValue, 0);
    // The switch is back at 0, so it is the job's own setting, and no longer the switch, that
    // keeps the count at 1.
    DWORD plain = StartJob({{113, 0}});
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPOST, sizeof(plain), &plain),
              DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(Programs().size(), 1u) << "a job without preview starts nothing";
}

TEST_F(StartDocPostTest, AJobIdTheSpoolerDoesNotKnowStartsNothingAndDoesNotFail)
{
    SetDriverValue(CommuUtil::kPreviewOffValue, 0);
    // No job was started in this test, so the spooler knows no such id. By this event the document
    // has already started, and a missing job is no reason to cancel it.
    DWORD job = 4711;
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPOST, sizeof(job), &job), DOCUMENTEVENT_SUCCESS);
    EXPECT_TRUE(Programs().empty());
    // Too short to hold a job id: the entry frame refuses it.
    SetLastError(0);
    // One byte less than the 4 of a job id. The last error is cleared first, so the code found
    // afterwards comes from this call.
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPOST, 3, &job), DOCUMENTEVENT_FAILURE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The same unknown id that succeeded above now fails, so the failure comes from the absent
    // data manager alone.
    failMaker = true;
    EXPECT_EQ(Event(Printer(DriverLine::Ink), DOCUMENTEVENT_STARTDOCPOST, sizeof(job), &job), DOCUMENTEVENT_FAILURE);
}

} // namespace
