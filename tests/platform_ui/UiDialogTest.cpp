// Dialog manager and resources: templates from resource modules, the
// creation sequence, modal dialogs run by scripts (nested ones too), dialog
// item helpers, keyboard handling and message boxes.
#include "tests/platform_ui/UiTestFixture.h"

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

// Loads strings, binary data and dialog templates from the test module, then runs dialogs made
// from them. Modeless dialogs are opened with the recorder and checked through the messages it
// saw. Modal ones use EndOnCommand as their procedure and need a script, set for a template id or
// queued, that plays the user, because without one nothing would end them. Message boxes take
// queued answers in the same way and are recorded. The last test runs the resource compiler as a
// separate program on faulty input.
class UiDialogTest : public UiTest {};

// Builds the text from the length LoadStringW answers and not from the terminator. A missing
// string has length 0 and so comes back empty, whatever the buffer held before.
std::u16string LoadText(HINSTANCE module, UINT id)
{
    WCHAR buffer[64] = {u'x'};
    int n = LoadStringW(module, id, buffer, 64);
    return std::u16string(buffer, static_cast<std::size_t>(n));
}

TEST_F(UiDialogTest, StringsFollowTheThreadLanguageWithFallbacks)
{
    struct Case {
        LANGID language;
        std::u16string text;
    };
    // The low ten bits of a language id name the language without its region. 0x0407 and 0x0807
    // both give 7 there, so the Swiss id finds the German table.
    const Case cases[] = {
        {0x0409, u"English one"},
        {0x0407, u"Deutsch eins"},
        {0x0807, u"Deutsch eins"}, // Swiss German: German
        {0x040C, u"Neutral one"},  // no French table: the neutral one
    };
    for (const Case& c : cases) {
        SetThreadUILanguage(c.language);
        EXPECT_EQ(LoadText(Module(), 1), c.text) << std::hex << c.language;
    }
    // The loop ended on French, so English is set again for the checks below.
    SetThreadUILanguage(0x0409);
    EXPECT_EQ(LoadText(Module(), 2), u"Tab\there \"quoted\"");
    // String tables are stored in blocks of 16 ids. 17 lies in the block from 16 to 31, so the
    // fallback to the neutral table happens although English has a block for the ids 1 and 2.
    EXPECT_EQ(LoadText(Module(), 17), u"Neutral seventeen") << "another block, only in the neutral table";
}

