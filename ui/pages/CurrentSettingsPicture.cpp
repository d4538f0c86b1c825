/*
 * Draws a list of settings lines as text into a device context, and ties that drawing to a static
 * control. A subclass procedure answers WM_PAINT and OnPaint draws on request; both go through
 * PaintInto, which gathers the lines afresh from the dialog's collaborators and hands them to
 * PaintCurrentSettingsLines. That function composes the list in a memory canvas and copies it over
 * in one step. OnInit has to run first, because it measures the drawing area and installs the
 * subclass that OnDestroy takes off again.
 */
#include "ui/pages/CurrentSettingsPicture.h"

#include <memory>

#include "platform/gdi/WinGdi.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/CurrentSettingsSource.h"
#include "ui/pages/PreviewDrawing.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr LONG kInset = 5;
constexpr LONG kBold = 700;
constexpr LONG kNormal = 400;
constexpr COLORREF kHeadingColour = RGB(0, 0, 255);
constexpr UINT kLineText = DT_SINGLELINE | DT_NOPREFIX;

// A font selected into the context for one line; the old one comes back.
class CLineFont {
public:
    // The font has to exist before it can be selected, and members are built in declaration order,
    // so font_ must stay declared before selection_. Destruction runs the other way round, which
    // ends the selection before the font's owner goes.
    CLineFont(HDC dc, IUIResource& resources, LONG weight, bool underline)
        : dc_(dc), font_(resources.CreateDefaultUIFont(dc, weight, underline ? 1 : 0)), selection_(dc, font_.get())
    {
    }
    CLineFont(const CLineFont&) = delete;
    CLineFont& operator=(const CLineFont&) = delete;

    LONG Height() const
    {
        // A failed query gives height 0; the bands then have no height and follow each other at 2
        // pixels.
        TEXTMETRICW metrics{};
        return GetTextMetricsW(dc_, &metrics) ? metrics.tmHeight : 0;
    }

private:
    HDC dc_;
    ScopedGdi<HFONT> font_;
    CScopedSelection selection_;
};

RECT Band(const RECT& client, int number, LONG height)
{
    const LONG top = client.top + (number - 1) * height + 2 * number;
    return RECT{client.left + kInset, top, client.right - kInset, top + height};
}

void DrawText16(HDC dc, const std::u16string& text, RECT band, UINT format)
{
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &band, format);
}

void PaintLine(HDC dc, const RECT& client, const SCurrentSettingsLine& line, IUIResource& resources)
{
    if (line.kind == CurrentSettingsLineKind::Picture)
        return; // the picture's owner draws it
    if (line.kind == CurrentSettingsLineKind::Heading) {
        CLineFont font(dc, resources, kBold, line.underline);
        const COLORREF old = SetTextColor(dc, kHeadingColour);
        DrawText16(dc, line.label, Band(client, line.number, font.Height()), kLineText);
        // The lines after a heading rely on the text colour that DrawCurrentSettingsLines sets
        // once before its loop.
        SetTextColor(dc, old);
        return;
    }
    if (line.kind == CurrentSettingsLineKind::Separator) {
        CLineFont font(dc, resources, kNormal, false);
        const RECT band = Band(client, line.number, font.Height());
        const LONG middle = (band.top + band.bottom) / 2;
        MoveToEx(dc, client.left + kInset, middle, nullptr);
        LineTo(dc, client.right - kInset, middle);
        return;
    }
    if (line.kind == CurrentSettingsLineKind::TextFromMiddle) {
        CLineFont font(dc, resources, kNormal, false);
        RECT band = Band(client, line.number, font.Height());
        band.left = (client.left + client.right) / 2;
        DrawText16(dc, line.value, band, kLineText | DT_END_ELLIPSIS);
        return;
    }
    // Label and value share one band but not one font. The extent has to be measured while the
    // bold font is still selected, and the inner scope ends that selection before the normal font
    // is selected for the value.
    SIZE extent{0, 0};
    RECT band{};
    {
        CLineFont font(dc, resources, kBold, false);
        band = Band(client, line.number, font.Height());
        DrawText16(dc, line.label, band, kLineText);
        GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(line.label.c_str()), static_cast<int>(line.label.size()),
                              &extent);
    }
    if (line.value.empty())
        return;
    CLineFont font(dc, resources, kNormal, false);
    // With a client from 0 to 200 the band runs from 5 to 195, and a label 60 wide puts the value
    // at 5 + 60 + 5 = 70. A label of 185 or more leaves no room, and the value is left out.
    band.left += extent.cx + kInset;
    if (band.left < band.right)
        DrawText16(dc, line.value, band, kLineText | DT_END_ELLIPSIS);
}

} // namespace

