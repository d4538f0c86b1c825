// A job's records carried to zqserver through the monitor's entry table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/PortEntry.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/ByteCompare.h"

namespace zq::test {
namespace {

using Names = std::vector<std::string>;
// What a job with one printed page makes the server see, in order. Tests that index into the
// requests rely on these places: 1 is StartPrint, 3 the upload, 5 the logout.
const Names kOnePageRequests = {"Login", "StartPrint", "GetPrintDataCapability", "PostData", "EndPrint", "Logout"};

// The session token a request carried in its query ("token=<t>..."), as the
// server's log shows it (masked, one mark per token): random, so each test
// reads it from the log.
std::string TokenOf(const LoggedRequest& request)
{
    // A request without the parameter, such as Login, gives an empty string, not an error.
    const auto at = request.query.find("token=");
    if (at == std::string::npos)
        return {};
    const auto end = request.query.find('&', at);
    // 6 is the length of "token=". For "token=abc&jobid=job1" at is 0 and end is 9, so 9 - 0 - 6 =
    // 3 characters, "abc", are taken; with no & the rest of the query is the token.
    return request.query.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
}

// Each test runs its own server process, so its first job is job1. The server is declared before
// the monitor because the monitor is given its URL, and so it is also destroyed after the monitor.
class JobPipelineTest : public ::testing::Test {
protected:
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ServerProcess server;
    MonitorHarness monitor{server.serverUrl()};
};

// Follows one job through its six requests. The token of the session must turn up in the query of
// StartPrint, GetPrintDataCapability, PostData and EndPrint and in the body of Logout; jobid joins
// it once StartPrint has answered.
TEST_F(JobPipelineTest, OnePageJobSendsTheProtocolRequestsInOrder)
{
    const std::string png = FakePng(5000);
    ASSERT_TRUE(monitor.RunJob(RecordStream().OnePageJob(png).bytes()));

    const auto requests = server.Requests();
    // Must be an ASSERT: the lines below index requests 0 to 5, which would run past the end if
    // one were missing.
    ASSERT_EQ(server.RequestNames(), kOnePageRequests);

    const auto& login = requests[0];
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.path, "/QuillonWeb/v1/Login");
    EXPECT_EQ(login.query, "");
    EXPECT_EQ(login.contentType.rfind("application/json", 0), 0u);
    EXPECT_EQ(JsonKeys(login.body, ""), Names{"Param"});
    EXPECT_EQ(JsonAt(login.body, "Param.AuthType"), "LogonName");
    EXPECT_EQ(JsonAt(login.body, "Param.UserId"), "alice");
    EXPECT_EQ(JsonAt(login.body, "Param.DomainName"), "$Local");
    EXPECT_EQ(JsonAt(login.body, "Param.AccessKey"), "");
    EXPECT_EQ(JsonAt(login.body, "Param.ClientId"), "\\\\WS01");
    EXPECT_EQ(JsonAt(login.body, "Param.ClientVersion"), "1.0");
    EXPECT_EQ(JsonAt(login.body, "Param.ClientInfo").rfind("Orvix_Quillon/Win/", 0), 0u);

    const auto& start = requests[1];
    EXPECT_EQ(start.method, "POST");
    EXPECT_EQ(start.path, "/QuillonWeb/v1/StartPrint");
    const std::string token = TokenOf(start);
    EXPECT_EQ(token.rfind("masked:", 0), 0u) << start.query;
    EXPECT_EQ(start.query, "token=" + token);
    EXPECT_EQ(JsonAt(start.body, "Param.JobName"), "Quarterly report");
    EXPECT_EQ(JsonAt(start.body, "Param.PrintMode"), "driver");
    EXPECT_EQ(JsonAt(start.body, "Param.DeviceAddress"), "192.0.2.10");
    EXPECT_EQ(JsonAt(start.body, "Param.DriverCategoryType"), "1");
    EXPECT_EQ(JsonAt(start.body, "Param.PrintSettings.XAttribute"), "true");
    EXPECT_EQ(JsonAt(start.body, "Param.PrintSettings.Copies"), "1");
    EXPECT_EQ(JsonAt(start.body, "Param.PrintSettings.PrintQuality"), "High");
    // The count guards the whole set of settings: one dropped or added fails here even though just
    // three are checked by value.
    EXPECT_EQ(JsonKeys(start.body, "Param.PrintSettings").size(), 64u);

