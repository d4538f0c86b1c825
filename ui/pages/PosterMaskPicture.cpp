/*
 * Draws a preview of a page spread over poster tiles, with numbers, and greys the tiles that are
 * left out. The constructor reads the poster value and paper size, OnInit turns them into a
 * geometry through LayOutPoster, and Paint draws from that geometry with the mask read afresh from
 * the engine. Painting is reached both from OnPaint and through the hook. A tile's position in the
 * geometry's list is also its bit in the mask, its piece of the page picture and, plus one, its
 * printed number, so the tile order must not change.
 */
#include "ui/pages/PosterMaskPicture.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/WideString.h"
#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"
#include "uires/USTCondition.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kPosterFid = 23, kMaskFid = 24, kPaperFid = 9, kOrientationFid = 16, kZoomFid = 34,
                kOutputPaperFid = 35;
constexpr SHORT kLengthAttribute = 40, kWidthAttribute = 41;
constexpr DWORD kPortrait = 1, kLandscape = 2;
constexpr LONG kInset = 5, kTileGap = 5, kPieceInset = 2;
constexpr LONG kPerMille = 1000, kLongest = 3;
constexpr COLORREF kFieldColour = RGB(240, 255, 255), kLeftOut = RGB(128, 128, 128), kKept = RGB(255, 255, 255);
constexpr COLORREF kNumberColour = RGB(0, 0, 255);
constexpr LONG kNumberWeight = 400;

int Width(const RECT& r) { return r.right - r.left; }
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The client rectangle's largest centred square, 5 pixels in.
RECT SquareArea(RECT c)
{
    // A client of 200 by 100 becomes the square from x 50 to 150, and after the inset 55 to 145 by
    // 5 to 95.
    const LONG w = c.right - c.left, h = c.bottom - c.top;
    if (w > h) {
        c.left += (w - h) / 2;
        c.right = c.left + h;
    } else if (h > w) {
        c.top += (h - w) / 2;
        c.bottom = c.top + w;
    }
    return {c.left + kInset, c.top + kInset, c.right - kInset, c.bottom - kInset};
}

// Gives the sheet the ratio p across to q down in integer per-mille steps. p and q are references
// because the grid cases cut the longer side to three times the shorter, and DrawNumbers later
// reads the cut values. With p = 400 and q = 100, p becomes 300 and a 90 pixel square yields a
// sheet of 90 by 29.
RECT SheetRectangle(const SPosterInput& in, const RECT& a, LONG& p, LONG& q)
{
    RECT s{};
    if (in.poster == 1 && in.wide) {
        s.left = a.left;
        s.right = a.right;
        // The sheet may be taller than the square: p = 210 and q = 297 in 90 pixels give 127. That
        // still fits, because Tiles uses only the middle half of the height here.
        const LONG h = (s.right - s.left) * (q * kPerMille / p) / kPerMille;
        s.top = a.top + (s.right - s.left - h) / 2;
        s.bottom = s.top + h;
    } else if (in.poster == 1) {
        s.top = a.top;
        s.bottom = a.bottom;
        const LONG r = p * kPerMille / q;
        const LONG across = a.right - a.left - 10;
        // d is the smaller limit and the sheet becomes r * d wide. With p = 297, q = 210 and a 90
        // pixel square, r is 1414 and d is 80, so the sheet is 113 wide and 90 high; Tiles uses
        // the middle half of that width.
        const LONG d = across < r * (a.bottom - a.top) / kPerMille ? across : a.bottom - a.top;
        s.left = a.left + (d - r * d / kPerMille) / 2;
        s.right = s.left + r * d / kPerMille;
    } else if (q < p) {
        if (p / q > kLongest)
            p = kLongest * q;
        s = {a.left, a.top, a.right, a.top + (q * kPerMille / p) * (a.right - a.left) / kPerMille};
    } else {
        if (p != q && q / p > kLongest)
            q = kLongest * p;
        const LONG f = a.right - a.left;
        // With p = 210 and q = 297 in a 90 pixel square, g is 707 * 90 / 1000 = 63, so the sheet
        // is 63 wide and keeps the full height.
        const LONG g = (p * kPerMille / q) * (a.bottom - a.top) / kPerMille;
        s = {a.left, a.top, a.left + std::min(f, g), a.top + (f < g ? f : a.bottom - a.top)};
    }
    return s;
}