LONG CurrentSettingsLineHeight(HDC dc, IUIResource& resources)
{
    CLineFont font(dc, resources, kNormal, false);
    return font.Height();
}

LONG CurrentSettingsLineTop(const RECT& client, int number, LONG height) { return Band(client, number, height).top; }

void DrawCurrentSettingsLines(HDC dc, const RECT& client, const std::vector<SCurrentSettingsLine>& lines,
                              IUIResource& resources, bool rightToLeft)
{
    // The mirrored layout flips the x axis, so PaintLine needs no right-to-left case of its own.
    // The old layout has to come back at the end, because PaintCurrentSettingsLines copies from
    // the same canvas afterwards in unmirrored coordinates.
    const DWORD oldLayout = rightToLeft ? SetLayout(dc, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED) : 0;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (const SCurrentSettingsLine& line : lines)
        PaintLine(dc, client, line, resources);
    if (rightToLeft)
        SetLayout(dc, oldLayout);
}

void PaintCurrentSettingsLines(HDC dc, const RECT& client, const std::vector<SCurrentSettingsLine>& lines,
                               IUIResource& resources, bool rightToLeft)
{
    const LONG width = client.right - client.left, height = client.bottom - client.top;
    // The copy below is 2 pixels smaller than the client each way, so a client of 2 or less has
    // nothing to show.
    if (width <= 2 || height <= 2)
        return;
    CMemoryCanvas canvas(dc, width, height);
    if (!canvas.ok())
        return;
    canvas.Fill(GetSysColor(COLOR_WINDOW));
    const RECT local{0, 0, width, height};
    DrawCurrentSettingsLines(canvas.dc(), local, lines, resources, rightToLeft);
    // The control's outermost pixels are left alone: canvas pixel (0, 0) lands one pixel in, and
    // for a width of 200 the first 198 columns go to columns 1 to 198 of the client.
    BitBlt(dc, client.left + 1, client.top + 1, width - 2, height - 2, canvas.dc(), 0, 0, SRCCOPY);
}

// The control's own paint draws the list too, so that it shows wherever the
// window is drawn from its paint messages alone.
static LRESULT PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (message != WM_PAINT || !data)
        return DefSubclassProc(hwnd, message, wParam, lParam);
    // BeginPaint marks the window's update region as painted; without it Windows would keep
    // sending WM_PAINT.
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd, &paint);
    if (dc)
        reinterpret_cast<CCurrentSettingsPicture*>(data)->PaintInto(dc);
    EndPaint(hwnd, &paint);
    return 0;
}

static constexpr UINT_PTR kPictureSubclass = 0x2851;

int CCurrentSettingsPicture::OnInit()
{
    // The size is taken once here and PaintInto uses it from then on, so the drawing area does not
    // follow a later resize.
    GetClientRect(GetHwnd(), &client_);
    SetWindowSubclass(GetHwnd(), PictureProc, kPictureSubclass, reinterpret_cast<DWORD_PTR>(this));
    return 1;
}

int CCurrentSettingsPicture::OnDestroy()
{
    // Procedure and id must be the pair given in OnInit, or the subclass would stay on and keep
    // calling into this object through the stored pointer.
    RemoveWindowSubclass(GetHwnd(), PictureProc, kPictureSubclass);
    return 1;
}

void CCurrentSettingsPicture::LoadValue()
{
    if (CDialogCommon* dialog = GetDialog(); dialog && dialog->GetHwnd())
        InvalidateRect(dialog->GetHwnd(), nullptr, FALSE);
}

std::vector<SCurrentSettingsLine> CCurrentSettingsPicture::CurrentLines()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    // The source holds references, so the pointers are tested before it is built. A null data
    // needs no test of its own, because engine is then null too.
    if (!manager || !engine || !resources)
        return {};
    CCurrentSettingsSource source(*manager, *data, *engine, *resources, IsRightToLeftDialog());
    return BuildCurrentSettingsLines(source, ListKind());
}

void CCurrentSettingsPicture::PaintInto(HDC dc)
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    // Without resources or a manager the control keeps what it showed. If just the engine is
    // absent, the list is empty and the control is filled with the window colour.
    if (!resources || !GetUIProcManager())
        return;
    PaintCurrentSettingsLines(dc, client_, CurrentLines(), *resources, IsRightToLeftDialog());
}

void CCurrentSettingsPicture::OnPaint()
{
    // This path draws outside a paint message, so it takes the context with GetDC and has to
    // release it itself.
    HDC dc = GetDC(GetHwnd());
    if (!dc)
        return;
    PaintInto(dc);
    ReleaseDC(GetHwnd(), dc);
}

} // namespace UIProc
