// Drawing windows: controls paint their state, owner-drawn buttons and
// windows that paint themselves draw through WM_DRAWITEM and WM_PAINT, and
// bitmaps, icons and image lists come from the resource module.
#include "tests/platform_ui/UiTestFixture.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WindowRenderer.h"

namespace zq::test {
namespace {

constexpr int kUiRenderPicturesDialog = 300;

// Alpha is left out, so comparisons concern the visible colour only. The defaulted equality is
// what EXPECT_EQ and the pixel counts use.
struct UiRenderRgb {
    int r, g, b;
    bool operator==(const UiRenderRgb&) const = default;
};

// Rows are stored one after another with four bytes per pixel: in an image 150 wide, the pixel at
// (3, 2) starts at byte (2 * 150 + 3) * 4 = 1212. The position must lie inside the image, as
// nothing here checks it.
UiRenderRgb UiRenderPixelAt(const zq::PixelBuffer& image, int x, int y)
{
    const BYTE* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// The picture of one control, cut out of the render of its dialog.
zq::PixelBuffer Cut(const zq::PixelBuffer& image, HWND dialog, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    POINT origin{0, 0};
    // Finds where the dialog's client area starts on the screen, so that subtracting it turns the
    // control's screen rectangle into client coordinates.
    MapWindowPoints(dialog, nullptr, &origin, 1);
    zq::PixelBuffer out;
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // The render has the caption bar above the client area. A control at client (10, 5) is
            // therefore read from column 10 and row 5 + kCaptionBarHeight.
            UiRenderRgb c = UiRenderPixelAt(image, r.left - origin.x + x,
                                            r.top - origin.y + y + zq::ui::kCaptionBarHeight);
            out.rgba.insert(out.rgba.end(),
                            {static_cast<BYTE>(c.r), static_cast<BYTE>(c.g), static_cast<BYTE>(c.b), 255});
        }
    return out;
}

// Fills owner-drawn items with magenta, a colour the tests can recognise as coming from this
// procedure and not from the renderer's own button drawing.
INT_PTR CALLBACK OwnerDrawProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_DRAWITEM) {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(di->hDC, &di->rcItem, magenta);
        // A new brush is made for each WM_DRAWITEM, so it is deleted here once the fill is done.
        DeleteObject(magenta);
        return TRUE;
    }
    return FALSE;
}

class UiRenderTest : public UiTest {
protected:
    // The dialog uses OwnerDrawProc, so its owner-drawn button can be painted whenever a test
    // renders it.
    HWND OpenPictures()
    {
        HWND dialog = Track(
            CreateDialogParamW(Module(), MAKEINTRESOURCEW(kUiRenderPicturesDialog), nullptr, OwnerDrawProc, 0));
        ShowWindow(dialog, SW_SHOW);
        return dialog;
    }
};

TEST_F(UiRenderTest, OwnerDrawnButtonsDrawThroughTheirParentAndIconsShow)
{
    HWND dialog = OpenPictures();
    ASSERT_NE(dialog, nullptr);
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
    EXPECT_EQ(image.width, 150);
    // The dialog's client area is 98 high; the caption bar is added on top of it.
    EXPECT_EQ(image.height, 98 + zq::ui::kCaptionBarHeight);
    zq::PixelBuffer drawn = Cut(image, dialog, GetDlgItem(dialog, 11));
    EXPECT_EQ(UiRenderPixelAt(drawn, drawn.width / 2, drawn.height / 2), (UiRenderRgb{255, 0, 255}));
    // The icon: green in its middle, the face colour through its transparent border.
    zq::PixelBuffer icon = Cut(image, dialog, GetDlgItem(dialog, 10));
    EXPECT_EQ(UiRenderPixelAt(icon, 8, 8), (UiRenderRgb{0, 192, 0}));
    // Near the corner the icon is transparent, so the dialog's face colour must show there and not
    // black.
    EXPECT_EQ(UiRenderPixelAt(icon, 1, 1), (UiRenderRgb{212, 208, 200}));
}

