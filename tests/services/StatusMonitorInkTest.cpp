/*
 * Exercises the control of a printer's ink monitor: loading its record, building and launching
 * command lines, reading a usage count and a job's submit stamp, and settling a setting kept in
 * printer data and the registry. Tests steer the libraries behind it by writing small answer files
 * under the system root. LoadMonitorInfo has to succeed before command lines, launches and usage
 * reads work, while the setting and stamp calls also run on a fresh object. Results are checked in
 * the output buffers, the argument files, the launch journal and the printer data.
 */
#include "services/STMCtrlInk.h"

#include "platform/Identity.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "tests/services/StatusMonitorFixture.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using CommuUtil::CSTMCtrlInk;

namespace {

// Ends in a backslash because the driver name is appended directly; the argument files of actions
// 10 and 14 add the printer name after that.
constexpr char16_t kKeyRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
// Day in bits 27-31, hour 22-26, minute 16-21, second 10-15, ms 0-9.
DWORD PackedFields(const SYSTEMTIME& t)
{
    // Each field is widened before its shift, because a WORD promotes to signed int and a day of
    // 16 or more would reach the sign bit at 27. Day 4, 10:20:30.005 gives 536870912 + 41943040 +
    // 1310720 + 30720 + 5 = 580155397.
    return (DWORD{t.wDay} << 27) | (DWORD{t.wHour} << 22) | (DWORD{t.wMinute} << 16) | (DWORD{t.wSecond} << 10) |
           t.wMilliseconds;
}

// Record lines of the information stand-in: pointers 1-6, variant, 7, 8.
std::string InkRecord(int variant)
{
    // The first line is the identifier quoted after /I:. The next four are the programs of, for
    // example, actions 12, 3, 20 and 0, and the last is the library that action 6 names and the
    // usage read loads. The order therefore decides which action starts what.
    return "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n" + std::to_string(variant) +
           "\nunused\nZQSTMCOM.DLL\n";
}

class StatusMonitorInkTest : public zq::test::StatusMonitorFixture {};

} // namespace

TEST_F(StatusMonitorInkTest, LoadsTheRecordAndAsksForKindThree)
{
    // Variant 1 leaves the monitor kind at 3; 2 and 0 both turn it into 4, so 0 is a valid variant
    // and not a failed load.
    const struct {
        int variant;
        int kind;
    } cases[] = {{1, 3}, {2, 4}, {0, 4}};
    for (const auto& c : cases) {
        PutInfo("kind3", InkRecord(c.variant));
        CSTMCtrlInk ink;
        ASSERT_TRUE(ink.LoadMonitorInfo(printer_, 3)) << c.variant;
        EXPECT_EQ(c.kind, ink.GetMonitorKind()) << c.variant;
        // The call is recorded as printer, driver and requested kind, joined by bars.
        EXPECT_EQ("Office|" + zq::WideToUtf8(zq::test::kTestDriverName) + "|3",
                  zq::test::ReadFileBytes(InfoDir() / "last_call"));
        // The copy's pointers were moved into the copy: the names read back.
        WCHAR program[384] = {};
        WCHAR arguments[384] = {};
        // Action 0 takes both its program and its quoted identifier from the record, so it follows
        // two of the moved pointers at once.
        ASSERT_TRUE(ink.BuildMonitorCommandLine(program, 384, arguments, 384, 0, printer_, nullptr));
        EXPECT_EQ(Program(u"ZQSTMID.EXE"), std::u16string(program));
        EXPECT_EQ(u" /I:\"ZQ Monitor ID\"", std::u16string(arguments));
    }
}

