// zqspool dialog keeps its word that nothing it stores is kept, in every store
// a dialog of the sample ink printer writes at once: the trace-log dialog
// (the trace mode in the settings store, the trace log it deletes), the
// spool-file dialog (the diagnostic mode, its file and the manual folder in
// the settings store, the printer's queue it pauses) and the
// restricted-function dialog (the account in the user's hive). After each run
// the registry, the settings store and the trace log are as they were, also
// when a signal ends the run; what another program changed meanwhile stays.
// The spool-file dialog shows the spool folder and opens it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/AUDFController.h"
#include "tests/support/StoreSnapshot.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/BackgroundRun.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Zqspool;

constexpr char kPrinter[] = "Ink";
constexpr char16_t kPrinterRoot[] = u"SOFTWARE\\ORVIX\\PRINTER";
constexpr char16_t kDiagnosticKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE";
constexpr char kSpoolFolder[] = "C:\\Windows\\System32\\spool\\PRINTERS";

using zq::test::Differences;
using zq::test::Snapshot;

class ZqspoolDialogStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter(kPrinter, "ink"));
        ASSERT_EQ(S_OK, store_.Initialize(kAUDFModeLibrary, nullptr,
                                          zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so").c_str()));
    }

    static fs::path TraceLog() { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\trace.log"); }

    // The registry, the settings store and the trace log.
    Snapshot Stores()
    {
        Snapshot all = zq::test::RegistryAndStore(store_);
        all["trace.log"] = fs::exists(TraceLog()) ? zq::test::ReadFileBytes(TraceLog()) : "(none)";
        return all;
    }
    std::optional<DWORD> StoreDword(const char16_t* key, const char16_t* name)
    {
        DWORD value = 0;
        return store_.QueryDWORDAtPath(key, name, &value) ? std::optional<DWORD>(value) : std::nullopt;
    }
    // Waits (a minute at most) until the store holds the value.
    bool WaitForStoreDword(const char16_t* key, const char16_t* name, DWORD wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (StoreDword(key, name) != wanted) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
    zq::test::ScopedTempDir dir;
    AUDF::CAUDFController store_;
};

} // namespace

// Each dialog stores at once (its own words say so), and after the run every
// store is as it was.
TEST_F(ZqspoolDialogStoresTest, WhatEachDialogStoredIsPutBack)
{
    zq::test::WriteFileBytes(TraceLog(), "an entry of an earlier run\r\n");
    const fs::path manual = dir.path() / "manual";
    fs::create_directories(manual);
    struct Row {
        const char* what;
        const char* user;
        std::vector<std::string> args;
        std::string said; // what the run shows of its storing
    };
    const Row rows[] = {
        {"trace mode 19, updated",
         "root",
         {"dialog", kPrinter, "400", "--click", "5665", "--click", "2412", "--answer", "ok"},
         "The settings were stored."},
        {"trace log deleted", "root", {"dialog", kPrinter, "400", "--click", "2411", "--answer", "ok"}, "message: "},
        {"diagnostic mode 3 (the queue paused), applied",
         "root",
         {"dialog", kPrinter, "401", "--click", "5685", "--click", "2423", "--answer", "ok"},
         "The settings were stored."},
        {"diagnostic mode 1 and its file, by OK",
         "root",
         {"dialog", kPrinter, "401", "--click", "5683", "--click", "2424", "--answer", "ok"},
         "zqclue.rsn"},
        {"a manual folder, applied",
         "root",
         {"dialog", kPrinter, "401", "--click", "5696", "--click", "2422", "--folder-answer", manual.string(),
          "--click", "2423", "--answer", "ok"},
         "The settings were stored."},
        {"a restricted-function account, by OK",
         "bob",
         {"dialog", kPrinter, "5570", "--type", "5571=bob", "--type", "5572=pass word", "--click", "5573"},
         "result: 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Snapshot before = Stores();
        zq::test::ScopedEnv user("ZQ_USER", row.user);
        const ProcessResult r = Zqspool(row.args);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(row.said), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(Differences(before, Stores()), "");
    }
    // Tracing is off again: the next traced call writes nothing.
    const Snapshot before = Stores();
    ASSERT_EQ(Zqspool({"caps", kPrinter, "DC_SIZE"}).exitCode, 0);
    EXPECT_EQ(Differences(before, Stores()), "");
}

// Tracing switched on before the run stays on, and the entries the run wrote
// under it stay in the log; switched off during the run, it is on again.
TEST_F(ZqspoolDialogStoresTest, TracingThatWasOnStaysOn)
{
    ASSERT_TRUE(store_.SetDWORDAt(kPrinterRoot, u"TraceMode", 1));
    const ProcessResult r = Zqspool(
        {"dialog", kPrinter, "400", "--click", "5662", "--click", "2412", "--answer", "ok"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(StoreDword(kPrinterRoot, u"TraceMode"), 1u);
    const std::string log = zq::test::ReadFileBytes(TraceLog());
    ASSERT_EQ(Zqspool({"caps", kPrinter, "DC_SIZE"}).exitCode, 0);
    EXPECT_GT(zq::test::ReadFileBytes(TraceLog()).size(), log.size()) << "tracing is off after the run";
}

// A signal that ends the run puts back what it stored; a value another
// program set since the run stored it stays that program's.
TEST_F(ZqspoolDialogStoresTest, ASignalPutsBackAndAnotherProgramsValueStays)
{
    const Snapshot before = Stores();
    zq::test::BackgroundRun run(
        {"dialog", kPrinter, "401", "--click", "5685", "--click", "2423", "--answer", "ok", "--wait", "600000"},
        dir.path() / "run.err");
    ASSERT_TRUE(WaitForStoreDword(kDiagnosticKey, u"ZQCLUE", 3)) << run.ErrorText();
    const ProcessResult other = Zqspool(
        {"store", "set", "HKLM\\SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE", "ZQCLUE", "--dword", "2"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 128 + SIGTERM) << run.ErrorText();
    EXPECT_EQ(run.ErrorText(), "zqspool: interrupted; what the run stored was put back\n");
    Snapshot after = Stores();
    EXPECT_EQ(after["store SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE|ZQCLUE"], std::string("4:\x02\0\0\0", 6));
    after.erase("store SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE|ZQCLUE");
    after.erase("store SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE");
    EXPECT_EQ(Differences(before, after), "");
}

// The spool-file dialog shows the folder the printer spools to, which the
// print server names (the printer's data holds none), and its Open button
// opens that folder.
TEST_F(ZqspoolDialogStoresTest, TheSpoolFileDialogShowsAndOpensTheSpoolFolder)
{
    const ProcessResult r = Zqspool({"dialog", kPrinter, "401", "--show-text", "5692", "--click", "2421"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("text 5692: ") + kSpoolFolder + "\n"), std::string::npos) << r.out;
    bool opened = false;
    for (const zq::LaunchRecord& launch : zq::LaunchJournal())
        opened = opened || zq::WideToUtf8(launch.program) == kSpoolFolder;
    EXPECT_TRUE(opened) << "no launch of the spool folder was journaled";
    // A printer whose own data names a folder shows that one.
    const fs::path own = dir.path() / "own spool";
    fs::create_directories(own);
    ASSERT_EQ(Zqspool({"set-data", kPrinter, "DefaultSpoolDirectory", "--string", own.string()}).exitCode, 0);
    const ProcessResult mine = Zqspool({"dialog", kPrinter, "401", "--show-text", "5692"});
    ASSERT_EQ(mine.exitCode, 0) << mine.err;
    EXPECT_NE(mine.out.find("text 5692: " + own.string() + "\n"), std::string::npos) << mine.out;
}
