// The resize layout of a dialog laid out for the fullest model: removed
// groups give their height to the groups below, the bottom row and the
// dialog; an empty column lets the other column or the buttons move
// sideways; controls that span removed groups are shortened. And the
// dialog's own group collapse. Dialog 800 is placed in pixels here before it
// is arranged, so that every figure can be written down.
#include <set>

#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/TestControls.h"
#include "ui/framework/ResizeDlgInfo.h"

using namespace zq::test;

namespace {

// Functions 51 to 55 are the groups' of dialogs 800 and 801; UI item 612
// is hidden for the group collapse of dialog 900.
std::string LayoutModel()
{
    std::string functions;
    for (int fid = 51; fid <= 55; ++fid)
        functions += "<F f=\"" + std::to_string(fid) + "\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>";
    return "<i><u><J i=\"611\"/><J i=\"612\" S=\"f\"/></u></i><f>" + functions + "</f>";
}

struct Place {
    int id;
    RECT rect;
};

// Dialog 800 in pixels. Left column: 810 (10..60), 820 (60..100), 830
// (100..130) with 831 and its buddy 832; right column: 840 (10..70), 850
// (70..110) with 851, which 820 and 840 shorten; bottom row at 150.
constexpr Place kPlaces[] = {
    {810, {10, 10, 100, 60}},     {811, {14, 20, 74, 30}},    {820, {10, 60, 100, 100}},  {821, {14, 70, 74, 80}},
    {830, {10, 100, 100, 130}},   {831, {14, 110, 44, 120}},  {832, {50, 110, 80, 120}},  {840, {110, 10, 200, 70}},
    {841, {114, 20, 174, 30}},    {850, {110, 70, 200, 110}}, {851, {150, 75, 180, 185}}, {1, {120, 150, 160, 170}},
    {1990, {170, 150, 210, 170}},
};
constexpr LONG kDialogWidth = 260;
constexpr LONG kDialogHeight = 220;

RECT ClientRect(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A vertical position in dialog units as the dialog maps it to pixels.
LONG UnitsToPixelsY(HWND dialog, LONG units)
{
    RECT r{0, units, 0, units};
    MapDialogRect(dialog, &r);
    return r.top;
}

RECT Moved(RECT r, LONG dx, LONG dy, LONG shorter = 0)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy - shorter};
}

RECT Original(int id)
{
    for (const Place& place : kPlaces) {
        if (place.id == id)
            return place.rect;
    }
    return RECT{};
}

void ExpectRect(HWND dialog, int id, const RECT& expected, const char* why)
{
    const RECT r = ClientRect(dialog, id);
    EXPECT_TRUE(r.left == expected.left && r.top == expected.top && r.right == expected.right &&
                r.bottom == expected.bottom)
        << id << " (" << why << ") at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom << ", expected "
        << expected.left << "," << expected.top << "-" << expected.right << "," << expected.bottom;
}

class ResizeLayoutTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        WriteStyle(style);
        TestSubManager* sub = AddSubManager(0);
        sub->makeControl = RecordEveryControl(&journal);
        ASSERT_TRUE(Open(LayoutModel()));
    }
    // Runs dialog 800 placed in pixels, arranges it with the functions given
    // removed and hands the dialog, its window rectangle before and the
    // shifts to the check.
    void Arrange(const std::set<DWORD>& removed, LONG bottomRowTop, bool rightToLeft,
                 const std::function<void(HWND, const RECT&, LONG, LONG)>& check)
    {
        data->unavailable = removed;
        bool ran = false;
        zq::ui::SetDialogScript(800, [&](HWND dialog) {
            ran = true;
            MoveWindow(dialog, 30, 40, kDialogWidth, kDialogHeight, FALSE);
            for (const Place& place : kPlaces) {
                RECT r = place.rect;
                if (place.id == 1 || place.id == 1990)
                    r = Moved(r, 0, bottomRowTop - r.top);
                MoveWindow(GetDlgItem(dialog, place.id), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
            }
            if (rightToLeft)
                SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) | WS_EX_RTLREADING);
            RECT before{};
            GetWindowRect(dialog, &before);
            UIProc::CResizeDlgInfo layout(DialogOf(dialog));
            EXPECT_EQ(layout.Arrange(), 1);
            check(dialog, before, layout.GetHorizontalShift(), layout.GetVerticalShift());
            EndDialog(dialog, IDCANCEL);
        });
        manager->RunDialog(nullptr, package.get(), 800);
        EXPECT_TRUE(ran);
    }
    static void ExpectDialogShrunk(HWND dialog, const RECT& before, LONG narrower, LONG shorter)
    {
        RECT after{};
        GetWindowRect(dialog, &after);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.right - after.left, before.right - before.left - narrower);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top - shorter);
    }

    std::string style = DialogStyleTemplate();
    std::vector<std::string> journal;
};