TEST_F(UiDialogTest, MissingAndEmptyStringsLoadNothing)
{
    WCHAR buffer[8] = {u'x', u'x'};
    EXPECT_EQ(LoadStringW(Module(), 3, buffer, 8), 0);
    // The buffer began with "x", so this shows that a failed load still writes a terminator.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(LoadStringW(Module(), 18, buffer, 8), 0);
    EXPECT_EQ(LoadStringW(Module(), 999, buffer, 8), 0);
    // Cut to the buffer, always terminated.
    SetThreadUILanguage(0x0409);
    // The size counts the terminator, so four places hold three characters, "Eng".
    EXPECT_EQ(LoadStringW(Module(), 1, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"Eng");
    // A zero size gives a pointer to the text in the module.
    const WCHAR* direct = nullptr;
    // With size 0 the buffer argument is taken as the address of a pointer. The text it then
    // points to need not end in a terminator, so the answered length of 11 must bound the read.
    EXPECT_EQ(LoadStringW(Module(), 1, reinterpret_cast<LPWSTR>(&direct), 0), 11);
    EXPECT_EQ(std::u16string(direct, 11), u"English one");
}

TEST_F(UiDialogTest, BinaryResourcesAreFoundByTypeAndId)
{
    HRSRC res = FindResourceW(Module(), MAKEINTRESOURCEW(500), RT_RCDATA);
    ASSERT_NE(res, nullptr);
    std::string expected = ReadFileBytes(ZQ_TEST_DATA_DIR "/ui/blob.bin");
    // Asserted before the data is read, since the comparison below takes expected.size() bytes
    // from the resource and must not run past its end.
    ASSERT_EQ(SizeofResource(Module(), res), expected.size());
    const char* data = static_cast<const char*>(LockResource(LoadResource(Module(), res)));
    EXPECT_EQ(std::string(data, expected.size()), expected);
    EXPECT_NE(FindResourceW(Module(), u"#500", RT_RCDATA), nullptr) << "a text name #n names the number n";
    EXPECT_EQ(FindResourceW(Module(), MAKEINTRESOURCEW(501), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The id exists here but the type does not, which gives a different error from a missing id of
    // a known type.
    EXPECT_EQ(FindResourceW(Module(), MAKEINTRESOURCEW(500), MAKEINTRESOURCEW(77)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // This call takes the type before the name, the other way round from FindResourceW. It asks
    // for exactly one language and does not fall back to another.
    EXPECT_EQ(FindResourceExW(Module(), RT_RCDATA, MAKEINTRESOURCEW(500), 0x0409), nullptr);
}

TEST_F(UiDialogTest, CreationSetsTheFontBeforeInitDialogAndLaysOutInDialogUnits)
{
    HWND dialog = OpenControls(rec);
    ASSERT_NE(dialog, nullptr);
    ASSERT_GE(rec.seen.size(), 2u);
    // The font comes first, so a handler of WM_INITDIALOG already finds it set.
    EXPECT_EQ(rec.seen[0].message, static_cast<UINT>(WM_SETFONT));
    auto init = std::find_if(rec.seen.begin(), rec.seen.end(),
                             [](const SeenMessage& m) { return m.message == WM_INITDIALOG; });
    ASSERT_NE(init, rec.seen.end());
    // OpenControls passes the recorder's address as the creation parameter, and WM_INITDIALOG
    // delivers it.
    EXPECT_EQ(init->lParam, reinterpret_cast<LPARAM>(&rec));
    EXPECT_EQ(reinterpret_cast<HWND>(init->wParam), GetDlgItem(dialog, IDOK)) << "the first tab stop";
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK)) << "WM_INITDIALOG answered TRUE";
    EXPECT_EQ(zq::ui::WindowText(dialog), u"Controls");
    // 200 x 160 units at base units 6 x 13.
    RECT r{};
    GetClientRect(dialog, &r);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height: 200 * 6 / 4 = 300 and 160 * 13 / 8 = 260.
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 260);
    // The template's rectangle for OK: 50 x 14 units at 10, 140. Converting it with MapDialogRect
    // makes the check round as the layout does, as for the top, 140 * 13 / 8 = 227.5.
    RECT units{10, 140, 60, 154};
    MapDialogRect(dialog, &units);
    RECT ok{};
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    POINT origin{0, 0};
    // GetWindowRect answers in screen coordinates, so the client area's origin is mapped to the
    // screen and subtracted below.
    MapWindowPoints(dialog, nullptr, &origin, 1);
    EXPECT_EQ(ok.left - origin.x, units.left);
    EXPECT_EQ(ok.top - origin.y, units.top);
    EXPECT_EQ(ok.right - ok.left, units.right - units.left);
    // Controls keep the template's order, classes and texts.
    struct Row {
        int id;
        const char16_t* cls;
        const char16_t* text;
    };
    for (const Row& row : {Row{IDOK, u"Button", u"OK"}, Row{30, u"Edit", u"start"}, Row{40, u"ComboBox", u""},
                           Row{50, u"msctls_trackbar32", u""}, Row{-1, u"Static", u"Label"}}) {
        HWND item = GetDlgItem(dialog, row.id);
        ASSERT_NE(item, nullptr) << row.id;
        WCHAR cls[32];
        GetClassNameW(item, cls, 32);
        EXPECT_EQ(std::u16string(cls), row.cls);
        EXPECT_EQ(zq::ui::WindowText(item), row.text);
    }
}

TEST_F(UiDialogTest, DialogItemHelpersReadAndWriteNumbers)
{
    HWND dialog = OpenControls(rec);
    struct Case {
        std::u16string text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    // The whole text must be a number in range, so "12a" gives 0 and not 12. Unsigned values end
    // at 4294967295 and signed ones at 2147483647, and one more fails in both cases.
    const Case cases[] = {
        {u"42", FALSE, TRUE, 42},
        {u"  7", FALSE, TRUE, 7},
        {u"-5", TRUE, TRUE, static_cast<UINT>(-5)},
        {u"-5", FALSE, FALSE, 0},
        {u"12a", FALSE, FALSE, 0},
        {u"", FALSE, FALSE, 0},
        {u"4294967295", FALSE, TRUE, 4294967295u},
        {u"4294967296", FALSE, FALSE, 0},
        {u"2147483648", TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dialog, 30, c.text.c_str());
        // Neither TRUE nor FALSE, so the check below fails if the call leaves it untouched.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, 30, &translated, c.isSigned), c.value) << WideToUtf8(c.text);
        EXPECT_EQ(translated, c.translated) << WideToUtf8(c.text);
    }
    // The value travels as unsigned, here 4294967284; the TRUE makes it be written as -12.
    SetDlgItemInt(dialog, 30, static_cast<UINT>(-12), TRUE);
    EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, 30)), u"-12");
    WCHAR buffer[4];
    // Of the three places one goes to the terminator, so "-12" is cut to "-1".
    EXPECT_EQ(GetDlgItemTextW(dialog, 30, buffer, 3), 2u);
    EXPECT_EQ(std::u16string(buffer), u"-1");
    EXPECT_EQ(SendDlgItemMessageW(dialog, 999, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(UiDialogTest, MsgResultCarriesTheAnswerOfHandledMessages)
{
    rec.hook = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
        if (m == WM_USER + 7) {
            SetWindowLongPtrW(h, DWLP_MSGRESULT, 55);
            return TRUE;
        }
        return m == WM_INITDIALOG;
    };
    HWND dialog = OpenControls(rec);
    // The sender receives the 55 from DWLP_MSGRESULT and not the TRUE that the hook returned.
    EXPECT_EQ(SendMessageW(dialog, WM_USER + 7, 0, 0), 55);
    EXPECT_EQ(SendMessageW(dialog, WM_USER + 8, 0, 0), 0) << "unhandled: the default answer";
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

TEST_F(UiDialogTest, KeysGoThroughTheDialogManager)
{
    HWND dialog = OpenControls(rec);
    rec.Clear();
    zq::ui::PressKey(dialog, VK_ESCAPE);
    zq::ui::PressKey(dialog, VK_RETURN);
    // Escape acts as IDCANCEL, and Enter presses the default button, IDOK.
    EXPECT_EQ(rec.Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}, {IDOK, BN_CLICKED}}));
    SetFocus(GetDlgItem(dialog, IDOK));
    zq::ui::PressKey(dialog, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
    // A closing dialog without a handler for it asks for IDCANCEL.
    rec.Clear();
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dialog));
    MSG msg;
    // WM_CLOSE leaves its request in the queue, so the command reaches the dialog only when the
    // messages are pumped here.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(rec.Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

