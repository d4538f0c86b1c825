// A dialog of the fixture template driven through the window layer as a user
// would: a check box change committed inside an edit level with the messages
// it raises, Escape, nested modal dialogs and their edit levels, F1 help and
// usage counting, tooltips, paint without the right to change settings, and
// a modal run whose activation context fails.
#include <optional>

#include "platform/Clock.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/ui/ActivationContext.h"
#include "services/AUDFController.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/StandinJournal.h"
#include "tests/ui_framework/TestControls.h"
#include "ui/framework/TooltipHelp.h"

using namespace zq::test;

namespace {

// Runs dialogs of the fixture template modally and acts on them from inside. A test registers a
// script for a dialog id, then calls RunDialog, which runs the script while the dialog is up and
// returns once it has closed; locals captured by reference carry results out for the checks that
// follow. The scripts compare what the controls show with the values held by the data package, so
// both sides of a change are covered. Set-up must hook in the check boxes before a test opens its
// package, and a test that reads usage counters has to open through the helper that attaches the
// log.
class DialogDrivingTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        // The check boxes of the template are the tests' own; every other
        // control comes from the common table.
        TestSubManager* sub = AddSubManager(0);
        // A null answer hands the node on to the common table, so only nodes of type 5 become
        // TestCheckBox and the remaining controls are the framework's own classes.
        sub->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                              UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
            // Starts at 0 so that a read that leaves it untouched counts as "not type 5" and goes
            // to the common table.
            DWORD type = 0;
            node->GetAttribute(UIRes::USTAttr::Type, &type);
            if (type != 5)
                return nullptr;
            return std::make_unique<TestCheckBox>(dialog, node, p);
        };
    }
    void TearDown() override
    {
        // These three settings outlast a test, so they are put back here and not only in the test
        // bodies: a failed ASSERT returns early and would carry a fake clock or a forced failure
        // into the next test.
        zq::ui::SetActivationFailure(false);
        zq::SetFakeClock(std::nullopt);
        SetDoubleClickTime(500);
        FrameworkFixture::TearDown();
    }
    void OpenWithStore()
    {
        // The order matters: Attach takes *data, which is dereferenced only after Open has
        // succeeded.
        ASSERT_TRUE(Open(DialogModelSections()));
        ASSERT_NO_FATAL_FAILURE(usage.Attach(printer, *data, framePaths));
    }
    long long Counter(const char16_t* eventName) { return usage.Count(eventName); }
    // Reads the engine's side of a setting. Checked reads the control's side, and a test needs
    // both to see that they agree.
    DWORD Value(DWORD fid) { return data->GetItemValue(fid, 0); }
    static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    // Rests the mouse on the control and presses F1 in its dialog.
    static void HelpOver(HWND dialog, int id)
    {
        // The mouse has to rest on the control before the key is sent, because F1 picks its topic
        // from what lies under the mouse and shows nothing over an empty spot.
        zq::ui::RestMouse(GetDlgItem(dialog, id));
        zq::ui::PressKey(dialog, VK_F1);
    }

    // Filled only after OpenWithStore; tests that call Open directly do not read Counter.
    UsageLog usage;
};

} // namespace

