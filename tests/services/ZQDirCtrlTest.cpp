/*
 * Checks how CZQDirCtrl creates and deletes folders, including the deletions it can only schedule
 * for the next restart. Each test works on a fresh system root and calls the object with Windows
 * paths. The result is then read from the mapped host folders, from the list of pending file
 * operations or, for the console user, from the current user name.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/SystemRoot.h"
#include "services/ZQDirCtrl.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

// root_ is declared before dirs_, so the root is in place before the object is built and outlives
// it. The two helpers look at the host's files directly and do not depend on the class under test.
class ZQDirCtrl : public ::testing::Test {
protected:
    void SetUp() override { SystemRoot(); }
    static bool IsFolder(const char16_t* path) { return fs::is_directory(MapWindowsPath(path)); }
    static bool Exists(const char16_t* path) { return fs::exists(MapWindowsPath(path)); }
    test::ScopedSystemRoot root_;
    CZQDirCtrl dirs_;
};

TEST_F(ZQDirCtrl, CreateDirectoryTreeTakesTheFolderPartOfThePath)
{
    ASSERT_TRUE(dirs_.CreateDirectoryTree(u"C:\\a\\b\\file.txt", nullptr));
    EXPECT_TRUE(IsFolder(u"C:\\a"));
    EXPECT_TRUE(IsFolder(u"C:\\a\\b"));
    EXPECT_FALSE(Exists(u"C:\\a\\b\\file.txt"));

    // Without a trailing backslash the last part counts as a file name, so only C:\x is made.
    ASSERT_TRUE(dirs_.CreateDirectoryTree(u"C:\\x\\y", nullptr));
    EXPECT_TRUE(IsFolder(u"C:\\x"));
    EXPECT_FALSE(Exists(u"C:\\x\\y"));

    ASSERT_TRUE(dirs_.CreateDirectoryTree(u"C:\\p\\q\\r\\", nullptr)); // a trailing backslash names the folder
    EXPECT_TRUE(IsFolder(u"C:\\p\\q\\r"));
    EXPECT_TRUE(dirs_.CreateDirectoryTree(u"C:\\p\\q\\r\\", nullptr)); // already there

    test::WriteFileBytes(MapWindowsPath(u"C:\\blocker"), "file");
    // A file stands where a folder would be needed, so the tree can't be built.
    EXPECT_FALSE(dirs_.CreateDirectoryTree(u"C:\\blocker\\sub\\f.txt", nullptr));
    // There is no backslash, hence no folder part to create.
    EXPECT_FALSE(dirs_.CreateDirectoryTree(u"nofolder.txt", nullptr));
    EXPECT_FALSE(dirs_.CreateDirectoryTree(nullptr, nullptr));
}

TEST_F(ZQDirCtrl, DeleteFolderIfEmpty)
{
    ASSERT_TRUE(dirs_.CreateDirectoryTree(u"C:\\full\\", nullptr));
    test::WriteFileBytes(MapWindowsPath(u"C:\\full\\one.txt"), "1");
    EXPECT_FALSE(dirs_.DeleteFolderIfEmpty(u"C:\\full"));
    EXPECT_TRUE(Exists(u"C:\\full\\one.txt"));
    // A folder with content is turned down before a deletion is tried, so nothing is scheduled for
    // the restart either.
    EXPECT_TRUE(PendingFileOperations().empty());

    ASSERT_TRUE(dirs_.CreateDirectoryTree(u"C:\\empty\\", nullptr));
    EXPECT_TRUE(dirs_.DeleteFolderIfEmpty(u"C:\\empty"));
    EXPECT_FALSE(Exists(u"C:\\empty"));

    ASSERT_TRUE(dirs_.CreateDirectoryTree(u"C:\\nested\\inner\\", nullptr));
    EXPECT_FALSE(dirs_.DeleteFolderIfEmpty(u"C:\\nested")); // a subfolder is content too
    EXPECT_TRUE(IsFolder(u"C:\\nested\\inner"));
}

TEST_F(ZQDirCtrl, DeletePathNoUIFallsBackToDeletionAtRestart)
{
    test::WriteFileBytes(MapWindowsPath(u"C:\\f.txt"), "1");
    EXPECT_TRUE(dirs_.DeletePathNoUI(u"C:\\f.txt")); // a single terminator is enough
    EXPECT_FALSE(Exists(u"C:\\f.txt"));

    ASSERT_TRUE(dirs_.CreateDirectoryTree(u"C:\\busy\\", nullptr));
    test::WriteFileBytes(MapWindowsPath(u"C:\\busy\\f"), "1");
    // The result is FALSE although the deletion has been scheduled: it reports only what was
    // deleted now.
    EXPECT_FALSE(dirs_.DeletePathNoUI(u"C:\\busy"));
    EXPECT_TRUE(Exists(u"C:\\busy\\f"));
    auto pending = PendingFileOperations();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].source, u"C:\\busy");
    EXPECT_EQ(pending[0].target, u"");

    // A folder that cannot be listed counts as empty: the deletion is tried and scheduled.
    EXPECT_FALSE(dirs_.DeleteFolderIfEmpty(u"C:\\never"));
    // The list grows through the test: C:\busy from above and now C:\never.
    EXPECT_EQ(PendingFileOperations().size(), 2u);
}

TEST_F(ZQDirCtrl, CreateDirectoryAsConsoleUserKeepsTheCallersIdentity)
{
    test::ScopedEnv console("ZQ_CONSOLE_USER", "console-user");
    // Taken before the first call and compared after a success and after a failure, because the
    // caller's identity must come back on both paths.
    std::u16string before = CurrentUserName();
    ASSERT_TRUE(dirs_.CreateDirectoryAsConsoleUser(u"C:\\ProgramData\\ZQ\\Users\\cache\\file.bin"));
    EXPECT_TRUE(IsFolder(u"C:\\ProgramData\\ZQ\\Users\\cache"));
    EXPECT_FALSE(Exists(u"C:\\ProgramData\\ZQ\\Users\\cache\\file.bin"));
    EXPECT_EQ(CurrentUserName(), before);
    EXPECT_TRUE(dirs_.CreateDirectoryAsConsoleUser(u"C:\\ProgramData\\ZQ\\Users\\cache\\"));

    test::WriteFileBytes(MapWindowsPath(u"C:\\blocker"), "file");
    EXPECT_FALSE(dirs_.CreateDirectoryAsConsoleUser(u"C:\\blocker\\a\\b\\f"));
    // The failure comes at the file in the way, and no folder appears below it.
    EXPECT_FALSE(Exists(u"C:\\blocker\\a"));
    EXPECT_EQ(CurrentUserName(), before);
}

} // namespace
