// Window core: classes, the window tree and its destruction order,
// properties and longs, subclass chains, focus, the posted-message queue,
// timers on the platform clock and geometry.
#include "tests/platform_ui/UiTestFixture.h"

#include "platform/Clock.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

namespace zq::test {
namespace {

// One message as RecordingProc saw it. The lParam is dropped, so tests on this log can check the
// window, the message and the wParam.
struct Event {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};
// Shared log of the windows whose messages reach RecordingProc, in order of arrival. Tests clear
// it again right before the act they measure, since creating windows has already filled it.
std::vector<Event> gEvents;

// Logs before passing the message on, so anything that default handling sends in turn lands after
// the message that caused it.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    gEvents.push_back({hwnd, message, wParam});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Returns a copy in arrival order, so a result stays valid when gEvents is cleared or grows.
std::vector<Event> EventsOf(UINT message)
{
    std::vector<Event> out;
    for (const Event& e : gEvents)
        if (e.message == message)
            out.push_back(e);
    return out;
}

class UiWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base goes first: it loads the test module and clears scripts left over from earlier
        // tests, and a failed load is reported there.
        UiTest::SetUp();
        gEvents.clear();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"ZqTestRecorder";
        RegisterClassExW(&wc);
    }
    void TearDown() override
    {
        // The base destroys the tracked windows, which must be gone before their class can be
        // unregistered. Those windows still log into gEvents here; the next SetUp empties it.
        UiTest::TearDown();
        // Classes outlive a test within the process, so without this the next SetUp would find the
        // name already taken.
        UnregisterClassW(u"ZqTestRecorder", nullptr);
        // Drops the fake time a timer test may have set, so that it does not carry over into the
        // next test.
        zq::SetFakeClock(std::nullopt);
    }
    // The parent decides the kind of window: with one it is a child and the id travels in the menu
    // argument, without one it is a popup. The window is not tracked here, so the caller wraps a
    // top-level window in Track; children are destroyed along with their parent.
    HWND Make(HWND parent, int id, DWORD style = WS_VISIBLE)
    {
        return CreateWindowExW(0, u"ZqTestRecorder", u"w", style | (parent ? WS_CHILD : WS_POPUP), 10, 20, 100, 50,
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
};

TEST_F(UiWindowTest, ClassesRegisterOnceAndUnknownClassesFail)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    // Differs from the class registered in SetUp by case alone.
    wc.lpszClassName = u"zqtestrecorder";
    EXPECT_EQ(RegisterClassExW(&wc), 0) << "names compare ignoring case";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // Button is a known class, so the missing parent is what makes this call fail.
    EXPECT_EQ(CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr)
        << "a child needs a parent";
    WCHAR name[32];
    HWND top = Track(Make(nullptr, 0));
    // The result counts characters without the terminator, and the name comes back as it was
    // spelled at registration.
    EXPECT_EQ(GetClassNameW(top, name, 32), 14);
    EXPECT_EQ(std::u16string(name), u"ZqTestRecorder");
}

TEST_F(UiWindowTest, CreationSendsNcCreateThenCreateAndDestructionReachesChildrenFirst)
{
    // Left untracked because the test destroys the tree itself.
    HWND top = Make(nullptr, 0);
    HWND child = Make(top, 5);
    HWND grandchild = Make(child, 6);
    ASSERT_TRUE(top && child && grandchild);
    std::vector<UINT> creation;
    // The children log into the same list, so the top window's messages are picked out first.
    for (const Event& e : gEvents)
        if (e.hwnd == top)
            creation.push_back(e.message);
    // The exact comparison also rules out further messages to the top window while its children
    // are created.
    EXPECT_EQ(creation, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    gEvents.clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Event& e : gEvents)
        order.emplace_back(e.hwnd, e.message);
    // WM_DESTROY travels down from the parent, then WM_NCDESTROY comes back up from the deepest
    // child. A parent's final message therefore comes after its children are finished.
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{top, WM_DESTROY},
                                                         {child, WM_DESTROY},
                                                         {grandchild, WM_DESTROY},
                                                         {grandchild, WM_NCDESTROY},
                                                         {child, WM_NCDESTROY},
                                                         {top, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(grandchild));
    // DefWindowProcW would answer WM_NULL with 0 as well, so the error code is what shows that the
    // handle is dead.
    EXPECT_EQ(SendMessageW(child, WM_NULL, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(UiWindowTest, ChildrenKeepTheirOrderAndIds)
{
    HWND top = Track(Make(nullptr, 0));
    HWND a = Make(top, 1);
    HWND b = Make(top, 2);
    HWND c = Make(top, 3);
    // Siblings are linked in creation order: the first one made is the parent's first child, and a
    // null neighbour marks either end of the row.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetDlgItem(top, 2), b);
    EXPECT_EQ(GetDlgCtrlID(c), 3);
    EXPECT_EQ(GetParent(b), top);
    EXPECT_TRUE(IsChild(top, b));
    // Removing the middle child must join its neighbours and free its id for lookups.
    DestroyWindow(b);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
    EXPECT_EQ(GetDlgItem(top, 2), nullptr);
}

TEST_F(UiWindowTest, PropertiesAndLongsAreKeptPerWindow)
{
    HWND w = Track(Make(nullptr, 0));
    // An arbitrary value that is stored and compared but not dereferenced.
    HANDLE value = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_TRUE(SetPropW(w, u"Owner", value));
    EXPECT_EQ(GetPropW(w, u"Owner"), value);
    EXPECT_EQ(GetPropW(w, u"Other"), nullptr);
    EXPECT_EQ(RemovePropW(w, u"Owner"), value);
    EXPECT_EQ(GetPropW(w, u"Owner"), nullptr);
    // The setter returns the previous value, which is 0 for a slot not yet written.
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 42);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));
    // The class reserves no extra window bytes, so this index is out of range. A stored value may
    // be 0 too, which is why the error is checked as well.
    EXPECT_EQ(GetWindowLongPtrW(w, 4096), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

// Stands in front of RecordingProc and adds 100 to its WM_USER answer. The default answer is 0, so
// a result of 100 shows that both procedures ran.
LRESULT CALLBACK ReplacementProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return 100 + CallWindowProcW(RecordingProc, hwnd, message, wParam, lParam);
    return CallWindowProcW(RecordingProc, hwnd, message, wParam, lParam);
}

// Adds its reference data to whatever the rest of the chain answers. DefSubclassProc passes the
// message to the next subclass and finally to the window procedure; leaving it out would cut the
// chain short.
LRESULT CALLBACK AddOne(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref)
{
    if (message == WM_USER + 1)
        return static_cast<LRESULT>(ref) + DefSubclassProc(hwnd, message, wParam, lParam);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The end of the chain, with a fixed 1000 that stands apart from the amounts the subclasses add.
LRESULT CALLBACK Answer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_USER + 1 ? 1000 : DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(UiWindowTest, SubclassesRunNewestFirstAndReachTheWindowProcedure)
{
    HWND w = Track(Make(nullptr, 0));
    LONG_PTR old = SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplacementProc));
    EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(&RecordingProc));
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 100);
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Answer));
    ASSERT_TRUE(SetWindowSubclass(w, AddOne, 1, 10));
    // The same procedure under another id is a separate subclass with its own reference data, not
    // an update of the first.
    ASSERT_TRUE(SetWindowSubclass(w, AddOne, 2, 20));
    // 20 and 10 from the two subclasses plus 1000 from Answer.
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 1030);
    DWORD_PTR ref = 0;
    EXPECT_TRUE(GetWindowSubclass(w, AddOne, 2, &ref));
    EXPECT_EQ(ref, 20u);
    // Procedure and id together select the entry, so id 2 stays and the next answer is 1000 + 20.
    // A second removal finds nothing and fails.
    EXPECT_TRUE(RemoveWindowSubclass(w, AddOne, 1));
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 1020);
    EXPECT_FALSE(RemoveWindowSubclass(w, AddOne, 1));
}

