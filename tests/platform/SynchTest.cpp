/*
 * Drives mutexes from several threads and processes, and checks Sleep against a faked and a real
 * clock. The cross-process tests start a helper program, wait until a marker file shows that it
 * holds the mutex, contend for the same name from here, and collect the child's exit status. The
 * fixture gives each mutex test a temporary system root of its own, so names and lock files don't
 * carry over between tests. Threads used to probe ownership are joined at once, which keeps every
 * step in a fixed order. The faked-clock test must restore the real clock, since the last test
 * asserts that it is in force.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Synch.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

using Clock = std::chrono::steady_clock;

class Synch : public ::testing::Test {
protected:
    // Runs after root_ is constructed, so the root is resolved against the temporary folder before
    // a test creates its first mutex.
    void SetUp() override { SystemRoot(); }
    test::ScopedSystemRoot root_;
};

// Starts the holder helper and waits until it owns the mutex.
pid_t StartHolder(const std::string& name, const fs::path& marker, std::vector<std::string> mode)
{
    // The helper's arguments are positional: mutex name, marker path, then the mode words. "until"
    // brings a second word, the path to watch, while "hold" and "exit" stand alone.
    std::vector<std::string> args = {test::HelperPath(ZQ_TEST_HELPER_DIR, "mutex_holder"), name, marker.string()};
    args.insert(args.end(), mode.begin(), mode.end());
    const pid_t pid = test::SpawnProgram(args);
    if (pid < 0)
        return -1;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!fs::exists(marker) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop can end by marker or by deadline, so the marker is looked up once more. A timeout
    // returns -1 like a failed spawn, and the callers' check for a pid above 0 covers both.
    return fs::exists(marker) ? pid : -1;
}

int WaitChild(pid_t pid)
{
    // The raw wait status is returned, not an exit code: 0 means a normal exit with code 0, and
    // death by a signal gives a non-zero value.
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(Synch, AnotherProcessMakesUsWaitAndTimeOut)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\ZqTestMutex");
    ASSERT_NE(mutex, nullptr);
    const fs::path letGo = root_.path() / "let-go";
    pid_t holder = StartHolder("Global\\ZqTestMutex", root_.path() / "held", {"until", letGo.string()});
    ASSERT_GT(holder, 0);
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(mutex, 100), WAIT_TIMEOUT);
    // The bound is 10 ms below the requested 100 ms, so a slightly early wake-up passes but an
    // immediate return fails.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
    // This file is what the "until" holder waits for. Written before the timed wait above, it
    // could free the mutex early and spoil the expected timeout.
    test::WriteFileBytes(letGo, "");
    EXPECT_EQ(WaitForSingleObject(mutex, 120000), WAIT_OBJECT_0); // after the holder lets go
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitChild(holder), 0);
    CloseHandle(mutex);
}

TEST_F(Synch, KilledOwnerLeavesTheMutexAbandoned)
{
    pid_t holder = StartHolder("ZqAbandon", root_.path() / "held", {"hold"});
    ASSERT_GT(holder, 0);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"ZqAbandon");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
    kill(holder, SIGKILL);
    // Reaping the child first makes sure that it is dead, so the wait below meets an abandoned
    // mutex and not one still held.
    WaitChild(holder);
    // An abandoned result still hands over ownership, which is why the release that follows must
    // succeed.
    EXPECT_EQ(WaitForSingleObject(mutex, 60000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Released normally, the next owner finds nothing left behind.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(Synch, OwnerExitingWithoutReleaseIsAbandonedToo)
{
    pid_t holder = StartHolder("Local\\ZqExit", root_.path() / "held", {"exit"});
    ASSERT_GT(holder, 0);
    WaitChild(holder);
    // "Local\" and no prefix are one namespace.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, u"ZqExit");
    // Both outcomes are accepted: if the open finds nothing, a newly created mutex of that name
    // must still report the abandonment.
    if (!mutex)
        mutex = CreateMutexW(nullptr, FALSE, u"ZqExit");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 60000), WAIT_ABANDONED);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST_F(Synch, OwnershipIsRecursivePerThread)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"ZqRecursive");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The count goes from 1 at creation to 2 here. The second create adds nothing, so exactly two
    // releases succeed and the third fails.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    HANDLE second = CreateMutexW(nullptr, TRUE, u"ZqRecursive"); // same object, ownership not taken again
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    std::atomic<DWORD> other{0};
    std::thread([&] { other = WaitForSingleObject(second, 30); }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    // The error is read inside the same thread because the last error is kept per thread.
    std::thread([&] { other = ReleaseMutex(mutex) ? ERROR_SUCCESS : GetLastError(); }).join();
    EXPECT_EQ(other.load(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(mutex));
    std::thread([&] { other = WaitForSingleObject(second, 30); }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT); // still owned once
    // Releasing through the other handle works because the count belongs to the mutex, not to a
    // handle.
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    std::thread([&] {
        other = WaitForSingleObject(second, 60000);
        // Released before the thread ends, as a thread that exits while owning a mutex abandons
        // it.
        ReleaseMutex(second);
    }).join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    CloseHandle(second);
    CloseHandle(mutex);
}

TEST_F(Synch, UnnamedMutexExcludesThreads)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                WaitForSingleObject(mutex, INFINITE);
                // Splitting the read and the write around a yield invites lost updates. Only real
                // exclusion gives 4 * 1000 = 4000.
                int seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                ReleaseMutex(mutex);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 4000);
    CloseHandle(mutex);
}

TEST_F(Synch, OpenOfAMutexNobodyHasFailsAndNamesStayInTheLocksFolder)
{
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"ZqNobody"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE odd = CreateMutexW(nullptr, FALSE, u"..\\..\\escape/attempt");
    ASSERT_NE(odd, nullptr);
    for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
        auto rel = entry.path().lexically_relative(MachineStatePath("locks"));
        // The first component equals the whole relative path only if there is just one, so an
        // entry in a subfolder or outside the locks folder ("../x") fails.
        if (entry.path().filename().string().find("escape") != std::string::npos) {
            EXPECT_EQ(rel.begin()->string(), rel.string()) << entry.path();
        }
    }
    HANDLE again = OpenMutexW(SYNCHRONIZE, FALSE, u"..\\..\\escape/attempt");
    EXPECT_NE(again, nullptr);
    CloseHandle(again);
    CloseHandle(odd);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7778), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(SleepOnFakedClock, AdvancesTheVirtualTimeInsteadOfWaiting)
{
    SetFakeClock(1'000'000);
    const auto startTick = MonotonicMs();
    const auto startReal = Clock::now();
    Sleep(900);
    Sleep(60'000);
    EXPECT_EQ(MonotonicMs() - startTick, 60'900u);
    EXPECT_EQ(NowUnixMs(), 1'060'900);
    // The two sleeps add up to 60.9 s, so finishing within 30 s proves that no real waiting took
    // place.
    EXPECT_LT(Clock::now() - startReal, std::chrono::seconds(30));
    SetFakeClock(std::nullopt);
}

TEST(SleepOnRealClock, StillWaits)
{
    ASSERT_FALSE(IsClockFaked());
    const auto start = Clock::now();
    Sleep(30);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

} // namespace
