// The job password dialog for a caller's record, over a page object of the
// test's own whose items and dialog result the test sets.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/uiexp/JobUserName.h"
#include "api/uiexp/PasswordDialogCommon.h"
#include "platform/Identity.h"
#include "tests/api_uiexp/PasswordRecords.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

// Tests how a caller's password record passes through the dialog logic, with no window or driver
// behind it. The page object keeps its items in a map and creates a dialog that returns a preset
// result. ShowForRecord copies the record's filled fields into the items, runs the dialog and,
// when it is confirmed, copies the items back. Tests therefore set the script and items first,
// then check the answer, the record and what the page and dialog logged.
constexpr UIExpFunc::PasswordItemIds kPasswordDialogPageItems = {311, 314, 312, 313};

// Lives in the page, set before the call and read after it: make and result steer the dialog,
// modeFlags and runs record what was done with it.
struct PasswordDialogDialogScript {
    bool make = true;
    INT_PTR result = 1;
    std::vector<std::pair<int, int>> modeFlags;
    int runs = 0;
};

class TestDialog : public UIExpFunc::IPasswordDialog {
public:
    // Holds a reference because ownership of the dialog passes to the code under test; the counts
    // must still be readable once the dialog is gone.
    explicit TestDialog(PasswordDialogDialogScript& script) : script_(script) {}
    void SetModeFlags(int first, int second) override { script_.modeFlags.emplace_back(first, second); }
    INT_PTR DoModal() override
    {
        ++script_.runs;
        return script_.result;
    }

private:
    PasswordDialogDialogScript& script_;
};

// The page object as the page line makes it: its items are a map of texts.
class TestPage : public UIExpFunc::CPasswordDialogCommon {
public:
    int Initialize(HANDLE printer) override
    {
        if (printer == nullptr)
            return 0;
        // The ids stand in the order switch, password, user name, job name, so 314 comes before
        // 312 and 313. Until this call the object keeps its common ids, 443 to 446.
        SetItems(kPasswordDialogPageItems);
        SetReady(true);
        return 1;
    }
    LONG GetDialogId() const override { return 5550; }

    PasswordDialogDialogScript dialog;
    bool settings = true;
    std::map<DWORD, std::string> items;
    std::optional<DWORD> refuseItem;
    std::vector<DWORD> switchedOn;
    LONG askedDialogId = 0;

protected:
    bool HasSettings() override { return settings; }
    std::unique_ptr<UIExpFunc::IPasswordDialog> CreateDialog(LONG dialogId) override
    {
        // Noted before the decision, so the id is known even when no dialog is made.
        askedDialogId = dialogId;
        return dialog.make ? std::make_unique<TestDialog>(dialog) : nullptr;
    }
    void SwitchOn(DWORD item) override
    {
        // The list shows how often and in what order items were switched on, which the map alone
        // would not.
        switchedOn.push_back(item);
        items[item] = "1";
    }
    int SetItemFromAnsi(DWORD item, const char* field, std::size_t size) override
    {
        // An empty optional never equals an id, so by default nothing is refused.
        if (refuseItem == item)
            return 0;
        // strnlen stops at size, so a field without a terminator is not read past its end.
        items[item] = std::string(field, strnlen(field, size));
        return 1;
    }
    int GetItemAsAnsi(DWORD item, char* field, std::size_t size) override
    {
        auto found = items.find(item);
        // An absent item and an empty one both answer 0 and leave the field as it was; the
        // clearing below happens only when there is text to copy.
        if (found == items.end() || found->second.empty())
            return 0;
        std::memset(field, 0, size);
        std::memcpy(field, found->second.data(), std::min(size, found->second.size()));
        return 1;
    }
};

class PasswordDialogTest : public ::testing::Test {
protected:
    // Initialize only compares the handle with null, so the address of any variable will do as a
    // printer.
    void SetUp() override { ASSERT_EQ(page.Initialize(&printer), 1); }

    // Fixes the logged-on user for this thread, so the name filled in when the dialog can't run is
    // known to be alice.
    ScopedThreadUser user{u"alice"};
    int printer = 0;
    TestPage page;
};

