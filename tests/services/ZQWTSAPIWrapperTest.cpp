/*
 * Checks that a wrapper hands out null entry points before loading, and that the pointers bound by
 * Load work when called in sequence: the console session id feeds both the token query and the
 * message call. The loading test swaps the system root and two environment variables through
 * scoped objects, which are declared ahead of the wrapper and so outlive it.
 */
#include <gtest/gtest.h>

#include "platform/Security.h"
#include "platform/WinError.h"
#include "services/ZQWTSAPIWrapper.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ZQWTSAPIWrapper, EntryPointsAreNullUntilLoaded)
{
    ZQWTSAPIWrapper wrapper;
    EXPECT_EQ(wrapper.GetActiveConsoleSessionId(), nullptr);
    EXPECT_EQ(wrapper.QueryUserToken(), nullptr);
    EXPECT_EQ(wrapper.SendSessionMessage(), nullptr);
    EXPECT_EQ(wrapper.EnumerateSessions(), nullptr);
    EXPECT_EQ(wrapper.FreeMemory(), nullptr);
}

TEST(ZQWTSAPIWrapper, BindsTheSessionCallsByNameAndReloads)
{
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv user("ZQ_USER", "SYSTEM");
    zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "dave");
    ZQWTSAPIWrapper wrapper;
    ASSERT_EQ(wrapper.Load(), S_OK);
    ASSERT_EQ(wrapper.Load(), S_OK) << "a second load frees the first modules and binds again";
    ASSERT_NE(wrapper.GetActiveConsoleSessionId(), nullptr);
    const DWORD session = wrapper.GetActiveConsoleSessionId()();
    EXPECT_EQ(session, 1u);

    HANDLE token = nullptr;
    ASSERT_TRUE(wrapper.QueryUserToken()(session, &token));
    std::u16string name;
    ASSERT_TRUE(zq::TokenUserName(token, name));
    EXPECT_EQ(name, u"dave");
    CloseHandle(token);

    PWTS_SESSION_INFOW sessions = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(wrapper.EnumerateSessions()(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count));
    EXPECT_EQ(count, 2u);
    // The enumeration call allocated the array, so it goes back through the matching free entry
    // point, not through delete.
    wrapper.FreeMemory()(sessions);

    std::u16string text = u"hello";
    DWORD response = 0;
    // Lengths count bytes, not characters: the five UTF-16 units of "hello" make 10.
    ASSERT_TRUE(wrapper.SendSessionMessage()(WTS_CURRENT_SERVER_HANDLE, session, text.data(), 10, text.data(), 10, 0, 0,
                                             &response, TRUE));
    EXPECT_EQ(response, 1u);
}

} // namespace
