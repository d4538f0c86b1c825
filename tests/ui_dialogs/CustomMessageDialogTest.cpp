// The custom message dialog and the message function around it: suppressed
// messages answer without a window, system boxes read right to left when
// their texts do, the buttons answer by button type (Escape like the second
// button), the dialog sizes itself to its text and stands centred on the
// screen of the window in front, and its check box writes the user's choice.
#include "tests/ui_dialogs/MessageDialogFixture.h"

#include "ui/dialogs/DialogCustomMessage.h"
#include "ui/dialogs/MessageNotShowFlags.h"

namespace zq::test {
namespace {

// Shows messages, plays the user's part and checks the answers, the layout and the stored choice
// not to show a message again. Show runs one message description with a script and counts the
// windows that open, while tests that go by message id call the manager's ShowMessage. System
// boxes run no script: zq::ui takes queued answers for them and records what was shown. The choice
// is kept as a user value named after the message id, so a value set in one step decides whether a
// later message appears.
class CustomMessageDialogTest : public MessageDialogFixture {
protected:
    void SetUp() override
    {
        MessageDialogFixture::SetUp();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // an open model.
        ASSERT_TRUE(OpenWith(DialogModelSections()));
    }

    // Shows the description; the script sees the dialog window.
    int Show(const DataMgr::MessageDescription& info, std::function<void(HWND)> script)
    {
        // The script is captured by copy, because the registered lambda can outlive the parameter.
        // The count is reached through the fixture and rises before the script runs.
        zq::ui::SetDialogScript(kCustomMessageDialog, [&, script](HWND dialog) {
            ++shown;
            script(dialog);
        });
        UIProc::CMessageDlg message(package.get());
        return message.Show(nullptr, &info);
    }

    // Show never resets this, so a test compares it with the total of its calls or sets it to 0
    // itself.
    int shown = 0;
};

TEST_F(CustomMessageDialogTest, ASuppressedCustomMessageAnswersTwoWithoutAWindowASystemBoxShowsAnyway)
{
    SetUserValue(u"200", 1);
    // A suppressed custom message answers IDCANCEL, which is 2, as if the user had dismissed it.
    EXPECT_EQ(manager->ShowMessage(200, nullptr, package.get(), {}, 0, 0, nullptr, nullptr), IDCANCEL);
    EXPECT_EQ(shown, 0);

    SetUserValue(u"202", 1);
    // The answer is queued first because the box is answered during the call. The same value 1
    // that silenced message 200 has no effect on 202, which is a system box.
    zq::ui::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(manager->ShowMessage(202, nullptr, package.get(), {}, 0, 0, nullptr, nullptr), IDOK);
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"Colour was switched off.");
}

TEST_F(CustomMessageDialogTest, AnyOtherSuppressionValueShowsTheMessage)
{
    // Only the value 1 suppresses a message. 0, 2 and the largest DWORD all have to let it
    // through.
    for (DWORD value : {0u, 2u, 0xFFFFFFFFu}) {
        SetUserValue(u"200", value);
        shown = 0;
        zq::ui::SetDialogScript(kCustomMessageDialog, [&](HWND dialog) {
            ++shown;
            EXPECT_EQ(zq::ui::WindowText(dialog), u"Messages");
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, 4092)), u"Colour was switched off.");
            // Control 4094 is the first button, here the one that answers IDYES. 4091 is the icon,
            // 4092 the text, 4093 the check box and 4095 the second button.
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 4094)));
        });
        EXPECT_EQ(manager->ShowMessage(200, nullptr, package.get(), {}, 0, 0, nullptr, nullptr), IDYES) << value;
        EXPECT_EQ(shown, 1) << value;
    }
}

TEST_F(CustomMessageDialogTest, RightToLeftCaptionsAndTextsGiveRightToLeftSystemBoxes)
{
    struct Case {
        std::u16string caption;
        std::u16string text;
        bool rightToLeft;
    };
    // Either the caption or the text is enough, and a single Hebrew letter within an English
    // sentence already counts.
    const Case cases[] = {
        {u"\u0631\u0633\u0627\u0644\u0629", u"Plain text", true}, // Arabic caption
        {u"\u05d4\u05d5\u05d3\u05e2\u05d4", u"Plain text", true}, // Hebrew caption
        {u"Caption", u"One \u05d0 in the text", true},
        {u"Caption", u"Plain text", false},
    };
    for (const Case& c : cases) {
        // The record of shown boxes is emptied for each case, so that entry 0 is the box of this
        // one.
        zq::ui::ClearMessageBoxes();
        DataMgr::MessageDescription info;
        info.title = c.caption;
        info.text = c.text;
        info.style = MB_OK | MB_ICONWARNING;
        UIProc::CMessageDlg message(package.get());
        EXPECT_EQ(message.Show(nullptr, &info), IDOK);
        ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
        // The comparison is for equality, so both reading flags have to come together, the
        // caller's style has to survive and no other flag may appear.
        const UINT expected = MB_OK | MB_ICONWARNING | (c.rightToLeft ? MB_RTLREADING | MB_RIGHT : 0);
        EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].type, expected) << zq::WideToUtf8(c.text);
    }
}

