// The layout page's dialogs that show the login name as the job's user: the
// confidential print's settings (6260, page printer, from 1217), the
// confidential job's settings (5560, from 1206 while a confidential job is
// set) and the user authentication (57811, from 1208), on both sample
// printers. Opened and ended with Cancel, or with OK without a change, they
// leave the stored printing preferences as they were, byte for byte; their OK
// makes the login name the job's user in place of a typed name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Identity.h"
#include "platform/WideString.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::Zqspool;

// A visit of a dialog: the printers whose layout page has its button, and
// the actions from the button to the dialog's end.
struct Visit {
    std::vector<std::string> printers;
    const char* what;
    std::vector<std::string> actions;
};

class ZqspoolJobUserDialogsTest : public zq::test::SamplePrintersTest {
protected:
    // The printing preferences an application gets now, as the bytes of the
    // DEVMODE.
    std::string Stored(const std::string& printer)
    {
        const std::filesystem::path file = dir.path() / (printer + ".dev");
        const ProcessResult run = Zqspool({"devmode", "document", printer, "--out", file.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return zq::test::ReadFileBytes(file);
    }

    std::string Settings(const std::string& printer)
    {
        Stored(printer);
        return Zqspool({"settings", printer, "--devmode", (dir.path() / (printer + ".dev")).string()}).out;
    }

    // The layout page with the actions, the sheet ended with OK.
    ProcessResult Layout(const std::string& printer, const std::vector<std::string>& actions)
    {
        std::vector<std::string> args = {"properties", printer, "--page", "3"};
        args.insert(args.end(), actions.begin(), actions.end());
        args.push_back("--ok");
        return Zqspool(args);
    }

    // Each visit, on each of its printers, leaves the stored DEVMODE as it
    // was, byte for byte.
    void ExpectEveryVisitKeepsTheRecord(const std::vector<Visit>& visits)
    {
        for (const Visit& visit : visits) {
            for (const std::string& printer : visit.printers) {
                SCOPED_TRACE(printer + ": " + visit.what);
                const std::string before = Stored(printer);
                ASSERT_FALSE(before.empty());
                const ProcessResult run = Layout(printer, visit.actions);
                ASSERT_EQ(run.exitCode, 0) << run.err;
                EXPECT_NE(run.out.find("stored: printing preferences"), std::string::npos) << run.out;
                EXPECT_TRUE(zq::test::SameBytes(Stored(printer), before));
            }
        }
    }
};

const std::vector<std::string> kBoth = {"Ink", "Page"};
const std::vector<std::string> kPage = {"Page"};

TEST_F(ZqspoolJobUserDialogsTest, OpenedAndEndedWithOkOrCancelTheyStoreNothingNew)
{
    ExpectEveryVisitKeepsTheRecord({
        {kPage, "the confidential print's settings, OK", {"--click", "1217", "--click", "6267"}},
        {kPage, "the confidential print's settings, Cancel", {"--click", "1217", "--click", "6268"}},
        {kPage,
         "the confidential print's settings, the user name to be typed, then Cancel",
         {"--click", "1217", "--click", "6266", "--click", "6268"}},
        {kBoth, "the user authentication, OK", {"--click", "1208", "--click", "5817"}},
        {kBoth, "the user authentication, Cancel", {"--click", "1208", "--click", "5818"}},
        {kBoth,
         "the user authentication, asking at every job, then Cancel",
         {"--click", "1208", "--click", "5815", "--click", "5818"}},
    });
}

// With a confidential job set, its password is needed: emptied, OK is
// refused, and Cancel is the way out, which keeps everything too.
TEST_F(ZqspoolJobUserDialogsTest, WithAConfidentialJobSetTheyStoreNothingNewEither)
{
    for (const std::string& printer : kBoth) {
        const ProcessResult set = Layout(printer, {"--click", "1205", "--type", "5561=2468", "--click", "5567"});
        ASSERT_EQ(set.exitCode, 0) << set.err;
        ASSERT_NE(Settings(printer).find("function 443 \"Confidential Job\": element 1 "), std::string::npos);
    }
    const ProcessResult refused = Layout("Page", {"--click", "1217", "--text", "6261=", "--click", "6267"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("refuses --click 6267"), std::string::npos) << "OK without a password: " << refused.err;

    ExpectEveryVisitKeepsTheRecord({
        {kPage, "the confidential print's settings, OK", {"--click", "1217", "--click", "6267"}},
        {kPage,
         "the confidential print's settings, the password emptied, then Cancel",
         {"--click", "1217", "--text", "6261=", "--click", "6268"}},
        {kBoth, "the confidential job's settings, OK", {"--click", "1206", "--click", "5567"}},
        {kBoth,
         "the confidential job's settings, the password emptied, then Cancel",
         {"--click", "1206", "--text", "5561=", "--click", "5568"}},
        {kBoth, "the user authentication, OK", {"--click", "1208", "--click", "5817"}},
    });
}

// The login name chosen in place of a typed name is what OK confirms: the
// job's user becomes the login name, and a visit after it stores nothing new.
// (The names are kept with the user's confidential job, which is set first.)
TEST_F(ZqspoolJobUserDialogsTest, OkMakesTheLoginNameTheJobsUserInPlaceOfATypedName)
{
    const std::string login = zq::WideToUtf8(zq::CurrentUserName());
    ASSERT_FALSE(login.empty());
    ASSERT_NE(login, "alice");
    const ProcessResult set = Layout("Page", {"--click", "1205", "--type", "5561=2468", "--click", "5567"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const ProcessResult typed = Layout(
        "Page", {"--click", "1217", "--click", "6266", "--type", "6263=alice", "--click", "6267"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    EXPECT_NE(Settings("Page").find("function 444 \"User Name\": value \"alice\""), std::string::npos);

    const ProcessResult chosen = Layout("Page", {"--click", "1217", "--click", "6265", "--click", "6267"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    const std::string settings = Settings("Page");
    EXPECT_NE(settings.find("function 444 \"User Name\": value \"" + login + "\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("function 448 \"Hold Job\": element 0 "), std::string::npos) << settings;

    ExpectEveryVisitKeepsTheRecord(
        {{kPage, "the confidential print's settings, OK", {"--click", "1217", "--click", "6267"}}});
}

// A user name typed while no confidential job is set is kept with the
// user's other confidential-job entries too: the sheet opened again shows it,
// and a visit from there stores nothing new.
TEST_F(ZqspoolJobUserDialogsTest, ANameTypedWithoutAConfidentialJobIsWhatTheSheetReopensWith)
{
    ASSERT_NE(Settings("Page").find("function 443 \"Confidential Job\": element 0 "), std::string::npos);
    const ProcessResult typed = Layout(
        "Page", {"--click", "1217", "--click", "6266", "--type", "6263=alice", "--click", "6267"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    const std::string kTyped = "function 444 \"User Name\": value \"alice\"";
    EXPECT_NE(Settings("Page").find(kTyped), std::string::npos);

    // The sheet opened again and ended with OK without a change.
    ExpectEveryVisitKeepsTheRecord(
        {{kPage, "the layout page, OK", {}},
         {kPage, "the confidential print's settings, OK", {"--click", "1217", "--click", "6267"}}});
    const std::string settings = Settings("Page");
    EXPECT_NE(settings.find(kTyped), std::string::npos) << settings;
    EXPECT_NE(settings.find("function 448 \"Hold Job\": element 1 "), std::string::npos) << settings;
}

} // namespace
