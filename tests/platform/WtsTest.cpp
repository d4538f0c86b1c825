/*
 * Checks the session calls with environment variables in the machine's place: ZQ_CONSOLE_USER says
 * who is at the console, ZQ_USER who is calling, and ZQ_WTS_RESPONSE how a message is answered.
 * Session 0 has no user and session 1 is the console, present only while somebody is there.
 * Messages sent are read back from a journal file. Lists and strings the calls hand out go back
 * through WTSFreeMemory, tokens through CloseHandle.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "platform/Wts.h"
#include "tests/support/TestSupport.h"

namespace {

class WtsTest : public ::testing::Test {
protected:
    // gtest builds the fixture anew for each test; the journal test compares the whole file, so it
    // needs a root without earlier messages.
    zq::test::ScopedSystemRoot root_;
    // Session queries give this name as the user's domain.
    zq::test::ScopedEnv computer_{"ZQ_COMPUTER_NAME", "PC7"};
};

std::string ReadJournal() { return zq::test::ReadFileBytes(zq::MachineStatePath(zq::kWtsMessageJournal)); }

TEST_F(WtsTest, ConsoleSessionExistsUnlessNobodyIsAtTheConsole)
{
    {
        zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "dave");
        EXPECT_EQ(WTSGetActiveConsoleSessionId(), 1u);
    }
    // A dash means that nobody is at the console, which the session call reports as 0xFFFFFFFF.
    zq::test::ScopedEnv none("ZQ_CONSOLE_USER", "-");
    EXPECT_EQ(WTSGetActiveConsoleSessionId(), 0xFFFFFFFFu);
    EXPECT_EQ(zq::ConsoleUserName(), u"");
    // The caller is privileged, so the refusal below is due to the empty console and not to
    // missing rights.
    zq::test::ScopedEnv admin("ZQ_USER", "SYSTEM");
    HANDLE token = nullptr;
    EXPECT_FALSE(WTSQueryUserToken(1, &token));
    PWTS_SESSION_INFOW sessions = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(sessions[0].SessionId, 0u);
    WTSFreeMemory(sessions);
}

TEST_F(WtsTest, AdministratorGetsTheConsoleUsersToken)
{
    zq::test::ScopedEnv user("ZQ_USER", "SYSTEM");
    zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "dave");
    HANDLE token = nullptr;
    ASSERT_TRUE(WTSQueryUserToken(WTSGetActiveConsoleSessionId(), &token));
    std::u16string name;
    ASSERT_TRUE(zq::TokenUserName(token, name));
    EXPECT_EQ(name, u"dave");
    CloseHandle(token);

    // Session 0 exists but has no user to give a token for; session 7 does not exist.
    EXPECT_FALSE(WTSQueryUserToken(0, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    EXPECT_FALSE(WTSQueryUserToken(7, &token));
}

TEST_F(WtsTest, PlainUserMayNotTakeSessionTokens)
{
    zq::test::ScopedEnv user("ZQ_USER", "erin");
    zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "dave");
    HANDLE token = nullptr;
    // The same session yields a token to SYSTEM, so only the caller differs here.
    EXPECT_FALSE(WTSQueryUserToken(1, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_EQ(token, nullptr);
}

TEST_F(WtsTest, MessagesAreJournaledAndAnsweredAsConfigured)
{
    zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "dave");
    std::u16string title = u"Printer";
    std::u16string text = u"Paper out\ttray\n2";
    DWORD response = 0;
    // Lengths are in bytes, two for each character: 14 covers the seven letters of the title.
    ASSERT_TRUE(WTSSendMessageW(WTS_CURRENT_SERVER_HANDLE, 1, title.data(), 14, text.data(),
                                static_cast<DWORD>(text.size() * 2), 0x30, 10, &response, TRUE));
    // IDOK is the answer while ZQ_WTS_RESPONSE is not set.
    EXPECT_EQ(response, static_cast<DWORD>(IDOK));
    {
        zq::test::ScopedEnv answer("ZQ_WTS_RESPONSE", "2");
        // Six bytes of title and two of text cut them to "Pri" and "P", as the journal shows.
        ASSERT_TRUE(
            WTSSendMessageW(WTS_CURRENT_SERVER_HANDLE, 1, title.data(), 6, text.data(), 2, 0, 0, &response, TRUE));
        EXPECT_EQ(response, static_cast<DWORD>(IDCANCEL));
        // Without waiting, the configured answer is passed over and IDASYNC comes back.
        ASSERT_TRUE(
            WTSSendMessageW(WTS_CURRENT_SERVER_HANDLE, 1, title.data(), 6, text.data(), 2, 0, 0, &response, FALSE));
        EXPECT_EQ(response, static_cast<DWORD>(IDASYNC));
    }
    // Each line holds session, style in decimal (0x30 is 48), title and text. Tabs and line breaks
    // in the text are written as \t and \n, so one message stays one line of four fields.
    EXPECT_EQ(ReadJournal(), "1\t48\tPrinter\tPaper out\\ttray\\n2\n"
                             "1\t0\tPri\tP\n"
                             "1\t0\tPri\tP\n");

    EXPECT_FALSE(
        WTSSendMessageW(WTS_CURRENT_SERVER_HANDLE, 5, title.data(), 14, text.data(), 2, 0, 0, &response, TRUE));
}

TEST_F(WtsTest, SessionInformation)
{
    zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "dave");
    struct Case {
        DWORD session;
        WTS_INFO_CLASS info;
        const char16_t* expected;
    } const cases[] = {
        {1, WTSUserName, u"dave"},
        {1, WTSDomainName, u"PC7"},
        {1, WTSWinStationName, u"Console"},
        {0, WTSUserName, u""},
        {WTS_CURRENT_SESSION, WTSUserName, u"dave"},
    };
    for (const auto& c : cases) {
        LPWSTR buffer = nullptr;
        DWORD bytes = 0;
        ASSERT_TRUE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, c.session, c.info, &buffer, &bytes));
        EXPECT_EQ(std::u16string(buffer), c.expected);
        // The size is in bytes and counts the terminator: "dave" gives (4 + 1) * 2 = 10, an empty
        // name 2.
        EXPECT_EQ(bytes, (std::u16string(c.expected).size() + 1) * 2);
        WTSFreeMemory(buffer);
    }
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    // The state comes back as a number in the same kind of buffer, hence four bytes and the cast.
    ASSERT_TRUE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, 1, WTSConnectState, &buffer, &bytes));
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(*reinterpret_cast<DWORD*>(buffer), static_cast<DWORD>(WTSActive));
    WTSFreeMemory(buffer);
    EXPECT_FALSE(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, 9, WTSUserName, &buffer, &bytes));

    PWTS_SESSION_INFOW sessions = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(sessions[1].SessionId, 1u);
    EXPECT_EQ(std::u16string(sessions[1].pWinStationName), u"Console");
    EXPECT_EQ(sessions[1].State, WTSActive);
    WTSFreeMemory(sessions);
}

} // namespace