    const auto& capability = requests[2];
    EXPECT_EQ(capability.method, "GET");
    EXPECT_EQ(capability.path, "/QuillonWeb/v1/GetPrintDataCapability");
    EXPECT_EQ(capability.query, "token=" + token + "&jobid=job1");
    EXPECT_EQ(capability.body, "");

    const auto& upload = requests[3];
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.path, "/QuillonWeb/upload");
    EXPECT_EQ(upload.query, "token=" + token + "&jobid=job1");
    EXPECT_EQ(upload.contentType, "image/png");
    EXPECT_EQ(upload.bytes, png.size());
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(server.store() / "job1" / "page-001.png"), png));

    EXPECT_EQ(requests[4].path, "/QuillonWeb/v1/EndPrint");
    EXPECT_EQ(requests[4].query, "token=" + token + "&jobid=job1");
    EXPECT_EQ(requests[4].body, "");
    EXPECT_EQ(requests[5].path, "/QuillonWeb/v1/Logout");
    EXPECT_EQ(requests[5].query, "");
    EXPECT_EQ(JsonAt(requests[5].body, "Param.AccessToken"), token);
    // The whole vector is compared, so a cancel or a second command sent to the spooler would fail
    // the test.
    EXPECT_EQ(monitor.spooler.commands, std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
    // The spooler was told that the job was whole before the server ended it.
    EXPECT_EQ(monitor.spooler.job.status & JOB_STATUS_COMPLETE, DWORD{JOB_STATUS_COMPLETE});
    EXPECT_TRUE(std::filesystem::exists(server.store() / "job1" / "ended"));
    EXPECT_FALSE(std::filesystem::exists(server.store() / "job1" / "given-up"));
}

// A job cancelled at the spooler before the monitor could mark it whole: its
// end never reaches the server, which gives the job up when the monitor logs
// out, and the job's next write cancels it.
TEST_F(JobPipelineTest, AJobCancelledBeforeItsEndIsNotEndedAtTheServer)
{
    // Set before the job runs, yet the page is still uploaded: the cancellation shows where
    // EndPrint would have been sent, which is why just that request is missing from the list.
    monitor.spooler.cancelled = true;
    EXPECT_FALSE(monitor.RunJob(RecordStream().OnePageJob(FakePng(3000)).bytes()));
    EXPECT_EQ(server.RequestNames(), (Names{"Login", "StartPrint", "GetPrintDataCapability", "PostData", "Logout"}));
    ASSERT_FALSE(monitor.spooler.commands.empty());
    EXPECT_EQ(monitor.spooler.commands.front(), static_cast<DWORD>(JOB_CONTROL_CANCEL));
    EXPECT_FALSE(std::filesystem::exists(server.store() / "job1" / "ended"));
    EXPECT_TRUE(std::filesystem::exists(server.store() / "job1" / "page-001.png"));
    EXPECT_EQ(ReadFileBytes(server.store() / "job1" / "given-up"), "its client logged out before it ended the job\n");
}

// Buffers may cut the stream anywhere. The sizes cover single bytes, an odd size, the 16 bytes of
// a PNG header, and the 2064 bytes of a StartJob record, exactly and with one byte of the next
// record.
TEST_F(JobPipelineTest, AnyBufferSplitGivesTheSameRequests)
{
    const std::string png = FakePng(3000);
    const std::string stream = RecordStream().OnePageJob(png).bytes();
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{100}, std::size_t{2064}, std::size_t{2065}}) {
        SCOPED_TRACE(chunk);
        // The same server takes all rounds, so the log is cleared to let each round be compared
        // with the full list.
        server.ClearLog();
        ASSERT_TRUE(monitor.RunJob(stream, chunk));
        EXPECT_EQ(server.RequestNames(), kOnePageRequests);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), kOnePageRequests.size());
        EXPECT_EQ(requests[3].bytes, png.size());
        EXPECT_EQ(JsonAt(requests[1].body, "Param.PrintSettings.Copies"), "1");
    }
}