TEST_F(UiRenderTest, ACheckBoxDrawsItsState)
{
    HWND dialog = OpenPictures();
    HWND tick = GetDlgItem(dialog, 12);
    zq::PixelBuffer before;
    // Rendered once before and once after the click, so a differing pixel comes from the changed
    // check state.
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, before));
    zq::ui::ClickButton(tick);
    zq::PixelBuffer after;
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, after));
    zq::PixelBuffer a = Cut(before, dialog, tick);
    zq::PixelBuffer b = Cut(after, dialog, tick);
    // Columns 0 to 12 hold the box and columns from 14 on hold the label. Column 13, between them,
    // is in neither count.
    int changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < 13; ++x)
            changed += !(UiRenderPixelAt(a, x, y) == UiRenderPixelAt(b, x, y));
    EXPECT_GT(changed, 10) << "the tick mark appears in the box";
    int changedText = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 14; x < a.width; ++x)
            changedText += !(UiRenderPixelAt(a, x, y) == UiRenderPixelAt(b, x, y));
    EXPECT_EQ(changedText, 0) << "the label stays as it was";
}

// Paints a small blue square for WM_PAINT and leaves the rest of the window untouched; other
// messages take the default route.
LRESULT CALLBACK SelfPainting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Right and bottom edges are exclusive, so the square covers pixels 2 to 5 in both directions.
    RECT r{2, 2, 6, 6};
    FillRect(dc, &r, blue);
    DeleteObject(blue);
    EndPaint(hwnd, &ps);
    return 0;
}

TEST_F(UiRenderTest, WindowsThatPaintThemselvesDrawAtTheirPlace)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // The class has no background brush, so the parts the procedure does not paint keep what the
    // dialog drew beneath.
    wc.lpfnWndProc = SelfPainting;
    wc.lpszClassName = u"ZqSelfPainting";
    RegisterClassExW(&wc);
    HWND dialog = OpenPictures();
    HWND child = CreateWindowExW(0, u"ZqSelfPainting", u"", WS_CHILD | WS_VISIBLE, 100, 60, 20, 20, dialog, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(dialog, image));
    int top = zq::ui::kCaptionBarHeight;
    // The child stands at (100, 60), so this is its pixel (3, 3), inside the blue square, moved
    // down by the caption bar.
    EXPECT_EQ(UiRenderPixelAt(image, 103, top + 63), (UiRenderRgb{0, 0, 255}));
    // The child's pixel (10, 10) lies outside the square and shows the dialog's face.
    EXPECT_EQ(UiRenderPixelAt(image, 110, top + 70), (UiRenderRgb{212, 208, 200}));
    // Outside a render, BeginPaint gives a scratch context that draws nowhere visible.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(child, &ps);
    EXPECT_NE(dc, nullptr);
    // The update area spans the child's full width of 20.
    EXPECT_EQ(ps.rcPaint.right, 20);
    EndPaint(child, &ps);
    // The window goes first, because a class cannot be unregistered while a window of it still
    // exists.
    DestroyWindow(child);
    UnregisterClassW(u"ZqSelfPainting", nullptr);
}

TEST_F(UiRenderTest, BitmapsIconsAndImageListsLoadFromTheModule)
{
    HBITMAP strip = LoadBitmapW(Module(), MAKEINTRESOURCEW(600));
    ASSERT_NE(strip, nullptr);
    zq::PixelBuffer pixels;
    ASSERT_TRUE(zq::BitmapToPixels(strip, pixels));
    EXPECT_EQ(pixels.width, 4);
    EXPECT_EQ(pixels.height, 2);
    EXPECT_EQ(UiRenderPixelAt(pixels, 0, 0), (UiRenderRgb{255, 0, 0}));
    EXPECT_EQ(UiRenderPixelAt(pixels, 3, 1), (UiRenderRgb{0, 0, 255}));
    // Id 601 is an icon in this module, and resources are looked up by type as well as id, so
    // loading it as a bitmap fails.
    EXPECT_EQ(LoadBitmapW(Module(), MAKEINTRESOURCEW(601)), nullptr);

    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 4, 4);
    ASSERT_NE(list, nullptr);
    // Returns the index of the first image added. The strip is 4 wide and the list's images 2
    // wide, so this one call adds images 0 and 1.
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2) << "the strip is cut into images of the list's width";
    HICON icon = LoadIconW(Module(), MAKEINTRESOURCEW(601));
    ASSERT_NE(icon, nullptr);
    // Appended after the two from the strip, so its index is 2.
    EXPECT_EQ(ImageList_AddIcon(list, icon), 2);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    // The icon was fitted to the list's image size; adding it did not change that size.
    EXPECT_EQ(cx, 2);

    HDC dc = GetDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ old = SelectObject(dc, canvas);
    // Image 1 is the right half of the strip, so its top left pixel, blue, lands at (3, 3) on the
    // canvas.
    ASSERT_TRUE(ImageList_Draw(list, 1, dc, 3, 3, ILD_NORMAL));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 255));
    // The list holds three images, so index 9 is refused.
    EXPECT_FALSE(ImageList_Draw(list, 9, dc, 0, 0, ILD_NORMAL));
    // The old bitmap is selected back first, because a bitmap cannot be deleted while it is
    // selected into a context.
    SelectObject(dc, old);
    DeleteObject(canvas);
    ReleaseDC(nullptr, dc);

    EXPECT_TRUE(ImageList_Remove(list, 0));
    // Three images less the one removed.
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_TRUE(ImageList_Destroy(list));
    // Destroying the same handle twice reports failure the second time, as DestroyIcon does below
    // for an icon loaded from a module.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    DeleteObject(strip);
}

