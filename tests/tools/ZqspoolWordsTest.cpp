// zqspool says what went wrong in words, reads numbers the way people write
// them, refuses a machine it cannot use, and removes a job on request.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Printers.h"
#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ProcessResult;
using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;

ProcessResult Zqspool(const std::vector<std::string>& args) { return zq::test::RunProgram(ZQSPOOL_PATH, args); }

// Checks the whole shape of a failure: a nonzero exit code, the program's prefix at the very start
// of the error text, and a single line holding the expected fragment.
void ExpectOneLineError(const ProcessResult& r, const std::string& fragment)
{
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err.rfind("zqspool: ", 0), 0u) << r.err;
    // The first newline must also be the last character: "zqspool: x\n" has 11 characters and its
    // newline at index 10. On empty text both sides wrap to the same value and this check passes,
    // so it is the prefix check that catches silence.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
}

// Queues a job as `user` on the printer; its id.
DWORD QueueJob(const std::u16string& printer, const std::string& bytes)
{
    HANDLE h = nullptr;
    // OpenPrinterW takes a non-const string, hence the copy.
    std::u16string name = printer;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"queued.txt"), nullptr, const_cast<LPWSTR>(u"RAW")};
    // The returned job id is 0 on failure. The checks in this helper don't stop the test, so the
    // caller has to test the id.
    const DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written));
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    return id;
}

class ZqspoolWordsTest : public ::testing::Test {
protected:
    // The root member is constructed before SetUp runs, so the printer is added to the temporary
    // system root. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        const auto added = Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    ScopedSystemRoot root;
};