TEST_F(StatusMonitorInkTest, UnusableInformationLeavesNoMonitor)
{
    // Results 2 and -1 show up unchanged as the kind, while 3, -2, a record that is too short and
    // a missing record all end as 1. A caller cannot tell these last cases apart by the kind.
    const struct {
        const char* needed; // null: the real size
        const char* result;
        bool record;
        int kind;
        // clang-format off
    } cases[] = {
        {"67", "0", true, 1},  // a record too short for the ink line
        {nullptr, "2", true, 2},
        {nullptr, "-1", true, -1},
        {nullptr, "3", true, 1},
        {nullptr, "-2", true, 1},
        {nullptr, "1", false, 1},  // the library knows no monitor
    };
    // clang-format on
    for (const auto& c : cases) {
        // Answer files outlive a row. Without the clearing, the size of 67 from the first row
        // would still apply to the rows that want the real size.
        fs::remove_all(InfoDir());
        fs::create_directories(InfoDir());
        if (c.record)
            PutInfo("kind3", InkRecord(1));
        if (c.needed != nullptr)
            PutInfo("needed", c.needed);
        PutInfo("result", c.result);
        CSTMCtrlInk ink;
        EXPECT_FALSE(ink.LoadMonitorInfo(printer_, 3)) << c.result;
        EXPECT_EQ(c.kind, ink.GetMonitorKind()) << c.result;
        WCHAR program[384] = {};
        WCHAR arguments[384] = {};
        // A failed load must block building as well as launching, and the empty journal shows that
        // the launch stopped before a process was started.
        EXPECT_FALSE(ink.BuildMonitorCommandLine(program, 384, arguments, 384, 2, printer_, nullptr));
        EXPECT_FALSE(ink.LaunchMonitor(12, printer_, nullptr, TRUE));
        EXPECT_TRUE(zq::LaunchJournal().empty());
    }
}

