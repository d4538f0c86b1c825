// Popup menus answered from queued choices, the cursor position a test sets,
// the desktop window, and the HTML Help recorder.
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/HtmlHelp.h"
#include "tests/platform_ui/UiTestFixture.h"

namespace {

// Gives each test an owner window and empty menu and help records. Queued choices and records are
// shared by all tests in the process, so they are cleared on both sides of a test.
class UiMenuHelpTest : public zq::test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        zq::ui::ClearMenus();
        zq::ui::ClearHtmlHelp();
        owner = CreateWindowExW(0, u"Static", u"owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        zq::ui::ClearMenus();
        zq::ui::ClearHtmlHelp();
        UiTest::TearDown();
    }
    // Builds a fresh menu with a choosable item, a separator, a greyed item and another choosable
    // one. The caller has to destroy it.
    HMENU Menu()
    {
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, u"Help");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"Off");
        AppendMenuW(menu, MF_STRING, 3, u"More");
        return menu;
    }

    HWND owner = nullptr;
};

} // namespace

TEST_F(UiMenuHelpTest, PopupMenusTakeTheQueuedChoice)
{
    struct Case {
        int queued; // -1: nothing queued
        UINT answer;
    };
    // Only an enabled item's id comes back. An empty queue, a queued 0, the greyed item 2 and the
    // unknown id 7 all end as 0, the same result as a dismissed menu.
    const Case cases[] = {{3, 3}, {1, 1}, {-1, 0}, {0, 0}, {2, 0} /* greyed */, {7, 0} /* no such item */};
    for (const Case& c : cases) {
        if (c.queued >= 0)
            zq::ui::QueueMenuChoice(static_cast<UINT>(c.queued));
        // A new menu for each case, destroyed before the records are read, so the checks below
        // also show that a record outlives its menu.
        HMENU menu = Menu();
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 5, 6, 0, owner, nullptr)),
                  c.answer)
            << c.queued;
        EXPECT_TRUE(DestroyMenu(menu));
    }
    const auto& shown = zq::ui::ShownMenus();
    // All six menus are recorded, including the four that ended without a choice.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].position.x, 5);
    EXPECT_EQ(shown[0].position.y, 6);
    ASSERT_EQ(shown[0].items.size(), 4u);
    EXPECT_EQ(shown[0].items[0].text, u"Help");
    EXPECT_EQ(shown[0].items[1].flags, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(shown[0].choice, 3u);
}

TEST_F(UiMenuHelpTest, ChoiceWithoutReturnCommandIsPostedToTheOwner)
{
    zq::ui::QueueMenuChoice(3);
    HMENU menu = Menu();
    // Without TPM_RETURNCMD the return value only says that the call worked. The choice arrives as
    // a posted WM_COMMAND, which has to be fetched from the queue, with the item id in wParam.
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 0, 0, 0, owner, nullptr));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    DestroyMenu(menu);
}

TEST_F(UiMenuHelpTest, BadMenusAndOwnersAreRefused)
{
    HMENU menu = Menu();
    // The menu is valid and only the owner is missing. The refusal leaves the menu alone, so its
    // four items, separator included, are still counted afterwards.
    EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    DestroyMenu(menu);
    // From here on the handle is stale: destroying it again or appending to it fails.
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    // A refused call never shows a menu, so it leaves no record.
    EXPECT_TRUE(zq::ui::ShownMenus().empty());
}

TEST_F(UiMenuHelpTest, CursorAndDesktop)
{
    ASSERT_TRUE(SetCursorPos(300, 200));
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 200);
    EXPECT_FALSE(GetCursorPos(nullptr));
    HWND desktop = GetDesktopWindow();
    ASSERT_TRUE(IsWindow(desktop));
    // Repeated calls give the same window, not a new one each time.
    EXPECT_EQ(GetDesktopWindow(), desktop);
    RECT r{};
    GetWindowRect(desktop, &r);
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    // The desktop window must cover exactly the resolution the display device reports, so code may
    // use either to find the screen size.
    EXPECT_EQ(r.right - r.left, GetDeviceCaps(display, HORZRES));
    EXPECT_EQ(r.bottom - r.top, GetDeviceCaps(display, VERTRES));
    DeleteDC(display);
}

TEST_F(UiMenuHelpTest, HtmlHelpRecordsTypesAndTopics)
{
    // The name after the > picks the window type. This failed lookup is recorded too, as call 0.
    HWND failed = HtmlHelpW(owner, u"C:\\help.chm>main", HH_GET_WIN_TYPE, 0);
    EXPECT_EQ(failed, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) << "no such window type";

    zq::ui::HelpWindowType main;
    main.name = u"main";
    main.caption = u"Help";
    main.toc = u"toc.hhc";
    zq::ui::SetHelpFileWindowType(u"C:\\help.chm", main, true);
    HH_WINTYPEW* found = nullptr;
    // The path differs in case from the one registered and is still found. The result is passed
    // back through the pointer given as the last argument.
    HtmlHelpW(owner, u"C:\\HELP.CHM>main", HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&found));
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->fUniCodeStrings);
    // With fUniCodeStrings off, the caption pointer addresses narrow characters although its
    // declared type is wide, hence the cast.
    EXPECT_STREQ(reinterpret_cast<const char*>(found->pszCaption), "Help");

    HH_WINTYPEW type{};
    type.cbStruct = sizeof(type);
    type.fUniCodeStrings = TRUE;
    type.pszType = u"Mine";
    type.pszCaption = u"Mine caption";
    // Left, top, right and bottom, not a size: the window opened below must therefore have its top
    // at 20 and its right edge at 110.
    type.rcWindowPos = RECT{10, 20, 110, 220};
    HtmlHelpW(owner, u"C:\\help.chm", HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
    // The type registered just before supplies the caption and place of the window, so
    // HH_SET_WIN_TYPE has to come first.
    HWND window = HtmlHelpW(owner, u"C:\\help.chm::/html/0X0208.htm>Mine", HH_DISPLAY_TOPIC, 0);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(zq::ui::WindowText(window), u"Mine caption");
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(HtmlHelpW(owner, u"C:\\help.chm::/html/0X0209.htm>Mine", HH_DISPLAY_TOPIC, 0), window)
        << "a window type's window is reused while it exists";
    DestroyWindow(window);
    // Once its window is destroyed, the type remains registered and the next topic opens a new
    // window.
    EXPECT_NE(HtmlHelpW(owner, u"C:\\help.chm::/html/0X0209.htm>Mine", HH_DISPLAY_TOPIC, 0), window);

    const auto& calls = zq::ui::HtmlHelpCalls();
    // Two lookups, one registration and three topics make six calls, so index 2 is the
    // registration and index 3 the first topic.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2].command, static_cast<UINT>(HH_SET_WIN_TYPE));
    EXPECT_EQ(calls[2].type.name, u"Mine");
    EXPECT_EQ(calls[2].type.structSize, 280);
    EXPECT_EQ(calls[3].file, u"C:\\help.chm::/html/0X0208.htm>Mine");
}