// The port takes one record, or one piece of a page, per call and reports its size; the caller
// offers the rest again. With a 100-byte page the stream is StartJob 0-2064, StartPage to 2088,
// PNG header to 2104, page to 2204, EndPage to 2224 and EndJob to 2244.
TEST_F(JobPipelineTest, WritePortReportsTheBytesOfOneRecordPerCall)
{
    const std::string png = FakePng(100);
    const std::string stream = RecordStream().StartJob().StartPage().Png(png).EndPage().EndJob().bytes();
    ASSERT_TRUE(monitor.StartDoc());
    DWORD written = 0;
    // StartJob, StartPage and part of the PNG record in one buffer.
    ASSERT_TRUE(monitor.Write(stream.substr(0, 2064 + 24 + 16 + 40), &written));
    EXPECT_EQ(written, 2064u);
    ASSERT_TRUE(monitor.Write(stream.substr(2064, 24 + 16 + 40), &written));
    EXPECT_EQ(written, 24u);
    ASSERT_TRUE(monitor.Write(stream.substr(2088, 16 + 40), &written));
    // The PNG header and the page bytes behind it count as one: 16 + 40 = 56.
    EXPECT_EQ(written, 56u);
    ASSERT_TRUE(monitor.Write(stream.substr(2144), &written));
    EXPECT_EQ(written, 60u); // the rest of the page
    // A cut EndPage header is carried: 10 bytes, then the remaining 10.
    ASSERT_TRUE(monitor.Write(stream.substr(2204, 10), &written));
    EXPECT_EQ(written, 10u);
    ASSERT_TRUE(monitor.Write(stream.substr(2214), &written));
    EXPECT_EQ(written, 10u);
    ASSERT_TRUE(monitor.Write(stream.substr(2224), &written));
    EXPECT_EQ(written, 20u);
    EXPECT_TRUE(monitor.EndDoc());
    EXPECT_EQ(server.RequestNames(), kOnePageRequests);
}

// Here a buffer ends right after the 16-byte PNG header, so the record starts with no page bytes.
// The next write begins at 2104 with plain page data, which must not be read as a record header;
// 104 bytes are offered and the 64 of the page are taken.
TEST_F(JobPipelineTest, PngHeaderAtTheEndOfABufferContinuesWithPageBytes)
{
    const std::string png = FakePng(64);
    const std::string stream = RecordStream().StartJob().StartPage().Png(png).EndPage().EndJob().bytes();
    ASSERT_TRUE(monitor.StartDoc());
    DWORD written = 0;
    ASSERT_TRUE(monitor.Write(stream.substr(0, 2064), &written));
    ASSERT_TRUE(monitor.Write(stream.substr(2064, 24), &written));
    ASSERT_TRUE(monitor.Write(stream.substr(2088, 16), &written));
    EXPECT_EQ(written, 16u);
    ASSERT_TRUE(monitor.Write(stream.substr(2104), &written));
    EXPECT_EQ(written, 64u);
    ASSERT_TRUE(monitor.Write(stream.substr(2168), &written));
    ASSERT_TRUE(monitor.Write(stream.substr(2188), &written));
    monitor.EndDoc();
    EXPECT_EQ(server.RequestNames(), kOnePageRequests);
    // Shows that the page bytes took the path for a continued page, which the request list alone
    // could not tell.
    EXPECT_NE(monitor.LogText().find("Continue PNG Page"), std::string::npos);
}

// The blank page comes first, so its missing upload also shows in the numbering: the printed
// second page is stored as page-001.
TEST_F(JobPipelineTest, BlankPagesUploadNothing)
{
    const std::string png = FakePng(200);
    const std::string stream =
        RecordStream().StartJob().StartPage(true).EndPage().StartPage().Png(png).EndPage().EndJob().bytes();
    ASSERT_TRUE(monitor.RunJob(stream));
    EXPECT_EQ(server.RequestNames(), kOnePageRequests);
    EXPECT_TRUE(std::filesystem::exists(server.store() / "job1" / "page-001.png"));
    EXPECT_FALSE(std::filesystem::exists(server.store() / "job1" / "page-002.png"));
}

