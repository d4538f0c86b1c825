// The pointer side of the window system: which window is under a point, the
// mouse resting on windows (leave tracking, tooltips that watch their tools
// and pop on the platform clock), F1 and right clicks, monitors, the
// double-click time and activation contexts.
#include "platform/Clock.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/ui/ActivationContext.h"
#include "tests/platform_ui/UiTestFixture.h"

namespace {

using zq::test::SeenMessage;

class UiPointerTest : public zq::test::UiTest {
protected:
    // These settings belong to the process and not to a window, so each is put back here,
    // whichever of them the test changed. The mouse leaves while the windows still exist.
    void TearDown() override
    {
        zq::ui::MoveMouseAway();
        zq::ui::ResetMonitors();
        zq::ui::SetActivationFailure(false);
        SetDoubleClickTime(500);
        zq::SetFakeClock(std::nullopt);
        UiTest::TearDown();
    }
    // Tracked, so the fixture destroys it along with its children.
    HWND Popup(int x, int y, int cx, int cy, DWORD exStyle = 0)
    {
        return Track(CreateWindowExW(exStyle, u"Static", u"top", WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr,
                                     nullptr, nullptr));
    }
    // For a child window the menu argument carries the control id. The window is not tracked,
    // since it goes with its parent.
    static HWND Child(HWND parent, LPCWSTR cls, DWORD style, int id, int x, int y, int cx, int cy)
    {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    static void Pump()
    {
        // Empties the queue for all windows of the thread and returns without waiting for more.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
};

// Records the messages of a window class of the test's own.
struct UiPointerHeard {
    // Shared by all windows of the class and not cleared by the fixture, so a test clears it
    // before it looks.
    static inline std::vector<SeenMessage> messages;
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        messages.push_back({message, wParam, lParam});
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

HWND RecordingWindow(HWND parent, int x, int y)
{
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = UiPointerHeard::Proc;
        wc.lpszClassName = u"ZqHeard";
        return RegisterClassExW(&wc);
    }();
    (void)registered;
    // Without a parent this makes a popup, which the caller has to track.
    return CreateWindowExW(0, u"ZqHeard", u"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, 40, 20, parent,
                           nullptr, nullptr, nullptr);
}

std::vector<UINT> MessagesOf(std::initializer_list<UINT> kinds)
{
    std::vector<UINT> out;
    for (const SeenMessage& m : UiPointerHeard::messages)
        if (std::find(kinds.begin(), kinds.end(), m.message) != kinds.end())
            out.push_back(m.message);
    return out;
}

} // namespace

TEST_F(UiPointerTest, PointsFindTheDeepestVisibleWindow)
{
    HWND top = Popup(100, 50, 300, 200);
    // On the screen the group covers 110 to 310 by 60 to 160, the first field 120 to 170 by 80 to
    // 100, and the hidden one 200 to 250 by 80 to 100. The fields are siblings of the group and
    // not its children, though they lie within its frame.
    HWND group = Child(top, u"Button", BS_GROUPBOX, 10, 10, 10, 200, 100);
    HWND inside = Child(top, u"Edit", 0, 11, 20, 30, 50, 20);
    HWND hidden = Child(top, u"Edit", 0, 12, 100, 30, 50, 20);
    ShowWindow(hidden, SW_HIDE);

    // This point lies in both the group and the field, and the field wins.
    EXPECT_EQ(WindowFromPoint(POINT{125, 85}), inside);
    EXPECT_EQ(WindowFromPoint(POINT{205, 85}), group) << "the hidden field is passed over";
    // Outside the group but still inside the popup, which ends at 400, 250.
    EXPECT_EQ(WindowFromPoint(POINT{390, 240}), top);
    EXPECT_EQ(WindowFromPoint(POINT{-5000, 5}), nullptr);
    HWND desktop = GetDesktopWindow();
    // Left of and above the popup, so only the desktop is there to answer.
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), desktop);
    EXPECT_EQ(WindowFromPoint(POINT{125, 85}), inside) << "the desktop lies below the others";