TEST_F(PasswordDialogTest, TheCommonObjectStartsWithItsOwnItemsAndNotReady)
{
    TestPage fresh;
    EXPECT_FALSE(fresh.IsReady());
    EXPECT_EQ(fresh.Items().switchItem, 443u);
    EXPECT_EQ(fresh.Items().jobPassword, 446u);
    EXPECT_EQ(fresh.Items().userName, 444u);
    EXPECT_EQ(fresh.Items().jobName, 445u);
    SJobPasswordRecord record = PasswordRecord("1234", "bob", "doc");
    // The record is complete, so the refusal comes from the object not being ready, and the dialog
    // is not run.
    EXPECT_EQ(fresh.ShowForRecord(&record), ZQ_PASSWORD_REFUSED) << "not ready";
    EXPECT_EQ(fresh.Initialize(nullptr), 0);
    EXPECT_EQ(fresh.dialog.runs, 0);
}

TEST_F(PasswordDialogTest, AConfirmedDialogHandsTheItemsBackIntoTheRecord)
{
    SJobPasswordRecord record = PasswordRecord("", "bob", "report");
    // Stands for a password typed by the user. The record's own password is empty and so isn't
    // copied over it.
    page.items[314] = "9876";
    ASSERT_EQ(page.ShowForRecord(&record), ZQ_PASSWORD_CONFIRMED);
    EXPECT_EQ(page.askedDialogId, 5550);
    EXPECT_EQ(page.dialog.modeFlags, (std::vector<std::pair<int, int>>{{1, 0}})) << "a call from outside the driver";
    EXPECT_EQ(page.switchedOn, std::vector<DWORD>{311});
    EXPECT_EQ(page.items[312], "bob");
    EXPECT_EQ(page.items[313], "report");
    EXPECT_EQ(std::string(record.jobPassword), "9876");
    EXPECT_EQ(std::string(record.userName), "bob");
    EXPECT_EQ(std::string(record.jobName), "report");
    EXPECT_EQ(record.reserved[0], 0xA5) << "the first four bytes are not the dialog's";
}

TEST_F(PasswordDialogTest, TheRecordsTextsReachTheItemsBeforeTheDialogRuns)
{
    SJobPasswordRecord record = PasswordRecord("4321", "carol", "plan");
    page.dialog.result = 2; // cancelled
    // The dialog's result is returned as it is, and the items keep the record's texts even though
    // the user cancelled.
    EXPECT_EQ(page.ShowForRecord(&record), 2);
    EXPECT_EQ(page.items[312], "carol");
    EXPECT_EQ(page.items[313], "plan");
    EXPECT_EQ(page.items[314], "4321");
    EXPECT_EQ(page.items.count(0), 0u);
}

TEST_F(PasswordDialogTest, AConfirmedDialogWithoutAPasswordAnswersRefused)
{
    SJobPasswordRecord record = PasswordRecord("", "", "");
    // The script's default result is 1, so the dialog was confirmed; the answer is still refused
    // because item 314 has no text.
    EXPECT_EQ(page.ShowForRecord(&record), ZQ_PASSWORD_REFUSED);
    EXPECT_EQ(page.dialog.runs, 1);
    EXPECT_EQ(record.jobPassword[0], '\0');
}

TEST_F(PasswordDialogTest, ACancelledDialogLeavesTheRecordUntouched)
{
    SJobPasswordRecord record = PasswordRecord("1111", "dave", "x");
    const SJobPasswordRecord before = record;
    page.items[314] = "2222";
    // None of these is 1, which confirms, or -1, which means the dialog could not run, so each
    // comes back unchanged.
    for (INT_PTR cancelled : {INT_PTR{0}, INT_PTR{2}, INT_PTR{7}}) {
        page.dialog.result = cancelled;
        EXPECT_EQ(page.ShowForRecord(&record), cancelled);
        EXPECT_TRUE(SameRecord(record, before));
    }
}