// A reset does not open a new job: it sends its settings under the same token and job id. The two
// resets in a row are sent one by one and not merged, so the last one, with 6 copies, is the
// latest the server has when the second page is uploaded.
TEST_F(JobPipelineTest, ResetJobsBecomeUpdatePrintWithTheNewSettings)
{
    const std::string png = FakePng(300);
    const std::string stream = RecordStream()
                                   .StartJob()
                                   .ResetJob(4)
                                   .StartPage()
                                   .Png(png)
                                   .EndPage()
                                   .ResetJob(5)
                                   .ResetJob(6)
                                   .StartPage()
                                   .Png(png)
                                   .EndPage()
                                   .EndJob()
                                   .bytes();
    ASSERT_TRUE(monitor.RunJob(stream, 333));
    const Names expected = {"Login",       "StartPrint", "GetPrintDataCapability",
                            "UpdatePrint", "PostData",   "UpdatePrint",
                            "UpdatePrint", "PostData",   "EndPrint",
                            "Logout"};
    ASSERT_EQ(server.RequestNames(), expected);
    const auto requests = server.Requests();
    const std::string token = TokenOf(requests[1]);
    EXPECT_EQ(requests[3].query, "token=" + token + "&jobid=job1");
    EXPECT_EQ(JsonAt(requests[3].body, "Param.PrintSettings.Copies"), "4");
    // The one-page test finds "true" here in StartPrint; in an update it reads as empty.
    EXPECT_EQ(JsonAt(requests[3].body, "Param.PrintSettings.XAttribute"), "");
    EXPECT_EQ(JsonAt(requests[6].body, "Param.PrintSettings.Copies"), "6");
}