TEST_F(DialogDrivingTest, CheckBoxChangeIsCommittedAndRolledBackByTheAnswer)
{
    OpenWithStore();
    bool ran = false;
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        // Checked after the run. Without it, a script that was not called would leave its
        // expectations untested and the test could still pass.
        ran = true;
        UIProc::CDialogCommon* object = DialogOf(dialog);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetEditLevel(), 1) << "a dialog without parent runs at level 1";
        EXPECT_FALSE(Checked(dialog, 601));
        // The first message asks; No rolls the change back and the second
        // message is not shown.
        zq::ui::QueueMessageBoxAnswer(IDNO);
        // The box is raised and answered inside this call, so the answer has to be queued before
        // it, and the results can be checked directly after it.
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 601)));
        // A reference to the live list, not a copy: after ClearMessageBoxes the same name shows
        // the boxes of the second click.
        const auto& boxes = zq::ui::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, u"Colour needs the plain paper. Change the paper?");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(boxes[0].owner, dialog);
        EXPECT_EQ(Value(40), 0u);
        EXPECT_EQ(Value(45), 1u) << "the paper that gave way is back";
        EXPECT_FALSE(Checked(dialog, 601)) << "the control shows the engine's state again";
        // The probe opens a level of its own to see which number it gets, so it must be closed
        // again before the next click starts another change.
        EXPECT_EQ(manager->BeginEditLevel(0, 1), 1) << "the change's level was ended";
        manager->EndEditLevel(0);

        // Yes keeps the change; the second message follows.
        zq::ui::ClearMessageBoxes();
        // One answer is enough for the two boxes that follow: the question takes it, and the
        // second box only informs.
        zq::ui::QueueMessageBoxAnswer(IDYES);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 601)));
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, u"The paper was changed.");
        EXPECT_EQ(Value(40), 1u);
        EXPECT_EQ(Value(45), 2u);
        EXPECT_TRUE(Checked(dialog, 601));

        // Escape reaches the Cancel button although its id is 1604.
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), 600), IDCANCEL);
    EXPECT_TRUE(ran);
    // The second click had already been committed, with 40 at 1 and 45 at 2. Cancel still takes
    // both back, because that commit went into the dialog's own level 1.
    EXPECT_EQ(Value(40), 0u) << "the cancelled dialog leaves the settings as they were";
    EXPECT_EQ(Value(45), 1u);
    // The count is 2 and not 1 because the click answered with No is counted as well; the rollback
    // covers settings, not the usage log.
    EXPECT_EQ(Counter(u"ColourClick"), 2) << "each handled click counts the control's log entry";
}

TEST_F(DialogDrivingTest, EnterEndsWithOKAndKeepsTheChange)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        zq::ui::QueueMessageBoxAnswer(IDYES);
        zq::ui::ClickButton(GetDlgItem(dialog, 601));
        zq::ui::PressKey(dialog, VK_RETURN);
    });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), 600), IDOK);
    // The counterpart of Escape in the test above: the same click survives when the dialog ends
    // with OK. The value 1 also shows that the script ran.
    EXPECT_EQ(Value(40), 1u);
}

TEST_F(DialogDrivingTest, NestedDialogsRunOneLevelDeeperAndCancelOnlyTheirOwnLevel)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    std::vector<int> levels;
    // Each script calls this first, so the numbers land in the order in which the dialogs open.
    const auto level = [&](HWND dialog) { levels.push_back(DialogOf(dialog)->GetEditLevel()); };
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        level(dialog);
        // Opens dialog 610 modally, so this call returns only after the whole chain 610, 620, 630
        // has closed. The Escape on the next line therefore reaches 600 when it is the top dialog
        // again.
        zq::ui::ClickButton(GetDlgItem(dialog, 603));
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    zq::ui::SetDialogScript(610, [&](HWND dialog) {
        level(dialog);
        zq::ui::ClickButton(GetDlgItem(dialog, 611));
        zq::ui::ClickButton(GetDlgItem(dialog, 612));
        // Dialogs 620 and 630 have opened and closed by now; the change made at level 2 before
        // them is untouched.
        EXPECT_EQ(Value(41), 1u);
        zq::ui::ClickButton(GetDlgItem(dialog, 1)); // OK keeps 41
    });
    zq::ui::SetDialogScript(620, [&](HWND dialog) {
        level(dialog);
        zq::ui::ClickButton(GetDlgItem(dialog, 621));
        EXPECT_EQ(Value(42), 1u);
        // Runs dialog 630 to its end. Its script sets 43 to 1 and leaves through button 1633, so
        // the 0 read on the next line is the result of undoing level 4 alone.
        zq::ui::ClickButton(GetDlgItem(dialog, 622));
        EXPECT_EQ(Value(43), 0u) << "the level-4 dialog's change was undone";
        EXPECT_EQ(Value(42), 1u) << "the level-3 change stays";
        EXPECT_TRUE(Checked(dialog, 621));
        zq::ui::ClickButton(GetDlgItem(dialog, 1623));
    });
    zq::ui::SetDialogScript(630, [&](HWND dialog) {
        level(dialog);
        zq::ui::ClickButton(GetDlgItem(dialog, 631));
        EXPECT_EQ(Value(43), 1u);
        zq::ui::ClickButton(GetDlgItem(dialog, 1633));
    });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), 600), IDCANCEL);
    // Also proves that the four scripts ran, once each: a dialog that failed to open would leave a
    // gap or a shorter list.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 4}));
    // OK in dialog 610 passed the value 1 on to level 1 and did not make it final, so Escape in
    // dialog 600 still removes it.
    EXPECT_EQ(Value(41), 0u) << "the outermost Cancel undoes everything";
    EXPECT_EQ(Value(42), 0u);
}

