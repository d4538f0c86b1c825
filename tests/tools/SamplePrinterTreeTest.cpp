// The tests install the sample printers from the tree they were built in,
// whatever ZQ_BUILD_DIR the environment carries and wherever the tree is; a
// root copied from an installation an earlier test kept is that installation.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

TEST(SamplePrinterTreeTest, TheSamplePrinterComesFromThisTestsTreeWhateverTheEnvironmentSays)
{
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir elsewhere;
    // A folder that is no tree at all, as a caller's stale setting would be.
    zq::test::ScopedEnv stale{"ZQ_BUILD_DIR", elsewhere.path().string()};

    const zq::test::ProcessResult added = zq::test::AddSamplePrinter("Ink", "ink");
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;

    const zq::test::ProcessResult listed = zq::test::Zqspool({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("Ink"), std::string::npos) << listed.out;
}

namespace fs = std::filesystem;

// Every entry under `root` by its relative path: its kind, its mode and its
// bytes (a link's target).
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = entry.symlink_status();
        std::string text = std::to_string(static_cast<int>(status.type())) + " " +
                           std::to_string(static_cast<unsigned>(status.permissions())) + " ";
        if (fs::is_symlink(status))
            text += fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            text += zq::test::ReadFileBytes(entry.path());
        entries[fs::relative(entry.path(), root).string()] = text;
    }
    return entries;
}

std::size_t Count(const fs::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

class SampleRootCopyTest : public ::testing::Test {
protected:
    zq::test::ScopedTempDir kept;
    zq::test::ScopedEnv keptFolder{"ZQ_TEST_SAMPLE_ROOTS", kept.path().string()};
};

// The second installation of both printers into an empty root copies the
// first one's kept root: the same files, modes and records, and zqspool finds
// both printers in it.
TEST_F(SampleRootCopyTest, ACopiedRootHoldsWhatTheScriptInstalled)
{
    std::map<std::string, std::string> installed;
    {
        zq::test::ScopedSystemRoot root;
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallBothSamplePrinters());
        installed = Snapshot(root.path());
    }
    ASSERT_EQ(Count(kept.path()), 1u);
    const fs::path monitor = "c/Windows/System32/spool/drivers/x64/3/ZQSTMMAIN";
    ASSERT_EQ(installed.count(monitor.string()), 1u);

    zq::test::ScopedSystemRoot root;
    ASSERT_NO_FATAL_FAILURE(zq::test::InstallBothSamplePrinters());
    EXPECT_EQ(Count(kept.path()), 1u);
    const std::map<std::string, std::string> copied = Snapshot(root.path());
    EXPECT_EQ(copied.size(), installed.size());
    for (const auto& [path, text] : installed) {
        const auto found = copied.find(path);
        ASSERT_NE(found, copied.end()) << path << " was not copied";
        EXPECT_TRUE(found->second == text) << path << " differs from the installed one";
    }
    EXPECT_NE(fs::status(root.path() / monitor).permissions() & fs::perms::owner_exec, fs::perms::none);
    const zq::test::ProcessResult listed = zq::test::Zqspool({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("Ink\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Page\t"), std::string::npos) << listed.out;
}

// Only an empty root takes a kept copy, and only one made for the same
// printers: a root a test has written to, or another printer, runs the script.
TEST_F(SampleRootCopyTest, ARootWithFilesOrOtherPrintersRunsTheScript)
{
    {
        zq::test::ScopedSystemRoot root;
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter("Ink", "ink"));
    }
    ASSERT_EQ(Count(kept.path()), 1u);
    // A mark in the kept root shows which installations copy it.
    const fs::path copy = fs::directory_iterator(kept.path())->path();
    zq::test::WriteFileBytes(copy / "kept-mark", "");

    {
        zq::test::ScopedSystemRoot root;
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter("Ink", "ink"));
        EXPECT_TRUE(fs::exists(root.path() / "kept-mark"));
    }
    {
        zq::test::ScopedSystemRoot root;
        zq::test::WriteFileBytes(root.path() / "letter.txt", "Dear reader\n");
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter("Ink", "ink"));
        EXPECT_FALSE(fs::exists(root.path() / "kept-mark"));
        EXPECT_TRUE(fs::exists(root.path() / "letter.txt"));
    }
    {
        zq::test::ScopedSystemRoot root;
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter("Ink 2", "ink"));
        EXPECT_FALSE(fs::exists(root.path() / "kept-mark"));
        const zq::test::ProcessResult listed = zq::test::Zqspool({"list"});
        EXPECT_EQ(listed.out.rfind("Ink 2\t", 0), 0u) << listed.out;
    }
    EXPECT_EQ(Count(kept.path()), 2u);
}

// What the script installs depends on the environment it runs in: a user who
// is no administrator is refused, even where an administrator's installation
// of the same printer was kept.
TEST_F(SampleRootCopyTest, AnotherUsersInstallationIsNotTakenFromAKeptRoot)
{
    {
        zq::test::ScopedSystemRoot root;
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter("Ink", "ink"));
    }
    ASSERT_EQ(Count(kept.path()), 1u);
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv user{"ZQ_USER", "alice"};
    EXPECT_FATAL_FAILURE(zq::test::InstallSamplePrinter("Ink", "ink"), "access denied");
    EXPECT_EQ(Count(kept.path()), 1u);
}

} // namespace
