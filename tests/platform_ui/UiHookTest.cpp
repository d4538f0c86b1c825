// Thread message hooks on message retrieval, and the messages of a window
// being placed: WM_WINDOWPOSCHANGED from SetWindowPos, WM_MOVING from a drag.
#include "tests/platform_ui/UiTestFixture.h"

#include "platform/Handles.h"
#include "platform/ui/WindowHooks.h"

#include <thread>

namespace zq::test {
namespace {

// One hook invocation. The removal field keeps the hook's wParam, which is PM_REMOVE or
// PM_NOREMOVE depending on how the message was retrieved.
struct HookCall {
    char hook;
    UINT message;
    WPARAM removal;
};
std::vector<HookCall> gHookCalls;
HHOOK gFirst = nullptr;
HHOOK gSecond = nullptr;
// While set, SecondHook turns WM_USER + 1 into WM_NULL. SetUp resets it so that it cannot leak
// into the next test.
bool gSecondSwallowsUser = false;

LRESULT CALLBACK FirstHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the call is passed on, so the order of gHookCalls is the order in which the
    // hooks ran.
    gHookCalls.push_back({'1', reinterpret_cast<MSG*>(lParam)->message, wParam});
    return CallNextHookEx(gFirst, code, wParam, lParam);
}

LRESULT CALLBACK SecondHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    gHookCalls.push_back({'2', msg->message, wParam});
    if (gSecondSwallowsUser && msg->message == WM_USER + 1)
        *msg = MSG{msg->hwnd, WM_NULL, 0, 0, msg->time, msg->pt};
    return CallNextHookEx(gSecond, code, wParam, lParam);
}

// One message seen by PlacedProc, in order of arrival. The rectangle is filled only for
// WM_WINDOWPOSCHANGED and WM_MOVING and stays zero for the others.
struct Placed {
    UINT message;
    RECT rect;
};
std::vector<Placed> gPlaced;
bool gPinned = false; // the window refuses to be dragged

LRESULT CALLBACK PlacedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGED) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        // WINDOWPOS carries a position and a size, so the edges are computed: x 30 with cx 210
        // gives a right edge of 240.
        gPlaced.push_back({message, RECT{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy}});
    }
    if (message == WM_MOVING) {
        // The rectangle belongs to the sender and can be changed. The proposal is stored first, so
        // gPlaced shows where the drag wanted to go even when a pinned window then overwrites it
        // with its current place.
        auto* proposed = reinterpret_cast<RECT*>(lParam);
        gPlaced.push_back({message, *proposed});
        if (gPinned)
            GetWindowRect(hwnd, proposed);
    }
    // Only the order of these matters to the tests, hence the empty rectangle.
    if (message == WM_MOVE || message == WM_SIZE || message == WM_MOUSEMOVE || message == WM_LBUTTONUP)
        gPlaced.push_back({message, RECT{}});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::vector<UINT> PlacedMessages()
{
    std::vector<UINT> out;
    for (const Placed& p : gPlaced)
        out.push_back(p.message);
    return out;
}

// Registers a window class whose procedure logs placement messages, and resets the globals that
// the hooks and the procedure write to. They have to be globals because plain callbacks carry no
// pointer to the fixture.
class UiHookTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        gHookCalls.clear();
        gPlaced.clear();
        gPinned = false;
        gSecondSwallowsUser = false;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlacedProc;
        wc.lpszClassName = u"ZqTestPlaced";
        RegisterClassExW(&wc);
    }
    void TearDown() override
    {
        // A test that removes a hook itself must set its variable to null, or the hook would be
        // removed a second time here.
        for (HHOOK h : {gFirst, gSecond})
            if (h)
                UnhookWindowsHookEx(h);
        gFirst = gSecond = nullptr;
        UiTest::TearDown();
        // A class cannot be unregistered while one of its windows exists, so this comes after the
        // base teardown.
        UnregisterClassW(u"ZqTestPlaced", nullptr);
    }
    HWND MakeTop(DWORD style = WS_VISIBLE | WS_POPUP)
    {
        return Track(
            CreateWindowExW(0, u"ZqTestPlaced", u"w", style, 100, 50, 200, 120, nullptr, nullptr, nullptr, nullptr));
    }
};

TEST_F(UiHookTest, HooksSeeRetrievedMessagesNewestFirstAndMayChangeThem)
{
    HWND w = MakeTop();
    gFirst = SetWindowsHookExW(WH_GETMESSAGE, FirstHook, nullptr, GetCurrentThreadId());
    // Thread id 0 is used here where the first hook names the current thread; both then see the
    // messages this thread retrieves.
    gSecond = SetWindowsHookExW(WH_GETMESSAGE, SecondHook, nullptr, 0);
    ASSERT_NE(gFirst, nullptr);
    ASSERT_NE(gSecond, nullptr);
    gSecondSwallowsUser = true;
    PostMessageW(w, WM_USER + 1, 5, 6);
    MSG msg{};
    // Looking without removing runs both hooks and leaves the message queued, so the GetMessageW
    // below runs them again: two retrievals times two hooks make the four calls expected.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL)); // what the hook made of it
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL));
    EXPECT_EQ(msg.wParam, 0u);
    ASSERT_EQ(gHookCalls.size(), 4u);
    EXPECT_EQ(gHookCalls[0].hook, '2');
    EXPECT_EQ(gHookCalls[0].removal, static_cast<WPARAM>(PM_NOREMOVE));
    // The first hook sees the message as the newer one left it.
    EXPECT_EQ(gHookCalls[1].hook, '1');
    EXPECT_EQ(gHookCalls[1].message, static_cast<UINT>(WM_NULL));
    EXPECT_EQ(gHookCalls[2].removal, static_cast<WPARAM>(PM_REMOVE));

    ASSERT_TRUE(UnhookWindowsHookEx(gSecond));
    gSecond = nullptr;
    // A handle that was never given out is refused.
    EXPECT_FALSE(UnhookWindowsHookEx(reinterpret_cast<HHOOK>(0x7FFFFFF0)));
    gHookCalls.clear();
    PostMessageW(w, WM_USER + 1, 5, 6);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_EQ(gHookCalls.size(), 1u);
    EXPECT_EQ(gHookCalls[0].hook, '1');
}

