/*
 * Checks that separate processes can share one settings file. The fixture puts a known file into a
 * private system root, and the tests then run the storeclient helper to read, increment or keep
 * rewriting values. Results are judged by the helper's output and exit code and, after a kill, by
 * the raw bytes of the file.
 */
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/AudFileStore.h"
#include "services/AudStoreData.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kClient = zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "storeclient");

class AudStoreProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(DataFile().parent_path());
        zq::test::WriteFileBytes(DataFile(),
                                 zq::test::ReadFileBytes(fs::path(ZQ_TEST_DATA_DIR) / "store" / "tracemode1.aud"));
    }
    fs::path DataFile() const { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\ZQAUDL02.AUD"); }

    zq::test::ScopedSystemRoot root_;
};

pid_t Spawn(const std::vector<std::string>& args) { return zq::test::SpawnProgram(args); }

// Also reaps the child. A child ended by a signal gives -1, which no normal exit code can be.
int WaitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(AudStoreProcessTest, ValueWrittenByOneProcessIsReadByAnother)
{
    const auto inc = zq::test::RunProgram(kClient, {"increment", "3"});
    ASSERT_EQ(0, inc.exitCode) << inc.err;
    const auto get = zq::test::RunProgram(kClient, {"get", "Counter"});
    ASSERT_EQ(0, get.exitCode);
    EXPECT_EQ("3\n", get.out);
    const auto trace = zq::test::RunProgram(kClient, {"get", "TraceMode"});
    EXPECT_EQ("1\n", trace.out);
}

TEST_F(AudStoreProcessTest, ConcurrentWritersLoseNothing)
{
    constexpr int kWriters = 4;
    constexpr int kEach = 40;
    std::vector<pid_t> pids;
    // The writers are started before the first wait so that they overlap. One lost
    // read-and-write-back would leave the counter below 4 * 40 = 160.
    for (int i = 0; i < kWriters; ++i) {
        pids.push_back(Spawn({kClient, "increment", std::to_string(kEach)}));
        ASSERT_GT(pids.back(), 0);
    }
    for (pid_t pid : pids)
        EXPECT_EQ(0, WaitExit(pid));
    const auto get = zq::test::RunProgram(kClient, {"get", "Counter"});
    ASSERT_EQ(0, get.exitCode);
    EXPECT_EQ(std::to_string(kWriters * kEach) + "\n", get.out);
}

TEST_F(AudStoreProcessTest, KilledWriterLeavesAReadableStore)
{
    // The different delays let the kill land at different points of the writer's work. The file is
    // not reset between rounds, so a later round starts from what an earlier one left.
    for (int delayMs : {5, 20, 45, 80, 130}) {
        const pid_t pid = Spawn({kClient, "churn"});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(pid, SIGKILL);
        // The writer must be gone before the file is read. The bytes are then checked before
        // another client opens the store.
        WaitExit(pid);

        const std::string bytes = zq::test::ReadFileBytes(DataFile());
        EXPECT_TRUE(AUDF::CAudStoreData::IsSound(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()))
            << "after " << delayMs << " ms";
        // The mutex left by the dead writer is taken over, and the store reads.
        const auto get = zq::test::RunProgram(kClient, {"get", "TraceMode"});
        EXPECT_EQ(0, get.exitCode) << "after " << delayMs << " ms";
        EXPECT_EQ("1\n", get.out);
    }
}
