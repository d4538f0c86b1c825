// Owner-drawn list boxes: the owner gives the row height and draws each row,
// with its index, item data and selection, also in a rendered picture.
#include "tests/platform_ui/UiTestFixture.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/OwnerDrawList.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"

namespace zq::test {
namespace {

constexpr int kUiOwnerDrawListPicturesDialog = 300;
constexpr int kUiOwnerDrawListListId = 77;
constexpr UINT kRowHeight = 20;

// A copy of the fields the tests look at, because the structure behind lParam is valid only while
// the message is handled.
struct DrawnRow {
    UINT type, control, item, state;
    ULONG_PTR data;
    RECT rect;
};

// Filled by OwnerProc, a plain callback without access to the fixture, and emptied in SetUp.
std::vector<DrawnRow> gDrawn;
std::vector<MEASUREITEMSTRUCT> gMeasured;

// Selected rows magenta, others green; the rows of list boxes only.
INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Copied before the height is written, so the record shows the request as it came.
        gMeasured.push_back(*measure);
        measure->itemHeight = kRowHeight;
        // TRUE says that the height was filled in. An owner that answers FALSE leaves the list
        // with its plain height.
        return TRUE;
    }
    if (message != WM_DRAWITEM)
        return FALSE;
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // Leaves the button out of gDrawn, so the number of records equals the number of list rows
    // drawn.
    if (di->CtlType != ODT_LISTBOX)
        return FALSE; // the dialog's owner-drawn button
    gDrawn.push_back({di->CtlType, di->CtlID, di->itemID, di->itemState, di->itemData, di->rcItem});
    // The colour depends on the selection, so a test can read from the picture which state a row
    // was drawn in.
    HBRUSH brush = CreateSolidBrush((di->itemState & ODS_SELECTED) ? RGB(255, 0, 255) : RGB(0, 160, 0));
    FillRect(di->hDC, &di->rcItem, brush);
    // FillRect does not take over the brush, so it is deleted after every row.
    DeleteObject(brush);
    return TRUE;
}

struct UiOwnerDrawListRgb {
    int r, g, b;
    bool operator==(const UiOwnerDrawListRgb&) const = default;
};

UiOwnerDrawListRgb UiOwnerDrawListPixelAt(const zq::PixelBuffer& image, int x, int y)
{
    // Pixels lie row after row, four bytes each with no padding between rows. In an image 200
    // wide, the point 55, 30 starts at byte (30 * 200 + 55) * 4 = 24220. The point must lie inside
    // the image, and the alpha byte is dropped.
    const BYTE* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

class UiOwnerDrawListTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Emptied before the dialog exists, so records made during its creation belong to this
        // test.
        gDrawn.clear();
        gMeasured.clear();
        dialog = Track(
            CreateDialogParamW(Module(), MAKEINTRESOURCEW(kUiOwnerDrawListPicturesDialog), nullptr, OwnerProc, 0));
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
    }
    HWND MakeList(DWORD style, HWND parent = nullptr)
    {
        HWND list = CreateWindowExW(
            0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | style, 5, 5, 100, 70, parent ? parent : dialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kUiOwnerDrawListListId)), nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            // One letter and its terminator, giving the items A, B and C.
            const char16_t text[] = {static_cast<char16_t>(u'A' + i), 0};
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            // Data of 100 to 102 cannot be mistaken for an index. In an owner-drawn list without
            // LBS_HASSTRINGS, Win32 keeps the pointer passed to LB_ADDSTRING as the item data, and
            // this replaces it before the local text goes out of scope.
            SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(i), 100 + i);
        }
        return list;
    }
    HWND dialog = nullptr;
};