// Mode 1 takes the user of the job and is recognised by its leading number, so " 1", "+1" and
// "1abc" count as 1. "0" and an empty mode take LoginID. "2" and "x1", tried with an empty
// LoginID, log in as alice, the name the one-page test sees too.
TEST_F(JobPipelineTest, LoginUserFollowsLoginMode)
{
    struct Case {
        const char16_t* loginMode;
        const char16_t* loginId;
        const char16_t* jobUser;
        const char* expected;
    };
    const Case cases[] = {
        {u"1", u"", u"bob", "bob"},         {u" 1", u"fixed", u"bob", "bob"},  {u"+1", u"fixed", u"bob", "bob"},
        {u"1abc", u"fixed", u"bob", "bob"}, {u"0", u"fixed", u"bob", "fixed"}, {u"", u"fixed", u"bob", "fixed"},
        {u"2", u"", u"bob", "alice"},       {u"x1", u"", u"bob", "alice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.loginMode));
        server.ClearLog();
        // Changed under a monitor that is already running, so the cases also need each job to read
        // its port values anew.
        monitor.registry.SetString(u"Ports\\PORT1", u"LoginMode", c.loginMode);
        monitor.registry.SetString(u"Ports\\PORT1", u"LoginID", c.loginId);
        const std::string stream =
            RecordStream().StartJob(c.jobUser).StartPage().Png(FakePng(50)).EndPage().EndJob().bytes();
        ASSERT_TRUE(monitor.RunJob(stream));
        EXPECT_EQ(JsonAt(server.Requests().at(0).body, "Param.UserId"), c.expected);
    }
}

// Mode 1 has no fallback when the job gives no user: the job fails before the first request, so
// there is no session to log out of.
TEST_F(JobPipelineTest, LoginModeOneWithoutJobUserCancelsWithoutLogin)
{
    monitor.registry.SetString(u"Ports\\PORT1", u"LoginMode", u"1");
    EXPECT_FALSE(monitor.RunJob(RecordStream().OnePageJob(FakePng(50)).bytes()));
    EXPECT_TRUE(server.RequestNames().empty());
    EXPECT_NE(monitor.LogText().find("szLoginId empty."), std::string::npos);
}

// A missing value and an empty one differ: an absent LoginMode stops the job before Login, while
// an empty one, in LoginUserFollowsLoginMode, still logs in. An absent DeviceAddress is sent as an
// empty string and the job goes on.
TEST_F(JobPipelineTest, MissingPortValuesFailTheLoginButNotDeviceAddress)
{
    monitor.registry.DeleteValue(u"Ports\\PORT1", u"DeviceAddress");
    ASSERT_TRUE(monitor.RunJob(RecordStream().OnePageJob(FakePng(50)).bytes()));
    EXPECT_EQ(JsonAt(server.Requests().at(1).body, "Param.DeviceAddress"), "");

    server.ClearLog();
    monitor.registry.DeleteValue(u"Ports\\PORT1", u"LoginMode");
    EXPECT_FALSE(monitor.RunJob(RecordStream().OnePageJob(FakePng(50)).bytes()));
    EXPECT_TRUE(server.RequestNames().empty());
    EXPECT_NE(monitor.LogText().find("GetLoginRequest() failed."), std::string::npos);
}

// The write that brings a record out of turn fails, and the one after it cancels the job at the
// spooler. The request lists show that a session already opened is logged out, while a stream
// without StartJob sends the server nothing.
TEST_F(JobPipelineTest, RecordsOutOfOrderCancelTheJob)
{
    const std::string png = FakePng(40);
    struct Case {
        const char* name;
        std::string stream;
        Names requests;
    };
    const Case cases[] = {
        {"StartPage first", RecordStream().StartPage().EndPage().bytes(), {}},
        {"PNG after StartJob",
         RecordStream().StartJob().Png(png).bytes(),
         {"Login", "StartPrint", "GetPrintDataCapability", "Logout"}},
        {"EndJob after StartJob",
         RecordStream().StartJob().EndJob().bytes(),
         {"Login", "StartPrint", "GetPrintDataCapability", "Logout"}},
        {"record after EndJob", RecordStream().OnePageJob(png).StartPage().bytes(), kOnePageRequests},
        {"invalid type",
         RecordStream().StartJob().Raw(6, "").bytes(),
         {"Login", "StartPrint", "GetPrintDataCapability", "Logout"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearLog();
        // Cleared with the server log, because the last check looks at the first command of this
        // case.
        monitor.spooler.commands.clear();
        ASSERT_TRUE(monitor.StartDoc());
        const std::string& stream = c.stream;
        std::size_t offset = 0;
        DWORD written = 0;
        BOOL ok = TRUE;
        // Plays the spooler: it offers all that is left, moves on by the bytes taken and stops at
        // the refused record, where offset stays. ok keeps the result for the check below the
        // loop.
        while (offset < stream.size() && (ok = monitor.Write(stream.substr(offset), &written)))
            offset += written;
        EXPECT_FALSE(ok);
        EXPECT_EQ(written, 0u);
        // The spooler's next call cancels the job.
        EXPECT_FALSE(monitor.Write(stream.substr(offset), &written));
        EXPECT_TRUE(monitor.EndDoc());
        EXPECT_EQ(server.RequestNames(), c.requests);
        EXPECT_EQ(monitor.spooler.commands.front(), static_cast<DWORD>(JOB_CONTROL_CANCEL));
    }
    EXPECT_NE(monitor.LogText().find("Job canceled."), std::string::npos);
}

// The first session is closed by Logout with its own token and without EndPrint, before the second
// Login. The page that follows belongs to the new session, hence job2 and the second token in
// request 7.
TEST_F(JobPipelineTest, SecondStartJobReleasesTheFirstSession)
{
    const std::string stream =
        RecordStream().StartJob().StartJob().StartPage().Png(FakePng(30)).EndPage().EndJob().bytes();
    ASSERT_TRUE(monitor.RunJob(stream));
    const Names expected = {"Login",    "StartPrint", "GetPrintDataCapability", "Logout",
                            "Login",    "StartPrint", "GetPrintDataCapability", "PostData",
                            "EndPrint", "Logout"};
    ASSERT_EQ(server.RequestNames(), expected);
    const auto requests = server.Requests();
    const std::string first = TokenOf(requests[1]);
    const std::string second = TokenOf(requests[5]);
    EXPECT_EQ(JsonAt(requests[3].body, "Param.AccessToken"), first);
    EXPECT_NE(second, first) << "a new login, a new session";
    EXPECT_EQ(requests[7].query, "token=" + second + "&jobid=job2");
}

// No EndJob record came, so no EndPrint is sent for the unfinished job; the session is still
// closed.
TEST_F(JobPipelineTest, EndDocPortLogsOutAJobCutShort)
{
    ASSERT_TRUE(monitor.StartDoc());
    DWORD written = 0;
    ASSERT_TRUE(monitor.Write(RecordStream().StartJob().bytes(), &written));
    EXPECT_TRUE(monitor.EndDoc());
    EXPECT_EQ(server.RequestNames(), (Names{"Login", "StartPrint", "GetPrintDataCapability", "Logout"}));
}

// EndDoc succeeds on a port that was not started. written starts at 99 so that the 0 must come
// from the call, and openPrinters at 0 shows that the printer opened for the document was closed.
TEST_F(JobPipelineTest, EmptyWriteAndEndDocWithoutStartSucceed)
{
    EXPECT_TRUE(monitor.EndDoc());
    ASSERT_TRUE(monitor.StartDoc());
    DWORD written = 99;
    EXPECT_TRUE(monitor.Write("", &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(monitor.EndDoc());
    EXPECT_EQ(monitor.spooler.openPrinters, 0);
}

// StartDoc clears regular files ending in .tmp, compared with case. It leaves b.TMP and the folder
// c.tmp, and a directory of that name does not make it fail.
TEST_F(JobPipelineTest, StartDocPortRemovesLeftoverCacheFilesOnly)
{
    const auto folder = monitor.dataFolder;
    WriteFileBytes(folder / "a.tmp", "x");
    WriteFileBytes(folder / "b.TMP", "x");
    std::filesystem::create_directories(folder / "c.tmp");
    ASSERT_TRUE(monitor.StartDoc());
    EXPECT_FALSE(std::filesystem::exists(folder / "a.tmp"));
    EXPECT_TRUE(std::filesystem::exists(folder / "b.TMP"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "c.tmp"));
    monitor.EndDoc();
}

TEST_F(JobPipelineTest, FailedOpenPrinterFailsStartDocPort)
{
    monitor.spooler.failOpen = true;
    EXPECT_FALSE(monitor.StartDoc());
    EXPECT_NE(monitor.LogText().find("::OpenPrinter() failed."), std::string::npos);
}

// StartJob followed at once by EndJob is out of order, so the job fails and the log covers a
// failure too. It also has no page, and so no cache file, whose name would hold 32 hex digits of
// its own.
TEST_F(JobPipelineTest, NoTokenReachesTheLog)
{
    ASSERT_TRUE(monitor.RunJob(RecordStream().StartJob().EndJob().bytes()) == false);
    const std::string log = monitor.LogText();
    ASSERT_FALSE(log.empty());
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    ASSERT_FALSE(TokenOf(requests[1]).empty()) << "the job had no session";
    // The server's log masks the token; a token is 32 hex digits, and the
    // monitor's log holds no such run at all.
    std::size_t run = 0;
    for (const char c : log) {
        // Counts hex digits in a row and starts again at any other character; 31 still pass, the
        // 32nd fails. The cast is needed because isxdigit must not be given a negative char value.
        run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
        ASSERT_LT(run, 32u) << log;
    }
}

} // namespace
} // namespace zq::test

namespace zq::test {
namespace {

// The extension is compared exactly, so .TMP is not listed. The listing order is unspecified,
// which does no harm while the tests expect at most one file.
std::vector<std::filesystem::path> CacheFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".tmp")
            files.push_back(entry.path());
    }
    return files;
}

// The 3000 page bytes arrive as three pieces of 1000, the first behind the 16-byte header. The
// pieces gather in one file and nothing is uploaded until the last; then the upload happens within
// that write, before EndPage is taken, and the file is removed.
TEST_F(JobPipelineTest, PageIsCachedInOneFileUntilItsLastPiece)
{
    const std::string png = FakePng(3000);
    const std::string stream = RecordStream().StartJob().StartPage().Png(png).EndPage().EndJob().bytes();
    ASSERT_TRUE(monitor.StartDoc());
    DWORD written = 0;
    ASSERT_TRUE(monitor.Write(stream.substr(0, 2064), &written));
    ASSERT_TRUE(monitor.Write(stream.substr(2064, 24), &written));
    const std::size_t pngStart = 2088;
    ASSERT_TRUE(monitor.Write(stream.substr(pngStart, 16 + 1000), &written));
    EXPECT_EQ(written, 1016u);
    const auto first = CacheFiles(monitor.dataFolder);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].filename().string().rfind("PORT1_", 0), 0u);
    // The name is the port's name, an underscore and 32 upper-case hex digits, so PORT1 gives 6 +
    // 32 = 38 characters before .tmp.
    EXPECT_EQ(first[0].stem().string().size(), std::string("PORT1_").size() + 32);
    const std::string guid = first[0].stem().string().substr(std::string("PORT1_").size());
    EXPECT_EQ(guid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << guid;
    // The file holds page bytes alone; the 16-byte record header is left out.
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(first[0]), png.substr(0, 1000)));

    ASSERT_TRUE(monitor.Write(stream.substr(pngStart + 1016, 1000), &written));
    EXPECT_EQ(written, 1000u);
    EXPECT_EQ(CacheFiles(monitor.dataFolder), first);
    EXPECT_EQ(server.RequestNames().size(), 3u);

    // The last piece arrives with the records after it: only the page's bytes are taken.
    ASSERT_TRUE(monitor.Write(stream.substr(pngStart + 2016), &written));
    EXPECT_EQ(written, 1000u);
    EXPECT_TRUE(CacheFiles(monitor.dataFolder).empty());
    EXPECT_EQ(server.RequestNames().back(), "PostData");
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(server.store() / "job1" / "page-001.png"), png));
    monitor.EndDoc();
}

