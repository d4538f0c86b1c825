// Popup menus a user rests on and chooses from, menu bars with their popups,
// and the keyboard: key state held down and keys pressed with modifiers.
#include "tests/platform_ui/UiTestFixture.h"

#include <algorithm>

namespace {

using zq::test::SeenMessage;

// A window that opens its popup on a left click, as a menu button does, and
// records what it hears.
struct MenuOwner {
    // Proc is a plain function with no object behind it, so what it hears lives in statics that
    // outlast one test. SetUp clears the three lists before each test.
    static inline std::vector<SeenMessage> heard;
    static inline HMENU popup = nullptr;
    static inline std::vector<SHORT> controlStateAtKey;        // GetKeyState(VK_CONTROL) at each WM_KEYDOWN of '3'
    static inline std::vector<std::vector<SHORT>> keysAtClick; // Ctrl, Alt, Shift and Z at each button click
    // Records the message before acting on it, so whatever the menu sends back to this window
    // during the click is filed after the WM_LBUTTONDOWN that opened it.
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        heard.push_back({message, wParam, lParam});
        // With popup null the click opens nothing, which is how a test gets a window without a
        // menu.
        if (message == WM_LBUTTONDOWN && popup)
            TrackPopupMenu(popup, TPM_LEFTALIGN, 0, 0, 0, hwnd, nullptr);
        // The state is read while the message is being handled. By the time PressKey returns the
        // modifiers are let go again, so a test could not read it afterwards.
        if (message == WM_KEYDOWN && wParam == '3')
            controlStateAtKey.push_back(GetKeyState(VK_CONTROL));
        // BN_CLICKED is 0, which is also the high word of a command from a menu, so choosing a
        // menu item adds an entry here as well as a button click does.
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
            keysAtClick.push_back(
                {GetKeyState(VK_CONTROL), GetKeyState(VK_MENU), GetKeyState(VK_SHIFT), GetKeyState('Z')});
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

HWND MenuOwnerWindow()
{
    // A static initialiser runs once per process. Registering the same class name again would
    // fail, and more than one test in the process needs the window.
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = MenuOwner::Proc;
        wc.lpszClassName = u"ZqMenuOwner";
        return RegisterClassExW(&wc);
    }();
    (void)registered;
    return CreateWindowExW(0, u"ZqMenuOwner", u"", WS_POPUP | WS_VISIBLE, 10, 10, 80, 20, nullptr, nullptr, nullptr,
                           nullptr);
}

// Messages of these kinds, in order.
std::vector<SeenMessage> Only(std::initializer_list<UINT> kinds)
{
    // Copies the matches, so the result stays valid when heard is cleared or grows later.
    std::vector<SeenMessage> out;
    for (const SeenMessage& m : MenuOwner::heard)
        if (std::find(kinds.begin(), kinds.end(), m.message) != kinds.end())
            out.push_back(m);
    return out;
}

class UiMenuKeyTest : public zq::test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Menu records and key states are shared by the whole process. Starting from nothing lets
        // a test compare the number of shown menus with the number it opened itself.
        zq::ui::ClearMenus();
        zq::ui::ReleaseAllKeys();
        MenuOwner::heard.clear();
        MenuOwner::controlStateAtKey.clear();
        MenuOwner::keysAtClick.clear();
        bar = CreateMenu();
        MenuOwner::popup = CreatePopupMenu();
        // The ids 0, 1 and 2 equal the positions of the items, so one number finds the same item
        // by command and by position. The tests lean on this when they compare ids in messages
        // with positions.
        AppendMenuW(MenuOwner::popup, MF_STRING, 0, u"Colour");
        AppendMenuW(MenuOwner::popup, MF_STRING | MF_GRAYED, 1, u"Grey");
        AppendMenuW(MenuOwner::popup, MF_STRING, 2, u"A&&B");
        // With MF_POPUP the id argument carries the handle of the popup, which becomes item 0 of
        // the bar.
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(MenuOwner::popup), u"");
        // Created after heard is cleared, so messages sent during creation are already in the list
        // when a test begins. Tests filter by kind or clear the list first.
        owner = MenuOwnerWindow();
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        // In Win32 destroying a menu also destroys the popups attached to it, so the popup goes
        // before the bar that holds it.
        DestroyMenu(MenuOwner::popup);
        DestroyMenu(bar);
        // The static outlives this test. Null keeps a later click from tracking a menu that is
        // gone.
        MenuOwner::popup = nullptr;
        zq::ui::ClearMenus();
        zq::ui::ReleaseAllKeys();
        UiTest::TearDown();
    }

    HMENU bar = nullptr;
    HWND owner = nullptr;
};

} // namespace