TEST_F(PasswordDialogTest, WhenTheDialogCannotRunAGivenPasswordIsKeptAndTheUserNameFilled)
{
    SJobPasswordRecord record = PasswordRecord("5555", "someone", "job");
    page.dialog.result = -1;
    EXPECT_EQ(page.ShowForRecord(&record), ZQ_PASSWORD_CONFIRMED);
    EXPECT_EQ(std::string(record.jobPassword), "5555");
    // The logged-on user replaces the name the caller gave: someone becomes alice. Password and
    // job name stay as they were.
    EXPECT_EQ(std::string(record.userName), "alice");
    EXPECT_EQ(std::string(record.jobName), "job");
}

TEST_F(PasswordDialogTest, WhenTheDialogCannotRunNoPasswordIsMadeUp)
{
    SJobPasswordRecord record = PasswordRecord("", "", "");
    const SJobPasswordRecord before = record;
    // The same failure as in the test before, but with no password given there is nothing to
    // confirm, so the user name isn't filled in either.
    page.dialog.result = -1;
    EXPECT_EQ(page.ShowForRecord(&record), ZQ_PASSWORD_REFUSED);
    EXPECT_TRUE(SameRecord(record, before)) << "no default password, no user name";
}

TEST_F(PasswordDialogTest, NothingToShowOnAnswersRefusedWithoutRunningTheDialog)
{
    SJobPasswordRecord record = PasswordRecord("1", "u", "j");
    const SJobPasswordRecord before = record;
    EXPECT_EQ(page.ShowForRecord(nullptr), ZQ_PASSWORD_REFUSED);
    page.settings = false;
    EXPECT_EQ(page.ShowForRecord(&record), ZQ_PASSWORD_REFUSED);
    // Put back so that the next refusal can only come from the dialog that isn't created.
    page.settings = true;
    page.dialog.make = false;
    EXPECT_EQ(page.ShowForRecord(&record), ZQ_PASSWORD_REFUSED);
    EXPECT_EQ(page.dialog.runs, 0);
    EXPECT_TRUE(SameRecord(record, before));
}

TEST_F(PasswordDialogTest, AFieldThatCannotReachItsItemRefusesTheDialog)
{
    for (DWORD refused : {312u, 313u, 314u}) {
        // A new page for each pass keeps the items and the run count of one refusal out of the
        // next.
        TestPage fresh;
        ASSERT_EQ(fresh.Initialize(&printer), 1);
        fresh.refuseItem = refused;
        SJobPasswordRecord record = PasswordRecord("1234", "erin", "memo");
        EXPECT_EQ(fresh.ShowForRecord(&record), ZQ_PASSWORD_REFUSED) << refused;
        EXPECT_EQ(fresh.dialog.runs, 0) << refused;
    }
    // An empty field is not copied, so it cannot fail.
    page.refuseItem = 313;
    // The job name is empty, so item 313 is never written and its refusal has no effect; the
    // password 1234 does reach item 314 and the dialog confirms.
    SJobPasswordRecord record = PasswordRecord("1234", "erin", "");
    page.items[313] = "";
    EXPECT_EQ(page.ShowForRecord(&record), ZQ_PASSWORD_CONFIRMED);
}

TEST(JobUserNameTest, TheLoggedOnUserCutToFifteenBytes)
{
    struct Case {
        const char16_t* user;
        const char* field;
    };
    // The field takes 15 bytes and a terminator: 15 letters stay whole, 26 are cut after the o,
    // and an empty user name gives a fixed default.
    for (const Case& c : {Case{u"alice", "alice"}, Case{u"abcdefghijklmno", "abcdefghijklmno"},
                          Case{u"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmno"}, Case{u"", "ORVIXUser"}}) {
        ScopedThreadUser user{c.user};
        char field[UIExpFunc::kJobUserNameField];
        // Filled with z so that a missing terminator would show up as extra letters in the
        // comparison.
        std::memset(field, 'z', sizeof(field));
        UIExpFunc::SetDefaultJobUserName(field);
        EXPECT_EQ(std::string(field), c.field);
    }
}

} // namespace
} // namespace zq::test