// A port an earlier installation stored under a name that would leave its
// folder (the monitor takes no such name now: PortCommandsTest) still keeps its
// cache file in the monitor's folder (one monitor in the process at a time).
TEST(StoredPortNameTest, PortNameNeverLeadsTheCacheFileOutOfItsFolder)
{
    const std::u16string name = u"../../evil";
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ServerProcess server;
    MonitorHarness stored(server.serverUrl(), {name});
    const std::string stream = RecordStream().StartJob().StartPage().Png(FakePng(3000)).bytes();
    stored.port = stored.OpenPort(name.c_str());
    ASSERT_NE(stored.port, nullptr);
    ASSERT_TRUE(stored.StartDoc(name.c_str()));
    DWORD written = 0;
    ASSERT_TRUE(stored.Write(stream.substr(0, 2064), &written));
    ASSERT_TRUE(stored.Write(stream.substr(2064, 24), &written));
    // 16 header bytes and 1184 of the 3000 page bytes: the page stays unfinished, so its file is
    // still there to be looked at.
    ASSERT_TRUE(stored.Write(stream.substr(2088, 1200), &written));
    const auto files = CacheFiles(stored.dataFolder);
    ASSERT_EQ(files.size(), 1u);
    // The slashes became underscores, which leaves one plain file name; the dots stay but lead
    // nowhere without a separator.
    EXPECT_EQ(files[0].filename().string().rfind(".._.._evil_", 0), 0u);
    EXPECT_TRUE(stored.EndDoc());
}