TEST_F(UiOwnerDrawListTest, TheOwnerMeasuresAndDrawsEveryRow)
{
    HWND list = MakeList(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
    ASSERT_NE(list, nullptr);
    // Selects the middle row, so a mix-up of the first or last row with the selected one would
    // show.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
    ASSERT_FALSE(gMeasured.empty());
    EXPECT_EQ(gMeasured.front().CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(gMeasured.front().CtlID, static_cast<UINT>(kUiOwnerDrawListListId));
    // Three rows of 20 take 60 of the 70 pixels of the list, so all of them are in view and are
    // drawn once.
    ASSERT_EQ(gDrawn.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(gDrawn[i].control, static_cast<UINT>(kUiOwnerDrawListListId));
        EXPECT_EQ(gDrawn[i].item, i);
        EXPECT_EQ(gDrawn[i].data, 100u + i);
        EXPECT_EQ((gDrawn[i].state & ODS_SELECTED) != 0, i == 1) << i;
        EXPECT_EQ(gDrawn[i].rect.bottom - gDrawn[i].rect.top, static_cast<LONG>(kRowHeight)) << "the measured height";
    }
    // The rows appear in the picture where the owner drew them.
    const int top = zq::ui::kCaptionBarHeight + 5;
    // The row rectangles are relative to the list, so the caption bar and the list's own offset of
    // 5 are added. The point lies halfway across the list and 5 pixels into the row, away from the
    // edges.
    EXPECT_EQ(UiOwnerDrawListPixelAt(image, 5 + 50, top + gDrawn[0].rect.top + 5), (UiOwnerDrawListRgb{0, 160, 0}));
    EXPECT_EQ(UiOwnerDrawListPixelAt(image, 5 + 50, top + gDrawn[1].rect.top + 5), (UiOwnerDrawListRgb{255, 0, 255}));
}

TEST_F(UiOwnerDrawListTest, APlainListBoxDrawsItsOwnRows)
{
    HWND list = MakeList(0);
    ASSERT_NE(list, nullptr);
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
    // OwnerProc would have recorded any request, so empty lists prove that the owner was not asked
    // at all.
    EXPECT_TRUE(gDrawn.empty());
    EXPECT_TRUE(gMeasured.empty());
    EXPECT_FALSE(zq::ui::detail::IsOwnerDrawnList(list));
}

TEST_F(UiOwnerDrawListTest, AnOwnerThatDoesNotMeasureGetsThePlainHeight)
{
    // This dialog procedure answers nothing but WM_INITDIALOG, so the request to measure comes
    // back as FALSE.
    HWND other = Track(CreateDialogParamW(
        Module(), MAKEINTRESOURCEW(kUiOwnerDrawListPicturesDialog), nullptr,
        [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0));
    HWND list = MakeList(LBS_OWNERDRAWFIXED, other);
    // The fallback differs from the 20 that OwnerProc gives, so the two cannot be confused.
    EXPECT_EQ(zq::ui::detail::OwnerDrawnRowHeight(list), 15);
}

} // namespace
// A multiple-selection list shows every item selected in it, whichever is
// the current one, and a click turns the clicked item's selection over.
TEST_F(UiOwnerDrawListTest, AMultipleSelectionListShowsEverySelectedItem)
{
    HWND list = MakeList(LBS_MULTIPLESEL | LBS_NOTIFY);
    ASSERT_NE(list, nullptr);
    // In this kind of list a click changes the clicked item alone, so choosing item 2 leaves item
    // 0 selected.
    ASSERT_TRUE(zq::ui::SelectListItem(list, 0));
    ASSERT_TRUE(zq::ui::SelectListItem(list, 2));
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 1);
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
    // Down a column through the list, the highlighted stretches: the first
    // and the third row, apart.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Brought into the same form as a pixel of the picture, so the two compare directly.
    const UiOwnerDrawListRgb marked{GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)};
    const int top = zq::ui::kCaptionBarHeight + 5;
    int stretches = 0;
    bool inside = false;
    // Covers the 70 pixels of the list's height, 50 pixels in from its left edge and so well to
    // the right of the one-letter texts, which would otherwise break up a stretch.
    for (int y = top; y < top + 70; ++y) {
        const bool on = UiOwnerDrawListPixelAt(image, 5 + 50, y) == marked;
        // Counts each step from unmarked to marked. With rows of 15 pixels, rows 0 and 2 cover 0
        // to 14 and 30 to 44 and give two stretches. Had the middle row been marked too, the three
        // would run together into one.
        stretches += on && !inside ? 1 : 0;
        inside = on;
    }
    EXPECT_EQ(stretches, 2) << "the first and the third item";

    ASSERT_TRUE(zq::ui::SelectListItem(list, 2));
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 0) << "a second click takes the selection back";
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 0, 0), 1);
}

} // namespace zq::test
