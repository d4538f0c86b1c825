// zqspool dialog stores nothing: a run that saves a user paper size takes it
// back when it ends, normally or by a signal, and only that size. A size
// another program saved to the same user data during the run (a size of its
// own, or the run's size changed under the same id) stays as that program
// saved it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerFactories.h"
#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/BackgroundRun.h"
#include "tests/tools/SavedUserPaper.h"
#include "tests/tools/UiDriverInstall.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::Zqspool;

// The user paper size dialog and its controls.
constexpr int kNameId = 2922, kWidthId = 2923, kWidthSpinId = 2924, kLengthId = 2925;
constexpr int kLengthSpinId = 2926, kSaveId = 2930;
// The first id the dialog gives a size it saves.
constexpr DWORD kFirstSavedId = 10000;

fs::path UserDataFile() { return DriverInstallation::DataFolder() / "ZQUCFB.BIN"; }

using zq::test::BackgroundRun;

class ZqspoolDialogUserDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        ASSERT_TRUE(driver_.StoreProductLine(DriverLine::Ink, DataMgr::kProductLineInk)) << driver_.Error();
        DriverInstallation::InstallHelpModule();
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", DriverInstallation::DriverFolder() / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
    }

    // Saves a size to the user data through the printer's own data manager,
    // as another program does.
    void SaveSize(DWORD eid, const std::u16string& name, LONG width, LONG length, DWORD mode = 0)
    {
        zq::test::SaveUserPaperSize(driver_, DriverLine::Ink, eid, name, width, length, mode);
    }

    // A run of the user paper size dialog that types a size, saves it and
    // waits before it is cancelled.
    BackgroundRun SavingRun(const std::string& name, const std::string& waitMs)
    {
        return BackgroundRun(SavingArgs(name, waitMs), dir_.path() / "run.err");
    }
    static std::vector<std::string> SavingArgs(const std::string& name, const std::string& waitMs)
    {
        const auto control = [](int id, const std::string& value) { return std::to_string(id) + "=" + value; };
        return std::vector<std::string>{"dialog",
                                        "Ink Printer",
                                        "292",
                                        "--text",
                                        control(kNameId, name),
                                        "--text",
                                        control(kWidthId, "150.0"),
                                        "--spin",
                                        control(kWidthSpinId, "up"),
                                        "--spin",
                                        control(kWidthSpinId, "down"),
                                        "--text",
                                        control(kLengthId, "200.0"),
                                        "--spin",
                                        control(kLengthSpinId, "up"),
                                        "--spin",
                                        control(kLengthSpinId, "down"),
                                        "--click",
                                        std::to_string(kSaveId),
                                        "--wait",
                                        waitMs};
    }

    static std::string UserPapers() { return Zqspool({"user-papers", "Ink Printer"}).out; }

    // A saving run with its size in the file. One that a signal is to end
    // waits for it; one that is to end by itself is stopped inside the wait
    // after its Save and goes on when continued (see StoppedInsideItsWait).
    // Null, with a test failure, when no run could be had.
    std::unique_ptr<BackgroundRun> RunHoldingItsSize(const std::string& name, bool endsBySignal)
    {
        const auto start = [&](int waitMs) {
            return std::make_unique<BackgroundRun>(SavingArgs(name, std::to_string(waitMs)), dir_.path() / "run.err");
        };
        const auto holds = [&] { return UserPapers().find("\"" + name + "\"") != std::string::npos; };
        std::string reason;
        std::unique_ptr<BackgroundRun> run;
        if (endsBySignal) {
            run = start(600000);
            if (!zq::test::WaitForRunToWrite(*run, UserDataFile(), holds, reason))
                run.reset();
        } else {
            run = zq::test::StoppedInsideItsWait(UserDataFile(), start, holds, reason);
        }
        if (!run)
            ADD_FAILURE() << reason;
        return run;
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    zq::test::ScopedTempDir dir_;
};