// A page cut short is dropped, not uploaded in part: EndDoc removes its file, sends no PostData
// and still logs out.
TEST_F(JobPipelineTest, EndDocPortDropsAHalfReceivedPage)
{
    const std::string stream = RecordStream().StartJob().StartPage().Png(FakePng(3000)).bytes();
    ASSERT_TRUE(monitor.StartDoc());
    DWORD written = 0;
    ASSERT_TRUE(monitor.Write(stream.substr(0, 2064), &written));
    ASSERT_TRUE(monitor.Write(stream.substr(2064, 24), &written));
    ASSERT_TRUE(monitor.Write(stream.substr(2088, 1200), &written));
    EXPECT_EQ(CacheFiles(monitor.dataFolder).size(), 1u);
    EXPECT_TRUE(monitor.EndDoc());
    EXPECT_TRUE(CacheFiles(monitor.dataFolder).empty());
    const auto names = server.RequestNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "PostData"), 0);
    EXPECT_EQ(names.back(), "Logout");
}

// The uploads of a run, in order, and the server job of one of them.
std::vector<LoggedRequest> Uploads(const ServerProcess& server)
{
    std::vector<LoggedRequest> uploads;
    for (const auto& request : server.Requests()) {
        if (request.request == "PostData")
            uploads.push_back(request);
    }
    return uploads;
}

// Takes everything after "jobid=" (6 characters), which works because jobid is the last parameter
// of an upload: "token=t&jobid=job2" gives "job2". The query must contain it.
std::string JobOf(const LoggedRequest& upload) { return upload.query.substr(upload.query.find("jobid=") + 6); }

