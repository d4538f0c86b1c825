// zqspool dialog and zqspool screenshots ended by a signal while one of their
// writes is under way. Each run is held by a gate of the test right after a
// write took effect (a registry value, the settings store's file, the
// driver's user data file, the trace log) and before that write is over; the
// signal comes (TERM, INT, HUP or QUIT), and only then the write goes on. The
// run puts back what it stored once that write is over: the registry, the
// settings store and the files of the driver's data are as they were before
// the run, and the run's last line says so. What another program changed
// meanwhile, so that the run's part cannot be taken out, stays and is named
// on that line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/AUDFController.h"
#include "tests/support/StoreSnapshot.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/BackgroundRun.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/StartedMonitors.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::BackgroundRun;
using zq::test::Snapshot;

constexpr char kPrinter[] = "InkF";
constexpr char kEarlierEntry[] = "an entry of an earlier run\r\n";

// The folders of the driver's data: the settings store's files and the trace
// log, and the driver's user data file.
fs::path StoreFolder() { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER"); }
fs::path UserDataFolder() { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver"); }
fs::path TraceLog() { return StoreFolder() / "trace.log"; }

// The gates of platform/StoreWriteGate.h: a FIFO in a folder that a run is
// told of holds the run's first write at the point it names, until the test
// lets it go.
class StoreGates {
public:
    // The gates in a folder of their own below `scratch`.
    explicit StoreGates(const fs::path& scratch) : folder_(scratch / "gates") { fs::create_directories(folder_); }
    ~StoreGates() { Release(); }
    StoreGates(const StoreGates&) = delete;
    StoreGates& operator=(const StoreGates&) = delete;

    // Holds the next write that reaches `point` ("registry-NAME", "store",
    // "storevalue-NAME", "userdata", "tracelog").
    bool Arm(const std::string& point)
    {
        Release();
        fs::remove(folder_ / kWaits);
        point_ = folder_ / point;
        return ::mkfifo(point_.c_str(), 0600) == 0;
    }
    // Whether the run came to the gate (and is held there) within a minute.
    bool Holds(BackgroundRun& run)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline && !run.Ended()) {
            held_ = ::open(point_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (held_ >= 0)
                return true;
            if (errno != ENXIO)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Whether the run's put-back waits for the held write, seen within 20
    // seconds; false too when the run ended without waiting.
    bool PutBackWaits(BackgroundRun& run) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && !run.Ended()) {
            if (fs::exists(folder_ / kWaits))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return fs::exists(folder_ / kWaits);
    }
    // What a run is told of the gates.
    const fs::path& Folder() const { return folder_; }
    // Lets the held write go on.
    void Release()
    {
        if (held_ >= 0)
            ::close(held_);
        held_ = -1;
    }

private:
    static constexpr char kWaits[] = "put-back-waits";
    fs::path folder_;
    fs::path point_;
    int held_ = -1;
};

class ZqspoolSignalPutBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter(kPrinter, "ink"));
        ASSERT_EQ(S_OK, store_.Initialize(kAUDFModeLibrary, nullptr,
                                          zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so").c_str()));
    }

    // The registry and the settings store, once every status monitor a run
    // started has ended (without what the monitors store), and every file of
    // the driver's data folders: the store's own data file by name (its
    // values are above), the others with their bytes.
    Snapshot Stores()
    {
        EXPECT_TRUE(zq::test::StartedMonitorsEnded()) << "every monitor the run started has ended";
        Snapshot all = zq::test::RegistryAndStore(store_);
        zq::test::DropMonitorValues(all);
        for (const fs::path& folder : {StoreFolder(), UserDataFolder()}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                if (!entry.is_regular_file())
                    continue;
                const std::string name = entry.path().filename().string();
                all["file " + name] = name.rfind("ZQAUDL02.", 0) == 0 ? "there" : zq::test::ReadFileBytes(entry);
            }
        }
        return all;
    }

    // A run of zqspool as the user, in the background, told of the gates.
    std::unique_ptr<BackgroundRun> Start(const char* user, const std::vector<std::string>& args) const
    {
        const zq::test::ScopedEnv as("ZQ_USER", user);
        const zq::test::ScopedEnv told("ZQ_TEST_STORE_GATES", gates_.Folder().string());
        return std::make_unique<BackgroundRun>(args, dir_.path() / "run.err");
    }
    // Tracing switched off, as a user leaves it (the trace-log dialog's store
    // then writes the value, not the key it is in), over a trace log of an
    // earlier run.
    void TracingOffOverAnEarlierLog()
    {
        ASSERT_TRUE(store_.SetDWORDAt(u"SOFTWARE\\ORVIX\\PRINTER", u"TraceMode", 0));
        zq::test::WriteFileBytes(TraceLog(), kEarlierEntry);
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedTempDir dir_;
    StoreGates gates_{dir_.path()};
    AUDF::CAUDFController store_;
};

const std::vector<std::string> kAccountByOk = {"dialog", kPrinter,         "5570",    "--type", "5571=bob",
                                               "--type", "5572=pass word", "--click", "5573"};
// The trace-log dialog: the radio of the mode with every entry, stored.
const std::vector<std::string> kTracingOn = {"dialog", kPrinter,   "400", "--click", "5665",  "--click",
                                             "2412",   "--answer", "ok",  "--wait",  "600000"};
const std::vector<std::string> kTraceLogDeleted = {"dialog",   kPrinter, "400",    "--click", "2411",
                                                   "--answer", "ok",     "--wait", "600000"};
const std::vector<std::string> kPaperSaved = {"dialog", kPrinter,     "292",    "--text",     "2922=Held size",
                                              "--text", "2923=150.0", "--text", "2925=200.0", "--click",
                                              "2930",   "--wait",     "600000"};

} // namespace

