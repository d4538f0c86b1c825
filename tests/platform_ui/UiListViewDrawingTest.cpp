// List views on screen: owner-drawn lists are painted by their owner at the
// rectangles the list reports, other lists draw their small images, and
// resting on an item asks the parent for its info tip.
#include "tests/platform_ui/UiTestFixture.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WindowRenderer.h"

namespace zq::test {
namespace {

constexpr int kUiListViewDrawingListId = 81;

// Values copied out of one WM_DRAWITEM, since the structure behind the message is only good while
// it is being handled.
struct DrawCall {
    UINT type;
    UINT item;
    UINT state;
    RECT rect;
    ULONG_PTR data;
};

class UiListViewDrawingTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Stands in for the dialog's procedure, the parent of the list. It paints owner-drawn
        // rows, answers info tip requests for item 1 and records each draw in the fixture. The
        // lambda captures this, so it must not be called after the fixture is gone.
        rec.hook = [this](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
            if (m == WM_DRAWITEM) {
                auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
                draws.push_back({di->CtlType, di->itemID, di->itemState, di->rcItem, di->itemData});
                // Each row gets its own colour, so a pixel read back from the image tells which
                // item was painted there.
                HBRUSH brush = CreateSolidBrush(di->itemID == 0 ? RGB(255, 0, 255) : RGB(0, 255, 255));
                FillRect(di->hDC, &di->rcItem, brush);
                DeleteObject(brush);
                return TRUE;
            }
            if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == LVN_GETINFOTIPW) {
                auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(l);
                if (tip->iItem == 1) {
                    std::u16string text = u"tip of " + Utf8ToWide(std::to_string(tip->lParam));
                    // cchTextMax counts the terminator, so the text is cut to one character less
                    // and the null written below still fits the list's buffer.
                    text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(tip->cchTextMax - 1)));
                    std::copy(text.begin(), text.end(), tip->pszText);
                    tip->pszText[text.size()] = 0;
                }
            }
            return m == WM_INITDIALOG;
        };
        dialog = OpenControls(rec);
    }

    // Builds a report list with one column 100 wide and two items. Item i carries lParam 40 + i
    // and image i, so a draw or a tip for item 1 can be recognised by the value 41.
    HWND MakeList(DWORD style)
    {
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 10, 10, 150, 80,
                                    dialog, reinterpret_cast<HMENU>(kUiListViewDrawingListId), nullptr, nullptr);
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH;
        col.cx = 100;
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
        for (int i = 0; i < 2; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
            item.iItem = i;
            item.pszText = const_cast<LPWSTR>(i == 0 ? u"first" : u"second");
            item.lParam = 40 + i;
            item.iImage = i;
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        return list;
    }

    static RECT ItemRect(HWND list, int index, int kind)
    {
        RECT r{};
        // LVM_GETITEMRECT reads the wanted part of the item from the left field before it
        // overwrites the rectangle with the result.
        r.left = kind;
        EXPECT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
        return r;
    }

    // Takes a point in the list's client coordinates and reads its colour from an image of the
    // whole dialog. The point is first mapped to the dialog's client area, then moved down by the
    // caption bar, which the image includes above that area. Pixels lie row by row at four bytes
    // each, so the index is (y * width + x) * 4. There is no bounds check: the point has to lie
    // inside the image.
    static COLORREF PixelOf(const zq::PixelBuffer& image, HWND dialog, HWND list, POINT p)
    {
        MapWindowPoints(list, dialog, &p, 1);
        const BYTE* px = &image.rgba[(static_cast<std::size_t>(p.y + zq::ui::kCaptionBarHeight) * image.width +
                                      static_cast<std::size_t>(p.x)) *
                                     4];
        return RGB(px[0], px[1], px[2]);
    }

    HWND dialog = nullptr;
    std::vector<DrawCall> draws;
};

