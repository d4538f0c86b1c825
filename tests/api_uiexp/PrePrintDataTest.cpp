// Code 8 of DRVUIExFunc1 (pre-print data, credentials, status-monitor command
// and replay option) and code 50 (media adaptation) on the sample ink printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/uiexp/DRVUIExFuncInk.h"
#include "api/uiexp/PrePrintData.h"
#include "api/uiexp/ReplayOption.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Registry.h"
#include "services/AUDFController.h"
#include "settings/UICoreDataValidater.h"
#include "tests/api_uiexp/UIExFixture.h"
#include "tests/services/TraceTestSupport.h"

namespace zq::test {
namespace {

using UIExpFunc::kExDone;
using UIExpFunc::kExFailed;

// Seconds, milliseconds and day of week stay zero from the braces. The year is fixed because the
// expected names carry only month, day, hour and minute.
SYSTEMTIME Local(WORD month, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    return time;
}

TEST(JobNameTest, TheDocumentNameLosesTheApplicationPrefixOrTheSubmissionTimeNamesTheJob)
{
    // The prefix is matched as plain, case-sensitive text at the start of the name, so
    // "Microsoftware" matches while "microsoft Word" and a trailing "Microsoft Excel" do not. The
    // cut falls after the first " - " with both its spaces, which leaves "Notes - Draft" whole.
    // maxChars applies last, to what remains: 10 characters of "A rather long report title" are "A
    // rather l". It also shortens the time-based name, so 5 leaves "Job07".
    const struct {
        std::u16string document;
        std::size_t maxChars;
        std::u16string name;
    } cases[] = {
        {u"Microsoft Word - Report", 15, u"Report"},
        {u"Microsoftware - Notes - Draft", 15, u"Notes - Draft"},
        {u"microsoft Word - Report", 30, u"microsoft Word - Report"},
        {u"Microsoft Word-Report", 30, u"Microsoft Word-Report"},
        {u"Budget - Microsoft Excel", 30, u"Budget - Microsoft Excel"},
        {u"Microsoft Word - A rather long report title", 10, u"A rather l"},
        {u"", 15, u"Job07-03-09-05"},
        {u"", 5, u"Job07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.name, UIExpFunc::MakeJobName(c.document, Local(7, 3, 9, 5), c.maxChars)) << WideToUtf8(c.document);
    }
}

TEST(JobNameTest, FieldsAreCutSoThatTheirLastCharacterIsTheTerminator)
{
    // The size passed counts the terminator, so 4 elements hold at most 3 characters and "abcdef"
    // becomes "abc".
    char16_t field[4];
    UIExpFunc::CopyTextField(field, 4, u"abcdef");
    EXPECT_EQ(std::u16string(u"abc"), std::u16string(field));
    // The field still holds "abc" here. The result is "ab" only if the terminator is written
    // straight after the shorter text, over the old "c".
    UIExpFunc::CopyTextField(field, 4, u"ab");
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(field));
}

// Unix milliseconds of a local time of this process's time zone.
std::int64_t LocalMs(int month, int day, int hour, int minute)
{
    std::tm local{};
    local.tm_year = 2026 - 1900;
    // tm_mon counts from zero, so July is passed as 7 and stored as 6.
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // A negative value lets mktime decide whether summer time applies on that date. With 0, a zone
    // on summer time in July would take 09:05 as standard time, and the job name would show hour
    // 10.
    local.tm_isdst = -1;
    // The cast comes before the multiplication so that the milliseconds are computed in 64 bits
    // whatever the width of time_t.
    return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

class PrePrintDataTest : public UIExFixture {
protected:
    void SetUp() override { Install(); }
    // The clock is put back so that a time faked in one test does not reach the next. The base
    // version has to be called by hand because this override replaces it, and it is what removes
    // the patched data folder.
    void TearDown() override
    {
        SetFakeClock(std::nullopt);
        UIExFixture::TearDown();
    }

    // A confidential job's DEVMODE with the password given.
    std::vector<BYTE> ConfidentialDevMode(const char16_t* password, DWORD confidential = 1)
    {
        // Item 443 switches the confidential job on or off and item 446 takes its password. The
        // password is set even when the switch is 0, so a test can show that the switch decides
        // and not a missing password. For "8642" the length passed is 5.
        return DevMode([&](DataMgr::CDataManagerInk& m) {
            EXPECT_EQ(1, m.SetItemValue(443, confidential));
            // The length given counts the terminator, as the settings engine
            // measures the password against its limits.
            const std::u16string text(password);
            EXPECT_EQ(S_OK, m.GetUICore()->SetStringValue(446, text.c_str(), static_cast<DWORD>(text.size() + 1),
                                                          nullptr, 0));
        });
    }

    std::u16string JobUser(DWORD jobId)
    {
        DWORD needed = 0;
        // This call has no buffer and serves only to fetch the size, so its result is not checked.
        // The second call has to succeed.
        GetJobW(Printer(), jobId, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(GetJobW(Printer(), jobId, 2, buffer.data(), needed, &needed));
        // pUserName points into the local buffer. Converting it to the returned string copies the
        // characters before the buffer is released.
        return reinterpret_cast<const JOB_INFO_2W*>(buffer.data())->pUserName;
    }

    // Makes the second-record call and deletes the status object it hands back, whatever the
    // result, so callers look only at the texts. The statusObject pointer left in data must not be
    // used afterwards. On entry it must be null unless the call is sure to overwrite it, since a
    // non-null value is deleted.
    LONG Data2(std::vector<BYTE>& devmode, DWORD jobId, SPrePrintData2& data)
    {
        SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, jobId, 0};
        const LONG result = Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT2, &request, &data);
        if (data.statusObject != nullptr)
            Call(DRVUIEX_DELETE_STATUS, 0, data.statusObject, nullptr);
        return result;
    }
};

TEST_F(PrePrintDataTest, TheFirstRecordCarriesTheSettingsTextsAndAStatusObject)
{
    std::vector<BYTE> devmode = DevMode();
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
    auto data = std::make_unique<SPrePrintData1>();
    // Filling the record with a non-zero pattern makes the zero checks below prove that the call
    // itself wrote those fields.
    std::memset(data.get(), 0xA5, sizeof(SPrePrintData1));
    ASSERT_EQ(kExDone, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT1, &request, data.get()));
    EXPECT_NE(nullptr, data->statusObject);
    EXPECT_EQ(0u, data->reserved1);
    EXPECT_EQ(0u, data->reserved2);
    EXPECT_EQ(1u, data->paperValue); // function 34 is 0: the paper of function 9
    EXPECT_TRUE(std::all_of(std::begin(data->reserved3), std::end(data->reserved3), [](BYTE b) { return b == 0; }));
    EXPECT_EQ(kExDone, Call(DRVUIEX_DELETE_STATUS, 0, data->statusObject, nullptr));
}

TEST_F(PrePrintDataTest, AConfidentialJobWithoutADocumentNameIsNamedByItsSubmissionTime)
{
    std::vector<BYTE> devmode = ConfidentialDevMode(u"8642");
    // The clock is set before the job starts, so that the submission and the later call both fall
    // on 3 July, 09:05. LocalMs works in the process's own time zone, which keeps the expected
    // name the same in every zone.
    SetFakeClock(LocalMs(7, 3, 9, 5));
    const DWORD job = StartJob(u"");
    SPrePrintData2 data{};
    ASSERT_EQ(kExDone, Data2(devmode, job, data));
    EXPECT_EQ(std::u16string(u"Job07-03-09-05"), std::u16string(data.jobName));
    EXPECT_EQ(std::u16string(u"8642"), std::u16string(data.jobPassword));
    // The user name depends on the account running the test, so the expected value is cut to the
    // 15 characters the field can show.
    EXPECT_EQ(JobUser(job).substr(0, 15), std::u16string(data.jobUserName));
}

TEST_F(PrePrintDataTest, ADocumentNameIsCutAfterTheApplicationPrefixAndToTheField)
{
    std::vector<BYTE> devmode = ConfidentialDevMode(u"1357");
    // The field shows 15 characters. "Quarterly resul" is the first 15 after the prefix is gone,
    // and "microsoft Word " keeps its trailing space because cutting does not trim.
    const struct {
        const char16_t* document;
        const char16_t* name;
    } cases[] = {
        {u"Microsoft Word - Report", u"Report"},
        {u"Microsoft Word - Quarterly results for the board", u"Quarterly resul"},
        {u"microsoft Word - Report", u"microsoft Word "},
    };
    for (const auto& c : cases) {
        // One DEVMODE serves all cases, since the document name comes from the job and not from
        // the settings.
        const DWORD job = StartJob(c.document);
        SPrePrintData2 data{};
        ASSERT_EQ(kExDone, Data2(devmode, job, data));
        EXPECT_EQ(std::u16string(c.name), std::u16string(data.jobName)) << WideToUtf8(c.document);
    }
}

TEST_F(PrePrintDataTest, WithoutAConfidentialJobTheCredentialsStayEmptyAndNoJobIsRead)
{
    std::vector<BYTE> devmode = ConfidentialDevMode(u"8642", 0);
    SPrePrintData2 data{};
    // With the pattern in place, an empty text below means that the call wrote a terminator, not
    // that the field was left alone.
    std::memset(&data, 0xA5, sizeof(data));
    // No such job: reading it would fail the call.
    ASSERT_EQ(kExDone, Data2(devmode, 4711, data));
    EXPECT_EQ(u'\0', data.jobPassword[0]);
    EXPECT_EQ(u'\0', data.jobUserName[0]);
    EXPECT_EQ(u'\0', data.jobName[0]);
    // The counterpart with the switch on: the same job number now fails the call, which shows that
    // job 4711 really cannot be read and that the success above came from not reading it.
    std::vector<BYTE> confidential = ConfidentialDevMode(u"8642");
    EXPECT_EQ(kExFailed, Data2(confidential, 4711, data));
}

TEST_F(PrePrintDataTest, AClientSidePrinterGetsNoMonitorCommand)
{
    // The first call is the control. The same printer with the same monitor gets a command while
    // it is local, so the empty command later can only come from the changes to port and
    // attributes.
    InstallStatusMonitor(StatusReply({{1, std::string(1, '\x05')}}));
    std::vector<BYTE> devmode = DevMode();
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, StartJob(u"Report"), 0};
    auto data = std::make_unique<SPrePrintData3>();
    ASSERT_EQ(kExDone, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT3_NO_REPLAY, &request, data.get()));
    EXPECT_EQ(1u, data->monitorCommandPresent);
    EXPECT_NE(u'\0', data->monitorProgram[0]);
    EXPECT_EQ(0u, data->data2.replayOption);
    // The status object has to go before data is replaced further down, because the record holds
    // the only pointer to it.
    Call(DRVUIEX_DELETE_STATUS, 0, data->data2.statusObject, nullptr);

    // The printer of a remote desktop client.
    DWORD needed = 0;
    GetPrinterW(Printer(), 2, nullptr, 0, &needed);
    // The whole level 2 record is read first because SetPrinterW writes the whole record back.
    // Only the attributes and the port are changed in between.
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(Printer(), 2, info.data(), needed, &needed));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), zq::AddPortEntry(u"Client:1", u"Local Port"));
    auto* printer = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    // The bits are added with OR so that the attributes the printer already has survive.
    printer->Attributes |= PRINTER_ATTRIBUTE_TS | PRINTER_ATTRIBUTE_LOCAL;
    printer->pPortName = const_cast<LPWSTR>(u"Client:1");
    ASSERT_TRUE(SetPrinterW(Printer(), 2, info.data(), 0));
    data = std::make_unique<SPrePrintData3>();
    ASSERT_EQ(kExDone, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT3, &request, data.get()));
    EXPECT_EQ(0u, data->monitorCommandPresent);
    EXPECT_EQ(u'\0', data->monitorProgram[0]);
    EXPECT_EQ(u'\0', data->monitorCommandLine[0]);
    Call(DRVUIEX_DELETE_STATUS, 0, data->data2.statusObject, nullptr);
}