// 811 without its group position.
class MissingPositionTest : public ResizeLayoutTest {
protected:
    MissingPositionTest()
    {
        const std::string member = "<CL CL=\"811\" T=\"13\" GP=\"1\" BG=\"810\"/>";
        const auto at = style.find(member);
        if (at != std::string::npos)
            style.replace(at, member.size(), "<CL CL=\"811\" T=\"13\" BG=\"810\"/>");
    }
};

} // namespace

TEST_F(ResizeLayoutTest, RemovedGroupsCloseUpAndTheBottomRowTakesTheSmallerSaving)
{
    // Left: 820 (40) removed, gap 150 - 130 - 10 = 10; right: 840 (60)
    // removed, gap 150 - 110 - 10 = 30; up min(40 + 10, 60 + 30) = 50.
    Arrange({52, 54}, 150, false, [](HWND dialog, const RECT& before, LONG horizontal, LONG vertical) {
        EXPECT_EQ(horizontal, 0);
        EXPECT_EQ(vertical, 50);
        ExpectRect(dialog, 810, Original(810), "above the removed group");
        ExpectRect(dialog, 820, Original(820), "a removed group stays");
        ExpectRect(dialog, 830, Moved(Original(830), 0, -40), "up by the removed height");
        ExpectRect(dialog, 831, Moved(Original(831), 0, -40), "its member with it");
        ExpectRect(dialog, 832, RECT{44, 70, 80, 80}, "the buddy from the control's right edge");
        ExpectRect(dialog, 850, Moved(Original(850), 0, -60), "the right column's own saving");
        ExpectRect(dialog, 851, Moved(Original(851), 0, -60, 100), "shortened by both removed groups");
        ExpectRect(dialog, 1, Moved(Original(1), 0, -50), "the bottom row");
        ExpectRect(dialog, 1990, Moved(Original(1990), 0, -50), "the bottom row");
        ExpectDialogShrunk(dialog, before, 0, 50);
    });
}