TEST_F(CustomMessageDialogTest, YesNoButtonsAnswerSixAndSevenAndEscapeSeven)
{
    const DataMgr::MessageDescription info = CustomMessage(5, true);
    EXPECT_EQ(Show(info,
                   [](HWND dialog) {
                       EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, 4094)), u"Yes");
                       EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, 4095)), u"No");
                       zq::ui::ClickButton(GetDlgItem(dialog, 4094));
                   }),
              IDYES);
    EXPECT_EQ(Show(info, [](HWND dialog) { zq::ui::ClickButton(GetDlgItem(dialog, 4095)); }), IDNO);
    // Escape stands for the second button, so with Yes and No it answers 7 and not IDCANCEL.
    EXPECT_EQ(Show(info, [](HWND dialog) { zq::ui::PressKey(dialog, VK_ESCAPE); }), IDNO);
    EXPECT_EQ(shown, 3);
}

TEST_F(CustomMessageDialogTest, OneButtonTypesShowOneCentredButtonAndEscapeAnswersTwo)
{
    struct Case {
        DWORD type;
        const char16_t* label;
    };
    for (const Case& c : {Case{0, u"OK"}, Case{2, u"Close"}}) {
        EXPECT_EQ(Show(CustomMessage(c.type, false),
                       [&](HWND dialog) {
                           HWND first = GetDlgItem(dialog, 4094);
                           EXPECT_TRUE(IsWindowVisible(first));
                           // The second button still exists in one-button types; it is hidden.
                           EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 4095)));
                           EXPECT_EQ(zq::ui::WindowText(first), c.label);
                           RECT client{};
                           GetClientRect(dialog, &client);
                           const RECT button = ItemRect(dialog, 4094);
                           // The client area starts at 0, so its right edge is its width. With a
                           // width of 300 and a button of 80, the left edge has to be at 110.
                           EXPECT_EQ(button.left, (client.right - (button.right - button.left)) / 2);
                           zq::ui::PressKey(dialog, VK_ESCAPE);
                       }),
                  IDCANCEL)
            << c.type;
    }
    // A click on the single button answers IDOK, unlike Escape, which answered IDCANCEL above.
    EXPECT_EQ(Show(CustomMessage(0, false), [](HWND dialog) { zq::ui::ClickButton(GetDlgItem(dialog, 4094)); }), IDOK);
}

TEST_F(CustomMessageDialogTest, TwoButtonTypesLabelBothButtonsSideBySide)
{
    struct Case {
        DWORD type;
        const char16_t* first;
        const char16_t* second;
    };
    // These types all have Cancel as their second button, so a click on 4095 gives IDCANCEL for
    // each.
    const Case cases[] = {
        {1, u"OK", u"Cancel"}, {3, u"Close", u"Cancel"}, {4, u"Continue", u"Cancel"}, {6, u"Apply", u"Cancel"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Show(CustomMessage(c.type, false),
                       [&](HWND dialog) {
                           EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, 4094)), c.first);
                           EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, 4095)), c.second);
                           EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 4095)));
                           const RECT first = ItemRect(dialog, 4094);
                           const RECT second = ItemRect(dialog, 4095);
                           // The strict comparison demands a space between the buttons, and the
                           // equal tops put them on one line.
                           EXPECT_LT(first.right, second.left);
                           EXPECT_EQ(first.top, second.top);
                           zq::ui::ClickButton(GetDlgItem(dialog, 4095));
                       }),
                  IDCANCEL)
            << c.type;
    }
}

TEST_F(CustomMessageDialogTest, WithoutTheCheckBoxTheButtonsSitHigherByItsGap)
{
    RECT withBox{}, withoutBox{}, windowWith{}, windowWithout{};
    int gap = 0;
    Show(CustomMessage(1, true), [&](HWND dialog) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 4093)));
        withBox = ItemRect(dialog, 4094);
        // The gap runs from the top of the check box to the top of the buttons. If these were at
        // 60 and 85, the gap would be 25, and without the box the buttons would stand at 60 in a
        // window 25 lower in height.
        gap = withBox.top - ItemRect(dialog, 4093).top;
        GetWindowRect(dialog, &windowWith);
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    Show(CustomMessage(1, false), [&](HWND dialog) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 4093)));
        withoutBox = ItemRect(dialog, 4094);
        GetWindowRect(dialog, &windowWithout);
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    // Both rectangles are filled inside the scripts, so the comparison means something only if
    // both dialogs opened.
    ASSERT_EQ(shown, 2);
    EXPECT_GT(gap, 0);
    EXPECT_EQ(withBox.top - withoutBox.top, gap);
    // The window has to shrink by the same amount as the buttons move, which keeps the margin
    // below them.
    EXPECT_EQ((windowWith.bottom - windowWith.top) - (windowWithout.bottom - windowWithout.top), gap);
}