// The bytes of a text as UTF-16 and as they would appear in a hex dump.
std::vector<std::string> Forms(const std::u16string& text)
{
    // The length is given in bytes, two for each character. It must be explicit, as the high bytes
    // of plain Latin text are zero and would end a C string at once.
    std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    std::string dump;
    for (char16_t c : text) {
        char group[16];
        // The low byte comes first, as it lies in memory: "8" (0x0038) gives "38 00 ", and "86"
        // gives "38 00 36 00 ".
        std::snprintf(group, sizeof(group), "%02x %02x ", c & 0xFF, c >> 8);
        dump += group;
    }
    return {WideToUtf8(text), utf16, dump};
}

TEST_F(PrePrintDataTest, NoPasswordUserOrJobNameReachesTheTraceLog)
{
    // Tracing is switched on before the DEVMODE and the job are made, so their traces are searched
    // as well as those of the call.
    SetTraceMode(1);
    std::vector<BYTE> devmode = ConfidentialDevMode(u"8642");
    const DWORD job = StartJob(u"Microsoft Word - Salaries");
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, job, 0};
    auto data = std::make_unique<SPrePrintData3>();
    ASSERT_EQ(kExDone, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT3, &request, data.get()));
    Call(DRVUIEX_DELETE_STATUS, 0, data->data2.statusObject, nullptr);
    // The caller still gets them.
    EXPECT_EQ(std::u16string(u"8642"), std::u16string(data->data2.jobPassword));
    EXPECT_EQ(std::u16string(u"Salaries"), std::u16string(data->data2.jobName));
    const std::u16string user(data->data2.jobUserName);
    // An empty text is found at position 0 of any string, so an empty user name would look like a
    // leak in the search below.
    ASSERT_FALSE(user.empty());
    const std::string trace = TraceText();
    // Without this check an empty trace would pass the search without proving anything.
    EXPECT_FALSE(trace.empty()) << "the call wrote no trace at all";
    for (const std::u16string& secret : {std::u16string(u"8642"), std::u16string(u"Salaries"), user}) {
        for (const std::string& form : Forms(secret))
            EXPECT_EQ(std::string::npos, trace.find(form)) << WideToUtf8(secret);
    }
}