TEST_F(StatusMonitorInkTest, CommandLinesAndArgumentFilesOfEveryAction)
{
    const DWORD jobId = StartJob();
    // Only the identifier is filled in. The submitted time in this structure stays zero, so the
    // expected stamp can only be reached by asking the printer for the job.
    JOB_INFO_2W job{};
    job.JobId = jobId;
    const std::u16string id = zq::Utf8ToWide(std::to_string(jobId));
    const std::u16string stamp = zq::Utf8ToWide(std::to_string(PackedFields(Submitted(jobId))));
    const std::u16string keyPath = std::u16string(kKeyRoot) + zq::test::kTestDriverName + u"\\Office";
    const std::u16string none = zq::test::kNoArgumentFile;
    // Variant 2 adds text that variant 1 lacks: /ZQM for the monitor program's actions and /E for
    // action 3. File texts are compared exactly, separators included: action 8 without a job keeps
    // an empty line where /J would stand, and /JI follows the value of /ZQM directly. Actions 5
    // and 99 succeed with an empty program, so success alone does not mean there is something to
    // start.
    const struct {
        int action;
        int variant;
        bool withJob;
        const char16_t* program;  // null: no program
        std::u16string arguments; // <F> stands for the argument file
        std::u16string fileText;
    } cases[] = {
        {0, 1, false, u"ZQSTMID.EXE", u" /I:\"ZQ Monitor ID\"", none},
        {1, 1, false, u"ZQSTMID.EXE", u" /I:\"ZQ Monitor ID\" /NP", none},
        {5, 1, false, nullptr, u"", none},
        {6, 1, false, u"ZQSTMCOM.DLL", u"", none},
        {12, 1, false, u"ZQSTMMAIN.EXE", u" /P \"Office\" /I", none},
        {20, 2, true, u"ZQSTMMON.EXE", u" /MON /P \"Office\" /J \"" + id + u"\" /ZQM \"1\" /JI \"" + stamp + u"\"",
         none},
        {21, 2, false, u"ZQSTMMON.EXE", u" /MON /P \"Office\" /ZQM \"0\"", none},
        {20, 1, true, u"ZQSTMMON.EXE", u" /MON /P \"Office\" /J \"" + id + u"\" /JI \"" + stamp + u"\"", none},
        {2, 1, false, u"ZQSTMMAIN.EXE", u" /FU \"<F>\"", u"/P \"Office\""},
        {11, 1, false, u"ZQSTMMAIN.EXE", u" /FU \"<F>\" /ZM", u"/P \"Office\""},
        {13, 1, false, u"ZQSTMMAIN.EXE", u" /FU \"<F>\" /PPMODE", u"/P \"Office\""},
        {3, 1, false, u"ZQSTMSET.EXE", u" /FU \"<F>\"", u"/P \"Office\""},
        {3, 2, false, u"ZQSTMSET.EXE", u" /FU \"<F>\"", u"/P \"Office\"\r\n/E"},
        {7, 2, true, u"ZQSTMMON.EXE", u" /MON /FU \"<F>\"",
         u"/P \"Office\"\r\n/J \"" + id + u"\"\r\n/ZQM \"1\"/JI \"" + stamp + u"\""},
        {8, 2, false, u"ZQSTMMON.EXE", u" /MON /FU \"<F>\"", u"/P \"Office\"\r\n\r\n/ZQM \"0\""},
        {8, 1, true, u"ZQSTMMON.EXE", u" /MON /FU \"<F>\"",
         u"/P \"Office\"\r\n/J \"" + id + u"\"/JI \"" + stamp + u"\""},
        {10, 1, false, u"ZQSTMMAIN.EXE", u" /FU \"<F>\"", u"/BSR /P \"Office\" /RP \"" + keyPath + u"\""},
        {14, 1, false, u"ZQSTMMAIN.EXE", u" /FU \"<F>\"", u"/BSR \"180\" /P \"Office\" /RP \"" + keyPath + u"\""},
        {22, 1, false, u"ZQSTMMON.EXE", u" /MON /FU \"<F>\"", u"/P \"Office\"\r\n/JI \"1\""},
        {99, 1, false, nullptr, u"", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        PutInfo("kind3", InkRecord(c.variant));
        CSTMCtrlInk ink;
        ASSERT_TRUE(ink.LoadMonitorInfo(printer_, 3));
        // Filled with a mark so that an expected empty string proves the call wrote a terminator;
        // an untouched buffer would read as "#".
        WCHAR program[384] = {u'#'};
        WCHAR arguments[384] = {u'#'};
        ASSERT_TRUE(
            ink.BuildMonitorCommandLine(program, 384, arguments, 384, c.action, printer_, c.withJob ? &job : nullptr));
        EXPECT_EQ(c.program != nullptr ? Program(c.program) : u"", std::u16string(program));
        std::u16string args(arguments);
        // The file name differs from call to call, so it is swapped for <F> here, before the
        // arguments are compared. The helper also checks that the name begins with zqi.
        const std::u16string fileText = zq::test::TakeArgumentFile(args, u"/FU", u"zqi");
        EXPECT_EQ(c.arguments, args);
        EXPECT_EQ(c.fileText, fileText);
    }
}

TEST_F(StatusMonitorInkTest, LaunchStartsTheProgramByItsPathWithTheBuiltLine)
{
    PutInfo("kind3", InkRecord(1));
    CSTMCtrlInk ink;
    ASSERT_TRUE(ink.LoadMonitorInfo(printer_, 3));
    ASSERT_TRUE(ink.LaunchMonitor(12, printer_, nullptr, TRUE));
    // Building the line for action 5 succeeds, yet the launch must fail, and it must not add a
    // journal entry: two are expected below, not three.
    EXPECT_FALSE(ink.LaunchMonitor(5, printer_, nullptr, TRUE)) << "an empty program starts nothing";
    ASSERT_TRUE(ink.LaunchMonitor(22, printer_, nullptr, FALSE));
    const auto journal = zq::LaunchJournal();
    ASSERT_EQ(2u, journal.size());
    EXPECT_EQ(u"CreateProcessW", journal[0].via);
    // The record says ZQSTMMAIN.EXE, but the started path has no extension, matching the name
    // under which the fixture installs the program.
    EXPECT_EQ(folder_ + u"\\ZQSTMMAIN", journal[0].program);
    // The built line begins with a space and does not repeat the program, so the first argument is
    // empty and the switches start at index 1. The quotes around the printer name are gone after
    // splitting.
    EXPECT_EQ((std::vector<std::u16string>{u"", u"/P", u"Office", u"/I"}), journal[0].argv);
    EXPECT_EQ(folder_ + u"\\ZQSTMMON", journal[1].program);
    // Fatal, because the following lines index up to 3. The last argument is the argument file,
    // which must still exist after the launch for the monitor to read it.
    ASSERT_EQ(4u, journal[1].argv.size());
    EXPECT_EQ(u"/MON", journal[1].argv[1]);
    EXPECT_EQ(u"/FU", journal[1].argv[2]);
    EXPECT_EQ(u"/P \"Office\"\r\n/JI \"1\"",
              zq::test::FromUtf16Bytes(zq::test::ReadFileBytes(zq::MapWindowsPath(journal[1].argv[3]))));
}

TEST_F(StatusMonitorInkTest, MonitorIdentifierWithAQuoteIsRefusedWhereItIsQuoted)
{
    // The identifier comes from the outside information library and must not
    // add switches; the actions that do not quote it still work.
    std::string record = InkRecord(1);
    // Quoted without a check, this would give /I:"ID" /FU "C:\x", turning one identifier into a
    // second switch with a file name of its own.
    record.replace(0, std::string("ZQ Monitor ID").size(), "ID\" /FU \"C:\\x");
    PutInfo("kind3", record);
    CSTMCtrlInk ink;
    // Loading still succeeds; the identifier is judged only when an action puts it in quotes.
    ASSERT_TRUE(ink.LoadMonitorInfo(printer_, 3));
    const struct {
        int action;
        bool built;
    } cases[] = {{0, false}, {1, false}, {2, true}, {6, true}, {12, true}, {20, true}, {14, true}};
    for (const auto& c : cases) {
        WCHAR program[384] = {};
        WCHAR arguments[384] = {};
        const BOOL built = ink.BuildMonitorCommandLine(program, 384, arguments, 384, c.action, printer_, nullptr);
        EXPECT_EQ(c.built, built != FALSE) << c.action;
        if (!c.built) {
            EXPECT_FALSE(ink.LaunchMonitor(c.action, printer_, nullptr, TRUE)) << c.action;
        }
    }
    // Only the refused actions were launched above, the others merely built, so nothing may have
    // started.
    EXPECT_TRUE(zq::LaunchJournal().empty());

    // The communication library is still found for the usage read.
    fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqstmusage.so", zq::MapWindowsPath(folder_) / "libZQSTMCOM.so");
    const fs::path answers = zq::SystemRoot() / "stmusage";
    fs::create_directories(answers);
    zq::test::WriteFileBytes(answers / "count", "1");
    zq::test::WriteFileBytes(answers / "size", "16");
    zq::test::WriteFileBytes(answers / "value", "4321");
    DWORD usage = 0;
    EXPECT_TRUE(ink.GetPrinterUsage(printer_, u"Office", &usage));
    EXPECT_EQ(4321u, usage);
}

TEST_F(StatusMonitorInkTest, FileNamesThatLeaveTheDriverFolderStartAndLoadNothing)
{
    // Pointers 2 (main program, action 12) and 8 (communication library,
    // action 6) of a record that names files elsewhere.
    const auto record = [](const std::string& program, const std::string& library) {
        // Only the main program and the communication library vary; the other lines stay usable so
        // that they cannot cause a refusal.
        return "ZQ Monitor ID\n" + program + "\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\n" +
               library + "\n";
    };
    // Looking for separators alone would not be enough: "C:ZQSTMMAIN" holds only a drive colon and
    // ".." has neither a colon nor a separator.
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {"..\\ZQSTMMAIN", false},          {"sub\\ZQSTMMAIN", false}, {"sub/ZQSTMMAIN", false},
        {"C:\\Windows\\ZQSTMMAIN", false}, {"C:ZQSTMMAIN", false},    {"..", false},
        {"\\\\server\\ZQSTMMAIN", false},  {"ZQSTMMAIN", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutInfo("kind3", record(c.name, c.name));
        CSTMCtrlInk ink;
        // A bad name does not spoil the load. It is refused per action, when the path is built.
        ASSERT_TRUE(ink.LoadMonitorInfo(printer_, 3));
        for (int action : {12, 6}) {
            WCHAR program[384] = {};
            WCHAR arguments[384] = {};
            const BOOL built = ink.BuildMonitorCommandLine(program, 384, arguments, 384, action, printer_, nullptr);
            EXPECT_EQ(c.kept, built != FALSE) << action;
            if (c.kept) {
                EXPECT_EQ(Program(zq::Utf8ToWide(c.name).c_str()), std::u16string(program)) << action;
            }
        }
        EXPECT_EQ(c.kept, ink.LaunchMonitor(12, printer_, nullptr, FALSE) != FALSE);
    }
    const auto journal = zq::LaunchJournal();
    // The journal grows over all eight rows, so it is checked once after the loop; seven refusals
    // and one plain name leave a single entry.
    ASSERT_EQ(1u, journal.size()) << "only the program of the driver folder started";
    EXPECT_EQ(folder_ + u"\\ZQSTMMAIN", journal[0].program);
}

TEST_F(StatusMonitorInkTest, SubmitStampPacksTheSubmittedTime)
{
    const DWORD jobId = StartJob();
    CSTMCtrlInk ink;
    DWORD stamp = 0;
    // Needs no loaded record, only the printer and a job identifier.
    ASSERT_TRUE(ink.GetJobSubmitStamp(printer_, jobId, &stamp));
    const SYSTEMTIME t = Submitted(jobId);
    EXPECT_EQ(PackedFields(t), stamp);
    // The day occupies the top five bits, so shifting by 27 leaves it alone, and the ten bits
    // under 0x3FF hold up to 1023, enough for 0 to 999 milliseconds.
    EXPECT_EQ(t.wDay, stamp >> 27);
    EXPECT_EQ(t.wMilliseconds, stamp & 0x3FFu);
    // Neither an unknown job nor identifier 0 yields a stamp.
    EXPECT_FALSE(ink.GetJobSubmitStamp(printer_, jobId + 100, &stamp));
    EXPECT_FALSE(ink.GetJobSubmitStamp(printer_, 0, &stamp));
}

namespace {

// Gives no value whenever the read fails, so an absent entry and a refused read look alike. The
// type check does not abort, because fatal assertions need a function that returns void.
std::optional<DWORD> StatusMonitorInkPrinterDword(HANDLE printer, const char16_t* name)
{
    DWORD type = 0;
    DWORD value = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), sizeof(value),
                        &needed) != ERROR_SUCCESS)
        return std::nullopt;
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    return value;
}

