// zqspool messages on the sample ink printer (scripts/add-sample-printer.sh):
// the message ids the user switched off for the printer's driver, and --clear,
// which lets every message of the printer's style template show again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

constexpr char16_t kUserKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";

using zq::test::Zqspool;

class ZqspoolMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter("Ink", "ink"); }
    static void Suppress(const char16_t* name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    static void ExpectOneLineFailure(const ProcessResult& r, const std::string& reason)
    {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "zqspool: messages: " + reason + "\n");
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
};

} // namespace

TEST_F(ZqspoolMessagesTest, ListsTheSwitchedOffMessagesAndClearOnlyThoseOfTheTemplate)
{
    const ProcessResult none = Zqspool({"messages", "Ink"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "no messages are switched off for Ink\n");

    Suppress(u"130", 1);
    Suppress(u"24", 1);
    Suppress(u"103", 0); // shown: not listed
    const ProcessResult listed = Zqspool({"messages", "Ink"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "24\n130\n");

    const ProcessResult cleared = Zqspool({"messages", "Ink", "--clear"});
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
    EXPECT_EQ(cleared.out, "no messages are switched off for Ink\n");
    EXPECT_EQ(Zqspool({"messages", "Ink"}).out, "no messages are switched off for Ink\n")
        << "nothing stays switched off";

    // A value of an id that is no message of the template stays.
    Suppress(u"4242", 1);
    EXPECT_EQ(Zqspool({"messages", "Ink", "--clear"}).out, "4242\n");
}

TEST_F(ZqspoolMessagesTest, BadInputIsOneLineAndChangesNothing)
{
    Suppress(u"130", 1);
    struct Row {
        std::vector<std::string> args;
        std::string reason;
    };
    const Row rows[] = {
        {{"messages"}, "usage: zqspool messages PRINTER [--clear]"},
        {{"messages", "Ink", "Other"}, "usage: zqspool messages PRINTER [--clear]"},
        {{"messages", "Ink", "--all"}, "unknown option --all (see 'zqspool help messages')"},
    };
    for (const Row& row : rows)
        ExpectOneLineFailure(Zqspool(row.args), row.reason);
    const ProcessResult unknown = Zqspool({"messages", "Nowhere", "--clear"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err.rfind("zqspool: messages: Nowhere: ", 0), 0u) << unknown.err;
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);
    EXPECT_EQ(Zqspool({"messages", "Ink"}).out, "130\n") << "nothing was cleared";
}

TEST_F(ZqspoolMessagesTest, AMessageTheSheetRaisesIsSwitchedOffAndShownAgainAfterTheResetButton)
{
    const fs::path sheet = root.path() / "sheet.png";
    ASSERT_EQ(Zqspool({"properties", "Ink", "--screenshot", sheet.string()}).exitCode, 0);

    // Grayscale raises the custom message: the picture is the message, not the sheet.
    const fs::path message = root.path() / "message.png";
    const ProcessResult raised = Zqspool({"properties", "Ink", "--select", "1003=0", "--screenshot", message.string()});
    ASSERT_EQ(raised.exitCode, 0) << raised.err;
    ASSERT_NE(zq::test::PngSize(message).first, 0u);
    EXPECT_NE(zq::test::PngSize(message), zq::test::PngSize(sheet));
    // The screenshots picture the custom message dialog with the message the
    // printer's model raises: the window the sheet shows, grown for its text.
    const fs::path shots = root.path() / "shots";
    ASSERT_EQ(Zqspool({"screenshots", "Ink", shots.string()}).exitCode, 0);
    EXPECT_EQ(zq::test::PngSize(shots / "dialog-4090.png"), zq::test::PngSize(message));

    // Ticked and confirmed: kept for the user, and the same choice later asks nothing.
    const ProcessResult answered = Zqspool(
        {"properties", "Ink", "--select", "1003=0", "--answer", "ok+suppress", "--ok"});
    ASSERT_EQ(answered.exitCode, 0) << answered.err;
    EXPECT_EQ(Zqspool({"messages", "Ink"}).out, "130\n");
    ASSERT_EQ(Zqspool({"properties", "Ink", "--select", "1003=1", "--ok"}).exitCode, 0);
    const fs::path quiet = root.path() / "quiet.png";
    ASSERT_EQ(Zqspool({"properties", "Ink", "--select", "1003=0", "--screenshot", quiet.string()}).exitCode, 0);
    EXPECT_EQ(zq::test::PngSize(quiet), zq::test::PngSize(sheet));

    // The reset button asks first: cancelled, the message stays switched off;
    // confirmed, the defaults come back and the message shows again.
    ASSERT_EQ(Zqspool({"properties", "Ink", "--click", "1011", "--answer", "cancel", "--ok"}).exitCode, 0);
    EXPECT_EQ(Zqspool({"messages", "Ink"}).out, "130\n");
    ASSERT_EQ(Zqspool({"properties", "Ink", "--click", "1011", "--answer", "ok", "--ok"}).exitCode, 0);
    EXPECT_EQ(Zqspool({"messages", "Ink"}).out, "no messages are switched off for Ink\n");
    const fs::path again = root.path() / "again.png";
    ASSERT_EQ(Zqspool({"properties", "Ink", "--select", "1003=0", "--screenshot", again.string()}).exitCode, 0);
    EXPECT_EQ(zq::test::PngSize(again), zq::test::PngSize(message));
}

// The reset button asks with OK and Cancel: "yes" presses OK and resets,
// "no" presses Cancel and keeps the choice, and the line says which button
// was pressed.
TEST_F(ZqspoolMessagesTest, AnAnswerTheBoxHasNoButtonForPressesTheButtonThatMeansTheSame)
{
    const std::string record = (root.path() / "document.dev").string();
    const auto quality = [&] {
        EXPECT_EQ(Zqspool({"devmode", "document", "Ink", "--out", record}).exitCode, 0);
        const ProcessResult listed = Zqspool({"settings", "Ink", "--devmode", record});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        const std::size_t at = listed.out.find("function 3 \"Print Quality\": ");
        return at == std::string::npos ? listed.out : listed.out.substr(at, listed.out.find('\n', at) - at);
    };
    const std::string defaults = quality();
    ASSERT_EQ(Zqspool({"properties", "Ink", "--select", "1002=0", "--ok"}).exitCode, 0);
    const std::string chosen = quality();
    ASSERT_NE(chosen, defaults);

    const ProcessResult held = Zqspool({"properties", "Ink", "--click", "1011", "--answer", "no", "--ok"});
    ASSERT_EQ(held.exitCode, 0) << held.err;
    EXPECT_NE(held.out.find("Reset every setting to its default? -> cancel\n"), std::string::npos) << held.out;
    EXPECT_EQ(quality(), chosen);

    const ProcessResult reset = Zqspool({"properties", "Ink", "--click", "1011", "--answer", "yes", "--ok"});
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_NE(reset.out.find("Reset every setting to its default? -> ok\n"), std::string::npos) << reset.out;
    EXPECT_EQ(quality(), defaults);
}

// A custom message is printed as a message line, and --answer reaches it
// also when an action follows: the action goes on to the sheet.
TEST_F(ZqspoolMessagesTest, ACustomMessageIsPrintedAndAnsweredWhenActionsFollow)
{
    const ProcessResult answered = Zqspool(
        {"properties", "Ink", "--select", "1003=0", "--answer", "ok+suppress", "--show-text", "1007", "--ok"});
    ASSERT_EQ(answered.exitCode, 0) << answered.err;
    const std::size_t line = answered.out.find("message: ");
    ASSERT_NE(line, std::string::npos) << answered.out;
    EXPECT_NE(answered.out.find(" -> ok\n", line), std::string::npos) << answered.out;
    EXPECT_NE(answered.out.find("text 1007: "), std::string::npos) << "the action after the message ran on the sheet";
    EXPECT_EQ(Zqspool({"messages", "Ink"}).out, "130\n") << "the answer reached the message";

    // Unanswered, the message ends with Cancel and is printed so.
    ASSERT_EQ(Zqspool({"properties", "Ink", "--select", "1003=1", "--ok"}).exitCode, 0);
    ASSERT_EQ(Zqspool({"messages", "Ink", "--clear"}).exitCode, 0);
    const ProcessResult unanswered = Zqspool({"properties", "Ink", "--select", "1003=0"});
    ASSERT_EQ(unanswered.exitCode, 0) << unanswered.err;
    EXPECT_NE(unanswered.out.find(" -> cancel\n"), std::string::npos) << unanswered.out;
}