// Two programs that each save a size through the printing preferences at
// once, beside programs that list the sizes, round after round. Each round
// starts without the user data file, so that both savers come to create it
// together (and the listings look at it meanwhile), and both save under the
// same first id. Both sizes reach the file in every round.
TEST_F(ZqspoolDialogUserDataTest, EverySaveBesideReadersLands)
{
    constexpr int kRounds = 20;
    constexpr int kReaders = 2;
    const auto saver = [&](const std::string& name, const std::string& errors) {
        return std::make_unique<BackgroundRun>(
            std::vector<std::string>{
                "properties", "Ink Printer", "--click", "2920", "--text", std::to_string(kNameId) + "=" + name,
                "--text", std::to_string(kWidthId) + "=150.0", "--text", std::to_string(kLengthId) + "=200.0",
                "--click", std::to_string(kSaveId), "--key", "esc", "--ok"},
            dir_.path() / errors);
    };
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE("round " + std::to_string(i + 1));
        std::error_code ignored;
        fs::remove(UserDataFile(), ignored);
        std::vector<std::unique_ptr<BackgroundRun>> runs;
        runs.push_back(saver("First size", "first.err"));
        runs.push_back(saver("Second size", "second.err"));
        for (int r = 0; r < kReaders; ++r)
            runs.push_back(std::make_unique<BackgroundRun>(std::vector<std::string>{"user-papers", "Ink Printer"},
                                                           dir_.path() / ("reader" + std::to_string(r) + ".err")));
        for (auto& run : runs)
            EXPECT_EQ(run->Wait(), 0) << run->ErrorText();
        const std::string listed = UserPapers();
        EXPECT_NE(listed.find("\"First size\""), std::string::npos) << listed;
        EXPECT_NE(listed.find("\"Second size\""), std::string::npos) << listed;
        if (HasFailure())
            return;
    }
}

