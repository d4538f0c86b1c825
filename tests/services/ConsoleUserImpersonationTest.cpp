// Running as the console session's user for one scope.
#include <gtest/gtest.h>

#include "platform/Identity.h"
#include "platform/WinError.h"
#include "services/ConsoleUserImpersonation.h"
#include "services/ZQWTSAPIWrapper.h"
#include "tests/support/TestSupport.h"

// Each caller goes through both constructors: one takes no argument, the other a loaded wrapper.
// The scope must give the old name back when it ends, whether or not it impersonated.
TEST(ConsoleUserImpersonationTest, ScopeRunsAsTheConsoleUserOnlyWhenTheTokenCanBeTaken)
{
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "console-person");
    struct Case {
        const char* caller;
        bool impersonates; // only an administrator may take another session's token
    };
    for (const Case& c : {Case{"root", true}, Case{"plain-person", false}}) {
        zq::test::ScopedEnv user("ZQ_USER", c.caller);
        // Read after ZQ_USER is set, so it is the name that must be current again after each inner
        // block.
        const std::u16string caller = zq::CurrentUserName();
        {
            CConsoleUserImpersonation scope;
            EXPECT_EQ(scope.IsImpersonating(), c.impersonates) << c.caller;
            EXPECT_EQ(zq::CurrentUserName(), c.impersonates ? u"console-person" : caller) << c.caller;
        }
        EXPECT_EQ(zq::CurrentUserName(), caller) << c.caller;
        ZQWTSAPIWrapper wts;
        ASSERT_EQ(wts.Load(), S_OK);
        {
            CConsoleUserImpersonation scope(wts);
            EXPECT_EQ(scope.IsImpersonating(), c.impersonates) << c.caller;
        }
        EXPECT_EQ(zq::CurrentUserName(), caller) << c.caller;
    }
    // Load is not called on this wrapper, so the scope has no functions to take a token with and
    // must report no impersonation.
    ZQWTSAPIWrapper unbound;
    CConsoleUserImpersonation none(unbound);
    EXPECT_FALSE(none.IsImpersonating());
}