// A fatal failure ends only this helper; the calling test goes on.
void PutPrinterDword(HANDLE printer, const char16_t* name, DWORD value)
{
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD,
                                                                 reinterpret_cast<LPBYTE>(&value), sizeof(value)));
}

} // namespace

TEST_F(StatusMonitorInkTest, SwitchIsReadAndWrittenAsPrinterData)
{
    CSTMCtrlInk ink;
    // Starts away from zero to show that a failed read still overwrites it with 0.
    DWORD value = 77;
    EXPECT_FALSE(ink.GetSTMSetting(printer_, &value));
    EXPECT_EQ(0u, value);
    // The two values differ, so swapped entry names would be noticed.
    ASSERT_TRUE(ink.SetSTMSetting(printer_, 0x11));
    ASSERT_TRUE(ink.SetDefaultSTMSetting(printer_, 0x22));
    EXPECT_EQ(std::optional<DWORD>(0x11), StatusMonitorInkPrinterDword(printer_, u"STMSetting"));
    EXPECT_EQ(std::optional<DWORD>(0x22), StatusMonitorInkPrinterDword(printer_, u"Def_STM"));
    ASSERT_TRUE(ink.GetSTMSetting(printer_, &value));
    EXPECT_EQ(0x11u, value);
    ASSERT_TRUE(ink.GetDefaultSTMSetting(printer_, &value));
    EXPECT_EQ(0x22u, value);
    {
        // Writing printer data needs administer access, which a user lacks.
        zq::ScopedThreadUser user(u"visitor");
        EXPECT_FALSE(ink.SetSTMSetting(printer_, 0x33));
    }
    // Read after the block has ended, so the visitor's rights no longer apply; the refused write
    // left the old value in place.
    EXPECT_EQ(std::optional<DWORD>(0x11), StatusMonitorInkPrinterDword(printer_, u"STMSetting"));
}