TEST_F(UiWindowTest, FocusMovesWithKillAndSetFocus)
{
    HWND top = Track(Make(nullptr, 0));
    HWND a = Make(top, 1);
    HWND b = Make(top, 2);
    // Gives the focus a known owner, whose messages are then cleared from the log.
    SetFocus(a);
    gEvents.clear();
    EXPECT_EQ(SetFocus(b), a);
    // The loser hears first, and its wParam names the window that gains the focus.
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].hwnd, a);
    EXPECT_EQ(gEvents[0].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(gEvents[0].wParam), b);
    EXPECT_EQ(gEvents[1].hwnd, b);
    EXPECT_EQ(gEvents[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(GetFocus(), b);
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
    // Destroying a window that does not hold the focus must not hand it to another one.
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(UiWindowTest, EnableAndShowReportThePreviousStateAndNotify)
{
    HWND top = Track(Make(nullptr, 0));
    // Style 0 leaves out WS_VISIBLE, so the child starts hidden.
    HWND child = Make(top, 1, 0);
    EXPECT_FALSE(IsWindowVisible(child));
    // The result is the earlier visibility, not success: FALSE here means the child was hidden.
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child)) << "a child of a hidden window is not visible";
    gEvents.clear();
    // The result says whether the window was disabled before: FALSE on the first call, TRUE on the
    // second. The second call changes nothing, so one WM_ENABLE is expected.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE));
    EXPECT_EQ(EventsOf(WM_ENABLE).size(), 1u);
    EXPECT_FALSE(IsWindowEnabled(child));
}

