/*
 * Asks the shell and system functions for well-known folders inside a scoped system root and
 * compares the paths. The user-specific ones follow either the user set for the thread or a token
 * passed to the call. The remaining checks cover how each function reports lengths and buffers
 * that are too small.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

class KnownFolders : public ::testing::Test {
protected:
    void SetUp() override { SystemRoot(); }
    test::ScopedSystemRoot root_;
};

TEST_F(KnownFolders, FoldersOfTheMachineAndOfTheThreadUser)
{
    // Applies for the whole test, so the user folders below are bob's while the machine folders do
    // not depend on him.
    ScopedThreadUser user(u"bob");
    struct Case {
        int csidl;
        std::u16string expected;
    } cases[] = {
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        {CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, u"C:\\ProgramData"},
        {CSIDL_WINDOWS, u"C:\\Windows"},
        {CSIDL_SYSTEM, u"C:\\Windows\\System32"},
        {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
        {CSIDL_APPDATA, u"C:\\Users\\bob\\AppData\\Roaming"},
        {CSIDL_LOCAL_APPDATA, u"C:\\Users\\bob\\AppData\\Local"},
        {CSIDL_INTERNET_CACHE, u"C:\\Users\\bob\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
        {CSIDL_PROFILE, u"C:\\Users\\bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        WCHAR path[MAX_PATH] = {u'#'};
        ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(std::u16string(path), c.expected);
        // Returning a path is not enough: the folder must also exist at the place it maps to.
        EXPECT_TRUE(fs::is_directory(MapWindowsPath(path)));
        WCHAR special[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, special, c.csidl, FALSE));
        EXPECT_EQ(std::u16string(special), c.expected);
    }
    WCHAR path[MAX_PATH];
    // A number that stands for no folder gives an error code from one function and FALSE from the
    // other.
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x7F, TRUE));
}

TEST_F(KnownFolders, TokenChoosesTheUser)
{
    // No thread user is set here, so carol can come only from the token handed to the call.
    HANDLE token = CreateUserToken(u"carol", 1, TokenPrimary, SecurityImpersonation);
    ASSERT_NE(token, nullptr);
    WCHAR path[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, token, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\Users\\carol\\AppData\\Local");
    CloseHandle(token);
}

TEST_F(KnownFolders, DirectoriesAndTheirSizeProtocols)
{
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
    EXPECT_EQ(std::u16string(buf), u"C:\\Windows");
    // On success the length excludes the terminator, 10; when the buffer is too small the result
    // is the size needed, 11.
    EXPECT_EQ(GetWindowsDirectoryW(buf, 10), 11u);
    EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
    EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32");

    DWORD size = 0;
    EXPECT_FALSE(GetColorDirectoryW(nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::u16string expected = u"C:\\Windows\\System32\\spool\\drivers\\color";
    // This size is in bytes and includes the terminator: 39 characters need 40 * 2 = 80.
    EXPECT_EQ(size, (expected.size() + 1) * sizeof(WCHAR));
    // The size stored by the failed call is passed back in as the buffer size, so the two calls
    // must stay in this order.
    ASSERT_TRUE(GetColorDirectoryW(u"", buf, &size));
    EXPECT_EQ(std::u16string(buf), expected);
    // The folder is given out for the local machine only, so another machine's name is refused.
    EXPECT_FALSE(GetColorDirectoryW(u"\\\\other", buf, &size));
}

} // namespace