TEST_F(StatusMonitorInkTest, SwitchIsNotWrittenWhenTheMonitorForbidsIt)
{
    PutInfo("kind3", InkRecord(1));
    PutInfo("result", "-2");
    CSTMCtrlInk ink;
    EXPECT_FALSE(ink.LoadMonitorInfo(printer_, 3));
    // Reports success although nothing is written, so callers cannot take TRUE as proof of a
    // stored value. On an object that loaded nothing, the same call does write.
    EXPECT_TRUE(ink.SetSTMSetting(printer_, 5));
    EXPECT_EQ(std::nullopt, StatusMonitorInkPrinterDword(printer_, u"STMSetting"));
    EXPECT_TRUE(ink.SetDefaultSTMSetting(printer_, 5)) << "the default has no such exception";
    EXPECT_EQ(std::optional<DWORD>(5), StatusMonitorInkPrinterDword(printer_, u"Def_STM"));
}

TEST_F(StatusMonitorInkTest, ResolveTakesPrinterDataThenMachineValueThenDefault)
{
    // The distinct numbers show which source won. A printer value of 5 beats the machine's 7 and
    // fills a missing default, but leaves an existing 9 alone. Without a printer value, the
    // machine's 7 replaces that 9 as well, so the default entry itself is never a source. Then
    // comes the fallback 3, and with no fallback 0.
    const struct {
        std::optional<DWORD> printerValue;
        std::optional<DWORD> defaultData;
        std::optional<DWORD> machineValue;
        std::optional<DWORD> fallback;
        DWORD value;
        DWORD defaultAfter;
    } cases[] = {
        {5, std::nullopt, 7, 3, 5, 5},
        {5, 9, 7, 3, 5, 9},
        {std::nullopt, 9, 7, 3, 7, 7},
        {std::nullopt, std::nullopt, std::nullopt, 3, 3, 3},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        // Rows share one printer and one registry, and resolving writes both entries back, so
        // leftovers would decide the next row. The results are ignored because there may be
        // nothing to delete.
        DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"STMSetting"));
        DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"Def_STM"));
        const std::u16string key = std::u16string(kKeyRoot) + zq::test::kTestDriverName;
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
        if (c.printerValue)
            PutPrinterDword(printer_, u"STMSetting", *c.printerValue);
        if (c.defaultData)
            PutPrinterDword(printer_, u"Def_STM", *c.defaultData);
        if (c.machineValue) {
            HKEY hkey = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                                     &hkey, nullptr));
            const DWORD v = *c.machineValue;
            RegSetValueExW(hkey, u"STMSetting", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
            RegCloseKey(hkey);
        }
        CSTMCtrlInk ink;
        // Bit 0 goes in set and must come back clear after a successful write, while the other
        // bits keep their values.
        DWORD flags = 0xF1;
        DWORD value = 1234;
        ink.ResolveSTMSetting(printer_, &flags, &value, c.fallback ? &*c.fallback : nullptr);
        EXPECT_EQ(0xF0u, flags);
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(std::optional<DWORD>(c.value), StatusMonitorInkPrinterDword(printer_, u"STMSetting"));
        EXPECT_EQ(std::optional<DWORD>(c.defaultAfter), StatusMonitorInkPrinterDword(printer_, u"Def_STM"));
    }
}