// While the run waits with its size saved, another program saves a size of
// its own, or changes the run's size under its id; then the run ends by
// itself or by a signal. Only the run's own size, as the run saved it, is
// taken back.
TEST_F(ZqspoolDialogUserDataTest, ARunTakesBackOnlyWhatIsStillItsOwn)
{
    struct Case {
        const char* what;
        int signal;            // 0: the run ends by itself
        DWORD otherId;         // the id another program saves under
        const char* otherLine; // what user-papers shows of it
    };
    const Case cases[] = {
        {"another size, run ends", 0, 10500, "10500 \"Other size\" 1820 x 2570 user\n"},
        {"another size, SIGTERM", SIGTERM, 10500, "10500 \"Other size\" 1820 x 2570 user\n"},
        {"the run's id changed, run ends", 0, kFirstSavedId, "10000 \"Other size\" 1820 x 2570 user\n"},
        {"the run's id changed, SIGINT", SIGINT, kFirstSavedId, "10000 \"Other size\" 1820 x 2570 user\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(UserDataFile(), ignored);
        const std::unique_ptr<BackgroundRun> run = RunHoldingItsSize("Run size", c.signal != 0);
        ASSERT_TRUE(run);
        ASSERT_NE(UserPapers().find(std::to_string(kFirstSavedId) + " \"Run size\""), std::string::npos)
            << "the run saved its size under the first id";
        SaveSize(c.otherId, u"Other size", 1820, 2570);
        ASSERT_NE(UserPapers().find(c.otherLine), std::string::npos) << "the other program's size: " << UserPapers();
        if (c.signal) {
            run->Signal(c.signal);
            EXPECT_EQ(run->Wait(), 128 + c.signal) << run->ErrorText();
        } else {
            run->Continue();
            EXPECT_EQ(run->Wait(), 0) << run->ErrorText();
        }
        EXPECT_EQ(UserPapers(), c.otherLine) << run->ErrorText();
        EXPECT_NE(run->ErrorText().find("saved by another program during the run"), std::string::npos)
            << run->ErrorText();
    }
}

// Another program saves a size after the run read the user data and before
// the run's own Save, which keeps that size in the file it writes: the file
// is then the run's last save, and yet only the run's size goes back. The
// run is stopped once its turn on the user data (a lock on the data folder,
// held while it reads the file) has come and gone, before its size reaches
// the file.
TEST_F(ZqspoolDialogUserDataTest, ASizeSavedBeforeTheRunsOwnSaveStays)
{
    std::error_code ignored;
    fs::remove(UserDataFile(), ignored);
    SaveSize(10300, u"Earlier size", 1500, 2000);
    const auto holdsRunSize = [] { return UserPapers().find("\"Run size\"") != std::string::npos; };
    std::unique_ptr<BackgroundRun> run;
    for (const int waitMs : {2000, 8000, 32000}) {
        std::vector<std::string> args = SavingArgs("Run size", "1");
        args.insert(args.begin() + 3, {"--wait", std::to_string(waitMs)});
        run = std::make_unique<BackgroundRun>(args, dir_.path() / "run.err");
        bool turnTaken = false;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !turnTaken && !run->Ended() && std::chrono::steady_clock::now() < deadline;)
            turnTaken = zq::test::FolderLockHeld(UserDataFile().parent_path());
        ASSERT_TRUE(turnTaken) << run->ErrorText();
        // Its turn ends once it has read the file; it then waits before its
        // Save. Stopped in that wait (its turn over, its size not saved yet),
        // another program may save.
        const fs::path folder = UserDataFile().parent_path();
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             zq::test::FolderLockHeld(folder) && !run->Ended() && std::chrono::steady_clock::now() < deadline;) {
        }
        if (run->Stop() && !zq::test::FolderLockHeld(folder) && !holdsRunSize())
            break;
        run->Continue();
        run->Wait();
        run.reset();
        fs::remove(UserDataFile(), ignored);
        SaveSize(10300, u"Earlier size", 1500, 2000);
    }
    ASSERT_TRUE(run) << "no run could be stopped before its Save";
    SaveSize(10500, u"Other size", 1820, 2570);
    run->Continue();
    EXPECT_EQ(run->Wait(), 0) << run->ErrorText();
    EXPECT_EQ(UserPapers(), "10300 \"Earlier size\" 1500 x 2000 user\n"
                            "10500 \"Other size\" 1820 x 2570 user\n")
        << run->ErrorText();
}

// The administrator's image in the printer data is the run's to take back
// only as far as the run stored it: a size an administrator saved there
// during the run stays, whether the run ends by itself or by a signal.
TEST_F(ZqspoolDialogUserDataTest, AnAdministratorsSizeSavedDuringTheRunStays)
{
    for (const int signal : {0, SIGTERM}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "run ends");
        std::error_code ignored;
        fs::remove(UserDataFile(), ignored);
        const std::unique_ptr<BackgroundRun> run = RunHoldingItsSize("Run size", signal != 0);
        ASSERT_TRUE(run);
        {
            zq::test::ScopedEnv administrator{"ZQ_USER", "root"};
            SaveSize(20000 + signal, u"Shared", 2000, 3000, 1);
        }
        const std::string shared = std::to_string(20000 + signal) + " \"Shared\" 2000 x 3000";
        ASSERT_NE(UserPapers().find(shared), std::string::npos) << UserPapers();
        if (signal) {
            run->Signal(signal);
            EXPECT_EQ(run->Wait(), 128 + signal) << run->ErrorText();
        } else {
            run->Continue();
            EXPECT_EQ(run->Wait(), 0) << run->ErrorText();
        }
        const std::string after = UserPapers();
        EXPECT_NE(after.find(shared), std::string::npos) << after << run->ErrorText();
        EXPECT_EQ(after.find("Run size"), std::string::npos) << after;
    }
}

} // namespace