    // Client coordinates of the parent; a group box gives way to what lies in it.
    EXPECT_EQ(RealChildWindowFromPoint(top, POINT{25, 35}), inside);
    // Inside the group, which starts at 10, 10, but before the field at 20, 30, so the group
    // answers for itself.
    EXPECT_EQ(RealChildWindowFromPoint(top, POINT{15, 15}), group);
    EXPECT_EQ(RealChildWindowFromPoint(top, POINT{250, 150}), top);
    // The popup is 300 wide, so the point lies outside it and there is no answer, not even the
    // parent.
    EXPECT_EQ(RealChildWindowFromPoint(top, POINT{350, 150}), nullptr);

    POINT p{125, 85};
    ASSERT_TRUE(ScreenToClient(inside, &p));
    // The field's corner is at 120, 80 on the screen, which leaves 5, 5.
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
    ASSERT_TRUE(ClientToScreen(inside, &p));
    EXPECT_EQ(p.x, 125);
}

TEST_F(UiPointerTest, RestingMouseMovesTheCursorAndReportsLeavesOnce)
{
    UiPointerHeard::messages.clear();
    HWND first = Track(RecordingWindow(nullptr, 10, 10));
    HWND second = Track(RecordingWindow(nullptr, 200, 10));
    ASSERT_TRUE(zq::ui::RestMouse(first));
    POINT cursor{};
    GetCursorPos(&cursor);
    // The mouse rests on the middle of the window: 10 + 40 / 2 = 30 across and 10 + 20 / 2 = 20
    // down.
    EXPECT_EQ(cursor.x, 30);
    EXPECT_EQ(cursor.y, 20);
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, first, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&track));
    zq::ui::RestMouse(first, POINT{1, 1}); // still over it: no leave
    // Drops the moves made so far, so the comparison below starts with the departure from the
    // first window.
    UiPointerHeard::messages.clear();
    // Going to the second window gives the requested leave and a move there, and coming back gives
    // another move. The last departure gives no leave, because a request is used up by the first
    // one.
    zq::ui::RestMouse(second);
    zq::ui::RestMouse(first);
    zq::ui::MoveMouseAway();
    EXPECT_EQ(MessagesOf({WM_MOUSELEAVE, WM_MOUSEMOVE}), (std::vector<UINT>{WM_MOUSELEAVE, WM_MOUSEMOVE, WM_MOUSEMOVE}))
        << "one leave for the one request";

    // A request while the mouse is elsewhere is answered at once.
    ASSERT_TRUE(TrackMouseEvent(&track));
    // Cleared after the request and before the pump, so the leave found below must have come
    // through the queue.
    UiPointerHeard::messages.clear();
    Pump();
    EXPECT_EQ(MessagesOf({WM_MOUSELEAVE}), std::vector<UINT>{WM_MOUSELEAVE});
    // A size that does not match the structure makes the call fail.
    TRACKMOUSEEVENT bad{sizeof(TRACKMOUSEEVENT) - 1, TME_LEAVE, first, 0};
    EXPECT_FALSE(TrackMouseEvent(&bad));
}