// Each kind of store write, held right after it took effect, and each of the
// signals; in the last row another program rewrites the trace log while the
// run has tracing switched on, and the entries written meanwhile cannot be
// told from its own.
TEST_F(ZqspoolSignalPutBackTest, WhatARunStoredIsPutBackWhenASignalComesDuringAWrite)
{
    struct Row {
        const char* what;
        const char* user;
        std::vector<std::string> args;
        const char* gate;
        int signal;
        const char* otherProgramsTraceLog; // written while the run is held, if any
    };
    const std::vector<std::string> screenshots = {"screenshots", kPrinter, (dir_.path() / "shots").string()};
    const Row rows[] = {
        {"a value of the user's hive, the restricted-function account", "bob", kAccountByOk, "registry-ZQRFPW", SIGTERM,
         nullptr},
        {"a value of the user's hive, the current settings shown once", "root", screenshots, "registry-CSFirst", SIGHUP,
         nullptr},
        {"printer data, the status monitor's switch", "root", screenshots, "registry-STMSetting", SIGQUIT, nullptr},
        {"the settings store's file, the trace mode", "root", kTracingOn, "store", SIGINT, nullptr},
        {"the user data file, a saved paper size", "root", kPaperSaved, "userdata", SIGTERM, nullptr},
        {"the trace log, deleted", "root", kTraceLogDeleted, "tracelog", SIGTERM, nullptr},
        {"the trace log, rewritten by another program while the run traces", "root", kTracingOn, "storevalue-TraceMode",
         SIGTERM, "another program's log\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(TracingOffOverAnEarlierLog());
        Snapshot before = Stores();
        ASSERT_TRUE(gates_.Arm(row.gate));
        const std::unique_ptr<BackgroundRun> run = Start(row.user, row.args);
        ASSERT_TRUE(gates_.Holds(*run)) << "the run never came to the gate: " << run->ErrorText();
        if (row.otherProgramsTraceLog) {
            zq::test::WriteFileBytes(TraceLog(), row.otherProgramsTraceLog);
            before["file trace.log"] = row.otherProgramsTraceLog;
        }
        run->Signal(row.signal);
        EXPECT_TRUE(gates_.PutBackWaits(*run)) << "the put-back did not wait for the write under way";
        gates_.Release();
        EXPECT_EQ(run->Wait(), 128 + row.signal);
        std::string line = "zqspool: interrupted; what the run stored was put back";
        if (row.otherProgramsTraceLog)
            line += " but for the entries of the trace log " + TraceLog().string() +
                    " written while the run had tracing on (another program changed the log since the run began, "
                    "so that they cannot be told from the rest)";
        EXPECT_EQ(run->ErrorText(), line + "\n");
        EXPECT_EQ(zq::test::Differences(before, Stores()), "");
    }
}

// A run that ends by itself puts back what it stored and names what it could
// not in a warning: here too another program rewrites the trace log while the
// run has tracing switched on.
TEST_F(ZqspoolSignalPutBackTest, ARunThatEndsByItselfNamesWhatItCannotPutBack)
{
    ASSERT_NO_FATAL_FAILURE(TracingOffOverAnEarlierLog());
    Snapshot before = Stores();
    ASSERT_TRUE(gates_.Arm("storevalue-TraceMode"));
    const std::unique_ptr<BackgroundRun> run = Start(
        "root", {"dialog", kPrinter, "400", "--click", "5665", "--click", "2412", "--answer", "ok"});
    ASSERT_TRUE(gates_.Holds(*run)) << "the run never came to the gate: " << run->ErrorText();
    const std::string others = "another program's log\r\n";
    zq::test::WriteFileBytes(TraceLog(), others);
    before["file trace.log"] = others;
    gates_.Release();
    EXPECT_EQ(run->Wait(), 0);
    EXPECT_EQ(run->ErrorText(), "zqspool: warning: the entries of the trace log " + TraceLog().string() +
                                    " written while the run had tracing on cannot be put back: another program "
                                    "changed the log since the run began, so that they cannot be told from the "
                                    "rest\n");
    EXPECT_EQ(zq::test::Differences(before, Stores()), "");
}

// A signal that comes once the command has done its work and said so, held
// at the point where the run lets the signals through again, ends nothing:
// the command's lines are all out and its exit code stands. A print keeps
// its job in the queue; a dialog run has put back what it stored anyway.
TEST_F(ZqspoolSignalPutBackTest, ASignalAfterTheCommandEndedLeavesItsAnswerAsItWas)
{
    const fs::path document = dir_.path() / "line.txt";
    zq::test::WriteFileBytes(document, "one line\n");
    struct Row {
        std::vector<std::string> args;
        const char* user;
        const char* output; // the start of what the command wrote
        int signal;
    };
    const Row rows[] = {
        {{"print", kPrinter, document.string()}, "bob", "spooled 1 page(s) on InkF as job ", SIGTERM},
        {kAccountByOk, "bob", "result: 1\n", SIGINT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front());
        Snapshot before = Stores();
        ASSERT_TRUE(gates_.Arm("ended"));
        const zq::test::ScopedEnv as("ZQ_USER", row.user);
        const zq::test::ScopedEnv told("ZQ_TEST_STORE_GATES", gates_.Folder().string());
        BackgroundRun run(row.args, dir_.path() / "run.err", dir_.path() / "run.out");
        ASSERT_TRUE(gates_.Holds(run)) << "the run never came to the gate: " << run.ErrorText();
        run.Signal(row.signal);
        gates_.Release();
        EXPECT_EQ(run.Wait(), 0) << run.ErrorText();
        EXPECT_EQ(run.ErrorText(), "");
        const std::string output = zq::test::ReadFileBytes(dir_.path() / "run.out");
        EXPECT_EQ(output.rfind(row.output, 0), 0u) << output;
        if (row.args.front() == "print") {
            const zq::test::ProcessResult jobs = zq::test::Zqspool({"jobs", kPrinter});
            EXPECT_NE(jobs.out.find("line.txt"), std::string::npos)
                << "the job is no longer queued: " << jobs.out << jobs.err;
        } else {
            EXPECT_EQ(zq::test::Differences(before, Stores()), "");
        }
    }
}