// The sheet centred in the client rectangle.
void Centre(RECT& s, const RECT& c)
{
    // The added 5 makes up for the gap Tiles leaves after the last tile. A 90 pixel sheet in a 200
    // pixel client starts at 57 and its last tile ends at 142, leaving margins of 57 and 58. The
    // formula relies on a client rectangle that starts at 0.
    const LONG x0 = (s.left + c.right - s.right - c.left + kInset) / 2;
    // The right edge moves first, since the shift is computed from the old left edge; the same
    // holds for bottom and top.
    s.right += x0 - s.left;
    s.left = x0;
    const LONG y0 = (s.top + c.bottom - s.bottom - c.top + kInset) / 2;
    s.bottom += y0 - s.top;
    s.top = y0;
}

// Two tiles share the sheet for poster value 1; a side-by-side pair on a sheet of 100 by 80 covers
// x 0 to 45 and 50 to 95, both y 20 to 60. Other values fill a square grid row by row. Multiplying
// before dividing spreads the remainder, so three columns on 100 pixels start at 0, 33 and 66.
std::vector<RECT> Tiles(const SPosterInput& in, const RECT& s)
{
    const LONG d = s.bottom - s.top, e = s.right - s.left;
    std::vector<RECT> tiles;
    if (in.poster == 1) {
        for (LONG k = 0; k < 2; ++k)
            tiles.push_back(
                in.wide
                    ? RECT{s.left + e * k / 2, s.top + d / 4, s.left + e * (k + 1) / 2 - kTileGap, s.top + 3 * d / 4}
                    : RECT{s.left + e / 4, s.top + d * k / 2, s.left + 3 * e / 4, s.top + d * (k + 1) / 2 - kTileGap});
        return tiles;
    }
    const LONG m = static_cast<LONG>(PosterColumns(in.poster));
    for (LONG j = 1; j <= m; ++j)
        for (LONG k = 1; k <= m; ++k)
            tiles.push_back({s.left + e * (k - 1) / m, s.top + d * (j - 1) / m, s.left + e * k / m - kTileGap,
                             s.top + d * j / m - kTileGap});
    return tiles;
}

} // namespace

// Value 1 gives 2 tiles, values 2 to 4 give 4, 9 and 16, and any other value gives 0, which
// LayOutPoster takes as nothing to lay out.
std::size_t PosterTileCount(DWORD poster)
{
    const std::size_t columns = PosterColumns(poster);
    return poster == 1 ? 2 : columns * columns;
}

std::size_t PosterColumns(DWORD poster) { return poster == 1 ? 2 : poster >= 2 && poster <= 4 ? poster : 0; }

SPosterGeometry LayOutPoster(const SPosterInput& input)
{
    SPosterGeometry g;
    // A paper without a size would divide by zero: no tiles instead.
    if (PosterTileCount(input.poster) == 0 || input.p <= 0 || input.q <= 0)
        return g;
    g.p = input.p;
    g.q = input.q;
    g.area = SquareArea(input.client);
    // g.p and g.q are passed rather than the input, so the geometry keeps the ratio after it was
    // cut.
    g.sheet = SheetRectangle(input, g.area, g.p, g.q);
    Centre(g.sheet, input.client);
    g.tiles = Tiles(input, g.sheet);
    return g;
}

// Refuses a change that would leave out every tile. With poster value 2 the full mask is 15:
// toggling tile 3 in mask 7 would give 15, so 7 comes back, while toggling tile 0 gives 6. A tile
// outside the poster also returns the mask unchanged.
DWORD TogglePosterTile(DWORD mask, std::size_t tile, DWORD poster)
{
    const std::size_t count = PosterTileCount(poster);
    if (tile >= count)
        return mask;
    const DWORD all = static_cast<DWORD>((1ull << count) - 1);
    const DWORD toggled = mask ^ (1u << tile);
    return (toggled & all) == all ? mask : toggled;
}

CPosterMaskPicture::CPosterMaskPicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package)
    : CStatic(dialog, node, package), hook_([this](HDC dc) { Paint(dc); }, true)
{
    IUIDataManager* data = GetDataManager();
    if (data && data->GetUICore())
        poster_ = data->GetItemValue(kPosterFid, 0);
    ReadPaper();
}

// Falls back to portrait when the engine is absent or cannot give the current element.
DWORD CPosterMaskPicture::Orientation()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    DWORD eid = 0;
    if (!engine || engine->GetCurrentElementId(kOrientationFid, &eid, 0) != S_OK)
        return kPortrait;
    return eid;
}