// --- the replay option ---

class ReplayOptionTest : public UIExFixture {
protected:
    std::optional<std::vector<BYTE>> Stored(const char16_t* value)
    {
        DataMgr::CDataManagerInk manager;
        EXPECT_NE(0, manager.Initialize(Printer(), 0, nullptr, nullptr, 0, 0, nullptr, 12, 0));
        IAUDFCtrl* store = manager.GetAUDFController();
        // The first query passes no buffer and only learns the size. A value that does not exist
        // gives nullopt, which keeps it apart from one stored with no bytes.
        DWORD size = 0;
        if (store == nullptr ||
            !store->QueryBinaryValue(kAUDFPrinterRoot, kDriverName, kInkPrinterName, value, nullptr, &size))
            return std::nullopt;
        std::vector<BYTE> bytes(size);
        store->QueryBinaryValue(kAUDFPrinterRoot, kDriverName, kInkPrinterName, value, bytes.data(), &size);
        return bytes;
    }
    // Builds a fresh DEVMODE for every call, so settings changed between two calls in a test take
    // effect. It deletes the status object and returns the replay word of the first record.
    DWORD Replay(const std::function<void(DataMgr::CDataManagerInk&)>& change = {})
    {
        std::vector<BYTE> devmode = DevMode(change);
        SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
        auto data = std::make_unique<SPrePrintData1>();
        EXPECT_EQ(kExDone, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT1, &request, data.get()));
        Call(DRVUIEX_DELETE_STATUS, 0, data->statusObject, nullptr);
        return data->replayOption;
    }
    // The null printer name stores the value for the driver, whereas Stored reads values under the
    // printer's own name. ASSERT macros are possible here because the function returns void;
    // Stored has to use EXPECT.
    void StoreForDriver(const char16_t* value, DWORD data)
    {
        DataMgr::CDataManagerInk manager;
        EXPECT_NE(0, manager.Initialize(Printer(), 0, nullptr, nullptr, 0, 0, nullptr, 12, 0));
        IAUDFCtrl* store = manager.GetAUDFController();
        ASSERT_NE(nullptr, store);
        ASSERT_TRUE(store->SetDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, value, data));
    }
    // Field 14 reports a paper problem; field 24 answers 2.
    static std::string Reply()
    {
        // The counted constructors keep the zero byte that a literal would lose. Three fields of 3
        // bytes make 9, and with the 2 bytes of the total itself the frame announces 11.
        return StatusReply({{1, std::string(1, '\x05')}, {14, std::string(1, '\x00')}, {24, std::string(1, '\x02')}});
    }
};