TEST_F(UiListViewDrawingTest, AnOwnerDrawnListIsPaintedByItsOwnerAtTheItemRectangles)
{
    HWND list = MakeList(LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER);
    LVITEMW select{};
    // The mask names the bits to change and the state gives their new values; with no mask the
    // selection would not change.
    select.stateMask = LVIS_SELECTED;
    select.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
    // One WM_DRAWITEM for each item, sent during the rendering above, so the selection had to be
    // set before it.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, static_cast<UINT>(ODT_LISTVIEW));
    EXPECT_EQ(draws[1].item, 1u);
    EXPECT_EQ(draws[1].data, 41u);
    EXPECT_TRUE(draws[1].state & ODS_SELECTED);
    EXPECT_FALSE(draws[0].state & ODS_SELECTED);
    RECT second = ItemRect(list, 1, LVIR_BOUNDS);
    EXPECT_EQ(draws[1].rect.top, second.top);
    EXPECT_EQ(draws[1].rect.right, second.right);
    EXPECT_EQ(second.top, ItemRect(list, 0, LVIR_BOUNDS).bottom) << "rows follow each other; no header";
    EXPECT_EQ(PixelOf(image, dialog, list, {second.left + 5, second.top + 3}), RGB(0, 255, 255));
    RECT first = ItemRect(list, 0, LVIR_BOUNDS);
    EXPECT_EQ(PixelOf(image, dialog, list, {first.left + 5, first.top + 3}), RGB(255, 0, 255));
    RECT none{};
    // With two items, index 2 is past the end and the message reports failure. The zeroed left
    // field asks for LVIR_BOUNDS.
    EXPECT_FALSE(SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&none)));
}

TEST_F(UiListViewDrawingTest, TheSmallImagesSizeTheRowsAndDrawBeforeTheLabel)
{
    HWND list = MakeList(0);
    HBITMAP strip = LoadBitmapW(Module(), MAKEINTRESOURCEW(600)); // red, green, blue, ... 1 pixel columns
    ASSERT_NE(strip, nullptr);
    // Each image is 2 by 2, so the strip is cut every two columns: image 0 starts at the red
    // column and image 1 at the third, blue one. That is why the top left pixels checked below are
    // red and blue.
    HIMAGELIST images = ImageList_Create(2, 2, ILC_COLOR32, 2, 2);
    // The return value is the index of the first image added, so 0 is success here and -1 would be
    // failure.
    ASSERT_EQ(ImageList_Add(images, strip, nullptr), 0);
    // The item rectangles depend on the image width, so the list must be set before they are asked
    // for.
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), images);
    RECT icon = ItemRect(list, 0, LVIR_ICON);
    RECT label = ItemRect(list, 0, LVIR_LABEL);
    EXPECT_EQ(icon.right - icon.left, 2);
    EXPECT_EQ(label.left, icon.right);
    EXPECT_EQ(label.right, icon.left + 100) << "the label ends with the first column";
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
    EXPECT_TRUE(draws.empty()) << "a list that is not owner-drawn draws itself";
    EXPECT_EQ(PixelOf(image, dialog, list, {icon.left, icon.top}), RGB(255, 0, 0));
    RECT second = ItemRect(list, 1, LVIR_ICON);
    EXPECT_EQ(PixelOf(image, dialog, list, {second.left, second.top}), RGB(0, 0, 255)) << "image 1 of the strip";
    ImageList_Destroy(images);
}

TEST_F(UiListViewDrawingTest, RestingOnAnItemAsksTheParentForTheInfoTip)
{
    HWND list = MakeList(0);
    EXPECT_EQ(zq::ui::HoverListViewItem(list, 1), std::nullopt) << "no info tips without LVS_EX_INFOTIP";
    // The first value is the mask of styles to change, the second their new state.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    // The number comes from the item's lParam, 40 + 1, which shows that the request carries the
    // item's own data to the parent.
    EXPECT_EQ(zq::ui::HoverListViewItem(list, 1), std::optional<std::u16string>(u"tip of 41"));
    EXPECT_EQ(zq::ui::HoverListViewItem(list, 0), std::nullopt) << "the parent gave no text";
    // There is no item 2.
    EXPECT_EQ(zq::ui::HoverListViewItem(list, 2), std::nullopt);
    ShowWindow(list, SW_HIDE);
    // The same item gave a tip while the list was visible; a hidden list asks for none.
    EXPECT_EQ(zq::ui::HoverListViewItem(list, 1), std::nullopt);
}

} // namespace
} // namespace zq::test
