/*
 * Checks that file sharing rules hold between processes, not just inside one. A helper program
 * opens the file with a given access and share mode and reports the outcome through a marker file,
 * while the test calls CreateFileW and DeleteFileW on the same file by its Windows path. The
 * helper has to report before the test acts, and its process has to be gone before its hold on the
 * file can be taken as ended.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

// A file kept open by another process for as long as the object lives.
class OtherProcessHandle {
public:
    OtherProcessHandle(const fs::path& file, const char* access, const char* share, const fs::path& marker)
    {
        std::vector<std::string> args = {test::HelperPath(ZQ_TEST_HELPER_DIR, "file_holder"), file.string(), access,
                                         share, marker.string()};
        pid_ = test::SpawnProgram(args);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The helper has reported once the marker has content. The deadline turns a stuck helper
        // into a failed open() instead of a hang.
        while (pid_ > 0 && test::ReadFileBytes(marker).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state_ = pid_ > 0 ? test::ReadFileBytes(marker) : "";
    }
    ~OtherProcessHandle()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            // Reaping after the kill means the process has ended, and its file handle with it, by
            // the time the destructor returns.
            waitpid(pid_, &status, 0);
        }
    }
    bool open() const { return state_ == "open\n"; }

private:
    pid_t pid_ = -1;
    std::string state_;
};

class FileShareAcrossProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemRoot();
        fs::create_directories(MapWindowsPath(u"C:\\shared"));
        test::WriteFileBytes(file_, "data");
    }
    HANDLE Open(DWORD access, DWORD share)
    {
        return CreateFileW(u"C:\\shared\\f.txt", access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Declared before file_, whose initialiser maps a Windows path, so the scoped root is set up
    // first.
    test::ScopedSystemRoot root_;
    fs::path file_ = MapWindowsPath(u"C:\\shared") / "f.txt";
};

struct FileShareProcessCase {
    const char* otherAccess;
    const char* otherShare;
    DWORD access;
    DWORD share;
    bool opens;
};

TEST_F(FileShareAcrossProcesses, HandlesOfAnotherProcessEnforceTheirShareMode)
{
    const FileShareProcessCase cases[] = {
        {"r", "r", GENERIC_READ, FILE_SHARE_READ, true},
        {"r", "r", GENERIC_WRITE, FILE_SHARE_READ, false}, // the other refuses to share writing
        {"r", "rw", GENERIC_WRITE, FILE_SHARE_READ, true},
        {"w", "rw", GENERIC_READ, FILE_SHARE_READ, false}, // we refuse the other's writing
        {"w", "rw", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"r", "-", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.otherAccess << "/" << c.otherShare << " then " << std::hex << c.access
                                        << "/" << c.share);
        // Each case needs its own marker: a leftover one with content would end the wait at once
        // and report the previous case.
        OtherProcessHandle other(file_, c.otherAccess, c.otherShare, root_.path() / ("marker" + std::to_string(n++)));
        ASSERT_TRUE(other.open());
        HANDLE h = Open(c.access, c.share);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(h);
        }
    }
}

TEST_F(FileShareAcrossProcesses, OurHandleStopsTheOtherProcessAndDeletion)
{
    HANDLE h = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    {
        // This side shares reading, writing and deletion, so a refusal can come only from our
        // handle, which shares reading alone.
        OtherProcessHandle writer(file_, "w", "rwd", root_.path() / "marker");
        EXPECT_FALSE(writer.open());
        // The exact text matters, since open() is also false after a failed start or a timeout. 32
        // is ERROR_SHARING_VIOLATION.
        EXPECT_EQ(test::ReadFileBytes(root_.path() / "marker"), "failed 32\n");
    }
    CloseHandle(h);
    {
        // Our own handle is closed by now, so the reader, which does not share deletion, is what
        // blocks DeleteFileW.
        OtherProcessHandle reader(file_, "r", "r", root_.path() / "marker2");
        ASSERT_TRUE(reader.open());
        EXPECT_FALSE(DeleteFileW(u"C:\\shared\\f.txt"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // Once the other process is gone, its handle no longer counts.
    EXPECT_TRUE(DeleteFileW(u"C:\\shared\\f.txt"));
}

} // namespace