TEST_F(JobPipelineTest, EachJobUploadsExactlyItsOwnPageBytes)
{
    // The read-back buffer of a port outlives its jobs: a later, smaller page
    // must still reach the server as its own bytes and nothing more, and a
    // page far above the usual size must not keep its memory after the job.
    const std::string large = FakePng(9000, 'x');
    // Smaller than the page before it, so 6000 stale bytes would follow if the old length were
    // kept.
    const std::string small = FakePng(3000, 'y');
    const std::string huge = FakePng(3 * 1024 * 1024, 'z');
    // The port handle points to the monitor's own port structure, so the test can look at the
    // read-back buffer directly.
    auto* port = static_cast<LCMINIPORT*>(monitor.port);
    ASSERT_TRUE(monitor.RunJob(RecordStream().OnePageJob(large).bytes()));
    ASSERT_TRUE(monitor.RunJob(RecordStream().OnePageJob(small).bytes()));
    // Empty after the job, though its memory may be kept for the next page; the check after the 3
    // MiB page is stricter and demands that the capacity is given up.
    EXPECT_TRUE(port->pageReadBack.empty());
    ASSERT_TRUE(monitor.RunJob(RecordStream().OnePageJob(huge).bytes()));
    EXPECT_EQ(port->pageReadBack.capacity(), 0u);
    ASSERT_TRUE(monitor.RunJob(RecordStream().OnePageJob(small).bytes()));

    const auto uploads = Uploads(server);
    ASSERT_EQ(uploads.size(), 4u);
    const std::string expected[] = {large, small, huge, small};
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_EQ(uploads[i].bytes, expected[i].size()) << i;
        EXPECT_TRUE(
            zq::test::SameBytes(ReadFileBytes(server.store() / JobOf(uploads[i]) / "page-001.png"), expected[i]))
            << i;
    }
    EXPECT_TRUE(CacheFiles(monitor.dataFolder).empty());
}

// The page cache file on its own.
class CacheFileTest : public ::testing::Test {
protected:
    ScopedTempDir folder;
    std::string Path(const char* name) const { return (folder.path() / name).string(); }
};

// The object owns its file. The file is read by path while still open, so Append must not hold
// bytes back in memory, and destroying the object removes the file.
TEST_F(CacheFileTest, HoldsThePiecesInOrderAndGoesWhenClosed)
{
    const std::string path = Path("PORT1_0123.tmp");
    auto file = portmon::CacheFile::Create(path);
    ASSERT_NE(file, nullptr);
    const std::string first = "\x89PNG first piece ";
    const std::string second = std::string(70000, 's');
    ASSERT_TRUE(file->Append(reinterpret_cast<const BYTE*>(first.data()), first.size()));
    ASSERT_TRUE(file->Append(reinterpret_cast<const BYTE*>(second.data()), second.size()));
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(path), first + second));
    std::vector<BYTE> back(first.size() + second.size());
    ASSERT_TRUE(file->ReadFromStart(back.data(), back.size()));
    EXPECT_EQ(std::string(back.begin(), back.end()), first + second);
    // Asking for more than the file holds fails rather than leaving a tail unread.
    std::vector<BYTE> tooMuch(back.size() + 1);
    EXPECT_FALSE(file->ReadFromStart(tooMuch.data(), tooMuch.size()));
    file.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Create over an existing file must empty it and narrow its mode. The temporary stream closes at
// the end of its statement, so the old bytes are in the file before chmod and Create.
TEST_F(CacheFileTest, ALeftoverFileOfTheSameNameIsReplacedAndMadeOwnerOnly)
{
    const std::string path = Path("PORT1_4567.tmp");
    std::ofstream(path, std::ios::binary) << "bytes of an earlier page";
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    auto file = portmon::CacheFile::Create(path);
    ASSERT_NE(file, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    const std::string page = "new page";
    ASSERT_TRUE(file->Append(reinterpret_cast<const BYTE*>(page.data()), page.size()));
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(path), page));
    file.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CacheFileTest, ANewFileIsOwnerOnlyFromItsCreation)
{
    // With the mask at 0 the mode is exactly what the creation asked for; a mask such as 077 would
    // hide a wider request. The mask belongs to the whole process, so it is put back at once.
    const mode_t saved = ::umask(0);
    auto file = portmon::CacheFile::Create(Path("PORT1_89AB.tmp"));
    ::umask(saved);
    ASSERT_NE(file, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(file->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Create does not make missing folders and does not follow a link: both give null, and the file
// that the link points to keeps its contents.
TEST_F(CacheFileTest, NoFileIsMadeOutsideAnExistingFolderOrThroughALink)
{
    EXPECT_EQ(portmon::CacheFile::Create(Path("missing/PORT1_CDEF.tmp")), nullptr);
    const std::string target = Path("target");
    std::ofstream(target) << "not a cache file";
    const std::string link = Path("PORT1_LINK.tmp");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(portmon::CacheFile::Create(link), nullptr);
    EXPECT_EQ(ReadFileBytes(target), "not a cache file");
}

} // namespace
} // namespace zq::test