void CPosterMaskPicture::ReadPaper()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine)
        return;
    // A nonzero zoom value means the output paper is the one to show. Only the element id depends
    // on this; the size is looked up under the output paper function in both cases, and a failed
    // lookup leaves that dimension as it was.
    const DWORD paper = data->GetItemValue(data->GetItemValue(kZoomFid, 0) != 0 ? kOutputPaperFid : kPaperFid, 0);
    const CNodeDataAccessor element = CNodeDataAccessor::Element(kOutputPaperFid, paper);
    LONG width = 0, length = 0;
    if (engine->GetAttribute(element, kWidthAttribute, &width) == S_OK)
        width_ = width;
    if (engine->GetAttribute(element, kLengthAttribute, &length) == S_OK)
        length_ = length;
}

int CPosterMaskPicture::OnInit()
{
    HWND window = GetHwnd();
    if (!window)
        return 1;
    SPosterInput input;
    GetClientRect(window, &input.client);
    input.poster = poster_;
    const DWORD o = Orientation();
    input.p = length_;
    input.q = width_;
    // p runs across and q down. A grid shows the sheet in the page's orientation, so portrait puts
    // the width across. Two tiles instead divide the page across its long side and each lies the
    // other way round: a portrait page of length 297 and width 210 keeps p = 297 and gets two
    // tiles one above the other.
    if ((poster_ == 1 && o != kPortrait) || (poster_ != 1 && o == kPortrait))
        std::swap(input.p, input.q);
    input.wide = o == kLandscape ? width_ <= length_ : length_ < width_;
    geometry_ = LayOutPoster(input);
    // Attached after the layout is stored, since the hook's paint draws from geometry_.
    hook_.Attach(window);
    return 1;
}

void CPosterMaskPicture::LoadValue() { RequestRepaint(GetDialog() ? GetDialog()->GetHwnd() : nullptr, GetHwnd()); }

void CPosterMaskPicture::OnPaint()
{
    UIProc::PaintInto(GetHwnd(), [this](HDC dc) { Paint(dc); });
}

// Bit i set means tile i is left out. A failed read gives 0, which shows all tiles as kept.
DWORD CPosterMaskPicture::Mask()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    LONG mask = 0;
    if (!engine || engine->GetIntValue(kMaskFid, &mask, nullptr, nullptr, 0) != S_OK)
        return 0;
    return static_cast<DWORD>(mask);
}

// Returns the zero-based tile, or -1 for a point in a gap or outside the tiles. Right and bottom
// edges do not belong to a tile.
int CPosterMaskPicture::TileAt(POINT client) const
{
    for (std::size_t i = 0; i < geometry_.tiles.size(); ++i)
        if (Inside(geometry_.tiles[i], client))
            return static_cast<int>(i);
    return -1;
}

void CPosterMaskPicture::DrawTile(HDC dc, std::size_t index, DWORD mask)
{
    const RECT& t = geometry_.tiles[index];
    {
        const ScopedGdi<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        // Declared after the pen so that the selection ends first; GDI does not delete a pen that
        // is still selected into a device context.
        const CScopedSelection selected(dc, pen.get());
        MoveToEx(dc, t.left, t.top, nullptr);
        LineTo(dc, t.right, t.top);
        LineTo(dc, t.right, t.bottom);
        LineTo(dc, t.left, t.bottom);
        LineTo(dc, t.left, t.top);
    }
    ScopedGdi<HBRUSH> fill(CreateSolidBrush((mask >> index) & 1 ? kLeftOut : kKept));
    // Starts one pixel in and stops before the right and bottom lines, because FillRect excludes
    // those edges, so the outline stays visible.
    const RECT inside{t.left + 1, t.top + 1, t.right, t.bottom};
    FillRect(dc, &inside, fill.get());
}

