// Device contexts of windows: the drawing a render is making, or a scratch
// context; and the renderer that walks a window tree.
#include "platform/ui/OwnerDrawList.h"
#include "platform/ui/SystemIcons.h"
#include "platform/ui/WindowRenderer.h"
#include "platform/ui/WindowSystem.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <algorithm>
#include <vector>

namespace zq::ui::detail {
namespace {

// The window being painted by a render on this thread and its context.
struct PaintTarget {
    HWND hwnd;
    HDC dc;
};
// A stack, because a WM_PAINT handler may itself start another render; PaintTree pushes before the
// message and pops after it.
thread_local std::vector<PaintTarget> tTargets;

// What GetDC made and ReleaseDC must undo. The previous object is the bitmap the context was
// created with, put back so that ours can be deleted.
struct ScratchDc {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};
// Kept per thread, so a context must be released on the thread that got it; elsewhere ReleaseDC
// does not find it and returns 0.
thread_local std::vector<ScratchDc> tScratch;

struct SysColorRow {
    int index;
    COLORREF color;
};
// The classic scheme.
const SysColorRow kSysColors[] = {
    {COLOR_WINDOW, RGB(255, 255, 255)},       {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    {COLOR_BTNFACE, RGB(212, 208, 200)},      {COLOR_BTNSHADOW, RGB(128, 128, 128)},
    {COLOR_GRAYTEXT, RGB(128, 128, 128)},     {COLOR_BTNTEXT, RGB(0, 0, 0)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_3DDKSHADOW, RGB(64, 64, 64)},
    {COLOR_HIGHLIGHT, RGB(10, 36, 106)},      {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    {COLOR_INFOTEXT, RGB(0, 0, 0)},           {COLOR_INFOBK, RGB(255, 255, 225)},
    {COLOR_3DLIGHT, RGB(227, 227, 227)},
};

// A 32-bit surface of at least one pixel each way, since a bitmap section cannot have a zero side.
// The caller owns the bitmap and must delete it.
HBITMAP NewSurface(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = std::max(width, 1);
    // A negative height puts the top row first in memory; a height of 0 becomes -1.
    info.bmiHeader.biHeight = -std::max(height, 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Paints a window, then its children on top. The root is painted even when hidden, while a hidden
// child is skipped with everything below it. The origin is the window's corner on the surface: a
// parent at x = 10 puts a child whose left is 5 at x = 15.
void PaintTree(HWND hwnd, HDC dc, POINT origin, bool isRoot)
{
    WindowData* w = Find(hwnd);
    if (!w || (!isRoot && !(w->style & WS_VISIBLE)))
        return;
    int width = w->rect.right - w->rect.left;
    int height = w->rect.bottom - w->rect.top;
    int saved = SaveDC(dc);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    // The clip rectangle is in logical units, so the origin has to be set first.
    IntersectClipRect(dc, 0, 0, width, height);
    // While this entry is on the stack, BeginPaint for this window yields the render's context
    // instead of a scratch one.
    tTargets.push_back({hwnd, dc});
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    tTargets.pop_back();
    RestoreDC(dc, saved);
    // The handler may have destroyed the window or changed its children, so it is looked up afresh
    // and the list is copied. Each child is looked up again too, as painting one may remove
    // another.
    std::vector<HWND> children = Find(hwnd) ? Find(hwnd)->children : std::vector<HWND>{};
    // The first child is the top of the z-order, so it is painted last.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (WindowData* c = Find(*it))
            PaintTree(*it, dc, POINT{origin.x + c->rect.left, origin.y + c->rect.top}, false);
}

void DrawCaptionBar(HDC dc, HWND hwnd, int width)
{
    RECT bar{0, 0, width, zq::ui::kCaptionBarHeight};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
    // A negative height asks for the character height, not that of the whole cell.
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    RECT text{4, 0, width - 4, zq::ui::kCaptionBarHeight};
    std::u16string caption = Find(hwnd)->text;
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font must be out of the context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

} // namespace

// Searches from the innermost render outwards, and gives null when this thread is not painting the
// window.
HDC CurrentPaintDc(HWND hwnd)
{
    for (auto it = tTargets.rbegin(); it != tTargets.rend(); ++it)
        if (it->hwnd == hwnd)
            return it->dc;
    return nullptr;
}

} // namespace zq::ui::detail

using namespace zq::ui::detail;

int GetSystemMetrics(int index)
{
    struct MetricRow {
        int index;
        int value;
    };
    static constexpr MetricRow kMetrics[] = {{SM_CXVSCROLL, 17},
                                             {SM_CYVSCROLL, 17},
                                             {SM_CYHSCROLL, 17},
                                             {SM_CXEDGE, 2},
                                             {SM_CYEDGE, 2},
                                             {SM_CXICON, zq::ui::detail::kSystemIconSide},
                                             {SM_CYICON, zq::ui::detail::kSystemIconSide},
                                             {SM_CXSMICON, zq::ui::detail::kSmallSystemIconSide},
                                             {SM_CYSMICON, zq::ui::detail::kSmallSystemIconSide}};
    for (const MetricRow& row : kMetrics)
        if (row.index == index)
            return row.value;
    // An index missing from the table reads as 0.
    return 0;
}

COLORREF GetSysColor(int index)
{
    for (const SysColorRow& row : kSysColors)
        if (row.index == index)
            return row.color;
    // Colours outside the table come out black.
    return RGB(0, 0, 0);
}

// Gives a memory context on a new surface the size of the client area, so what is drawn there does
// not appear in a render. A null window gets one pixel. The caller must hand the context back
// through ReleaseDC, which frees both objects.
HDC GetDC(HWND hwnd)
{
    RECT r{0, 0, 1, 1};
    if (hwnd && !GetClientRect(hwnd, &r))
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = NewSurface(r.right, r.bottom);
    // Either may have been made without the other, so both are given up.
    if (!dc || !bitmap) {
        DeleteDC(dc);
        DeleteObject(bitmap);
        return zq::platform::FailWith<HDC>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    tScratch.push_back({dc, bitmap, SelectObject(dc, bitmap)});
    return dc;
}

// The context alone identifies the entry. One that GetDC did not make, such as a render's, is left
// untouched.
int ReleaseDC(HWND, HDC dc)
{
    auto it = std::find_if(tScratch.begin(), tScratch.end(), [dc](const ScratchDc& s) { return s.dc == dc; });
    if (it == tScratch.end())
        return 0;
    // The bitmap has to be deselected before it can be deleted.
    SelectObject(it->dc, it->previous);
    DeleteDC(it->dc);
    DeleteObject(it->bitmap);
    tScratch.erase(it);
    return 1;
}

// During a render this returns the render's context, after asking the window to erase its
// background; otherwise it falls back to a scratch context and sends no erase message.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    if (!Find(hwnd) || !paint)
        return zq::platform::FailWith<HDC>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    *paint = PAINTSTRUCT{};
    GetClientRect(hwnd, &paint->rcPaint);
    HDC dc = CurrentPaintDc(hwnd);
    if (dc) {
        // A nonzero reply means the handler erased the background, so fErase stays TRUE only when
        // the window still has to do it.
        paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
        paint->hdc = dc;
        return dc;
    }
    paint->hdc = GetDC(hwnd);
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    // Only a scratch context is released; the render's own belongs to RenderWindow, which goes on
    // painting with it.
    if (paint->hdc && CurrentPaintDc(hwnd) != paint->hdc)
        ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}

namespace zq::ui {

bool RenderWindow(HWND hwnd, zq::PixelBuffer& image)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return false;
    int width = std::max<int>(w->rect.right - w->rect.left, 1);
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared: a
    // plain border earns no caption. The bar is added above the window and makes the picture
    // taller than the window's rectangle.
    int caption = (w->style & WS_CAPTION) == WS_CAPTION && !(w->style & WS_CHILD) ? kCaptionBarHeight : 0;
    int height = std::max<int>(w->rect.bottom - w->rect.top, 1) + caption;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP surface = NewSurface(width, height);
    if (!dc || !surface) {
        DeleteDC(dc);
        DeleteObject(surface);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, surface);
    RECT all{0, 0, width, height};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &all, face);
    DeleteObject(face);
    if (caption)
        DrawCaptionBar(dc, hwnd, width);
    PaintTree(hwnd, dc, POINT{0, caption}, true);
    // Deselecting the surface first lets it outlive the context, so its pixels can still be read
    // below.
    SelectObject(dc, old);
    DeleteDC(dc);
    bool ok = zq::BitmapToPixels(surface, image);
    DeleteObject(surface);
    return ok;
}

bool SaveWindowPng(HWND hwnd, const std::filesystem::path& path, std::string* error)
{
    zq::PixelBuffer image;
    if (!RenderWindow(hwnd, image)) {
        if (error)
            *error = "not a window";
        return false;
    }
    return zq::SavePng(image, path, error);
}

} // namespace zq::ui