// The icon of a button given with BM_SETIMAGE is painted on its face: before
// the text of a button that has one, centred on a button without text.
TEST_F(UiRenderTest, AButtonShowsTheIconItWasGiven)
{
    HWND dialog = OpenControls(rec);
    ASSERT_NE(dialog, nullptr);
    HWND button = GetDlgItem(dialog, IDOK);
    HICON icon = LoadIconW(Module(), MAKEINTRESOURCEW(601));
    ASSERT_NE(icon, nullptr);
    // BM_SETIMAGE returns the previous image, and this button had none.
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0)), icon);
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(button, image));
    // The button is rendered by itself, so no caption offset is added. The icon starts 3 pixels
    // in, and 8 more reach its green middle.
    EXPECT_EQ(UiRenderPixelAt(image, 3 + 8, image.height / 2), (UiRenderRgb{0, 192, 0}));
    // Removing the text moves the icon from the left edge to the centre of the face.
    SetWindowTextW(button, u"");
    ASSERT_TRUE(zq::ui::RenderWindow(button, image));
    EXPECT_EQ(UiRenderPixelAt(image, image.width / 2, image.height / 2), (UiRenderRgb{0, 192, 0}));
    EXPECT_EQ(UiRenderPixelAt(image, 3, 3), (UiRenderRgb{212, 208, 200})) << "the face around it";
    DestroyIcon(icon);
}

// An extended combo box draws the selected item's image before its text.
TEST_F(UiRenderTest, AnExtendedComboShowsTheImageOfItsSelection)
{
    HWND dialog = OpenPictures();
    HWND combo = CreateWindowExW(0, WC_COMBOBOXEXW, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 4, 60, 100, 60,
                                 dialog, reinterpret_cast<HMENU>(40), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0);
    HICON icon = LoadIconW(Module(), MAKEINTRESOURCEW(601));
    // An index of -1 appends instead of replacing, and the new image's index, 0, is returned.
    ASSERT_EQ(ImageList_ReplaceIcon(list, -1, icon), 0);
    SendMessageW(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    COMBOBOXEXITEMW item{};
    // Only the fields named in the mask are taken from the record, so iImage would be ignored
    // without CBEIF_IMAGE.
    item.mask = CBEIF_TEXT | CBEIF_IMAGE;
    item.iItem = 0;
    item.pszText = const_cast<LPWSTR>(u"Plain");
    item.iImage = 0;
    ASSERT_EQ(SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
    zq::PixelBuffer before;
    ASSERT_TRUE(zq::ui::RenderWindow(combo, before));
    // Inserting an item does not select it, so this render serves as the comparison for the one
    // after CB_SETCURSEL.
    EXPECT_NE(UiRenderPixelAt(before, 4 + 8, 10), (UiRenderRgb{0, 192, 0})) << "nothing is selected yet";
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::ui::RenderWindow(combo, image));
    EXPECT_EQ(UiRenderPixelAt(image, 4 + 8, 10), (UiRenderRgb{0, 192, 0}));
    // The combo box only refers to the image list, so the window is destroyed before the list it
    // draws from.
    DestroyWindow(combo);
    ImageList_Destroy(list);
    DestroyIcon(icon);
}

// The colour bitmap is black and the mask white where the icon is
// transparent; a focus frame drawn twice leaves the picture as it was.
TEST_F(UiRenderTest, IconInformationAndTheFocusFrame)
{
    HICON icon = LoadIconW(Module(), MAKEINTRESOURCEW(601));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo makes new bitmaps for the caller, which is why both are deleted below apart from
    // the icon.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    zq::PixelBuffer colour;
    zq::PixelBuffer mask;
    ASSERT_TRUE(zq::BitmapToPixels(info.hbmColor, colour));
    ASSERT_TRUE(zq::BitmapToPixels(info.hbmMask, mask));
    EXPECT_EQ(UiRenderPixelAt(colour, 8, 8), (UiRenderRgb{0, 192, 0}));
    // The mask is black where the icon is opaque and white where it is transparent, so the middle
    // and the corner give opposite values.
    EXPECT_EQ(UiRenderPixelAt(mask, 8, 8), (UiRenderRgb{0, 0, 0}));
    EXPECT_EQ(UiRenderPixelAt(colour, 0, 0), (UiRenderRgb{0, 0, 0}));
    EXPECT_EQ(UiRenderPixelAt(mask, 0, 0), (UiRenderRgb{255, 255, 255}));
    EXPECT_FALSE(GetIconInfo(nullptr, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);

    HDC dc = GetDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 10, 10);
    HGDIOBJ old = SelectObject(dc, canvas);
    const RECT whole{0, 0, 10, 10};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &whole, white);
    // The right and bottom edges are exclusive, so the frame runs along columns and rows 2 and 7,
    // with (7, 4) on its right side.
    const RECT frame{2, 2, 8, 8};
    // The frame is drawn by inverting pixels, so on white its dots come out black.
    ASSERT_TRUE(DrawFocusRect(dc, &frame));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(255, 255, 255)) << "dotted";
    EXPECT_EQ(GetPixel(dc, 7, 4), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255)) << "inside stays";
    // Inverting the same dots again brings back the white, which is how a focus frame is removed
    // without repainting.
    ASSERT_TRUE(DrawFocusRect(dc, &frame));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 7, 4), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(white);
    DeleteObject(canvas);
    ReleaseDC(nullptr, dc);
}