TEST_F(UiHookTest, AHookOfAnotherThreadDoesNotSeeThisThreadsMessages)
{
    HWND w = MakeTop();
    DWORD other = 0;
    // Only the id is needed, so the thread has already ended when the hook is set for it. The hook
    // is still accepted, but stays silent for messages retrieved here.
    std::thread([&other] { other = GetCurrentThreadId(); }).join();
    gFirst = SetWindowsHookExW(WH_GETMESSAGE, FirstHook, nullptr, other);
    ASSERT_NE(gFirst, nullptr);
    PostMessageW(w, WM_USER + 2, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(gHookCalls.empty());
    EXPECT_EQ(SetWindowsHookExW(4, FirstHook, nullptr, 0), nullptr); // only message-retrieval hooks exist
}

TEST_F(UiHookTest, SetWindowPosTellsTheNewPlaceBeforeMoveAndSize)
{
    HWND w = MakeTop();
    // Creating the window may already have logged messages, so the log is emptied to hold just the
    // effect of the next call.
    gPlaced.clear();
    // The window starts at 100, 50 with size 200 by 120. Both position and width change, so
    // WM_MOVE and WM_SIZE must both follow.
    ASSERT_TRUE(SetWindowPos(w, nullptr, 30, 40, 210, 120, SWP_NOZORDER));
    ASSERT_EQ(PlacedMessages(), (std::vector<UINT>{WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    EXPECT_EQ(gPlaced[0].rect.left, 30);
    EXPECT_EQ(gPlaced[0].rect.top, 40);
    EXPECT_EQ(gPlaced[0].rect.right, 240);
    EXPECT_EQ(gPlaced[0].rect.bottom, 160);
    gPlaced.clear();
    ASSERT_TRUE(MoveWindow(w, 30, 40, 210, 120, TRUE)); // the same place: nothing changes
    EXPECT_TRUE(gPlaced.empty());
    ShowWindow(w, SW_HIDE);
    ShowWindow(w, SW_HIDE); // already hidden: nothing changes
    ShowWindow(w, SW_SHOW);
    // Three ShowWindow calls but two messages: the first hide and the show change something, the
    // repeated hide does not. Neither change brings WM_MOVE or WM_SIZE, and the rectangle is still
    // the one set above.
    ASSERT_EQ(PlacedMessages(), (std::vector<UINT>{WM_WINDOWPOSCHANGED, WM_WINDOWPOSCHANGED}));
    EXPECT_EQ(gPlaced[1].rect.left, 30);
    EXPECT_EQ(gPlaced[1].rect.bottom, 160);
}

TEST_F(UiHookTest, DraggingAWindowProposesThePlaceAndPumpsTheDragThroughTheHooks)
{
    HWND w = MakeTop();
    gFirst = SetWindowsHookExW(WH_GETMESSAGE, FirstHook, nullptr, 0);
    gPlaced.clear();
    // The point becomes the window's top left corner and the size stays 200 by 120, so the
    // proposed bottom is 10 + 120 = 130.
    ASSERT_TRUE(zq::ui::DragWindowTo(w, POINT{300, 10}));
    ASSERT_FALSE(gPlaced.empty());
    EXPECT_EQ(gPlaced[0].message, static_cast<UINT>(WM_MOVING));
    EXPECT_EQ(gPlaced[0].rect.left, 300);
    EXPECT_EQ(gPlaced[0].rect.bottom, 130);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 10);
    std::vector<UINT> hooked;
    for (const HookCall& c : gHookCalls)
        hooked.push_back(c.message);
    // The drag's mouse messages go through message retrieval, so the hook sees them. WM_MOVING
    // does not appear in this list because it reaches the window procedure without being
    // retrieved.
    EXPECT_EQ(hooked, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONUP}));
    EXPECT_EQ(PlacedMessages().back(), static_cast<UINT>(WM_LBUTTONUP));

    // A window that keeps its place in WM_MOVING stays where it is.
    gPinned = true;
    // The drag still reports success; only the place is refused, so the window keeps the 300, 10
    // of the first drag.
    ASSERT_TRUE(zq::ui::DragWindowTo(w, POINT{0, 0}));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 10);

    ShowWindow(w, SW_HIDE);
    // A hidden window cannot be dragged, and here the call itself fails.
    EXPECT_FALSE(zq::ui::DragWindowTo(w, POINT{0, 0}));
}

} // namespace
} // namespace zq::test