// Serves the outer and the nested dialog alike. IDOK ends the one it is sent to with 1234, and a
// click on control 10 opens a second dialog from the same template and writes its result into
// control 30.
INT_PTR CALLBACK EndOnCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 1234);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == 10) {
        // A nested modal dialog from inside the first one.
        INT_PTR inner = DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)),
                                        MAKEINTRESOURCEW(kControlsDialog), dialog, EndOnCommand, 0);
        SetDlgItemInt(dialog, 30, static_cast<UINT>(inner), FALSE);
        return TRUE;
    }
    return FALSE;
}

TEST_F(UiDialogTest, ModalDialogsRunTheirScriptsAndNest)
{
    int depth = 0;
    HWND outer = nullptr;
    // The script is set for the template id, so it runs for both dialogs, and depth tells them
    // apart. The click on 10 returns after the second run has pressed IDOK and its dialog has
    // ended, so 1234 is in control 30 by the next line.
    zq::ui::SetDialogScript(kControlsDialog, [&](HWND dialog) {
        ++depth;
        if (depth == 1) {
            outer = dialog;
            EXPECT_TRUE(IsWindowVisible(dialog));
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 10))); // opens the nested one
            EXPECT_EQ(zq::ui::WindowText(GetDlgItem(dialog, 30)), u"1234");
            EXPECT_TRUE(IsWindowEnabled(dialog)) << "enabled again after the nested dialog";
        } else {
            EXPECT_FALSE(IsWindowEnabled(outer)) << "the owner is disabled while a modal dialog runs";
        }
        zq::ui::ClickButton(GetDlgItem(dialog, IDOK));
    });
    INT_PTR result = DialogBoxParamW(Module(), MAKEINTRESOURCEW(kControlsDialog), nullptr, EndOnCommand, 0);
    EXPECT_EQ(result, 1234);
    EXPECT_EQ(depth, 2);
    EXPECT_FALSE(IsWindow(outer));
}

TEST_F(UiDialogTest, ModalDialogsThatCannotRunAnswerMinusOne)
{
    EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(999), nullptr, EndOnCommand, 0), -1);
    // A bad owner answers 0, unlike the other failures here, which answer -1.
    EXPECT_EQ(
        DialogBoxParamW(Module(), MAKEINTRESOURCEW(kControlsDialog), reinterpret_cast<HWND>(0x42), EndOnCommand, 0), 0)
        << "an owner that is not a window";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // No script: nobody ends it.
    EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kControlsDialog), nullptr, EndOnCommand, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
    // A broken template in memory: a whole header whose signature is not
    // that of a dialog template (a template in memory has no size, so the
    // buffer holds all that the header's reading takes).
    BYTE broken[64] = {1, 0, 0x34, 0x12};
    // A script is waiting, so the -1 below must come from the template and not from a missing
    // script.
    zq::ui::QueueModalScript([](HWND) {});
    EXPECT_EQ(DialogBoxIndirectParamW(Module(), broken, nullptr, EndOnCommand, 0), -1);
}

