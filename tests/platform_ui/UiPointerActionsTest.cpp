// Left-button clicks and drags at points of a window: the cursor follows, the
// messages carry the point in the receiver's coordinates, a disabled child's
// clicks reach the window it lies on, and points outside the window send
// nothing.
#include "tests/platform_ui/UiTestFixture.h"

#include <algorithm>

namespace {

using zq::test::SeenMessage;

// Parent and child share one window procedure, so each record names the window that received the
// message.
struct UiPointerActionsHeard {
    HWND window;
    SeenMessage message;
};

std::vector<UiPointerActionsHeard>& HeardMessages()
{
    // One list for the whole process, created on first use and handed out by reference, so callers
    // can also clear it.
    static std::vector<UiPointerActionsHeard> heard;
    return heard;
}

LRESULT CALLBACK HearingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Other messages pass unrecorded, which lets the tests demand exact counts.
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        HeardMessages().push_back({hwnd, {message, wParam, lParam}});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class UiPointerActionsTest : public zq::test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The static makes the registration happen once, although SetUp runs for each test. A
        // second one under the same name would fail.
        static const ATOM registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = HearingProc;
            wc.lpszClassName = u"ZqPointerHeard";
            return RegisterClassExW(&wc);
        }();
        (void)registered;
        HeardMessages().clear();
        // The child is not tracked because it is destroyed together with its parent. Its corner
        // lies at 120, 80 on the screen, and its side of 151 makes 150 the last coordinate inside
        // it.
        top = Track(CreateWindowExW(0, u"ZqPointerHeard", u"", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                                    nullptr, nullptr, nullptr));
        child = CreateWindowExW(0, u"ZqPointerHeard", u"", WS_CHILD | WS_VISIBLE, 20, 30, 151, 151, top, nullptr,
                                nullptr, nullptr);
    }
    void TearDown() override
    {
        // The cursor position is shared by the process, so the mouse is taken off the windows
        // before they are destroyed and the next test begins.
        zq::ui::MoveMouseAway();
        UiTest::TearDown();
    }

    static std::vector<UiPointerActionsHeard> Of(HWND window)
    {
        std::vector<UiPointerActionsHeard> out;
        std::copy_if(HeardMessages().begin(), HeardMessages().end(), std::back_inserter(out),
                     [window](const UiPointerActionsHeard& h) { return h.window == window; });
        return out;
    }
    static POINT PointOf(const SeenMessage& m)
    {
        // Coordinates may be negative and are packed as signed 16-bit halves. Without the cast, -1
        // would read as 65535.
        return {static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
    }

    HWND top = nullptr;
    HWND child = nullptr;
};

TEST_F(UiPointerActionsTest, AClickPressesAndReleasesAtThePointAndMovesTheCursorThere)
{
    ASSERT_TRUE(zq::ui::ClickAt(child, POINT{10, 20}));
    const auto heard = Of(child);
    // A move, a press and a release. The move comes first because the cursor has to reach the
    // point before the button goes down.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].message.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(heard[1].message.message, static_cast<UINT>(WM_LBUTTONDOWN));
    // wParam tells which buttons are down once the event has happened, so it holds the left button
    // at the press and 0 at the release.
    EXPECT_EQ(heard[1].message.wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(heard[2].message.message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(heard[2].message.wParam, 0u);
    EXPECT_EQ(PointOf(heard[1].message).x, 10);
    EXPECT_EQ(PointOf(heard[1].message).y, 20);
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    // A popup without a border has its client area at its window corner, so the offsets of parent,
    // child and point simply add up to 130, 100.
    EXPECT_EQ(cursor.x, 100 + 20 + 10);
    EXPECT_EQ(cursor.y, 50 + 30 + 20);
    EXPECT_TRUE(Of(top).empty());
}

TEST_F(UiPointerActionsTest, ADisabledChildsClicksReachItsParentInTheParentsCoordinates)
{
    EnableWindow(child, FALSE);
    ASSERT_TRUE(zq::ui::ClickAt(child, POINT{75, 75}));
    EXPECT_TRUE(Of(child).empty());
    const auto heard = Of(top);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[1].message.message, static_cast<UINT>(WM_LBUTTONDOWN));
    // The child lies at 20, 30 in its parent, so its point 75, 75 becomes 95, 105 there.
    EXPECT_EQ(PointOf(heard[1].message).x, 95);
    EXPECT_EQ(PointOf(heard[1].message).y, 105);
}

TEST_F(UiPointerActionsTest, ADragMovesWithTheButtonHeldAndReleasesAtTheEnd)
{
    ASSERT_TRUE(zq::ui::DragAt(child, POINT{10, 10}, POINT{90, 50}));
    const auto heard = Of(child);
    // The first move, the press, at least one move with the button held, and the release. This
    // also keeps the index from the end used below in range.
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard[1].message.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(PointOf(heard[1].message).x, 10);
    int held = 0;
    // Skips the first move and the press at the front and the release at the back.
    for (size_t i = 2; i + 1 < heard.size(); ++i) {
        EXPECT_EQ(heard[i].message.message, static_cast<UINT>(WM_MOUSEMOVE));
        EXPECT_EQ(heard[i].message.wParam, static_cast<WPARAM>(MK_LBUTTON));
        ++held;
    }
    EXPECT_GT(held, 1) << "the drag passes through points between its ends";
    // The last move already stands on the end point, so the release happens without a jump.
    EXPECT_EQ(PointOf(heard[heard.size() - 2].message).x, 90);
    EXPECT_EQ(PointOf(heard[heard.size() - 2].message).y, 50);
    EXPECT_EQ(heard.back().message.message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(PointOf(heard.back().message).x, 90);
}

TEST_F(UiPointerActionsTest, PointsOutsideTheWindowAndHiddenWindowsSendNothing)
{
    // A width of 151 makes 150 the last column, so 151 is the first point outside.
    EXPECT_FALSE(zq::ui::ClickAt(child, POINT{151, 10}));
    EXPECT_FALSE(zq::ui::ClickAt(child, POINT{-1, 10}));
    // The drag starts inside but ends below the window. It is refused as a whole, without a press
    // at its start.
    EXPECT_FALSE(zq::ui::DragAt(child, POINT{10, 10}, POINT{10, 200}));
    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(zq::ui::ClickAt(child, POINT{10, 10}));
    EXPECT_FALSE(zq::ui::ClickAt(nullptr, POINT{10, 10}));
    // Checked once at the end, so it covers all the refused calls above.
    EXPECT_TRUE(HeardMessages().empty());
}

TEST_F(UiPointerActionsTest, ADisabledTopWindowHearsNothing)
{
    // Unlike a disabled child, whose clicks pass to an enabled parent, a disabled top window
    // leaves nobody to take them.
    EnableWindow(top, FALSE);
    EXPECT_FALSE(zq::ui::ClickAt(child, POINT{10, 10})) << "the child is enabled but its window is not";
}

} // namespace
