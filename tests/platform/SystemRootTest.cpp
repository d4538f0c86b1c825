/*
 * Checks how the system root folder is chosen and set up, how Windows paths map into it and back,
 * and how users and administrators are determined. Each test points the root at a temporary folder
 * or a chosen path through a scoped object, so the setting ends with the test. The identity tests
 * write a file named "admins" in the root and ask again after each change, so an answer given
 * earlier must not outlive the file's content or the root it came from.
 */
#include <gtest/gtest.h>

#include "platform/Identity.h"
#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

TEST(SystemRoot, EmptyFolderIsSetUpOnFirstUse)
{
    test::ScopedSystemRoot root;
    fs::path r = SystemRoot();
    EXPECT_EQ(r, root.path());
    EXPECT_TRUE(fs::is_directory(MapWindowsPath(u"C:\\ProgramData")));
    EXPECT_TRUE(fs::is_directory(MapWindowsPath(u"C:\\Windows\\System32\\spool\\drivers\\color")));
}

TEST(SystemRoot, MissingRootIsOneClearError)
{
    test::ScopedEnv env("ZQ_SYSTEM_ROOT", "/nonexistent/zq-root-for-test");
    fs::path r;
    std::string error;
    EXPECT_FALSE(TrySystemRoot(r, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos);
    // The message must fit on one line, so it has no line break.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // The same condition surfaces in two ways: a false result with a text from the Try form, an
    // exception from this one.
    EXPECT_THROW(SystemRoot(), SystemRootError);
}

TEST(SystemRoot, ForeignNonEmptyFolderIsRefused)
{
    test::ScopedTempDir dir;
    // A file already present makes the folder foreign. The refusal must also leave that file in
    // place.
    test::WriteFileBytes(dir.path() / "precious.txt", "data");
    test::ScopedEnv env("ZQ_SYSTEM_ROOT", dir.path().string());
    fs::path r;
    std::string error;
    EXPECT_FALSE(TrySystemRoot(r, error));
    EXPECT_TRUE(fs::exists(dir.path() / "precious.txt"));
}

TEST(SystemRoot, WindowsPathsMapCaseInsensitivelyIntoTheRoot)
{
    test::ScopedSystemRoot root;
    fs::path data = MapWindowsPath(u"c:\\programdata\\ORVIX\\x.txt");
    // "programdata" takes the spelling of the folder that exists in the root. ORVIX isn't there
    // yet, so it keeps the case it was given.
    EXPECT_EQ(data, root.path() / "c" / "ProgramData" / "ORVIX" / "x.txt");
    // With the ORVIX folder on disk, "orvix" below resolves to it. The file itself needn't exist.
    fs::create_directories(data.parent_path());
    EXPECT_EQ(MapWindowsPath(u"C:\\PROGRAMDATA\\orvix\\x.txt"), data);
    // The first ".." cancels "a", and the other two have nothing left to remove, so the path stops
    // at the drive folder instead of climbing out of the root.
    EXPECT_EQ(MapWindowsPath(u"C:\\a\\..\\..\\..\\b"), root.path() / "c" / "b");
    EXPECT_EQ(MapWindowsPath(u"\\\\srv\\share\\f"), root.path() / "unc" / "srv" / "share" / "f");
    // A relative path isn't placed under the root; only its separators change.
    EXPECT_EQ(MapWindowsPath(u"rel\\dir"), fs::path("rel/dir"));
    EXPECT_EQ(ToWindowsPath(data), u"C:\\ProgramData\\ORVIX\\x.txt");
}

TEST(Identity, ThreadUserOverridesAndAdministratorsComeFromTheRoot)
{
    test::ScopedSystemRoot root;
    test::ScopedEnv user("ZQ_USER", "alice");
    EXPECT_EQ(CurrentUserName(), u"alice");
    EXPECT_FALSE(IsCurrentUserAdministrator());
    {
        ScopedThreadUser as(u"bob");
        EXPECT_EQ(CurrentUserName(), u"bob");
    }
    EXPECT_EQ(CurrentUserName(), u"alice");
    test::WriteFileBytes(root.path() / "admins", "carol\nAlice\n");
    // The file says "Alice", so names match regardless of case. SYSTEM isn't listed and is an
    // administrator all the same.
    EXPECT_TRUE(IsAdministrator(u"alice"));
    EXPECT_TRUE(IsAdministrator(u"SYSTEM"));
    EXPECT_FALSE(IsAdministrator(u"bob"));
}

// A name in the administrators file is read without the blanks around it
// and without the CR of a CRLF line end; a blank inside a name stays.
TEST(Identity, AdministratorsAreReadWithoutTheBlanksAroundTheirNames)
{
    test::ScopedSystemRoot root;
    // Asked before the file exists, so that a remembered "no" would show up in the checks below.
    EXPECT_FALSE(IsAdministrator(u"frank"));
    test::WriteFileBytes(root.path() / "admins", " Frank \r\n\tgina\t\nhal\r\n \t \nivy lee\n");
    EXPECT_TRUE(IsAdministrator(u"frank"));
    EXPECT_TRUE(IsAdministrator(u"gina"));
    EXPECT_TRUE(IsAdministrator(u"hal"));
    EXPECT_TRUE(IsAdministrator(u"ivy lee"));
    // Only names in the file are trimmed, not the name asked for.
    EXPECT_FALSE(IsAdministrator(u" Frank "));
    EXPECT_FALSE(IsAdministrator(u"ivy"));
    // The line holding just blanks must not turn into an empty name that matches.
    EXPECT_FALSE(IsAdministrator(u""));
}

// An editor that saves UTF-8 with a byte-order mark puts it before the first
// name: the mark is no part of that name, and only the file's start has one.
TEST(Identity, AByteOrderMarkAtTheStartOfTheAdministratorsFileIsNoPartOfTheFirstName)
{
    test::ScopedSystemRoot root;
    EXPECT_FALSE(IsAdministrator(u"kate"));
    // The mark stands directly before the name, before a blank, and alone on its line. The last
    // text also ends without a line break.
    for (const char* file : {"\xEF\xBB\xBFkate\nlou\n", "\xEF\xBB\xBF kate \r\nlou\r\n", "\xEF\xBB\xBF\nkate\nlou"}) {
        SCOPED_TRACE(file);
        test::WriteFileBytes(root.path() / "admins", file);
        EXPECT_TRUE(IsAdministrator(u"kate"));
        EXPECT_TRUE(IsAdministrator(u"lou"));
        EXPECT_FALSE(IsAdministrator(u"\uFEFFkate"));
        EXPECT_FALSE(IsAdministrator(u"mia"));
    }
    // A mark further on is a character of the name it stands in.
    test::WriteFileBytes(root.path() / "admins", "kate\n\xEF\xBB\xBFlou\n");
    EXPECT_TRUE(IsAdministrator(u"\uFEFFlou"));
    EXPECT_FALSE(IsAdministrator(u"lou"));
}

TEST(Identity, AdministratorsFollowChangesOfTheFileAndTheRoot)
{
    {
        test::ScopedSystemRoot root;
        EXPECT_FALSE(IsAdministrator(u"alice"));
        test::WriteFileBytes(root.path() / "admins", "alice\n");
        EXPECT_TRUE(IsAdministrator(u"alice"));
        // Rewritten at once with the same size.
        test::WriteFileBytes(root.path() / "admins", "bobby\n");
        // "alice" and "bobby" both make a file of 6 bytes, so a check by size alone would miss the
        // change and keep the old answer.
        EXPECT_FALSE(IsAdministrator(u"alice"));
        EXPECT_TRUE(IsAdministrator(u"bobby"));
        test::WriteFileBytes(root.path() / "admins", "bobby\ncarol\n");
        EXPECT_TRUE(IsAdministrator(u"carol"));
        fs::remove(root.path() / "admins");
        EXPECT_FALSE(IsAdministrator(u"bobby"));
    }
    // The new root has no administrators file, so nothing learned under the former root may carry
    // over.
    test::ScopedSystemRoot other;
    EXPECT_FALSE(IsAdministrator(u"bobby"));
}