TEST_F(UiDialogTest, IndirectTemplatesUseTheQueuedScript)
{
    HRSRC res = FindResourceW(Module(), MAKEINTRESOURCEW(kControlsDialog), RT_DIALOG);
    ASSERT_NE(res, nullptr);
    const void* data = LockResource(LoadResource(Module(), res));
    // A template passed by address brings no id by which a script could be found, so the queue
    // supplies it.
    zq::ui::QueueModalScript([](HWND dialog) { zq::ui::ClickButton(GetDlgItem(dialog, IDOK)); });
    EXPECT_EQ(DialogBoxIndirectParamW(Module(), data, nullptr, EndOnCommand, 0), 1234);
}

TEST_F(UiDialogTest, MessageBoxesTakeQueuedAnswersAndAreRecorded)
{
    zq::ui::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"Save?", u"Title", MB_YESNO | MB_ICONQUESTION), IDYES);
    struct Case {
        UINT type;
        int answer;
    };
    // No answer is queued for these, so the default applies: OK if that is the sole button,
    // otherwise Cancel where there is one, and No for Yes and No.
    for (const Case& c :
         {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDCANCEL}, Case{MB_YESNO, IDNO}, Case{MB_YESNOCANCEL, IDCANCEL}})
        EXPECT_EQ(MessageBoxW(nullptr, u"t", nullptr, c.type), c.answer) << c.type;
    const auto& boxes = zq::ui::ShownMessageBoxes();
    // One box with a queued answer and four with default ones.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].text, u"Save?");
    EXPECT_EQ(boxes[0].caption, u"Title");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[1].caption, u"Error") << "no caption: the platform's default";
}

// A box of OK and Cancel or of Yes and No returns one of its own buttons: an
// answer it has no button for presses the one that means the same, and the
// record shows the button pressed.
TEST_F(UiDialogTest, AnAnswerTheBoxHasNoButtonForPressesTheButtonThatMeansTheSame)
{
    struct Case {
        UINT type;
        int queued;
        int pressed;
    };
    const Case cases[] = {
        {MB_OKCANCEL, IDYES, IDOK},
        {MB_OKCANCEL, IDNO, IDCANCEL},
        {MB_OKCANCEL, IDOK, IDOK},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_YESNO, IDOK, IDYES},
        {MB_YESNO, IDCANCEL, IDNO},
        {MB_YESNO, IDNO, IDNO},
        {MB_YESNOCANCEL, IDOK, IDYES},
        {MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
        {MB_YESNOCANCEL, IDNO, IDNO},
        // A box of OK alone has no other button to press.
        {MB_OK, IDNO, IDOK},
        {MB_OK, IDCANCEL, IDOK},
    };
    for (const Case& c : cases) {
        zq::ui::QueueMessageBoxAnswer(c.queued);
        // The icon flag shares the type value with the buttons, so the choice of button must not
        // depend on the type as a whole.
        EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type | MB_ICONQUESTION), c.pressed)
            << "type " << c.type << ", answer " << c.queued;
        ASSERT_FALSE(zq::ui::ShownMessageBoxes().empty());
        EXPECT_EQ(zq::ui::ShownMessageBoxes().back().answer, c.pressed) << "type " << c.type;
    }
}

TEST_F(UiDialogTest, ResourceCompilerRejectsBadDescriptionsWithTheirLine)
{
    ScopedTempDir dir;
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"string 1 \"a\"\nstring x \"b\"\n", ":2: not a number: x"},
        {"dialog 1 0 0 10 10 \"c\"\n  control 1 Button \"x\" 0 0 1 1 WS_NOPE\nend\n", ":2: not a number: WS_NOPE"},
        {"dialog 1 0 0 10 10 \"c\"\n", ":1: dialog without end"},
        {"string 1 \"open\n", ":1: unterminated text"},
        {"string 1 \"a\"\nstring 1 \"b\"\n", ":2: string 1 defined twice"},
        {"binary 10 1 \"missing.bin\"\n", ":1: cannot read"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir.path() / "bad.zqrc", c.text);
        ProcessResult r = RunProgram(ZQ_ZQRC_PATH,
                                     {(dir.path() / "bad.zqrc").string(), (dir.path() / "out.cpp").string()});
        EXPECT_EQ(r.exitCode, 1) << c.text;
        // Searched for as a part of the error output, so text around the message does not matter.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace zq::test