TEST_F(UiWindowTest, GeometryMapsBetweenWindows)
{
    HWND top = Track(Make(nullptr, 0)); // at 10,20 size 100x50
    HWND child = Make(top, 1);          // at 10,20 inside it
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    // Screen position is the parent's origin plus the child's own: 10 + 10 and 20 + 20.
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 40);
    ASSERT_TRUE(GetClientRect(child, &r));
    // A client rectangle starts at 0,0, so right and bottom are the size.
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 50);
    POINT p{1, 2};
    MapWindowPoints(child, top, &p, 1);
    // The point moves by the child's offset in its parent: 1 + 10 and 2 + 20.
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 22);
    gEvents.clear();
    ASSERT_TRUE(MoveWindow(child, 5, 6, 30, 40, TRUE));
    EXPECT_EQ(EventsOf(WM_MOVE).size(), 1u);
    ASSERT_EQ(EventsOf(WM_SIZE).size(), 1u);
    // SWP_NOMOVE ignores the zero position, so the left edge stays at 10 + 5 = 15 while the size
    // changes.
    ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 31, 41, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.right - r.left, 31);
}

TEST_F(UiWindowTest, PostedMessagesWaitForThePump)
{
    HWND w = Track(Make(nullptr, 0));
    gEvents.clear();
    ASSERT_TRUE(PostMessageW(w, WM_USER + 5, 7, 0));
    EXPECT_TRUE(EventsOf(WM_USER + 5).empty());
    MSG msg{};
    // Peeking without removal leaves the message queued for GetMessageW below.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    DispatchMessageW(&msg);
    ASSERT_EQ(EventsOf(WM_USER + 5).size(), 1u);
    EXPECT_EQ(EventsOf(WM_USER + 5)[0].wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    PostQuitMessage(3);
    // GetMessageW returns 0 for WM_QUIT, which ends an ordinary message loop; the exit code
    // arrives in wParam.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // A message for a window destroyed before the pump reaches it is dropped.
    HWND gone = Make(nullptr, 0);
    PostMessageW(gone, WM_USER + 6, 0, 0);
    DestroyWindow(gone);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

int gTimerCalls = 0;
void CALLBACK CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++gTimerCalls; }

// Dispatches what is due now and returns how many messages that was. It peeks instead of calling
// GetMessageW, which would wait on an empty queue.
int UiWindowPump()
{
    int n = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
        ++n;
    }
    return n;
}

TEST_F(UiWindowTest, TimersFireOnTheFakeClockWhenPumped)
{
    // Set before the timer is created, so that its period is counted from the fake time.
    zq::SetFakeClock(1'700'000'000'000);
    HWND w = Track(Make(nullptr, 0));
    ASSERT_EQ(SetTimer(w, 9, 1000, nullptr), 9u);
    gEvents.clear();
    UiWindowPump();
    EXPECT_TRUE(EventsOf(WM_TIMER).empty());
    // One millisecond short of the period, so nothing may fire yet.
    zq::AdvanceFakeClock(999);
    UiWindowPump();
    EXPECT_TRUE(EventsOf(WM_TIMER).empty());
    zq::AdvanceFakeClock(1);
    UiWindowPump();
    ASSERT_EQ(EventsOf(WM_TIMER).size(), 1u);
    EXPECT_EQ(EventsOf(WM_TIMER)[0].wParam, 9u);
    UiWindowPump();
    EXPECT_EQ(EventsOf(WM_TIMER).size(), 1u) << "once per period";
    zq::AdvanceFakeClock(1000);
    UiWindowPump();
    EXPECT_EQ(EventsOf(WM_TIMER).size(), 2u);
    ASSERT_TRUE(KillTimer(w, 9));
    zq::AdvanceFakeClock(5000);
    UiWindowPump();
    EXPECT_EQ(EventsOf(WM_TIMER).size(), 2u);
    EXPECT_FALSE(KillTimer(w, 9));

    // A timer procedure is called instead of the window procedure.
    gTimerCalls = 0;
    // Without a window the requested id does not count; the returned one is needed to kill the
    // timer.
    UINT_PTR id = SetTimer(nullptr, 0, 50, CountTimer);
    ASSERT_NE(id, 0u);
    zq::AdvanceFakeClock(50);
    UiWindowPump();
    EXPECT_EQ(gTimerCalls, 1);
    // The wait below relies on nothing being able to arrive, so the last timer has to go first.
    KillTimer(nullptr, id);
    // With nothing that can arrive, waiting fails rather than hanging.
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), -1);
}

TEST_F(UiWindowTest, TimersOfADestroyedWindowStop)
{
    zq::SetFakeClock(1'700'000'000'000);
    HWND w = Make(nullptr, 0);
    SetTimer(w, 1, 100, nullptr);
    DestroyWindow(w);
    gEvents.clear();
    zq::AdvanceFakeClock(1000);
    // Ten periods have passed, yet the pump must find no message of any kind.
    EXPECT_EQ(UiWindowPump(), 0);
}

} // namespace
} // namespace zq::test