void CPosterMaskPicture::DrawPage(HDC dc)
{
    // Also protects the divisions below: a poster value without tiles has zero columns.
    if (geometry_.tiles.empty())
        return;
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    const DWORD o = Orientation();
    const bool landscapePicture = (length_ < width_ && o == kPortrait) || (length_ >= width_ && o != kPortrait);
    const DWORD id = NodeAttribute(landscapePicture ? UIRes::USTAttr::ImageIdLandscape
                                                    : UIRes::USTAttr::ImageIdPortrait);
    ScopedBitmap page = LoadPreviewBitmap(resources, id);
    if (!page)
        return;
    const SIZE size = BitmapSize(page.get());
    // The direction of the pair is read back from the layout: equal tops mean side by side.
    const bool wide = poster_ == 1 && geometry_.tiles.size() == 2 && geometry_.tiles[0].top == geometry_.tiles[1].top;
    const LONG columns = poster_ == 1 ? (wide ? 2 : 1) : static_cast<LONG>(PosterColumns(poster_));
    const LONG rows = poster_ == 1 ? (wide ? 1 : 2) : columns;
    // A 300 by 420 picture in a grid of three gives pieces of 100 by 140; tile 5 is column 2, row
    // 1, and copies from x 200, y 140.
    const SIZE piece{size.cx / columns, size.cy / rows};
    const CBitmapSource source(dc, page.get());
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    for (std::size_t c = 0; c < geometry_.tiles.size(); ++c) {
        const RECT& t = geometry_.tiles[c];
        const LONG k = static_cast<LONG>(c);
        // Two tiles one above the other take the picture's halves top and bottom.
        const LONG column = poster_ == 1 && !wide ? k / 2 : k % columns;
        const LONG row = poster_ == 1 && !wide ? k % 2 : k / columns;
        // IntersectClipRect can only shrink the clip region, so without the restore the next tile
        // would be clipped away.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, t.left, t.top, t.right + 1, t.bottom + 1);
        // SRCAND combines the picture with the fill already there: white picture areas let the
        // white or grey of the tile show through, and dark ones stay dark. The tiles must
        // therefore be filled before this runs.
        StretchBlt(dc, t.left + kPieceInset, t.top + kPieceInset, Width(t) - 2 * kPieceInset,
                   Height(t) - 2 * kPieceInset, source.dc(), column * piece.cx, row * piece.cy, piece.cx, piece.cy,
                   SRCAND);
        RestoreDC(dc, saved);
    }
    SetStretchBltMode(dc, oldMode);
}

void CPosterMaskPicture::DrawNumbers(HDC dc, DWORD mask)
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    const ScopedGdi<HFONT> font(resources ? resources->CreateDefaultUIFont(dc, kNumberWeight, 0) : nullptr);
    const CScopedSelection selected(dc, font.get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const LONG longer = std::max(geometry_.p, geometry_.q), shorter = std::min(geometry_.p, geometry_.q);
    // Integer division makes this true for ratios from 3 to just under 4, including those cut to
    // 3. Such narrow tiles get a smaller number offset.
    const bool longest = shorter > 0 && longer / shorter == kLongest;
    SetTextColor(dc, kNumberColour);
    SetBkMode(dc, OPAQUE);
    for (std::size_t i = 0; i < geometry_.tiles.size(); ++i) {
        const RECT& t = geometry_.tiles[i];
        // The opaque text background takes the tile's own fill colour, so the number stays
        // readable over the page picture without a patch of another colour.
        SetBkColor(dc, (mask >> i) & 1 ? kLeftOut : kKept);
        const POINT at = longest ? POINT{t.left + 2, t.top + 1} : POINT{t.left + kInset, t.top + kInset};
        RECT box{at.x, at.y, t.right - 1, at.y + metrics.tmHeight};
        const std::u16string number = zq::Utf8ToWide(std::to_string(i + 1));
        DrawTextW(dc, number.c_str(), static_cast<int>(number.size()), &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
}

bool CPosterMaskPicture::Paint(HDC dc)
{
    RECT client{};
    if (!dc || !GetHwnd() || !GetClientRect(GetHwnd(), &client))
        return false;
    const int width = Width(client) - 2, height = Height(client) - 2;
    // Everything is drawn off screen and copied in one step, which avoids flicker. The canvas is
    // two pixels smaller than the client and copied one pixel in, so the outermost pixels are left
    // untouched.
    CMemoryCanvas canvas(dc, width, height);
    if (!canvas.ok())
        return false;
    canvas.Fill(kFieldColour);
    // Read once per paint, so that fills and number backgrounds agree.
    const DWORD mask = Mask();
    for (std::size_t i = 0; i < geometry_.tiles.size(); ++i)
        DrawTile(canvas.dc(), i, mask);
    DrawPage(canvas.dc());
    DrawNumbers(canvas.dc(), mask);
    BitBlt(dc, client.left + 1, client.top + 1, width, height, canvas.dc(), 0, 0, SRCCOPY);
    return true;
}

} // namespace UIProc