TEST_F(CustomMessageDialogTest, ALongTextGrowsTheDialogAndKeepsItCentredOnTheMonitorInFront)
{
    // A second monitor right of the primary one, its work area below a bar.
    const RECT secondWork{1920, 40, 3200, 1024};
    // Each entry gives the full area, the work area and whether the monitor is the primary one.
    zq::ui::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}, {{1920, 0, 3200, 1024}, secondWork, false}});
    HWND front = CreateWindowExW(0, u"Static", u"front", WS_POPUP | WS_VISIBLE, 2200, 200, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(front, nullptr);
    // The dialogs are shown without a parent, so the window in front is what selects the monitor.
    // This one spans 2200 to 2500 and lies wholly on the second.
    SetForegroundWindow(front);

    RECT shortWindow{}, longWindow{}, shortText{}, longText{};
    Show(CustomMessage(1, true, u"Short."), [&](HWND dialog) {
        GetWindowRect(dialog, &shortWindow);
        shortText = ItemRect(dialog, 4092);
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    // Two lines of 120 wide letters stretch the dialog sideways, and five lines in all make it
    // taller.
    const std::u16string longLine(120, u'W');
    Show(CustomMessage(1, true, longLine + u"\n" + longLine + u"\nthird line\nfourth line\nfifth line"),
         [&](HWND dialog) {
             GetWindowRect(dialog, &longWindow);
             longText = ItemRect(dialog, 4092);
             zq::ui::PressKey(dialog, VK_ESCAPE);
         });
    // The helper window goes before the fatal check, so a failure there does not leave it behind.
    DestroyWindow(front);
    ASSERT_EQ(shown, 2);
    EXPECT_GT(longWindow.right - longWindow.left, shortWindow.right - shortWindow.left);
    EXPECT_GT(longWindow.bottom - longWindow.top, shortWindow.bottom - shortWindow.top);
    EXPECT_GT(longText.right - longText.left, shortText.right - shortText.left);
    EXPECT_GT(longText.bottom - longText.top, shortText.bottom - shortText.top);
    for (const RECT& window : {shortWindow, longWindow}) {
        // The centre of the work area is 2560 across and 532 down. The centre of the full monitor
        // would be 512 down, so a tolerance of 1 tells the two apart while allowing for the
        // rounding of odd sizes.
        EXPECT_LE(std::abs((window.left + window.right) / 2 - (secondWork.left + secondWork.right) / 2), 1);
        EXPECT_LE(std::abs((window.top + window.bottom) / 2 - (secondWork.top + secondWork.bottom) / 2), 1);
    }
}

TEST_F(CustomMessageDialogTest, OnThePrimaryMonitorTheDialogIsCentredOnTheDesktop)
{
    RECT window{}, desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    Show(CustomMessage(0, false), [&](HWND dialog) {
        GetWindowRect(dialog, &window);
        zq::ui::PressKey(dialog, VK_ESCAPE);
    });
    // Halving an odd width or height rounds, so the centres may differ by one pixel.
    EXPECT_LE(std::abs((window.left + window.right) / 2 - (desktop.left + desktop.right) / 2), 1);
    EXPECT_LE(std::abs((window.top + window.bottom) / 2 - (desktop.top + desktop.bottom) / 2), 1);
}

TEST_F(CustomMessageDialogTest, TheIconIsTheSystemIconOfTheIdAndATallIconCentresTheText)
{
    struct Case {
        LONG id;
        LPCWSTR system;
    };
    // The negative ids run warning, information, question, error, and the expected icons follow
    // that order.
    const Case cases[] = {{-1, IDI_WARNING}, {-2, IDI_INFORMATION}, {-3, IDI_QUESTION}, {-4, IDI_ERROR}};
    for (const Case& c : cases) {
        Show(CustomMessage(0, false, u"One line.", c.id), [&](HWND dialog) {
            HWND icon = GetDlgItem(dialog, 4091);
            // Loading a system icon without a module gives a shared handle, so comparing handles
            // is enough to identify the icon.
            EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)), LoadIconW(nullptr, c.system));
            const RECT iconRect = ItemRect(dialog, 4091);
            EXPECT_EQ(iconRect.right - iconRect.left, GetSystemMetrics(SM_CXICON));
            EXPECT_EQ(iconRect.bottom - iconRect.top, GetSystemMetrics(SM_CYICON));
            // The one-line text stands level with the icon's middle.
            const RECT text = ItemRect(dialog, 4092);
            // One line is lower than the icon, so centring has to push the text below the icon's
            // top edge.
            EXPECT_GT(text.top, iconRect.top);
            zq::ui::PressKey(dialog, VK_ESCAPE);
        });
    }
    // A shared system icon is still there after the dialog.
    EXPECT_TRUE(DestroyIcon(LoadIconW(nullptr, IDI_ERROR)));
}