TEST_F(DialogDrivingTest, HelpKeyShowsTheControlsTopicAndCountsIt)
{
    OpenWithStore();
    std::vector<std::string> journal;
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        HelpOver(dialog, 602);
        HelpOver(dialog, 606); // out of reach while colour is off: the buddy's topic
        zq::ui::RestMouse(dialog, POINT{390, 5});
        zq::ui::PressKey(dialog, VK_F1); // no control there: nothing
        // Copied while the dialog is still open, so the list holds just what the key presses
        // caused.
        journal = StandinJournal("helpmodule");
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), 600);
    // Three key presses but two requests: entry 0 comes before them, entries 1 and 2 are the two
    // controls, and F1 over the empty spot adds none.
    ASSERT_EQ(journal.size(), 3u);
    // The request record: size 32, the topic, the help type (0), mode 1.
    EXPECT_EQ(journal[1], "show 1 20000000"
                          "ca190000"
                          "00000000"
                          "0100" +
                              std::string(36, '0'));
    // 23 characters cover "show 1 " (7) plus size and topic (8 + 8); cf190000 is 0x19cf = 6607.
    EXPECT_EQ(journal[2].substr(0, 23), "show 1 20000000cf190000") << "topic 6607 of the node naming 606 its buddy";
    EXPECT_EQ(Counter(u"HelpClick"), 2);
}

TEST_F(DialogDrivingTest, RightClickOffersContextHelp)
{
    OpenWithStore();
    zq::ui::ClearMenus();
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        // The menu is answered inside RightClick, so the choice has to be waiting beforehand.
        zq::ui::QueueMenuChoice(1);
        zq::ui::RightClick(GetDlgItem(dialog, 603));
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), 600);
    ASSERT_EQ(zq::ui::ShownMenus().size(), 1u);
    const std::vector<std::string> journal = StandinJournal("helpmodule");
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].substr(0, 23), "show 1 20000000cb190000") << "topic 6603";
    EXPECT_EQ(Counter(u"HelpClick"), 1);
}