TEST_F(StatusMonitorInkTest, ResolveMarksAFailedWrite)
{
    CSTMCtrlInk ink;
    const DWORD fallback = 6;
    // The reverse of the successful case: bit 0 goes in clear and comes back set. The resolved
    // value is still delivered, so the caller can use 6 although it was not stored.
    DWORD flags = 0xF0;
    DWORD value = 0;
    {
        zq::ScopedThreadUser user(u"visitor");
        ink.ResolveSTMSetting(printer_, &flags, &value, &fallback);
    }
    EXPECT_EQ(0xF1u, flags);
    EXPECT_EQ(6u, value);
    EXPECT_EQ(std::nullopt, StatusMonitorInkPrinterDword(printer_, u"STMSetting"));
}

TEST_F(StatusMonitorInkTest, PrinterUsageFromTheCommunicationLibrary)
{
    // The record's ZQSTMCOM.DLL is found under this library name, so the two have to match.
    fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqstmusage.so", zq::MapWindowsPath(folder_) / "libZQSTMCOM.so");
    const fs::path answers = zq::SystemRoot() / "stmusage";
    fs::create_directories(answers);
    // A size of 16 is the smallest accepted, 15 being one byte short; a larger size with several
    // entries also works.
    const struct {
        const char* count;
        const char* size;
        const char* value; // null: the read with a buffer fails
        BOOL ok;
        DWORD usage;
        // clang-format off
    } cases[] = {
        {"1", "16", "4321", TRUE, 4321},
        {"3", "64", "7", TRUE, 7},
        {"0", "16", "4321", FALSE, 0},   // no entries
        {"1", "15", "4321", FALSE, 0},   // a record too small
        {"1", "16", nullptr, FALSE, 0},
    };
    // clang-format on
    PutInfo("kind3", InkRecord(1));
    CSTMCtrlInk ink;
    DWORD usage = 99;
    // The library is already in place, so this failure comes from the missing record alone.
    EXPECT_FALSE(ink.GetPrinterUsage(printer_, u"Office", &usage)) << "no monitor loaded yet";
    ASSERT_TRUE(ink.LoadMonitorInfo(printer_, 3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        fs::remove_all(answers);
        fs::create_directories(answers);
        zq::test::WriteFileBytes(answers / "count", c.count);
        zq::test::WriteFileBytes(answers / "size", c.size);
        if (c.value != nullptr)
            zq::test::WriteFileBytes(answers / "value", c.value);
        usage = 0;
        EXPECT_EQ(c.ok, ink.GetPrinterUsage(printer_, u"Office", &usage));
        // The output is compared only after success; nothing is promised about it when the read
        // fails.
        if (c.ok) {
            EXPECT_EQ(c.usage, usage);
        }
        // The folder was emptied for this row, so the file proves that even the failing rows
        // reached the library with the right printer name.
        EXPECT_EQ("Office", zq::test::ReadFileBytes(answers / "printer"));
    }
}