TEST_F(ResizeLayoutTest, VerticalSavingsOfEachCase)
{
    struct Row {
        std::set<DWORD> removed;
        LONG bottomRowTop;
        LONG vertical;
        const char* why;
    };
    const Row rows[] = {
        // left 30 + 10, right 60 + 30: the last group saves its own 30, not
        // the 50 down to the bottom row
        {{53, 54}, 150, 40, "a removed last group saves its box height"},
        // left 40 + 0 (the bottom row is 8 below: -2 counts as 0), right 60 + 18
        {{52, 54}, 138, 40, "a gap below the margin is 0"},
        // nothing removed: only the gaps, min(10, 30)
        {{}, 150, 10, "the gaps alone"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Arrange(row.removed, row.bottomRowTop, false, [&](HWND dialog, const RECT& before, LONG, LONG vertical) {
            EXPECT_EQ(vertical, row.vertical);
            ExpectRect(dialog, 1, Moved(Original(1), 0, row.bottomRowTop - Original(1).top - row.vertical),
                       "the bottom row");
            ExpectDialogShrunk(dialog, before, 0, row.vertical);
        });
    }
}

TEST_F(ResizeLayoutTest, EmptyLeftColumnMovesTheRightColumnAndTheButtonsLeft)
{
    // Left all removed: 120 + 10; right 0 + 30: up 30. Sideways by the
    // distance of the left edges, 110 - 10.
    Arrange({51, 52, 53}, 150, false, [](HWND dialog, const RECT& before, LONG horizontal, LONG vertical) {
        EXPECT_EQ(horizontal, 100);
        EXPECT_EQ(vertical, 30);
        ExpectRect(dialog, 840, Moved(Original(840), -100, 0), "the right column moves left");
        ExpectRect(dialog, 851, Moved(Original(851), -100, 0, 40), "with its members, shortened by 820");
        ExpectRect(dialog, 1, Moved(Original(1), -100, -30), "the buttons left and up");
        ExpectRect(dialog, 810, Original(810), "the removed column stays");
        ExpectDialogShrunk(dialog, before, 100, 30);
    });
}

TEST_F(ResizeLayoutTest, EmptyRightColumnMovesOnlyTheButtonsLeft)
{
    // Right all removed: 100 + 30; left 0 + 10: up 10. The buttons move by
    // the difference of the right edges, 200 - 100.
    Arrange({54, 55}, 150, false, [](HWND dialog, const RECT& before, LONG horizontal, LONG vertical) {
        EXPECT_EQ(horizontal, 100);
        EXPECT_EQ(vertical, 10);
        ExpectRect(dialog, 810, Original(810), "the left column does not move");
        ExpectRect(dialog, 830, Original(830), "the left column does not move");
        ExpectRect(dialog, 850, Original(850), "the removed column stays");
        ExpectRect(dialog, 1990, Moved(Original(1990), -100, -10), "the buttons left and up");
        ExpectDialogShrunk(dialog, before, 100, 10);
    });
}

TEST_F(ResizeLayoutTest, RightToLeftMovesTheRightColumnAndTheButtonsRight)
{
    // The anchors are the right edges, the greatest: 200 - 100.
    Arrange({51, 52, 53}, 150, true, [](HWND dialog, const RECT& before, LONG horizontal, LONG vertical) {
        EXPECT_EQ(horizontal, 100);
        EXPECT_EQ(vertical, 30);
        ExpectRect(dialog, 840, Moved(Original(840), 100, 0), "the right column moves right");
        ExpectRect(dialog, 1, Moved(Original(1), 100, -30), "the buttons right and up");
        ExpectDialogShrunk(dialog, before, -100, 30);
    });
}

TEST_F(MissingPositionTest, ControlWithoutPositionKeepsTheDesignedLayout)
{
    ASSERT_EQ(style.find("<CL CL=\"811\" T=\"13\" GP="), std::string::npos);
    data->unavailable = {52};
    bool ran = false;
    zq::ui::SetDialogScript(800, [&](HWND dialog) {
        ran = true;
        const RECT before = ClientRect(dialog, 830);
        RECT window{};
        GetWindowRect(dialog, &window);
        UIProc::CResizeDlgInfo layout(DialogOf(dialog));
        EXPECT_EQ(layout.Arrange(), 0);
        ExpectRect(dialog, 830, before, "not moved");
        ExpectDialogShrunk(dialog, window, 0, 0);
        EndDialog(dialog, IDCANCEL);
    });
    manager->RunDialog(nullptr, package.get(), 800);
    EXPECT_TRUE(ran);
}

TEST_F(ResizeLayoutTest, FlaggedDialogIsArrangedWhileItOpens)
{
    // 801: the first group (8 to 38 units) removed moves the second to its
    // place; the bottom row moves up by that and the gap above it.
    data->unavailable = {51};
    bool ran = false;
    zq::ui::SetDialogScript(801, [&](HWND dialog) {
        ran = true;
        const auto y = [dialog](LONG units) { return UnitsToPixelsY(dialog, units); };
        const LONG saved = y(38) - y(8);
        const LONG gap = std::max<LONG>(y(80) - y(68) - UIProc::kBottomRowMargin, 0);
        EXPECT_EQ(ClientRect(dialog, 820).top, ClientRect(dialog, 810).top);
        EXPECT_EQ(ClientRect(dialog, 821).top, y(46) - saved);
        EXPECT_EQ(ClientRect(dialog, 1).top, y(80) - saved - gap);
        EndDialog(dialog, IDCANCEL);
    });
    manager->RunDialog(nullptr, package.get(), 801);
    EXPECT_TRUE(ran);
}

TEST_F(ResizeLayoutTest, GroupCollapseClosesTheHiddenGroup)
{
    // 900: the group of 920 (UI item 612, hidden) gives its row to the
    // groups below; 940 has no member and stays.
    bool ran = false;
    zq::ui::SetDialogScript(900, [&](HWND dialog) {
        ran = true;
        const auto y = [dialog](LONG units) { return UnitsToPixelsY(dialog, units); };
        const LONG row = y(50) - y(30);
        EXPECT_EQ(ClientRect(dialog, 910).top, y(10));
        EXPECT_EQ(ClientRect(dialog, 920).top, y(30)) << "a closed group stays";
        EXPECT_EQ(ClientRect(dialog, 930).top, y(30)) << "the next group takes its place";
        EXPECT_EQ(ClientRect(dialog, 931).top, y(30));
        EXPECT_EQ(ClientRect(dialog, 940).top, y(70)) << "a base without members takes no part";
        EXPECT_EQ(ClientRect(dialog, 950).top, y(90) - row);
        EXPECT_EQ(ClientRect(dialog, 951).top, y(90) - row);
        EndDialog(dialog, IDCANCEL);
    });
    manager->RunDialog(nullptr, package.get(), 900);
    EXPECT_TRUE(ran);
}