TEST_F(DialogDrivingTest, EveryChildShowsItsTipAndTheTipPopsOnTheClock)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    // Set before the dialog exists, so that the tip's times are measured on the fake clock from
    // the start.
    zq::SetFakeClock(5'000'000);
    SetDoubleClickTime(500);
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        UIProc::CTooltipHelp* help = DialogOf(dialog)->GetTooltip();
        ASSERT_NE(help, nullptr);
        HWND tip = help->GetTooltipWindow();
        // 20 double-click times of 500 ms give 10000 ms; the steps of 9999 and 1 further down rest
        // on this product.
        EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 10000);
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!(GetWindowLongW(child, GWL_STYLE) & WS_CHILD))
                continue; // the tooltip itself, owned by the dialog
            // The tool's id is the child's window handle, not its control id. No value means the
            // child is not a tool at all, while an empty string means a tool without text.
            const auto text = zq::ui::HoverTool(tip, dialog, reinterpret_cast<UINT_PTR>(child));
            ASSERT_TRUE(text.has_value()) << "every child is a tool: " << GetDlgCtrlID(child);
            if (GetDlgCtrlID(child) == 601)
                EXPECT_EQ(*text, u"Print in colour or in black and white.") << "by its tooltip id";
            else
                EXPECT_EQ(*text, u"") << "no tooltip id, no text: " << GetDlgCtrlID(child);
        }
        zq::ui::RestMouse(GetDlgItem(dialog, 601));
        EXPECT_TRUE(IsWindowVisible(tip));
        MSG msg;
        zq::AdvanceFakeClock(9999);
        // Advancing the clock alone changes nothing visible; the due timer message has to be
        // fetched and dispatched. At 9999 ms the tip must still stand, and one more millisecond
        // reaches 10000 and hides it.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        EXPECT_TRUE(IsWindowVisible(tip));
        zq::AdvanceFakeClock(1);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        EXPECT_FALSE(IsWindowVisible(tip)) << "auto-pop after 20 double-click times";
        zq::ui::MoveMouseAway();
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    manager->RunDialog(nullptr, package.get(), 600);
}

TEST_F(DialogDrivingTest, WithoutTheRightToChangeSettingsEveryPaintDisablesTheControls)
{
    // Set before Open, so that the package is opened without the right.
    mayChange = 0;
    ASSERT_TRUE(Open(DialogModelSections()));
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 601))) << "the refresh enabled it";
        SendMessageW(dialog, WM_PAINT, 0, 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 601)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1604)));
        // Asks for another refresh, which enables the controls again. The disabling is therefore
        // not lasting and has to be repeated by each paint.
        SendMessageW(dialog, WM_USER, 2, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 601)));
        SendMessageW(dialog, WM_PAINT, 0, 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 601))) << "again at the next paint";
        // The paint has disabled button 1604 too, so the script ends the dialog directly and not
        // through Escape.
        EndDialog(dialog, IDCANCEL);
    });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), 600), IDCANCEL);
}

TEST_F(DialogDrivingTest, FailedActivationContextGivesMinusOneAndClosesTheLevel)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    bool ran = false;
    zq::ui::SetDialogScript(600, [&](HWND) { ran = true; });
    zq::ui::SetActivationFailure(true);
    // -1 keeps the failure apart from IDOK and IDCANCEL, which callers take as the user's answer.
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), 600), -1);
    EXPECT_FALSE(ran) << "no window";
    zq::ui::SetActivationFailure(false);
    // A level left open by the failed run would make this probe return a higher number than 1.
    EXPECT_EQ(manager->BeginEditLevel(1, 1), 1) << "the dialog's level was closed";
    EXPECT_EQ(zq::ui::ActiveActivationContexts(), 0u);
}

TEST_F(DialogDrivingTest, RightToLeftLayoutFindsTheControlAtTheMirroredPoint)
{
    ASSERT_TRUE(Open(DialogModelSections()));
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        UIProc::CDialogCommon* object = DialogOf(dialog);
        RECT check{};
        GetWindowRect(GetDlgItem(dialog, 601), &check);
        RECT window{};
        GetWindowRect(dialog, &window);
        const POINT centre{(check.left + check.right) / 2, (check.top + check.bottom) / 2};
        EXPECT_EQ(object->ControlIdAtPoint(centre), 601u);
        SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        const LONG width = window.right - window.left;
        // Reflects x within the window: with left 100, width 400 and centre x 150 this gives 100 +
        // 400 - 50 = 450. y stays, as only the horizontal axis is mirrored.
        const POINT mirrored{window.left + width - (centre.x - window.left), centre.y};
        EXPECT_EQ(object->ControlIdAtPoint(mirrored), 601u);
        // Holds only while control 601 lies off the window's vertical middle line; on that line
        // both points would be the same.
        EXPECT_NE(object->ControlIdAtPoint(centre), 601u);
        EndDialog(dialog, IDCANCEL);
    });
    manager->RunDialog(nullptr, package.get(), 600);
}
