// The monitor driven by the spooler front end: registered, ports added and
// configured through Xcv, a job despooled through a port to zqserver.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/Printers.h"
#include "platform/spooler/SpoolerInternal.h"
#include "portmon/HttpClient.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/ByteCompare.h"

namespace zq::test {
namespace {

// True when a line of the monitor's log is an error whose text ends with `text`.
bool HasErrorLine(const std::string& log, const std::string& text)
{
    std::size_t start = 0;
    while (start < log.size()) {
        // The last line may lack its newline; it then ends where the log does, and the step past
        // it ends the loop.
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        // The log may end its lines with CR LF; a CR left on would spoil the comparison with the
        // end of the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The size is tested before the subtraction, which is unsigned and would wrap for a line
        // shorter than the text.
        if (line.find("[ERROR] ") != std::string::npos && line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Each test gets a system root, a registered monitor and a server of its own. The tests drive the
// zqspool program and judge it by its exit code and output, the registry, the spool, the monitor's
// log and the requests the server has seen.
class ZqspoolMonitorTest : public ::testing::Test {
protected:
    ZqspoolMonitorTest()
    {
        // The members below are built before this body runs, so the system root and the user are
        // in place for the registration. EXPECT is used because a fatal assertion cannot return
        // from a constructor.
        const auto registered = RegisterMonitorWithZqspool(ZQ_SPOOL_PATH, root.path());
        EXPECT_EQ(registered.exitCode, 0) << registered.err;
    }

    // Runs the program anew for each command, so a later command sees what an earlier one stored,
    // not what it held in memory.
    ProcessResult Spool(std::vector<std::string> args) { return RunProgram(ZQ_SPOOL_PATH, args); }

    // A port on the server at `url` with the printer "Office" on it.
    void AddPortAndPrinter(const std::string& url)
    {
        // A fatal failure in here leaves this helper but not the test that called it; a caller
        // that must stop wraps the call in ASSERT_NO_FATAL_FAILURE.
        const auto port = Spool({"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", url});
        ASSERT_EQ(port.exitCode, 0) << port.err;
        const auto printer = Spool({"add-printer", "Office", "--driver", "ORVIX Test", "--port", "QP1"});
        ASSERT_EQ(printer.exitCode, 0) << printer.err;
    }
    // The file name is fixed, so a second call in one test replaces the first job's file.
    std::string WriteJob(const std::string& stream)
    {
        const auto job = root.path() / "job.bin";
        WriteFileBytes(job, stream);
        return job.string();
    }
    // A failed query comes back as text with its error in it, so that a check for a value fails
    // with the reason on show.
    std::string MonitorValue(const std::string& name)
    {
        const auto query = Spool({"reg", "query", kMonitorKey, name});
        return query.exitCode == 0 ? query.out : "<missing: " + query.err + ">";
    }
    bool MonitorRegistered(const std::string& name)
    {
        return Spool({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\" + name}).exitCode ==
               0;
    }
    // Reads the queue from within the test process, not through zqspool. It looks at the printer
    // "Office", which the test must have added.
    std::size_t QueuedJobs()
    {
        std::vector<SpoolJob> jobs;
        EXPECT_EQ(ListSpoolJobs(u"Office", jobs), static_cast<DWORD>(ERROR_SUCCESS));
        return jobs.size();
    }
    // A failed job: one line with what failed and why first, then the call
    // that failed and where the monitor's log is; none of the log's own lines.
    void ExpectMonitorReason(const ProcessResult& sent, const std::string& reason)
    {
        EXPECT_EQ(sent.exitCode, 1);
        const auto lines = Lines(sent.err);
        // Fatal, as both lines are indexed below.
        ASSERT_EQ(lines.size(), 2u) << sent.err;
        // rfind with position 0 matches at the start or not at all, so this is a test for a
        // prefix.
        EXPECT_EQ(lines[0].rfind("zqspool: send-raw: QP1: the job failed: ", 0), 0u) << sent.err;
        EXPECT_NE(lines[0].find(reason), std::string::npos) << sent.err;
        EXPECT_EQ(lines[1].rfind("zqspool: send-raw: QP1: WritePort failed at byte ", 0), 0u) << sent.err;
        EXPECT_NE(lines[1].find("zqcpmon.dll."), std::string::npos) << sent.err;
        // Wording of the monitor's log, of system errors and of raw JSON answers: a user should
        // get the reason in its place.
        for (const char* noise : {"HttpClient (", "PortMonitor (", "Invalid parameter.", "incomplete.",
                                  "WritePort() failed", "No route to host", "error 31", "{\""})
            EXPECT_EQ(sent.err.find(noise), std::string::npos) << noise << " in " << sent.err;
        // A failed job is taken out of the queue as well, or it would block or repeat on the next
        // send.
        EXPECT_EQ(QueuedJobs(), 0u);
    }
    // A newline ends a line and does not start an empty one: "a\nb\n" gives two lines, and so does
    // "a\nb". ExpectMonitorReason relies on this for its count of two.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const auto end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }
    // Every line of the monitor's log files.
    std::string MonitorLog()
    {
        // The files are joined in the order the folder lists them, which is unspecified, so look
        // for lines in the result and not for their order across files.
        std::string all;
        for (const auto& entry :
             std::filesystem::directory_iterator(root.path() / "c" / "ProgramData" / "ORVIX" / "zqcpmon")) {
            if (entry.path().extension() == ".log")
                all += ReadFileBytes(entry.path());
        }
        return all;
    }

    static constexpr char kMonitorKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvix_Quillon";
    // The order of these members matters. The environment and the system root are set before the
    // server starts, and they are taken down in reverse, so the server is gone before its
    // surroundings are.
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    // Commands run as an administrator unless a test puts another ScopedEnv over this one for a
    // while.
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root;
    ServerProcess server;
};

TEST_F(ZqspoolMonitorTest, JobDespooledThroughAConfiguredPort)
{
    // Spelled out in place of AddPortAndPrinter because this port also has a domain and a device
    // address, both looked for in the requests below.
    ASSERT_EQ(Spool({"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", server.serverUrl(), "--domain", "CORP",
                     "--device-address", "10.1.2.3"})
                  .exitCode,
              0);
    ASSERT_EQ(Spool({"add-printer", "Office", "--driver", "ORVIX Test", "--port", "QP1"}).exitCode, 0);
    const auto job = root.path() / "job.bin";
    const std::string png = FakePng(70000);
    WriteFileBytes(job, RecordStream().OnePageJob(png).bytes());

    // In chunks of 999 bytes the 70000-byte page alone spans at least 71 of them, so record
    // headers and payloads are cut at arbitrary places and the monitor has to join them again.
    const auto sent = Spool({"send-raw", "QP1", job.string(), "--user", "bob", "--machine", "WS7", "--document",
                             "Report", "--chunk", "999"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    const std::string bytes = std::to_string(std::filesystem::file_size(job));
    // The text is compared up to the job number, which is left open; the printer that follows it
    // is checked on its own.
    EXPECT_EQ(sent.out.rfind("sent " + job.string() + " (" + bytes + " bytes) through port QP1 as job ", 0), 0u)
        << sent.out;
    EXPECT_NE(sent.out.find(" of printer Office\n"), std::string::npos) << sent.out;
    const auto requests = server.Requests();
    // Fatal, and exact in order: the indexes below depend on Login being 0, StartPrint 1 and
    // PostData 3.
    ASSERT_EQ(server.RequestNames(), (std::vector<std::string>{"Login", "StartPrint", "GetPrintDataCapability",
                                                               "PostData", "EndPrint", "Logout"}));
    EXPECT_EQ(JsonAt(requests[0].body, "Param.UserId"), "bob");
    // The machine is given as WS7 and arrives with two leading backslashes, the form of a UNC
    // computer name.
    EXPECT_EQ(JsonAt(requests[0].body, "Param.ClientId"), "\\\\WS7");
    EXPECT_EQ(JsonAt(requests[0].body, "Param.DomainName"), "CORP");
    EXPECT_EQ(JsonAt(requests[1].body, "Param.JobName"), "Report");
    EXPECT_EQ(JsonAt(requests[1].body, "Param.DeviceAddress"), "10.1.2.3");
    // The upload is the image alone, without the record headers that wrap it in the stream.
    EXPECT_EQ(requests[3].bytes, png.size());
}

TEST_F(ZqspoolMonitorTest, RefusedJobAndBadInputExitNonZero)
{
    ASSERT_EQ(Spool({"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()}).exitCode, 0);
    ASSERT_EQ(Spool({"add-printer", "Office", "--driver", "ORVIX Test", "--port", "QP1"}).exitCode, 0);
    const auto job = root.path() / "job.bin";
    // Pages without a StartJob before them: there is no job for them to belong to, so the write is
    // refused.
    WriteFileBytes(job, RecordStream().StartPage().EndPage().bytes());
    const auto refused = Spool({"send-raw", "QP1", job.string()});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("WritePort failed"), std::string::npos) << refused.err;

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message must name the option or the port at fault. QP2 is refused in each row that
    // tries to add it, so the name can be used again and again.
    const Case cases[] = {
        {{"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()},
         "QP1: the port exists already (configure-port changes its values, delete-port removes it)"},
        {{"add-port", "QP2", "--monitor", "Orvix_Quillon", "--url", "ftp://x"}, "--url"},
        {{"add-port", "QP2", "--monitor", "Orvix_Quillon", "--url", server.serverUrl(), "--device-address", "1.2.3"},
         "--device-address"},
        {{"add-port", "QP2", "--monitor", "Orvix_Quillon", "--url", server.serverUrl(), "--login-mode", "2"},
         "--login-mode"},
        {{"add-port", "QP2", "--monitor", "Nobody", "--url", server.serverUrl()}, "no print monitor"},
        {{"send-raw", "NOPORT", job.string()}, "unknown port"},
        {{"send-raw", "QP1", job.string(), "--chunk", "0"}, "--chunk"},
        {{"delete-port", "NOPORT"}, "unknown port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.message);
        const auto result = Spool(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST_F(ZqspoolMonitorTest, DeletedPortIsGone)
{
    ASSERT_EQ(Spool({"add-port", "QP9", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()}).exitCode, 0);
    // Added as QP9 and deleted as qp9: port names are matched without regard to case.
    ASSERT_EQ(Spool({"delete-port", "qp9"}).exitCode, 0);
    // The second attempt has to fail, or a mistyped name would look like a success.
    const auto again = Spool({"delete-port", "QP9"});
    EXPECT_NE(again.exitCode, 0);
    // The port's key must go from the registry too, since that is where the monitor keeps its
    // ports.
    const auto query = Spool(
        {"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvix_Quillon\\Ports\\QP9"});
    EXPECT_NE(query.exitCode, 0);
    // The name is free again.
    EXPECT_EQ(Spool({"add-port", "QP9", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()}).exitCode, 0);
}

TEST_F(ZqspoolMonitorTest, APortThatPrintersPrintToIsNotDeleted)
{
    AddPortAndPrinter(server.serverUrl());
    ASSERT_EQ(Spool({"add-printer", "Lobby", "--driver", "ORVIX Test", "--port", "QP1"}).exitCode, 0);
    const auto refused = Spool({"delete-port", "qp1"});
    EXPECT_EQ(refused.exitCode, 1);
    // The message repeats the name as the user typed it, qp1, though the port was added as QP1.
    EXPECT_EQ(refused.err.rfind("zqspool: delete-port: qp1: the port is in use by printers ", 0), 0u) << refused.err;
    // The two printers are looked for one at a time, so the order in which they are listed is left
    // open.
    EXPECT_NE(refused.err.find("Office"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Lobby"), std::string::npos) << refused.err;
    // One newline means one line, however many printers it names.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    // The port is still there, in the monitor and the spooler, and still prints.
    EXPECT_EQ(
        Spool({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvix_Quillon\\Ports\\QP1"})
            .exitCode,
        0);
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    // Once no printer prints to it, it goes.
    ASSERT_EQ(Spool({"delete-printer", "Office"}).exitCode, 0);
    // Removing Office is not enough while Lobby still prints to the port: the check counts the
    // printers that remain.
    const auto stillLobby = Spool({"delete-port", "QP1"});
    EXPECT_EQ(stillLobby.exitCode, 1);
    // One printer is named as one, with what the user can do about it.
    EXPECT_EQ(stillLobby.err, "zqspool: delete-port: QP1: the port is in use by printer Lobby; delete that printer "
                              "(delete-printer) before the port\n");
    // With the last printer gone the same command has to succeed.
    ASSERT_EQ(Spool({"delete-printer", "Lobby"}).exitCode, 0);
    const auto deleted = Spool({"delete-port", "QP1"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
}

TEST_F(ZqspoolMonitorTest, AddMonitorInstallsTheDataFolderTheUiLibraryAndTheErrorLog)
{
    // The monitor writes its log in this folder, so registration has to create it before the first
    // job.
    EXPECT_TRUE(std::filesystem::is_directory(root.path() / "c" / "ProgramData" / "ORVIX" / "zqcpmon"));
    const auto installed = root.path() / "c" / "Windows" / "System32" / "libzqcpui.so";
    ASSERT_TRUE(std::filesystem::is_regular_file(installed));
    // Compared as a plain truth, so that a mismatch does not print two binary files into the test
    // output.
    EXPECT_TRUE(
        zq::test::SameBytes(ReadFileBytes(installed), ReadFileBytes(std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpui.so")));
    // A fresh registration sets the mask to 1, which logs errors. Without it a failed job would
    // have no reason to show.
    EXPECT_NE(MonitorValue("Log").find("REG_DWORD\t1"), std::string::npos) << MonitorValue("Log");
    // A log switch of the administrator's own stays as it is.
    ASSERT_EQ(Spool({"reg", "add", kMonitorKey, "Log", "--dword", "7"}).exitCode, 0);
    // Adding the same monitor a second time is allowed and acts as a repeated installation; it
    // must not put the mask back to 1.
    const auto again = Spool(
        {"add-monitor", "Orvix_Quillon", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(MonitorValue("Log").find("REG_DWORD\t7"), std::string::npos) << MonitorValue("Log");
}

// Installations of the monitor at once, as setups run side by side do: each
// ends whole, and the UI library each puts into the system folder is, like
// everything under the system root, its owner's alone whatever the umask.
TEST_F(ZqspoolMonitorTest, InstallationsAtOnceAllSucceedAndKeepTheUiLibraryToItsOwner)
{
    // With this umask a plainly created file would be readable by group and others, so the mode
    // checked below must come from the installer and not from the environment.
    ScopedUmask mask(022);
    const std::vector<std::string> args = {"add-monitor", "Orvix_Quillon", "--library",
                                           std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"};
    const auto folder = root.path() / "c" / "Windows" / "System32";
    // A clash between installers depends on timing, so the race is run three times. The fixture
    // has already installed the library, so every run here meets a file that is in place.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<ChildProcess>> runs;
        // All eight are started before the first is waited for; waiting in the same loop would run
        // them one after the other and test nothing at once.
        for (int i = 0; i < 8; ++i)
            runs.push_back(std::make_unique<ChildProcess>(ZQ_SPOOL_PATH, args));
        for (auto& run : runs) {
            const ProcessResult result = run->Wait();
            EXPECT_EQ(result.exitCode, 0) << "round " << round << ": " << result.err;
        }
    }
    const auto installed = folder / "libzqcpui.so";
    EXPECT_TRUE(
        zq::test::SameBytes(ReadFileBytes(installed), ReadFileBytes(std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpui.so")));
    struct stat st {};
    ASSERT_EQ(::stat(installed.c_str(), &st), 0);
    // 077 picks the bits of group and others: 0600 leaves 0 and passes, 0644 leaves 044 and fails.
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << (st.st_mode & 07777);
    // Nothing half-copied is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(entry.path() == installed ||
                    entry.path().filename().string().find("libzqcpui") == std::string::npos)
            << entry.path() << " was left behind";
}

// A UI library that cannot be put in place is refused with the reason.
TEST_F(ZqspoolMonitorTest, AUiLibraryThatCannotBePutInPlaceIsRefusedWithTheReason)
{
    const auto installed = root.path() / "c" / "Windows" / "System32" / "libzqcpui.so";
    ASSERT_TRUE(std::filesystem::remove(installed));
    // Puts a directory with something in it where the library belongs. Being filled, it cannot be
    // replaced by a file as an empty or missing target could.
    std::filesystem::create_directories(installed / "in the way");
    const auto added = Spool(
        {"add-monitor", "Orvix_Quillon", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_NE(added.err.find("cannot install the UI library as " + installed.string() + ": "), std::string::npos)
        << added.err;
    // "Success" is the text of error number 0. It would show up here if the error were lost
    // between the failed step and the message.
    EXPECT_EQ(added.err.find("Success"), std::string::npos) << added.err;
    EXPECT_NE(added.err.find("Is a directory"), std::string::npos) << added.err;
    // The failed attempt has to clear away its own partial copy; only the directory made above may
    // carry the library's name.
    for (const auto& entry : std::filesystem::directory_iterator(installed.parent_path()))
        EXPECT_TRUE(entry.path() == installed ||
                    entry.path().filename().string().find("libzqcpui") == std::string::npos)
            << entry.path() << " was left behind";
}

TEST_F(ZqspoolMonitorTest, AFailedInstallationLeavesNothingRegistered)
{
    ScopedTempDir alone;
    // The monitor library is copied to a folder without its UI library, which normally lies beside
    // it in the build folder.
    const auto monitorCopy = alone.path() / "libzqcpmon.so";
    std::filesystem::copy_file(std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so", monitorCopy);
    const auto text = alone.path() / "notes.txt";
    WriteFileBytes(text, "not a library");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Four ways to fail: a library that loads but lacks the entry point, a file that is no
    // library, a monitor with no UI library beside it, and a named UI library that does not exist.
    const Case cases[] = {
        {{"add-monitor", "Broken", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpui.so"},
         "no print monitor library: it has no InitializePrintMonitor2"},
        {{"add-monitor", "Broken", "--library", text.string()}, "cannot load"},
        {{"add-monitor", "Broken", "--library", monitorCopy.string()}, "zqcpui.dll is not beside"},
        {{"add-monitor", "Broken", "--library", monitorCopy.string(), "--ui-library", (alone.path() / "x.so").string()},
         "no UI library file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto added = Spool(c.args);
        EXPECT_EQ(added.exitCode, 1);
        EXPECT_NE(added.err.find(c.message), std::string::npos) << added.err;
        // Every row uses the same name, so a key left by any of them shows here. A half-registered
        // monitor would be met by later commands.
        EXPECT_FALSE(MonitorRegistered("Broken"));
    }
    // With its UI library named, the lone copy installs.
    const auto named = Spool({"add-monitor", "Copied", "--library", monitorCopy.string(), "--ui-library",
                              std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpui.so"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(MonitorRegistered("Copied"));
}

// A server on the IPv6 loopback address, named in brackets: the port takes
// the URL, a job on it reaches the server, and the port's dialog shows the
// URL so that configure-port changes the port's other values and keeps it,
// or points the port at another address in brackets.
TEST_F(ZqspoolMonitorTest, AServerAtAnIpv6AddressInBracketsTakesTheJobsOfItsPort)
{
    // Laid over the fixture's setting for this test, as that one names the IPv4 address alone and
    // a proxy could then take the requests to [::1].
    ScopedEnv noProxyV6{"no_proxy", "127.0.0.1,[::1]"};
    ServerProcess v6({}, false, {}, {}, "[::1]");
    const std::string url = v6.serverUrl();
    // Fatal, since the rest proves nothing about brackets if the server came up on an IPv4
    // address.
    ASSERT_EQ(url.rfind("http://[::1]:", 0), 0u) << url;
    AddPortAndPrinter(url);

    // Gives a domain and no URL, so the port's address has to come through the dialog unharmed.
    const auto domain = Spool({"configure-port", "QP1", "--domain", "corp"});
    EXPECT_EQ(domain.exitCode, 0) << domain.err;
    // The same loopback address written out in full, with another port number: any bracketed form
    // is accepted, not just the short one.
    const auto moved = Spool({"configure-port", "QP1", "--url", "http://[0:0:0:0:0:0:0:1]:8080/QuillonWeb"});
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    // Back to the running server, or the job below would go to port 8080.
    const auto back = Spool({"configure-port", "QP1", "--url", url});
    EXPECT_EQ(back.exitCode, 0) << back.err;

    const std::string png = FakePng(5000);
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(png).bytes())});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(v6.RequestNames(), (std::vector<std::string>{"Login", "StartPrint", "GetPrintDataCapability", "PostData",
                                                           "EndPrint", "Logout"}));
    const auto requests = v6.Requests();
    // Fatal, as requests[3] is read next.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[3].bytes, png.size());
    // The domain was set before the two changes of address, so those must have kept it.
    EXPECT_EQ(JsonAt(requests[0].body, "Param.DomainName"), "corp");
}

// A server started on localhost serves the IPv4 loopback address, and a port
// that names the server localhost reaches it whichever address of the name
// the monitor tries first.
TEST_F(ZqspoolMonitorTest, AServerListeningOnLocalhostTakesTheJobsOfAPortThatNamesLocalhost)
{
    ScopedEnv noProxyLocal{"no_proxy", "127.0.0.1,localhost"};
    ServerProcess local({}, false, {}, {}, "localhost");
    // The server was given a name and reports the address it took. If it bound elsewhere, the case
    // in question would not be tested.
    ASSERT_EQ(local.baseUri().rfind("http://127.0.0.1:", 0), 0u) << local.baseUri();
    const std::string url = "http://localhost:" + local.baseUri().substr(local.baseUri().rfind(':') + 1) +
                            "/QuillonWeb";
    AddPortAndPrinter(url);
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(5000)).bytes())});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(local.RequestNames(), (std::vector<std::string>{"Login", "StartPrint", "GetPrintDataCapability",
                                                              "PostData", "EndPrint", "Logout"}));
}

TEST_F(ZqspoolMonitorTest, AServerThatIsDownIsNamedAsTheReason)
{
    // An address where nothing listens, so the connection is refused at once and no time-out is
    // waited for.
    const std::string url = UnusedServerUrl();
    AddPortAndPrinter(url);
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
    ExpectMonitorReason(sent, "the server at " + url + " is not answering: nothing accepts connections there");
    // The log keeps the detail; the logout after the failure finds no
    // session and sends nothing.
    const std::string log = MonitorLog();
    // The technical wording stays in the log, for the administrator, while the user gets the plain
    // reason checked above.
    EXPECT_NE(log.find("Login: Failed to connect"), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR] Job failed: the server at "), std::string::npos) << log;
    EXPECT_TRUE(HasErrorLine(log, "Invalid parameter.")) << log;
}

TEST_F(ZqspoolMonitorTest, ARefusalIsNamedWithItsStatusAndTheServersMessage)
{
    // Without a count after the status the fault applies to every StartPrint, not just the first.
    ServerProcess refusing({"--fail", "StartPrint=403"});
    // A password in the address is not shown. add-port takes no user or
    // password in a URL; the monitor uses whatever URL1 its port holds.
    std::string url = refusing.serverUrl();
    AddPortAndPrinter(url);
    url.insert(url.find("://") + 3, "alice:s3cret@");
    // Writes the value straight into the port's key, past the checks of add-port, so the job meets
    // an address with a password in it.
    ASSERT_EQ(Spool({"reg", "add", std::string(kMonitorKey) + "\\Ports\\QP1", "URL1", "--string", url}).exitCode, 0);
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
    // The address is expected without its user and password but otherwise complete, so that the
    // user can still tell which server refused.
    ExpectMonitorReason(sent, "the server at " + refusing.serverUrl() +
                                  " refused StartPrint with status 403: injected fault");
    EXPECT_EQ(sent.err.find("s3cret"), std::string::npos) << sent.err;
    // Login succeeded and gave a token, so the refused job still logs out. No page is sent for a
    // job the server did not start.
    EXPECT_EQ(refusing.RequestNames(), (std::vector<std::string>{"Login", "StartPrint", "Logout"}));
}

// A server that could not keep what it was sent (507) is not said to refuse
// it: the job failed because the server could not store it, for the reason
// the server gives, whichever request it was; the server's job is given up.
TEST_F(ZqspoolMonitorTest, AServerThatCannotStoreTheJobIsNamedAsTheReason)
{
    // One failure in the middle of the job and one at its end. Both must give the same wording,
    // without the name of the request.
    for (const char* request : {"PostData", "EndPrint"}) {
        SCOPED_TRACE(request);
        ServerProcess full({"--fail", std::string(request) + "=507"});
        AddPortAndPrinter(full.serverUrl());
        const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
        // Pages go to the upload address, a path below the server's URL, while EndPrint goes to
        // the URL itself. The message names the address that answered.
        const std::string at = std::string(request) == "PostData" ? "/upload" : "";
        ExpectMonitorReason(sent,
                            "the server at " + full.serverUrl() + at + " could not store the job: injected fault");
        EXPECT_EQ(sent.err.find("refused"), std::string::npos) << sent.err;
        EXPECT_EQ(full.RequestNames().back(), "Logout");
        // Each round has a server with a store of its own, so the job is job1 both times. The
        // marks in its folder tell a job given up from one that ended well.
        EXPECT_TRUE(std::filesystem::exists(full.store() / "job1" / "given-up"));
        EXPECT_FALSE(std::filesystem::exists(full.store() / "job1" / "ended"));
        // The next round adds both names again. The printer goes first, because a port with a
        // printer on it is not deleted.
        ASSERT_EQ(Spool({"delete-printer", "Office"}).exitCode, 0);
        ASSERT_EQ(Spool({"delete-port", "QP1"}).exitCode, 0);
    }
}

TEST_F(ZqspoolMonitorTest, AJobWithoutTheUserItsPortLogsInAsIsNamedAsTheReason)
{
    // Login mode 1 takes the user from the job, so a job that names none cannot log in.
    ASSERT_EQ(Spool({"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", server.serverUrl(), "--login-mode", "1"})
                  .exitCode,
              0);
    ASSERT_EQ(Spool({"add-printer", "Office", "--driver", "ORVIX Test", "--port", "QP1"}).exitCode, 0);
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
    ExpectMonitorReason(sent, "the port logs in as the user the job names (login mode 1), and this job names no user");
    // The missing user is found before anything is sent: the server sees no Login at all.
    EXPECT_TRUE(server.RequestNames().empty());
}

TEST_F(ZqspoolMonitorTest, AFailedLoginSendsNoLogoutAndLogsTheMissingSession)
{
    ServerProcess refusing({"--fail", "Login=401"});
    AddPortAndPrinter(refusing.serverUrl());
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
    ExpectMonitorReason(sent, "refused Login with status 401: injected fault");
    // No Logout follows, as the refused login left no token to end.
    EXPECT_EQ(refusing.RequestNames(), (std::vector<std::string>{"Login"}));
    const std::string log = MonitorLog();
    // The attempt to log out without a session is still logged, as an error line that ends in
    // these words and gives no further explanation.
    EXPECT_TRUE(HasErrorLine(log, "Invalid parameter.")) << log;
    EXPECT_EQ(log.find("No session to log out."), std::string::npos) << log;
}

// The monitor logs errors only while bit 1 of its log mask is set: a mask
// without it (warnings or traces alone, or none) is named with the value that
// logs them; a mask with it logs the job's failure, which is named instead.
TEST_F(ZqspoolMonitorTest, WithItsErrorLogSwitchedOffTheMonitorsSilenceIsSaid)
{
    // Nothing listens at this address, so each send fails in the same way and the log mask is the
    // one thing that differs between rows.
    AddPortAndPrinter(UnusedServerUrl());
    const std::string job = WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes());
    // The message is compared whole: this start, the value as found, then the advice. Any change
    // to the program's wording has to be repeated here.
    const std::string silence = "zqspool: send-raw: QP1: WritePort failed at byte 0: the port monitor or device "
                                "failed the job (error 31); the monitor logged no reason: the value Log of its "
                                "registry key " +
                                std::string(kMonitorKey) + " is ";
    const std::string switches = ", and the monitor logs errors only while that value has bit 1 set: 1 logs errors, "
                                 "3 errors and warnings, 7 everything\n";
    struct Case {
        const char* mask; // nullptr: no value
        std::string said; // empty: the job's failure is named
    };
    // Of these masks 1 and 3 contain the bit of value 1. 2 and 6 (4 + 2) do not, nor does 0, and a
    // missing value counts as 0 but is described as not set.
    const Case cases[] = {
        {nullptr, "not set (0)"}, {"0", "0"}, {"2", "2"}, {"6", "6"}, {"1", ""}, {"3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask ? c.mask : "no value");
        // A null mask stands for the value being absent, so it is deleted and not set to 0; the
        // messages for the two differ.
        if (c.mask)
            ASSERT_EQ(Spool({"reg", "add", kMonitorKey, "Log", "--dword", c.mask}).exitCode, 0);
        else
            Spool({"reg", "delete", kMonitorKey, "Log"});
        const auto sent = Spool({"send-raw", "QP1", job});
        if (c.said.empty()) {
            // With errors logged, the reason replaces the advice about the mask: the two lines are
            // those of any other failed job.
            ExpectMonitorReason(sent, "is not answering");
            continue;
        }
        EXPECT_EQ(sent.exitCode, 1);
        EXPECT_EQ(sent.err, silence + c.said + switches);
    }
}

// A job over one of the server's limits fails with the limit named as the
// reason, and the option of the reference server that raises it.
TEST_F(ZqspoolMonitorTest, APageOverTheServersLimitIsNamedAsTheReason)
{
    // 700000 bytes are 0 whole MiB and 2200000 are 2, so the first passes a limit of 1 MiB and the
    // second does not.
    const std::string png = FakePng(700000);
    const std::string large = FakePng(2200000);
    // The monitor checks a limit of MiB against whole MiB of what it holds.
    struct Case {
        std::vector<std::string> limit;
        std::string job;
        std::string said;
    };
    // The first row has one page of 2 whole MiB against 1. The second breaks the page limit with
    // its second page. In the third the first page counts 0 MiB, and both together, 2900000 bytes,
    // count 2 against a total of 1.
    const Case cases[] = {
        {{"--page-size", "1"},
         RecordStream().OnePageJob(large).bytes(),
         "page 1 is larger than the server takes (" + std::to_string(large.size()) +
             " bytes; at most 1 MiB a page, the server's limit, which zqserver's --page-size raises)"},
        {{"--pages", "1"},
         RecordStream().StartJob().StartPage().Png(png).EndPage().StartPage().Png(png).EndPage().EndJob().bytes(),
         "the job has more pages than the server takes (at most 1, the server's limit, which zqserver's --pages "
         "raises)"},
        {{"--total-size", "1"},
         RecordStream().StartJob().StartPage().Png(png).EndPage().StartPage().Png(large).EndPage().EndJob().bytes(),
         "the job is larger than the server takes (at most 1 MiB a job, the server's limit, which zqserver's "
         "--total-size raises)"},
    };
    bool added = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit[0]);
        ServerProcess limited(c.limit);
        // One port and printer for every row, sent to each row's server.
        if (!added) {
            // AddPortAndPrinter ends only itself on failure; the wrapper ends the test too, since
            // every later row needs the port.
            ASSERT_NO_FATAL_FAILURE(AddPortAndPrinter(limited.serverUrl()));
            added = true;
        } else {
            // A new server listens at a new address, so the port is pointed at it and the printer
            // stays as it is.
            const auto moved = Spool({"configure-port", "QP1", "--url", limited.serverUrl()});
            ASSERT_EQ(moved.exitCode, 0) << moved.err;
        }
        const auto sent = Spool({"send-raw", "QP1", WriteJob(c.job)});
        ExpectMonitorReason(sent, c.said);
        // The limit is found by the monitor and not by a refused request, yet the session is
        // closed all the same.
        EXPECT_EQ(limited.RequestNames().back(), "Logout");
    }
}

TEST_F(ZqspoolMonitorTest, AServerKilledInTheMiddleOfAJobIsNamedAsTheReason)
{
    // Holds the answer to the upload back, which leaves time to kill the server while the monitor
    // waits for it.
    ServerProcess dying({"--delay", "PostData=600"});
    AddPortAndPrinter(dying.serverUrl());
    // Runs beside the test, which has to act on the server while the job is still being sent.
    ChildProcess sending(ZQ_SPOOL_PATH,
                         {"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
    // The kill has to wait until the upload has arrived. Any earlier and the job would fail in
    // another request, with another reason.
    ASSERT_TRUE(dying.WaitForRequest("PostData", std::chrono::seconds(20)));
    dying.Kill();
    const auto sent = sending.Wait();
    // Names the upload address and the request that was cut off, unlike a server that was down
    // from the start, which is said not to answer.
    ExpectMonitorReason(sent, "the connection to the server at " + dying.baseUri() +
                                  "/QuillonWeb/upload failed during "
                                  "PostData");
}

// The monitor's time-out, shortened for the program that loads it: the
// server answers long after it.
TEST_F(ZqspoolMonitorTest, AServerThatDoesNotAnswerIsNamedAsTheReasonAtTheTimeOut)
{
    ServerProcess hung({"--delay", "Login=600"});
    AddPortAndPrinter(hung.serverUrl());
    // Set before the program starts, as the child takes its environment from the test. 3000 ms is
    // below the 60 s default and so is accepted; the message gives it as 3 s.
    ScopedEnv timeout(portmon::kRequestTimeoutVariable, "3000");
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
    ExpectMonitorReason(sent, "the server at " + hung.serverUrl() + " did not answer Login within 3 s");
}

TEST_F(ZqspoolMonitorTest, AStreamThatStopsEarlyIsNotReportedSent)
{
    AddPortAndPrinter(server.serverUrl());
    const std::string whole = RecordStream().OnePageJob(FakePng(3000)).bytes();
    struct Case {
        std::string stream;
        const char* message;
    };
    // Cutting 2 bytes off the end leaves the last record incomplete. 2070 is the StartJob record
    // of 2064 bytes plus 6 bytes of the next header. In the third row each record is whole, but
    // the one that ends the job is missing.
    const Case cases[] = {
        {whole.substr(0, whole.size() - 2), "the job ended inside a record"},
        {whole.substr(0, 2070), "the job ended inside a record"},
        {RecordStream().StartJob().StartPage().Png(FakePng(3000)).EndPage().bytes(),
         "the job ended without its end (no EndJob record)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto sent = Spool({"send-raw", "QP1", WriteJob(c.stream)});
        // Every byte was accepted by the port in these cases, so the fault can be told only once
        // the stream has ended, and it must still give a failing exit code.
        EXPECT_EQ(sent.exitCode, 1);
        EXPECT_NE(sent.err.find(c.message), std::string::npos) << sent.err;
        EXPECT_EQ(QueuedJobs(), 0u);
    }
    // The same port takes a whole job afterwards: nothing of the cut records is left to spoil it.
    EXPECT_EQ(Spool({"send-raw", "QP1", WriteJob(whole)}).exitCode, 0);
}

TEST_F(ZqspoolMonitorTest, ErrorCodesComeWithTheirMeaning)
{
    AddPortAndPrinter(server.serverUrl());
    // A port name longer than the monitor takes is refused with the limit.
    const auto longName = Spool(
        {"add-port", std::string(248, 'P'), "--monitor", "Orvix_Quillon", "--url", server.serverUrl()});
    EXPECT_EQ(longName.exitCode, 1);
    EXPECT_NE(longName.err.find("a port name is at most 247 characters (UTF-16 units); this one has 248"),
              std::string::npos)
        << longName.err;
    // A spool folder that cannot hold the job's file.
    const auto folder = SpoolFilePath(u"Office", 1).parent_path();
    std::filesystem::remove_all(folder);
    // A plain file under the folder's name: the spooler can neither use it as a folder nor create
    // one there.
    WriteFileBytes(folder, "in the way");
    const auto sent = Spool({"send-raw", "QP1", WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes())});
    EXPECT_EQ(sent.exitCode, 1);
    // Compared whole, as the point is that the number comes with its meaning. The job fails while
    // it is spooled, before the monitor has any part in it, so there is no second line.
    EXPECT_EQ(sent.err, "zqspool: send-raw: spooling on Office: a folder or file of the spool cannot be created "
                        "(error 82)\n");
}

// The job send-raw makes is its sender's: only an administrator sends one as
// another user. Anyone else naming another user is refused before anything
// is spooled or sent; their own name changes nothing.
TEST_F(ZqspoolMonitorTest, OnlyAnAdministratorSendsAJobAsAnotherUser)
{
    // Done as the fixture's administrator, before the user is changed below.
    AddPortAndPrinter(server.serverUrl());
    const std::string job = WriteJob(RecordStream().OnePageJob(FakePng(3000)).bytes());
    {
        ScopedEnv bob("ZQ_USER", "bob");
        // Includes root and SYSTEM: asking for an administrator's name gives bob no more right
        // than asking for alice's.
        for (const char* other : {"alice", "root", "SYSTEM"}) {
            SCOPED_TRACE(other);
            const auto refused = Spool({"send-raw", "QP1", job, "--user", other});
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_EQ(refused.err, "zqspool: send-raw: --user " + std::string(other) +
                                       ": only an administrator sends a job as another user (bob's own job needs "
                                       "no --user)\n");
        }
        // The refusal comes before spooling, so neither the server nor the queue may show a trace
        // of it.
        EXPECT_TRUE(server.Requests().empty()) << "a refused job reached the server";
        EXPECT_EQ(QueuedJobs(), 0u);
        // Leaving out --user and naming oneself must come to the same: the job goes out as bob.
        for (const std::vector<std::string>& own :
             {std::vector<std::string>{"send-raw", "QP1", job},
              std::vector<std::string>{"send-raw", "QP1", job, "--user", "bob"}}) {
            // Leaves this job's Login as the first request, which is the one read below.
            server.ClearLog();
            const auto sent = Spool(own);
            ASSERT_EQ(sent.exitCode, 0) << sent.err;
            const auto requests = server.Requests();
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(JsonAt(requests[0].body, "Param.UserId"), "bob");
        }
    }
}

// The job an administrator sends as another user is that user's while it is
// sent (the server holds it at StartPrint): listed as theirs, its data and
// its spool file theirs and the administrators' alone, by every call that
// hands them out, and theirs to cancel.
TEST_F(ZqspoolMonitorTest, AJobSentAsAnotherUserIsThatUsersByEveryCall)
{
    ServerProcess holding({"--delay", "StartPrint=600"});
    AddPortAndPrinter(holding.serverUrl());
    const std::string stream = RecordStream().OnePageJob(FakePng(3000)).bytes();
    const std::string job = WriteJob(stream);
    // Runs beside the test: the job exists in the queue only while it is being sent, and the calls
    // below need it there.
    ChildProcess sending(ZQ_SPOOL_PATH, {"send-raw", "QP1", job, "--user", "alice"});
    // At this point Login has been answered and StartPrint is held, so the job is spooled and in
    // progress. Fatal, as nothing below works without it.
    ASSERT_TRUE(holding.WaitForRequest("StartPrint", std::chrono::seconds(60))) << sending.ErrorText();
    const auto requests = holding.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(JsonAt(requests[0].body, "Param.UserId"), "alice");
    const auto jobs = Spool({"jobs", "Office"});
    // Fatal, because the spool file's path and the commands below all take the job to be number 1.
    ASSERT_EQ(jobs.out.rfind("1\t", 0), 0u) << jobs.out;
    EXPECT_NE(jobs.out.find("\tuser=alice\t"), std::string::npos) << jobs.out;
    const std::string spoolFile = SpoolFilePath(u"Office", 1).string();
    // A second name for the same file. A check that went by the path alone would let its data out
    // through this one.
    const std::string hardLink = (root.path() / "hard.spl").string();
    std::filesystem::create_hard_link(spoolFile, hardLink);
    const std::string ownerOnly = "only the job's owner or an administrator may read its data";
    // The owner, an administrator and a user who is neither.
    for (const char* reader : {"alice", "root", "bob"}) {
        SCOPED_TRACE(reader);
        ScopedEnv user("ZQ_USER", reader);
        const bool mayRead = std::string(reader) != "bob";
        const auto data = Spool({"job-data", "Office", "1"});
        EXPECT_EQ(data.exitCode, mayRead ? 0 : 1) << data.err;
        // Whoever is refused must get no byte of the data, not even a part before the error. On a
        // mismatch the size is printed in place of the binary stream.
        EXPECT_TRUE(data.out == (mayRead ? stream : "")) << data.out.size() << " bytes";
        if (!mayRead) {
            EXPECT_EQ(data.err, "zqspool: job-data: Office job 1: " + ownerOnly + "\n");
        }
        for (const std::string& file : {spoolFile, hardLink}) {
            // Loading a file into the registry is another way to get at its contents, so it is
            // held to the same rule as job-data, for either name of the file.
            const auto copied = Spool({"reg", "add", "HKCU\\Software\\Copied", "Job", "--binary-file", file});
            EXPECT_EQ(copied.exitCode, mayRead ? 0 : 1) << copied.err;
            if (!mayRead) {
                EXPECT_EQ(copied.err, "zqspool: reg add: cannot read " + file +
                                          ": it is the spool file of a print job, and " + ownerOnly + "\n");
            }
        }
    }
    {
        // Tried before alice's own attempt, while the job is still there: a refused cancel must
        // leave it for her to cancel below.
        ScopedEnv bob("ZQ_USER", "bob");
        const auto cancel = Spool({"cancel-job", "Office", "1"});
        EXPECT_EQ(cancel.exitCode, 1);
        EXPECT_EQ(cancel.err, "zqspool: cancel-job: Office job 1: only the job's owner or an administrator may "
                              "cancel it\n");
    }
    ScopedEnv alice("ZQ_USER", "alice");
    // Run as alice, who did not start the sending process: the right to cancel follows the user
    // the job was sent as.
    const auto cancel = Spool({"cancel-job", "Office", "1"});
    EXPECT_EQ(cancel.exitCode, 0) << cancel.err;
}

} // namespace
} // namespace zq::test