TEST_F(ReplayOptionTest, BothFlagWordsZeroGiveZeroAndWriteNothing)
{
    // The monitor is installed and answers, so the zero result and the missing values come from
    // the flag words alone.
    Install({FirstFlagWord("0x0"), SecondFlagWord("0x0")});
    InstallStatusMonitor(Reply());
    SetPrinterDword(u"STMSetting", 0);
    EXPECT_EQ(0u, Replay());
    for (const char16_t* value : {UIExpFunc::kHeadIdValue, UIExpFunc::kPrinterStatusValue, UIExpFunc::kPaperFlagValue,
                                  UIExpFunc::kInkInfoValue, UIExpFunc::kHighPrecisionInfoValue}) {
        EXPECT_FALSE(Stored(value)) << WideToUtf8(value);
    }
}

TEST_F(ReplayOptionTest, ThePrintersStatusSetsItsBitsAndIsKept)
{
    // F bits 2 and 17: field 24 and the paper status count.
    Install({FirstFlagWord("0x10020004")});
    InstallStatusMonitor(Reply());
    SetPrinterDword(u"STMSetting", 0);
    // 0x21 is bit 0 from the paper status of field 14 plus bit 5 (0x20) from field 24. The key
    // cases below, which lack F bit 2 and field 24, get only 0x1 from the same field 14.
    EXPECT_EQ(0x21u, Replay());
    const auto head = Stored(UIExpFunc::kHeadIdValue);
    ASSERT_TRUE(head);
    EXPECT_EQ(112u, head->size());
    EXPECT_EQ(1, (*head)[0]);
    const auto status = Stored(UIExpFunc::kPrinterStatusValue);
    ASSERT_TRUE(status);
    // The size is asserted, not just expected, because byte 16 is read next.
    ASSERT_EQ(20u, status->size());
    EXPECT_EQ(1, (*status)[16]);
}