TEST_F(UiMenuKeyTest, AMenuBarHoldsItsPopupAndItemsKeepTheirMarks)
{
    EXPECT_EQ(GetSubMenu(bar, 0), MenuOwner::popup);
    EXPECT_EQ(GetSubMenu(bar, 1), nullptr);
    EXPECT_EQ(GetSubMenu(MenuOwner::popup, 0), nullptr); // a command, not a popup
    EXPECT_EQ(GetMenuItemCount(MenuOwner::popup), 3);
    EXPECT_EQ(GetMenuItemID(MenuOwner::popup, 2), 2u);

    // CheckMenuItem returns the mark the item had before the call. Item 2 is checked by id and
    // answers unchecked, then is unchecked by position and answers checked, which shows that both
    // ways of addressing reach the same item.
    EXPECT_EQ(CheckMenuItem(MenuOwner::popup, 2, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(MenuOwner::popup, 2, MF_BYPOSITION | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(MenuOwner::popup, 0, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(MenuOwner::popup, 0, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(MenuOwner::popup, 2, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(MenuOwner::popup, 1, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    // 9 is neither an id nor a position here. MF_BYCOMMAND is 0, so leaving it out still means a
    // search by id.
    EXPECT_EQ(CheckMenuItem(MenuOwner::popup, 9, MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(GetMenuState(MenuOwner::popup, 9, MF_BYCOMMAND), static_cast<UINT>(-1));

    char16_t text[8] = {};
    // The length leaves out the terminator, and the doubled ampersand comes back as stored, giving
    // four characters.
    EXPECT_EQ(GetMenuStringW(MenuOwner::popup, 2, text, 8, MF_BYCOMMAND), 4);
    EXPECT_EQ(std::u16string(text), u"A&&B");
    // The count of 4 includes the terminator, which leaves room for three characters of the text.
    EXPECT_EQ(GetMenuStringW(MenuOwner::popup, 0, text, 4, MF_BYPOSITION), 3); // cut to the buffer
    EXPECT_EQ(std::u16string(text), u"Col");
}

TEST_F(UiMenuKeyTest, TheUserRestsOnAnItemThenChoosesOrDismisses)
{
    struct Case {
        int position;
        bool choose;
        zq::ui::MenuOutcome outcome;
        bool commanded;
    };
    using zq::ui::MenuOutcome;
    // Position 1 is the grey item, 3 is one past the end and -1 lies before the start. The third
    // row rests on a choosable item but goes away without choosing it.
    const Case cases[] = {{2, true, MenuOutcome::Chosen, true},      {0, true, MenuOutcome::Chosen, true},
                          {2, false, MenuOutcome::Dismissed, false}, {1, true, MenuOutcome::NotChoosable, false},
                          {3, true, MenuOutcome::NoSuchItem, false}, {-1, true, MenuOutcome::NoSuchItem, false}};
    for (const Case& c : cases) {
        // Cleared for each row, so the counts below belong to one menu alone.
        MenuOwner::heard.clear();
        EXPECT_EQ(zq::ui::ChooseMenuItem(owner, c.position, c.choose), c.outcome) << c.position;
        MSG msg;
        // A command that is posted rather than sent reaches Proc through this loop, so the queue
        // is emptied before the messages are counted.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        const auto selects = Only({WM_MENUSELECT});
        const bool rests = c.position >= 0 && c.position < 3;
        // Resting on an item gives one notice and closing the menu gives another, so a real
        // position makes two and a position outside the menu makes one. The grey item counts as
        // rested on although it cannot be chosen.
        ASSERT_EQ(selects.size(), rests ? 2u : 1u) << c.position;
        if (rests) {
            // For a command item the low word of WM_MENUSELECT is the id, which equals the
            // position in this menu.
            EXPECT_EQ(LOWORD(selects[0].wParam), static_cast<WORD>(c.position));
            EXPECT_TRUE(HIWORD(selects[0].wParam) & MF_HILITE);
            EXPECT_EQ((HIWORD(selects[0].wParam) & MF_GRAYED) != 0, c.position == 1);
            EXPECT_EQ(reinterpret_cast<HMENU>(selects[0].lParam), MenuOwner::popup);
        }
        // The closing notice comes last, with no menu.
        EXPECT_EQ(HIWORD(selects.back().wParam), 0xFFFF);
        EXPECT_EQ(selects.back().lParam, 0);
        const auto commands = Only({WM_COMMAND});
        ASSERT_EQ(commands.size(), c.commanded ? 1u : 0u) << c.position;
        if (c.commanded) {
            // The whole wParam is compared, so this also proves that the high word is 0, as it is
            // for a command from a menu.
            EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(c.position));
        }
    }
    // Each row opened the popup, so each left a record, also those that found no such item.
    ASSERT_EQ(zq::ui::ShownMenus().size(), std::size(cases));
    // Record 3 belongs to the row with the grey item: the user rested on position 1, and the
    // choice stayed 0.
    EXPECT_EQ(zq::ui::ShownMenus()[3].rested, 1);
    EXPECT_EQ(zq::ui::ShownMenus()[3].choice, 0u);
}

TEST_F(UiMenuKeyTest, AWindowThatOpensNoMenuAnswersNoMenu)
{
    MenuOwner::popup = nullptr; // the click opens nothing
    EXPECT_EQ(zq::ui::ChooseMenuItem(owner, 0), zq::ui::MenuOutcome::NoMenu);
    // A disabled window gets the same answer as an enabled one that opens nothing.
    EnableWindow(owner, FALSE);
    EXPECT_EQ(zq::ui::ChooseMenuItem(owner, 0), zq::ui::MenuOutcome::NoMenu);
    EXPECT_TRUE(zq::ui::ShownMenus().empty());
}

TEST_F(UiMenuKeyTest, KeysHeldDownShowInTheKeyState)
{
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    zq::ui::SetKeyDown(VK_CONTROL, true);
    zq::ui::SetKeyDown('3', true);
    // The top bit of the SHORT says that the key is down, so a held key reads as a negative
    // number.
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    // Holding the general Ctrl key also shows under the code of the left one.
    EXPECT_LT(GetKeyState(VK_LCONTROL), 0);
    EXPECT_LT(GetAsyncKeyState('3'), 0);
    EXPECT_EQ(GetKeyState('4'), 0);
    // Codes below 0 and above 255 name no key and read as not held.
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(300), 0);
    // This lets go of Ctrl alone. The 3 is left to ReleaseAllKeys.
    zq::ui::SetKeyDown(VK_CONTROL, false);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    zq::ui::ReleaseAllKeys();
    EXPECT_EQ(GetAsyncKeyState('3'), 0);
}

TEST_F(UiMenuKeyTest, KeysWithModifiersComeAsAKeyboardSendsThem)
{
    struct Case {
        WORD key;
        UINT modifiers;
        std::vector<std::pair<UINT, WPARAM>> expected;
    };
    // Modifiers go down before the key and come up after it. Ctrl with a digit makes no character,
    // while Ctrl with C makes 67 - 64 = 3. A letter comes in lower case unless Shift is held, F4
    // makes no character, and Alt turns the messages into their WM_SYS forms.
    const Case cases[] = {
        {'3', zq::ui::KeyCtrl, {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, '3'}, {WM_KEYUP, '3'}, {WM_KEYUP, VK_CONTROL}}},
        {'B', 0, {{WM_KEYDOWN, 'B'}, {WM_CHAR, 'b'}, {WM_KEYUP, 'B'}}},
        {'B',
         zq::ui::KeyShift,
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'B'}, {WM_CHAR, 'B'}, {WM_KEYUP, 'B'}, {WM_KEYUP, VK_SHIFT}}},
        {'C',
         zq::ui::KeyCtrl,
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'}, {WM_CHAR, 3}, {WM_KEYUP, 'C'}, {WM_KEYUP, VK_CONTROL}}},
        {'7', 0, {{WM_KEYDOWN, '7'}, {WM_CHAR, '7'}, {WM_KEYUP, '7'}}},
        {VK_F4, 0, {{WM_KEYDOWN, VK_F4}, {WM_KEYUP, VK_F4}}},
        {'A',
         zq::ui::KeyAlt,
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_SYSKEYDOWN, 'A'},
          {WM_SYSCHAR, 'a'},
          {WM_SYSKEYUP, 'A'},
          {WM_SYSKEYUP, VK_MENU}}},
    };
    for (const Case& c : cases) {
        MenuOwner::heard.clear();
        // No message loop follows, so PressKey must have delivered the whole sequence by the time
        // it returns.
        ASSERT_TRUE(zq::ui::PressKey(owner, c.key, c.modifiers));
        std::vector<std::pair<UINT, WPARAM>> got;
        for (const SeenMessage& m : Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}))
            got.emplace_back(m.message, m.wParam);
        EXPECT_EQ(got, c.expected) << c.key << " " << c.modifiers;
        // Bit 29 of lParam is set while Alt is down. For rows without Alt this list is empty and
        // the loop checks nothing.
        const auto keys = Only({WM_SYSKEYDOWN, WM_SYSCHAR});
        for (const SeenMessage& m : keys)
            EXPECT_TRUE(m.lParam & 0x20000000) << "Alt context bit";
    }
    // Ctrl was down while the 3 came, and nothing stays held afterwards.
    ASSERT_EQ(MenuOwner::controlStateAtKey.size(), 1u);
    // This list is not cleared between the rows. The one entry comes from the first row, the only
    // one that presses the 3.
    EXPECT_LT(MenuOwner::controlStateAtKey[0], 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    EXPECT_EQ(GetKeyState('3'), 0);
    EXPECT_FALSE(zq::ui::PressKey(nullptr, 'A', 0));
}

TEST_F(UiMenuKeyTest, AButtonClickedWithAChordSeesItsKeysHeld)
{
    // The button is a child of the owner, so its click comes to MenuOwner::Proc as WM_COMMAND,
    // where the key states are read.
    HWND button = CreateWindowExW(0, u"Button", u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 40, 16, owner,
                                  reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(zq::ui::ClickButtonWithKeys(button, 'Z', zq::ui::KeyCtrl | zq::ui::KeyAlt));
    ASSERT_EQ(MenuOwner::keysAtClick.size(), 1u);
    // The indexes follow the order in which Proc reads the keys: Ctrl, Alt, Shift, Z.
    const std::vector<SHORT>& held = MenuOwner::keysAtClick[0];
    EXPECT_LT(held[0], 0) << "Ctrl";
    EXPECT_LT(held[1], 0) << "Alt";
    EXPECT_EQ(held[2], 0) << "Shift is not in the chord";
    EXPECT_LT(held[3], 0) << "Z";
    for (int key : {VK_CONTROL, VK_MENU, int('Z')})
        EXPECT_EQ(GetKeyState(key), 0) << key << " let go after the click";
    EXPECT_FALSE(zq::ui::ClickButtonWithKeys(nullptr, 'Z', zq::ui::KeyCtrl));
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0) << "let go when the click fails too";
    DestroyWindow(button);
}