TEST_F(ZqspoolWordsTest, NumbersAreDecimalOrHexadecimalAfter0x)
{
    struct Case {
        const char* given;
        const char* shown;  // null: refused
    };
    // A leading zero doesn't mean octal: "010" is 10, not 8, and "08" is valid. The range ends at
    // 4294967295, which is 2^32 - 1; 0x100000000 is one above it and refused.
    const Case cases[] = {{"010", "10\n"}, {"08", "8\n"}, {"0", "0\n"},  {"0x10", "16\n"}, {"0XfF", "255\n"},
                          {"4294967295", "4294967295\n"}, {"0x", nullptr}, {"0x1g", nullptr}, {"-1", nullptr},
                          {"+1", nullptr}, {"1e3", nullptr}, {" 1", nullptr}, {"0x100000000", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto set = Zqspool({"set-data", "Demo", "Value", "--dword", c.given});
        // A refused number has no value to read back. Accepted ones all overwrite the same value,
        // and no two in a row share a result, so a write that did nothing would show up as the
        // previous number.
        if (!c.shown) {
            ExpectOneLineError(set, "not a 32-bit");
            continue;
        }
        ASSERT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(Zqspool({"get-data", "Demo", "Value"}).out, c.shown);
    }
    const auto help = Zqspool({"help"});
    EXPECT_NE(help.out.find("N decimal, or hexadecimal after 0x"), std::string::npos) << help.out;
}

TEST_F(ZqspoolWordsTest, CancelJobRemovesTheJobAndItsSpoolFile)
{
    const DWORD first = QueueJob(u"Demo", "first job");
    const DWORD second = QueueJob(u"Demo", "second job");
    ASSERT_NE(first, 0u);
    const auto spoolFile = zq::SpoolFilePath(u"Demo", first);
    ASSERT_TRUE(std::filesystem::exists(spoolFile));

    // Cancelling the first of two jobs shows that the id selects the job: the second must survive.
    const auto cancelled = Zqspool({"cancel-job", "Demo", std::to_string(first)});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    std::vector<zq::SpoolJob> jobs;
    ASSERT_EQ(zq::ListSpoolJobs(u"Demo", jobs), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, second);
    EXPECT_FALSE(std::filesystem::exists(spoolFile));

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The first id is reused here because its job is already gone. A missing id and one that isn't
    // a number both get the usage line.
    const Case cases[] = {
        {{"cancel-job", "Demo", std::to_string(first)}, "the printer has no such job"},
        {{"cancel-job", "Nobody", "1"}, "no such printer"},
        {{"cancel-job", "Demo"}, "usage: cancel-job PRINTER JOBID"},
        {{"cancel-job", "Demo", "first"}, "usage: cancel-job PRINTER JOBID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ExpectOneLineError(Zqspool(c.args), c.message);
    }
    // Another user's job is its owner's (or an administrator's) to cancel.
    ScopedEnv user("ZQ_USER", "mallory");
    // The second job is still queued, so the refusal concerns ownership and not a missing job. The
    // changed user lasts until the test ends, which is why this step comes after the permitted
    // cancel.
    ExpectOneLineError(Zqspool({"cancel-job", "Demo", std::to_string(second)}), "only the job's owner");
    std::vector<zq::SpoolJob> left;
    ASSERT_EQ(zq::ListSpoolJobs(u"Demo", left), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(left.size(), 1u);
}

TEST(ZqspoolInitTest, ABrokenRootIsRefusedWithItsReason)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*breakRoot)(const std::filesystem::path& root);
        const char* message;
    };
    const Case cases[] = {
        {"state folder is a file",
         [](const std::filesystem::path& root) { zq::test::WriteFileBytes(root / ".machine", "x"); },
         "cannot be written"},
        {"registry database is garbage",
         [](const std::filesystem::path& root) {
             std::filesystem::create_directories(root / ".machine");
             zq::test::WriteFileBytes(root / ".machine" / "registry.db", std::string(4096, 'x'));
         },
         "the registry database is corrupt"},
        {"registry database is a folder",
         [](const std::filesystem::path& root) {
             std::filesystem::create_directories(root / ".machine" / "registry.db");
         },
         "cannot be used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so damage from one can't reach the next. It is declared
        // before the environment override and therefore outlives it.
        zq::test::ScopedTempDir dir;
        const auto root = dir.path() / "machine";
        std::filesystem::create_directories(root);
        c.breakRoot(root);
        ScopedEnv env("ZQ_SYSTEM_ROOT", root.string());
        const auto init = Zqspool({"init"});
        ExpectOneLineError(init, c.message);
        EXPECT_EQ(init.out, "");
    }
}

// A read-only file is no matter of rights on the machine: the messages say
// which file it is, not that an administrator is needed.
TEST(ZqspoolInitTest, AReadOnlyRootOrDatabaseIsNamed)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes read-only files; this case runs for other users";
    namespace fs = std::filesystem;
    zq::test::ScopedTempDir dir;
    const auto root = dir.path() / "machine";
    ScopedEnv env("ZQ_SYSTEM_ROOT", root.string());
    ScopedEnv user("ZQ_USER", "alice");
    // The first init must succeed, so that the database exists before its permissions are taken
    // away.
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    const auto database = root / ".machine" / "registry.db";
    // This replaces the whole mode, leaving the owner read access only.
    fs::permissions(database, fs::perms::owner_read);
    ExpectOneLineError(Zqspool({"init"}), "the registry database " + database.string() + " is read-only");
    ExpectOneLineError(Zqspool({"reg", "add", "HKCU\\Software\\X", "V", "--dword", "1"}), "registry database");
    // The database becomes writable again, so the next failure can come only from its folder.
    fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write);
    // Read and execute still let the folder be listed and entered, but nothing in it can be
    // created or removed.
    fs::permissions(root / ".machine", fs::perms::owner_read | fs::perms::owner_exec);
    ExpectOneLineError(Zqspool({"init"}), "cannot be written");
    // Removing entries from a folder needs write permission on it, so full rights return before
    // the temporary folder is cleaned up.
    fs::permissions(root / ".machine", fs::perms::owner_all);
}

} // namespace