// Each text replaces the shipped INI entry as a whole. "MKIWT=0" and "MECWT=0" replace themselves
// and so leave the file as shipped.
struct SKeyCase {
    const char* mkiwt;
    const char* mecwt;
    DWORD replay;
};

class ReplayKeysTest : public ReplayOptionTest, public ::testing::WithParamInterface<SKeyCase> {};

// MKIWT chooses between field 14 and field 36 as the source of bit 0. MECWT=2 adds bit 20
// (0x100000) on its own, even when the chosen field contributes nothing. A MECWT that is not a
// number adds nothing.
TEST_P(ReplayKeysTest, TheDriverKeysChooseThePaperFieldsAndAddBit20)
{
    const SKeyCase& c = GetParam();
    Install({FirstFlagWord("0x10020000")}, {{"MKIWT=0", c.mkiwt}, {"MECWT=0", c.mecwt}});
    // Field 36 present with only zero entries, field 14 present.
    InstallStatusMonitor(
        StatusReply({{1, std::string(1, '\x05')}, {14, std::string(1, '\x00')}, {36, std::string("\x02\x00\x00", 3)}}));
    SetPrinterDword(u"STMSetting", 0);
    EXPECT_EQ(c.replay, Replay());
}

INSTANTIATE_TEST_SUITE_P(Keys, ReplayKeysTest,
                         ::testing::Values(SKeyCase{"MKIWT=0", "MECWT=0", 0x1},      // field 14 counts
                                           SKeyCase{"MKIWT=1", "MECWT=0", 0x0},      // field 36 holds nothing
                                           SKeyCase{"MKIWT=1", "MECWT=2", 0x100000}, // bit 20
                                           SKeyCase{"MKIWT=0", "MECWT=x", 0x1}));    // not a number

TEST_F(ReplayOptionTest, TheStoredPaperThicknessCheckSetsBit10UnlessTheUserSwitchedItsMessageOff)
{
    Install();
    InstallStatusMonitor(Reply());
    SetPrinterDword(u"STMSetting", 0);
    StoreForDriver(UIExpFunc::kCheckPaperThickValue, 1);
    // The mask isolates bit 10 (0x400), so other bits the reply may set do not disturb the test.
    EXPECT_EQ(0x400u, Replay() & 0x400);
    StoreForDriver(UIExpFunc::kCheckPaperThickValue, 0);
    EXPECT_EQ(0u, Replay() & 0x400);

    // The check is switched on again, so that only the user's flag can clear the bit in the last
    // step.
    StoreForDriver(UIExpFunc::kCheckPaperThickValue, 1);
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + kDriverName;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // Bit 21 of the user's message flags is the one that silences this message. It is kept per
    // driver under the current user, not in the store the check itself comes from.
    const DWORD flags = 1u << 21;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, UIExpFunc::kMessageFlagsValue, 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&flags), sizeof(flags)));
    RegCloseKey(key);
    EXPECT_EQ(0u, Replay() & 0x400);
}