TEST_F(UiPointerTest, WatchedToolsShowTheirTipUntilItPops)
{
    // With a fixed clock the tip pops exactly when the test moves the time on, however long the
    // test itself takes.
    zq::SetFakeClock(1'000'000);
    // Chosen to differ from the default of 500, so the 4000 below can come only from ten times
    // this value.
    SetDoubleClickTime(400);
    HWND dialog = OpenControls(rec);
    HWND tip = Track(
        CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, dialog, nullptr, nullptr, nullptr));
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 4000) << "ten double-click times by default";
    // The delay is in the low word of the argument.
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELONG(1500, 0));
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 1500);
    HWND ok = GetDlgItem(dialog, IDOK);
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // TTF_IDISHWND says that uId is a window handle, and TTF_SUBCLASS makes the tip watch that
    // window by itself, without the owner passing mouse messages on.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = dialog;
    info.uId = reinterpret_cast<UINT_PTR>(ok);
    info.lpszText = const_cast<LPWSTR>(u"Confirm");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    // The structure is reused for the second tool, so each field that differs has to be set again.
    info.uFlags = TTF_IDISHWND; // not watched
    info.uId = reinterpret_cast<UINT_PTR>(cancel);
    info.lpszText = const_cast<LPWSTR>(u"Give up");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));

    zq::ui::RestMouse(cancel);
    EXPECT_FALSE(IsWindowVisible(tip));
    zq::ui::RestMouse(ok);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(zq::ui::WindowText(tip), u"Confirm");
    // One millisecond short of the delay, so the tip must still be there. The next step completes
    // the 1500.
    zq::AdvanceFakeClock(1499);
    Pump();
    EXPECT_TRUE(IsWindowVisible(tip));
    zq::AdvanceFakeClock(1);
    // The clock alone hides nothing. The tip goes when messages are fetched after its time has run
    // out.
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip)) << "popped after the auto-pop delay";

    // The mouse has not left the button since the tip popped, yet resting there again brings it
    // back.
    zq::ui::RestMouse(ok);
    ASSERT_TRUE(IsWindowVisible(tip));
    zq::ui::RestMouse(cancel);
    EXPECT_FALSE(IsWindowVisible(tip)) << "leaving the tool hides the tip";

    // A tool is found by its owner window and uId, so the text and flags still left from the other
    // tool do not matter.
    info.uId = reinterpret_cast<UINT_PTR>(ok);
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    zq::ui::RestMouse(ok);
    EXPECT_FALSE(IsWindowVisible(tip)) << "a removed tool is no longer watched";
}

TEST_F(UiPointerTest, HelpKeyAndRightClickReachTheDialog)
{
    HWND dialog = OpenControls(rec);
    HWND edit = GetDlgItem(dialog, 30);
    // Set apart from the field on purpose: the help request has to report where the cursor is and
    // not where the focused control lies.
    SetCursorPos(77, 88);
    // The key is pressed on the dialog, but the help request names the control with the focus.
    zq::ui::FocusControl(edit);
    HELPINFO seen{};
    rec.hook = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        // Copied at once, because the structure belongs to the sender and is valid only during the
        // message.
        if (message == WM_HELP)
            seen = *reinterpret_cast<HELPINFO*>(lParam);
        // A result other than 0 marks both requests as handled.
        return message == WM_HELP || message == WM_CONTEXTMENU;
    };
    rec.Clear();
    ASSERT_TRUE(zq::ui::PressKey(dialog, VK_F1));
    EXPECT_EQ(seen.cbSize, sizeof(HELPINFO));
    EXPECT_EQ(seen.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(seen.iCtrlId, 30);
    EXPECT_EQ(seen.hItemHandle, edit);
    EXPECT_EQ(seen.MousePos.x, 77);
    EXPECT_EQ(seen.MousePos.y, 88);

    HWND check = GetDlgItem(dialog, 10);
    ASSERT_TRUE(zq::ui::RightClick(check));
    RECT r{};
    GetWindowRect(check, &r);
    bool found = false;
    for (const SeenMessage& m : rec.seen)
        if (m.message == WM_CONTEXTMENU) {
            found = true;
            // wParam keeps naming the control that was clicked, although the dialog is the one
            // that receives the message.
            EXPECT_EQ(reinterpret_cast<HWND>(m.wParam), check);
            // The click falls on the middle of the control, in screen coordinates packed as signed
            // 16-bit halves.
            EXPECT_EQ(static_cast<short>(LOWORD(static_cast<DWORD>(m.lParam))), (r.left + r.right) / 2);
            EXPECT_EQ(static_cast<short>(HIWORD(static_cast<DWORD>(m.lParam))), (r.top + r.bottom) / 2);
        }
    EXPECT_TRUE(found) << "the context menu request went up to the dialog";
}