// The system icons come without a module: one shared picture per id at the
// icon size the metrics report, each told apart by its colours, and kept
// when a caller destroys it.
TEST_F(UiRenderTest, SystemIconsAreSharedPicturesOfTheIconSize)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16);

    struct Case {
        LPCWSTR id;
        UiRenderRgb ground;
    };
    // The question and information icons share a ground colour, so colour alone cannot tell them
    // apart; their handles are compared after the loop.
    const Case cases[] = {
        {IDI_ERROR, {200, 30, 30}},
        {IDI_QUESTION, {30, 90, 200}},
        {IDI_WARNING, {250, 200, 20}},
        {IDI_INFORMATION, {30, 90, 200}},
    };
    for (const Case& c : cases) {
        HICON icon = LoadIconW(nullptr, c.id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(LoadIconW(nullptr, c.id), icon) << "one shared icon per id";
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        zq::PixelBuffer pixels;
        ASSERT_TRUE(zq::BitmapToPixels(info.hbmColor, pixels));
        // The pixels have been copied out by now, so the bitmaps can go before the checks.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        EXPECT_EQ(pixels.width, GetSystemMetrics(SM_CXICON));
        EXPECT_EQ(pixels.height, GetSystemMetrics(SM_CYICON));
        // A point on the coloured ground, away from both the transparent corner and the middle of
        // the picture.
        EXPECT_EQ(UiRenderPixelAt(pixels, 4, 26), c.ground);
        EXPECT_EQ(UiRenderPixelAt(pixels, 0, 0), (UiRenderRgb{0, 0, 0})) << "the corner is transparent";
        // Reports success without giving up the handle, unlike an icon loaded from a module, whose
        // second DestroyIcon fails.
        EXPECT_TRUE(DestroyIcon(icon));
        EXPECT_EQ(LoadIconW(nullptr, c.id), icon) << "a shared icon survives DestroyIcon";
    }
    EXPECT_NE(LoadIconW(nullptr, IDI_QUESTION), LoadIconW(nullptr, IDI_INFORMATION));
    // An id with no system icon gives null, not some default picture.
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(32000)), nullptr);

    // The renderer draws one in an icon static like any other icon.
    HDC dc = GetDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 32, 32);
    HGDIOBJ old = SelectObject(dc, canvas);
    // With sizes of 0 and no DI_DEFAULTSIZE the icon is drawn at its own size, 32 by 32, which
    // fills the canvas.
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, LoadIconW(nullptr, IDI_ERROR), 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 16, 4), RGB(200, 30, 30));
    SelectObject(dc, old);
    DeleteObject(canvas);
    ReleaseDC(nullptr, dc);
}

} // namespace
} // namespace zq::test