TEST_F(ReplayOptionTest, WithTheMonitorSwitchedOffOnlyTheSupplyRuleRuns)
{
    Install({FirstFlagWord("0x10020004")});
    InstallStatusMonitor(Reply());
    // Model and reply are the same as in the test that gives 0x21. Only this setting differs: with
    // 1 the result is 0 and no head value is stored.
    SetPrinterDword(u"STMSetting", 1);
    EXPECT_EQ(0u, Replay());
    EXPECT_FALSE(Stored(UIExpFunc::kHeadIdValue));
}

// --- code 50 ---

class PrinterMediaTest : public UIExFixture {
protected:
    // 0x50000000 adds bit 30 to the shipped 0x10000000. The second patch puts function 254 in
    // front of function 255 and repeats the start of 255 at its end, so that element stays intact.
    void SetUp() override
    {
        // F bit 30 and the paper-query function.
        Install({FirstFlagWord("0x50000000"),
                 {"<F f=\"255\" t=\"0\"", "<F f=\"254\" t=\"0\" F=\"0\"><E e=\"0\" D=\"t\"/>"
                                          "<E e=\"1\"/></F>\n    <F f=\"255\" t=\"0\""}});
        SetPrinterDword(u"STMSetting", 0);
        SetPrinterDword(u"ZQPerformanceLog", 1);
    }
    // One paper entry: source element (big-endian), media element, paper value.
    static std::string Entry(int source, int media, int paper)
    {
        // The braces build exactly 9 bytes, zeros included. Entry(7, 0, 1) gives 00 07 00 01 and
        // five zeros. Each argument must fit its bytes, as the casts drop higher bits.
        return std::string{static_cast<char>(source >> 8),
                           static_cast<char>(source),
                           static_cast<char>(media),
                           static_cast<char>(paper),
                           0,
                           0,
                           0,
                           0,
                           0};
    }
};

TEST_F(PrinterMediaTest, APaperEntryMeetingTheCurrentMediaEndsTheSearchWith999)
{
    // Source 7, media 0 and paper 1 are the printer's current settings.
    InstallStatusMonitor(StatusReply({{1, std::string(1, '\x05')}, {0x3F, std::string(1, '\0') + Entry(7, 0, 1)}}));
    std::vector<BYTE> devmode = DevMode();
    std::vector<BYTE> output(4080);
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
    SDevmodeResult result{output.data(), nullptr, nullptr};
    // Capturing starts before the call, since the Start line is written during it.
    CaptureDebugOutput capture;
    EXPECT_EQ(kExFailed, Call(DRVUIEX_SET_MEDIA, 0, &request, &result));
    const auto texts = capture.Texts();
    // Searches for a part of each captured text, so anything written around the message does not
    // matter.
    const auto has = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(text) != t.npos; });
    };
    EXPECT_TRUE(has("DRVUIFNC_FNC_SET_PRINTERMEDIA_Start"));
    // This line tells which step failed. The return value alone would be the same for other
    // failures, such as the reply without paper entries below.
    EXPECT_TRUE(has("DRVUIFNC_FNC_SET_PRINTERMEDIA_End(GetDevicePaperInfo is failed)"));
    // The status object stays the caller's to delete.
    ASSERT_NE(nullptr, result.statusObject);
    EXPECT_EQ(kExDone, Call(DRVUIEX_DELETE_STATUS, 0, result.statusObject, nullptr));
}

TEST_F(PrinterMediaTest, AReplyWithoutPaperEntriesAnswers999)
{
    std::vector<BYTE> devmode = DevMode();
    std::vector<BYTE> output(4080);
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
    SDevmodeResult result{output.data(), nullptr, nullptr};
    // The reply carries only field 1 and no field 0x3F, so there is no paper entry to compare.
    InstallStatusMonitor(StatusReply({{1, std::string(1, '\x05')}}));
    EXPECT_EQ(kExFailed, Call(DRVUIEX_SET_MEDIA, 0, &request, &result));
    // A failed call still hands over a status object, which the caller has to delete just as after
    // a success.
    ASSERT_NE(nullptr, result.statusObject);
    EXPECT_EQ(kExDone, Call(DRVUIEX_DELETE_STATUS, 0, result.statusObject, nullptr));
}

} // namespace
} // namespace zq::test
