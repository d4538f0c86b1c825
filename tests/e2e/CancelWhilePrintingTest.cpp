// A job cancelled, or its printer deleted, while zqspool print spools or
// sends it: the job stops at its next write, no later page reaches the
// server, the server gives its job up, and print says that the job was
// cancelled and by whom; once the whole job is at the port, a cancel is
// refused and the job prints. The server holds the request of the moment
// (an injected delay far longer than any test needs) until the test has
// cancelled, and then lets it go: each moment is reached every time, however
// slow the host. Also what the monitor says of a port value it cannot read,
// and `jobs` lines of names that hold line breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/pngout/DriverLibraryLink.h"

namespace zq::test {
namespace {

constexpr char kPrinter[] = "Cancel Printer";
constexpr char kPort[] = "QPC";
constexpr char kMonitorKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvix_Quillon";
constexpr char kPortKey[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvix_Quillon\\Ports\\QPC";
constexpr auto kPatience = std::chrono::seconds(120);
// Longer than any test waits: the server answers a held request when the
// test lets it go.
constexpr char kHeld[] = "=600";

// What print said without its page-by-page progress lines.
std::string WithoutProgress(const std::string& said)
{
    std::string kept;
    std::size_t at = 0;
    while (at < said.size()) {
        const std::size_t end = std::min(said.find('\n', at), said.size() - 1) + 1;
        const std::string line = said.substr(at, end - at);
        if (line.rfind("zqspool: print: page ", 0) != 0)
            kept += line;
        at = end;
    }
    return kept;
}

class CancelWhilePrintingTest : public ::testing::Test {
protected:
    // A fresh machine with the monitor, a port on a zqserver started with
    // the arguments given and a printer on that port.
    void Start(const std::vector<std::string>& serverArguments)
    {
        server_.reset();
        root_.reset();
        root_ = std::make_unique<ScopedSystemRoot>();
        server_ = std::make_unique<ServerProcess>(serverArguments);
        const auto registered = RegisterMonitorWithZqspool(ZQ_SPOOL_PATH, root_->path());
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libZQUmrPng64.so");
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libzqrasterengine.so");
        std::ofstream(root_->path() / "c" / "Driver" / "zqdrv.ini")
            << "[CommonDrvInfo]\nPNGUMRModule=libZQUmrPng64.so\n"
            << "IMMDModule=libzqrasterengine.so\n";
        const auto port = Spool({"add-port", kPort, "--monitor", "Orvix_Quillon", "--url", server_->serverUrl()});
        ASSERT_EQ(port.exitCode, 0) << port.err;
        AddPrinter(kPrinter, kPort);
        // The monitor logs its errors, warnings and the calls it gets.
        ASSERT_EQ(Spool({"reg", "add", kMonitorKey, "Log", "--dword", "7"}).exitCode, 0);
    }

    // What the monitor logged so far.
    std::string MonitorLog() const
    {
        std::string log;
        std::error_code ec;
        for (const auto& file :
             std::filesystem::directory_iterator(root_->path() / "c" / "ProgramData" / "ORVIX" / "zqcpmon", ec)) {
            if (file.path().extension() == ".log")
                log += ReadFileBytes(file.path());
        }
        return log;
    }

    void AddPrinter(const std::string& name, const std::string& port)
    {
        const auto added = Spool(
            {"add-printer", name, "--driver", "ORVIX Test", "--port", port, "--data-file", "C:\\Driver\\zqdrv.ini"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }

    ProcessResult Spool(const std::vector<std::string>& args) { return RunProgram(ZQ_SPOOL_PATH, args); }
    ProcessResult SpoolAs(const std::string& user, const std::vector<std::string>& args)
    {
        ScopedEnv as{"ZQ_USER", user};
        return Spool(args);
    }

    // zqspool print of a text of `pages` pages, run by `user` beside the test.
    std::unique_ptr<ChildProcess> PrintAs(const std::string& user, int pages, const std::string& printer = kPrinter)
    {
        std::string text;
        for (int page = 1; page <= pages; ++page)
            text += "page " + std::to_string(page) + (page < pages ? "\f" : "\n");
        const auto file = files_.path() / ("pages-" + std::to_string(pages) + ".txt");
        WriteFileBytes(file, text);
        ScopedEnv as{"ZQ_USER", user};
        return std::make_unique<ChildProcess>(ZQ_SPOOL_PATH, std::vector<std::string>{"print", printer, file.string()});
    }

    // Waits until `jobs` lists the job first in the state given ("spooling",
    // "printing"); false when it never did.
    bool WaitForJobState(const std::string& state)
    {
        const std::string line = "1\tstatus=" + state + "\t";
        for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
             std::chrono::steady_clock::now() < deadline;) {
            const auto listed = Spool({"jobs", kPrinter});
            if (listed.out.rfind(line, 0) == 0 && listed.out.find("\tsize=0\t") == std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The pages the server stored over all its jobs, and whether one of them ended.
    int ServerPages() const
    {
        int pages = 0;
        for (const auto& job : std::filesystem::directory_iterator(server_->store())) {
            if (!job.is_directory())
                continue;
            for (const auto& file : std::filesystem::directory_iterator(job.path()))
                pages += file.path().filename().string().rfind("page-", 0) == 0 ? 1 : 0;
        }
        return pages;
    }
    bool ServerJobEnded() const { return ServerJobsWith("ended") > 0; }
    // The server's jobs whose folder holds the file named.
    int ServerJobsWith(const char* file) const
    {
        int jobs = 0;
        for (const auto& job : std::filesystem::directory_iterator(server_->store()))
            jobs += job.is_directory() && std::filesystem::exists(job.path() / file) ? 1 : 0;
        return jobs;
    }
    int Requests(const std::string& name) const
    {
        const auto names = server_->RequestNames();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
    // Waits until the server has received the request `count` times.
    bool WaitForRequests(const std::string& name, int count) const
    {
        for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
             std::chrono::steady_clock::now() < deadline;) {
            if (Requests(name) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedTempDir files_;
    std::unique_ptr<ScopedSystemRoot> root_;
    std::unique_ptr<ServerProcess> server_;
};

// The cancel comes at four moments of a job of three pages: while it is
// spooled, while the server holds its login (the send's first write), while
// the server holds its first page and while it holds its last. From then on
// nothing more reaches the server, the server's job (if it has one) is given
// up and never ended, and print fails naming who cancelled the job.
TEST_F(CancelWhilePrintingTest, ACancelledJobStopsAtItsNextWrite)
{
    struct Case {
        const char* moment;
        std::vector<std::string> serverArguments;
        int pages;
        const char* state;   // what `jobs` shows when the cancel comes
        const char* request; // the request the server holds then
        int held;            // the how-manieth of these requests it is
        const char* by;      // who cancels
        std::string said;
        int serverPages;
    };
    const std::string job = std::string("job 1 of ") + kPrinter + " was cancelled by ";
    const std::string sent = std::string("zqspool: print: ") + kPort + ": " + job;
    const Case cases[] = {
        {"spooling",
         {},
         200,
         "spooling",
         nullptr,
         0,
         "bob",
         std::string("zqspool: print: ") + kPrinter + ": " + job + "bob while it was spooled; nothing of it was sent\n",
         0},
        {"start of the send",
         {"--delay", std::string("Login") + kHeld},
         3,
         "printing",
         "Login",
         1,
         "bob",
         sent + "bob; nothing more of it went to the port\n",
         0},
        {"mid-send",
         {"--delay", std::string("PostData") + kHeld},
         3,
         "printing",
         "PostData",
         1,
         "root",
         sent + "root; nothing more of it went to the port\n",
         1},
        {"last page",
         {"--delay", std::string("PostData") + kHeld},
         3,
         "printing",
         "PostData",
         3,
         "bob",
         sent + "bob; nothing more of it went to the port\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        Start(c.serverArguments);
        auto printing = PrintAs("bob", c.pages);
        ASSERT_TRUE(WaitForJobState(c.state)) << printing->ErrorText();
        // The requests before the one of the moment go on as they come.
        for (int arrived = 1; c.request && arrived < c.held; ++arrived) {
            ASSERT_TRUE(WaitForRequests(c.request, arrived)) << printing->ErrorText();
            server_->EndDelays();
        }
        if (c.request) {
            ASSERT_TRUE(WaitForRequests(c.request, c.held)) << printing->ErrorText();
        }
        const auto cancelled = SpoolAs(c.by, {"cancel-job", kPrinter, "1"});
        EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
        EXPECT_EQ(cancelled.out, std::string("cancelled job 1 of ") + kPrinter + "\n");
        server_->EndDelays();
        const auto ended = printing->Wait();
        EXPECT_EQ(ended.exitCode, 1) << ended.out;
        EXPECT_EQ(WithoutProgress(ended.err), c.said);
        EXPECT_EQ(ended.out, "");
        EXPECT_EQ(ServerPages(), c.serverPages);
        EXPECT_EQ(Requests("PostData"), c.serverPages);
        EXPECT_FALSE(ServerJobEnded());
        EXPECT_EQ(Requests("EndPrint"), 0);
        // The server's job of a send that began is given up, beside its pages.
        EXPECT_EQ(ServerJobsWith("given-up"), c.request ? 1 : 0);
        EXPECT_EQ(Spool({"jobs", kPrinter}).out, std::string("no jobs on ") + kPrinter + "\n");
        // A job that reached the port is ended there; one cancelled before never did.
        const std::string log = MonitorLog();
        const std::size_t endDoc = log.rfind("Exiting LcmEndDocPort");
        if (c.request) {
            ASSERT_NE(endDoc, std::string::npos) << log;
            EXPECT_GT(endDoc, log.rfind("Exiting LcmWritePort")) << log;
        } else {
            EXPECT_EQ(log.find("LcmStartDocPort"), std::string::npos) << log;
        }
    }
}

// Once its last page is at the server, the whole job is at the port: a cancel
// while the server holds the job's end is refused, saying so, and the job
// prints whole. A job is never both cancelled and printed.
TEST_F(CancelWhilePrintingTest, ACancelAfterTheLastPageIsRefusedAndTheJobPrints)
{
    Start({"--delay", std::string("EndPrint") + kHeld});
    auto printing = PrintAs("bob", 3);
    ASSERT_TRUE(WaitForRequests("EndPrint", 1)) << printing->ErrorText();
    const auto listed = Spool({"jobs", kPrinter});
    EXPECT_EQ(listed.out.rfind("1\tstatus=printing,complete\t", 0), 0u) << listed.out;
    for (const char* by : {"bob", "root"}) {
        SCOPED_TRACE(by);
        const auto cancelled = SpoolAs(by, {"cancel-job", kPrinter, "1"});
        EXPECT_EQ(cancelled.exitCode, 1);
        EXPECT_EQ(cancelled.out, "");
        EXPECT_EQ(cancelled.err, std::string("zqspool: cancel-job: ") + kPrinter +
                                     " job 1: too late to cancel: the job has been sent whole to its port, which is "
                                     "completing it\n");
    }
    server_->EndDelays();
    const auto ended = printing->Wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(ended.out, std::string("printed 3 page(s) on ") + kPrinter + " through port " + kPort + " (job 1)\n");
    EXPECT_EQ(ServerPages(), 3);
    EXPECT_TRUE(ServerJobEnded());
    EXPECT_EQ(ServerJobsWith("given-up"), 0);
    EXPECT_EQ(Spool({"jobs", kPrinter}).out, std::string("no jobs on ") + kPrinter + "\n");
}

// Deleting the printer while its job is sent cancels the job as a cancel
// does; delete-printer says so, and the port can go after it.
TEST_F(CancelWhilePrintingTest, DeletingThePrinterWhileItsJobIsSentStopsTheJob)
{
    Start({"--delay", std::string("PostData") + kHeld});
    auto printing = PrintAs("bob", 3);
    ASSERT_TRUE(WaitForJobState("printing")) << printing->ErrorText();
    ASSERT_TRUE(WaitForRequests("PostData", 1)) << printing->ErrorText();
    const auto deleted = Spool({"delete-printer", kPrinter});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(deleted.out, std::string("deleted printer ") + kPrinter +
                               " with its 1 job; job 1, which was being sent, was cancelled and stops at its next "
                               "write\n");
    server_->EndDelays();
    const auto ended = printing->Wait();
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_EQ(ended.err, std::string("zqspool: print: ") + kPort + ": job 1 was cancelled: printer " + kPrinter +
                             " was deleted; nothing more of it went to the port\n");
    EXPECT_EQ(ServerPages(), 1);
    EXPECT_EQ(Requests("PostData"), 1);
    EXPECT_FALSE(ServerJobEnded());
    EXPECT_EQ(ServerJobsWith("given-up"), 1);
    const std::string log = MonitorLog();
    ASSERT_NE(log.rfind("Exiting LcmEndDocPort"), std::string::npos) << log;
    EXPECT_GT(log.rfind("Exiting LcmEndDocPort"), log.rfind("Exiting LcmWritePort")) << log;
    const auto portDeleted = Spool({"delete-port", kPort});
    EXPECT_EQ(portDeleted.exitCode, 0) << portDeleted.err;
}

// A port without its LoginMode value fails its job naming the value and the
// port; the monitor's log holds the failed write once.
TEST_F(CancelWhilePrintingTest, AMissingPortValueIsNamedAndTheFailedWriteLoggedOnce)
{
    Start({});
    const auto removed = Spool({"reg", "delete", kPortKey, "LoginMode"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    auto printing = PrintAs("bob", 1);
    const auto ended = printing->Wait();
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_EQ(ended.err.rfind(std::string("zqspool: print: ") + kPort +
                                  ": the job failed: the value LoginMode of port " + kPort + " is missing\n",
                              0),
              0u)
        << ended.err;
    const std::string log = MonitorLog();
    std::size_t failedWrites = 0;
    for (std::size_t at = log.find("WritePort() failed."); at != std::string::npos;
         at = log.find("WritePort() failed.", at + 1))
        ++failedWrites;
    EXPECT_EQ(failedWrites, 1u) << log;
    EXPECT_EQ(Requests("Login"), 0);
}

// A user or document name that holds a line break or a tab stays inside its
// field of its one `jobs` line.
TEST_F(CancelWhilePrintingTest, AJobsLineStaysOneLineWhateverTheNamesHold)
{
    Start({});
    AddPrinter("Queue", "FILE:");
    const auto file = files_.path() / "two\nlines\t.txt";
    WriteFileBytes(file, "queued\n");
    const auto printed = SpoolAs("bob\nroot", {"print", "Queue", file.string()});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const auto listed = Spool({"jobs", "Queue"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\t'), 5) << listed.out;
    EXPECT_NE(listed.out.find("\tuser=bob\\nroot\tdocument=two\\nlines\\t.txt\n"), std::string::npos) << listed.out;
}

} // namespace
} // namespace zq::test