TEST_F(UiPointerTest, MonitorsComeFromTheListATestSets)
{
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    MONITORINFO info{sizeof(MONITORINFO)};
    // Before a list is set there is one primary monitor, as wide as the desktop.
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.rcMonitor.right, desktop.right);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));

    // The second monitor lies to the left of the primary one and so has negative coordinates. Each
    // work area is 40 pixels shorter than its monitor, which tells the two rectangles apart.
    zq::ui::SetMonitors(
        {{RECT{0, 0, 1000, 800}, RECT{0, 0, 1000, 760}, true}, {RECT{-800, 0, 0, 600}, RECT{-800, 0, 0, 560}, false}});
    HMONITOR left = MonitorFromPoint(POINT{-10, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(left, nullptr);
    ASSERT_TRUE(GetMonitorInfoW(left, &info));
    EXPECT_EQ(info.rcWork.left, -800);
    EXPECT_EQ(info.rcWork.bottom, 560);
    EXPECT_EQ(info.dwFlags, 0u);
    // Right of both monitors. The same point then gives the primary one when the caller asks for
    // that fallback.
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTOPRIMARY),
              MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL));
    // This point is 100 pixels from the left monitor and 900 from the primary one.
    EXPECT_EQ(MonitorFromPoint(POINT{-900, 10}, MONITOR_DEFAULTTONEAREST), left);
    HWND straddling = Popup(-300, 10, 200, 100);
    EXPECT_EQ(MonitorFromWindow(straddling, MONITOR_DEFAULTTONULL), left) << "the monitor with most of it";
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(9), &info));
}

TEST_F(UiPointerTest, DoubleClickTimeDefaultsTo500)
{
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    SetDoubleClickTime(700);
    EXPECT_EQ(GetDoubleClickTime(), 700u);
    // 0 is a request for the default and not a time of zero.
    SetDoubleClickTime(0);
    EXPECT_EQ(GetDoubleClickTime(), 500u) << "0 restores the default";
}

TEST_F(UiPointerTest, ActivationContextsNestAndCanBeMadeToFail)
{
    ACTCTXW request{};
    request.cbSize = sizeof(request);
    // The flags say which optional fields are filled in, here the module and the resource name.
    request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.hModule = reinterpret_cast<HMODULE>(Module());
    request.lpResourceName = MAKEINTRESOURCEW(ISOLATIONAWARE_MANIFEST_RESOURCE_ID);
    HANDLE context = CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    ULONG_PTR outer = 0;
    ULONG_PTR inner = 0;
    ASSERT_TRUE(ActivateActCtx(context, &outer));
    // The same context can be active twice. Each activation has its own cookie, which is needed to
    // undo it.
    ASSERT_TRUE(ActivateActCtx(context, &inner));
    EXPECT_EQ(zq::ui::ActiveActivationContexts(), 2u);
    // Activations form a stack. The refused call changes nothing, so both can still be undone in
    // the right order below.
    EXPECT_FALSE(DeactivateActCtx(0, outer)) << "the inner one first";
    EXPECT_TRUE(DeactivateActCtx(0, inner));
    EXPECT_TRUE(DeactivateActCtx(0, outer));
    EXPECT_EQ(zq::ui::ActiveActivationContexts(), 0u);

    zq::ui::SetActivationFailure(true);
    ULONG_PTR cookie = 0;
    EXPECT_FALSE(ActivateActCtx(context, &cookie));
    // A failed activation leaves no entry behind that would have to be undone.
    EXPECT_EQ(zq::ui::ActiveActivationContexts(), 0u);
    // Switched off before the context is released, so the failure that follows comes from the
    // release and not from the switch.
    zq::ui::SetActivationFailure(false);
    ReleaseActCtx(context);
    EXPECT_FALSE(ActivateActCtx(context, &cookie)) << "released";

    // A copy of a request that worked, with nothing but the size changed, so the size must be the
    // reason for the refusal.
    ACTCTXW bad = request;
    bad.cbSize = 8;
    EXPECT_EQ(CreateActCtxW(&bad), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
