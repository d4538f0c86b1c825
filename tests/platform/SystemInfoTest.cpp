/*
 * Checks the reported Windows version, the computer and user names, and environment variables with
 * their expansion. Scoped overrides set the host variables or the thread's user first, then the
 * calls are compared with exact texts and sizes. Much of it concerns the two-call protocol, in
 * which a short buffer fails but reports the size needed, and what counts as size differs between
 * the functions. The version switch outlasts the call that sets it, so its test resets it and then
 * checks that the default is back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/SystemInfo.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace {

std::u16string Expand(const char16_t* text)
{
    // The first call only measures, and its result includes the terminator: "100%" needs 5. The
    // string is filled at that size and then cut by one, to 4 characters.
    const DWORD needed = ExpandEnvironmentStringsW(text, nullptr, 0);
    std::u16string out(needed, u'\0');
    EXPECT_EQ(ExpandEnvironmentStringsW(text, out.data(), needed), needed);
    out.resize(needed - 1);
    return out;
}

TEST(SystemInfo, VersionIsTenPointZero)
{
    OSVERSIONINFOEXW ex{};
    // The size field tells the call which structure it was given, so it must be set beforehand.
    // The longer one is accepted through the cast, while a size of 12 is refused below.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 10u);
    EXPECT_EQ(ex.dwMinorVersion, 0u);
    EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

    RTL_OSVERSIONINFOW rtl{};
    rtl.dwOSVersionInfoSize = sizeof rtl;
    // Success is 0 here, the reverse of the BOOL that GetVersionExW returns.
    EXPECT_EQ(RtlGetVersion(&rtl), 0);
    EXPECT_EQ(rtl.dwMajorVersion, 10u);

    OSVERSIONINFOW wrong{};
    wrong.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&wrong));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_NE(RtlGetVersion(&wrong), 0);
}

TEST(SystemInfo, TheVersionSwitchReportsTheOlderVersionUntilReset)
{
    zq::platform::SetReportedWindowsVersion(5, 1);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    RTL_OSVERSIONINFOW rtl{};
    rtl.dwOSVersionInfoSize = sizeof rtl;
    EXPECT_EQ(RtlGetVersion(&rtl), 0);
    // Reset before the values are compared; info and rtl already hold what was reported under the
    // switch.
    zq::platform::ResetReportedWindowsVersion();
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(rtl.dwMajorVersion, 5u);

    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwBuildNumber, 19045u);
}

TEST(SystemInfo, ComputerAndUserNamesFollowTheTwoCallProtocol)
{
    zq::test::ScopedEnv computer("ZQ_COMPUTER_NAME", "OFFICE-PC");
    zq::test::ScopedEnv user("ZQ_USER", "alice");
    DWORD size = 4;
    WCHAR small[4];
    EXPECT_FALSE(GetComputerNameW(small, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    // On failure the size includes the terminator, 9 + 1 = 10. On success it is the bare length,
    // 9.
    EXPECT_EQ(size, 10u);
    WCHAR name[16];
    size = 16;
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(std::u16string(name), u"OFFICE-PC");

    size = 16;
    ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
    EXPECT_EQ(std::u16string(name), u"office-pc");
    size = 16;
    ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsDomain, name, &size));
    // An empty domain counts as success with length 0, not as an error.
    EXPECT_EQ(size, 0u);

    size = 2;
    EXPECT_FALSE(GetUserNameW(small, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 6u);
    size = 16;
    ASSERT_TRUE(GetUserNameW(name, &size));
    // Unlike the computer name, the user name's size includes the terminator on success too:
    // "alice" gives 5 + 1 = 6.
    EXPECT_EQ(size, 6u);
    {
        zq::ScopedThreadUser other(u"b\u00F6b");
        size = 16;
        ASSERT_TRUE(GetUserNameW(name, &size));
        EXPECT_EQ(std::u16string(name), u"b\u00F6b");
        char narrow[8];
        size = 3;
        EXPECT_FALSE(GetUserNameA(narrow, &size));
        EXPECT_EQ(size, 4u);
        // The failed call left size at 4, which serves as the capacity for this one: three
        // single-byte characters and the terminator.
        ASSERT_TRUE(GetUserNameA(narrow, &size));
        // The literal is split because "b" is a hex digit and would otherwise be read as part of
        // the \xF6 escape.
        EXPECT_STREQ(narrow, "b\xF6"
                             "b");
        EXPECT_EQ(size, 4u);
    }
    char narrow[16];
    size = 16;
    ASSERT_TRUE(GetComputerNameA(narrow, &size));
    EXPECT_STREQ(narrow, "OFFICE-PC");
    EXPECT_EQ(size, 9u);
}

TEST(SystemInfo, WindowsVariablesFollowTheThreadsUser)
{
    zq::test::ScopedEnv user("ZQ_USER", "alice");
    zq::test::ScopedEnv computer("ZQ_COMPUTER_NAME", "PC1");
    // Text that names no variable stays as it is, percent signs included. In the last case the
    // unknown name is kept, and its closing percent sign then opens %TEMP%, which does expand.
    struct Case {
        const char16_t* text;
        const char16_t* expanded;
    } const cases[] = {
        {u"%ProgramData%\\ORVIX\\PRINTER", u"C:\\ProgramData\\ORVIX\\PRINTER"},
        {u"%SystemRoot%\\System32", u"C:\\Windows\\System32"},
        {u"%TEMP%\\x.tmp", u"C:\\Users\\alice\\AppData\\Local\\Temp\\x.tmp"},
        {u"%username%@%COMPUTERNAME%", u"alice@PC1"},
        {u"%NO_SUCH_VARIABLE_ZQ%\\a", u"%NO_SUCH_VARIABLE_ZQ%\\a"},
        {u"100%", u"100%"},
        {u"%%", u"%%"},
        {u"%NO_SUCH_VARIABLE_ZQ%TEMP%", u"%NO_SUCH_VARIABLE_ZQC:\\Users\\alice\\AppData\\Local\\Temp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expanded);
    // Declared after the loop, so the table above is still expanded for alice.
    zq::ScopedThreadUser bob(u"bob");
    EXPECT_EQ(Expand(u"%USERPROFILE%"), u"C:\\Users\\bob");
}

TEST(SystemInfo, SetVariablesOverrideAndReachTheHostEnvironment)
{
    WCHAR buffer[32];
    EXPECT_EQ(GetEnvironmentVariableW(u"ZQ_TEST_VARIABLE", buffer, 32), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

    ASSERT_TRUE(SetEnvironmentVariableW(u"ZQ_TEST_VARIABLE", u"value-1"));
    // The lookup ignores case, and a successful call returns the length without the terminator, 7.
    EXPECT_EQ(GetEnvironmentVariableW(u"zq_test_variable", buffer, 32), 7u);
    EXPECT_EQ(std::u16string(buffer), u"value-1");
    EXPECT_STREQ(std::getenv("ZQ_TEST_VARIABLE"), "value-1");
    // With room for only 4, the result is the size to allocate, 7 + 1, so a value above the
    // capacity means that the buffer was too small.
    EXPECT_EQ(GetEnvironmentVariableW(u"ZQ_TEST_VARIABLE", buffer, 4), 8u) << "size needed with terminator";
    EXPECT_EQ(Expand(u"[%ZQ_TEST_VARIABLE%]"), u"[value-1]");

    // A null value deletes the variable, and the deletion must reach the host environment as well.
    ASSERT_TRUE(SetEnvironmentVariableW(u"ZQ_TEST_VARIABLE", nullptr));
    EXPECT_EQ(GetEnvironmentVariableW(u"ZQ_TEST_VARIABLE", buffer, 32), 0u);
    EXPECT_EQ(std::getenv("ZQ_TEST_VARIABLE"), nullptr);
    EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
    EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));
}

} // namespace