TEST_F(CustomMessageDialogTest, TheCheckBoxWritesTheChoiceAtOnceWhateverButtonEnds)
{
    Show(CustomMessage(5, true), [&](HWND dialog) {
        zq::ui::ClickButton(GetDlgItem(dialog, 4093));
        // The value is read while the dialog is still open, so each click must have been written
        // at once: 1, then 0, then 1 again.
        EXPECT_EQ(UserValue(u"200"), 1);
        zq::ui::ClickButton(GetDlgItem(dialog, 4093));
        EXPECT_EQ(UserValue(u"200"), 0);
        zq::ui::ClickButton(GetDlgItem(dialog, 4093));
        zq::ui::ClickButton(GetDlgItem(dialog, 4095));
    });
    EXPECT_EQ(UserValue(u"200"), 1) << "No does not take the choice back";
    // The value left at 1 suppresses this message before a window opens, so the empty script never
    // has to close anything.
    EXPECT_EQ(Show(CustomMessage(5, true), [](HWND) {}), IDCANCEL);
    EXPECT_EQ(shown, 1) << "the suppressed message opened no window";
}

TEST_F(CustomMessageDialogTest, WithoutTheDialogOrItsIdsNothingIsShown)
{
    UIProc::CMessageDlg message(package.get());
    // With no description, or with no package as below, the answer is IDCANCEL.
    EXPECT_EQ(message.Show(nullptr, nullptr), IDCANCEL);
    UIProc::CMessageDlg noPackage(nullptr);
    const DataMgr::MessageDescription info = CustomMessage(0, false);
    EXPECT_EQ(noPackage.Show(nullptr, &info), IDCANCEL);

    UIProc::CFactoryRegistry bare;
    // An empty registry takes the place of the manager's factories, so there is nothing to make
    // the dialog. The second swap puts the originals back before the fixture is torn down.
    std::swap(bare, manager->Factories());
    EXPECT_EQ(Show(info, [](HWND) {}), IDCANCEL) << "no custom message maker";
    std::swap(bare, manager->Factories());
    EXPECT_EQ(shown, 0);
}

TEST_F(CustomMessageDialogTest, ClearingRemovesTheValuesOfTheTemplatesMessagesOnly)
{
    for (const char16_t* name : {u"24", u"200", u"203", u"999"})
        SetUserValue(name, 1);
    // The ids come back in numeric order; sorted as text, 24 would stand after 203.
    EXPECT_EQ(UIProc::SuppressedMessageIds(u"ORVIX Universal Driver"), (std::vector<DWORD>{24, 200, 203, 999}));
    // The result tells success and is no count: 24, 200 and 203 all disappear, yet it is 1.
    // Without data it is 0.
    EXPECT_EQ(UIProc::ClearAllMessageNotShowFlags(data), 1);
    // UserValue gives -1 for a value that does not exist, as distinct from a stored 0.
    EXPECT_EQ(UserValue(u"200"), -1);
    EXPECT_EQ(UserValue(u"24"), -1);
    EXPECT_EQ(UserValue(u"999"), 1) << "no message of this template";
    EXPECT_EQ(UIProc::SuppressedMessageIds(u"ORVIX Universal Driver"), (std::vector<DWORD>{999}));
    EXPECT_EQ(UIProc::ClearAllMessageNotShowFlags(nullptr), 0);
}

TEST_F(CustomMessageDialogTest, TheSuppressionKeyNeedsADriverNameThatFits)
{
    EXPECT_EQ(UIProc::MessageNotShowKey(u""), u"");
    // A name too long for the key gives an empty key, just as an empty name does, and not a
    // shortened one that might match another driver.
    EXPECT_EQ(UIProc::MessageNotShowKey(std::u16string(240, u'x')), u"");
    EXPECT_EQ(UIProc::MessageNotShowKey(u"D"), u"SOFTWARE\\ORVIX\\PRINTER\\D");
    EXPECT_FALSE(UIProc::WriteMessageNotShowFlag(u"", 200, 1));
    // Without a usable key nothing can be stored, and the message counts as shown, so a driver
    // without a name never loses a message.
    EXPECT_EQ(UIProc::IsMessageShown(u"", 200), 1);
}

} // namespace
} // namespace zq::test
