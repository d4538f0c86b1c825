/*
 * Draws the preview of a stamp on a scaled picture of the paper, in a control window whose
 * painting it takes over. OnInit reads paper, orientation, scale and margins from the engine,
 * turns them into a layout in client pixels and subclasses the window if that layout is valid.
 * LoadValue then invalidates the printable area, PaintProc answers WM_PAINT, and Paint copies the
 * bitmap rendered by the stamp manager's image into the frame. The layout stays as OnInit left it,
 * and painted_ records whether the white paper is already drawn. OnDestroy and the destructor put
 * the old window procedure back.
 */
#include "ui/dialogs/StampMarkPicture.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/gdi/WinGdi.h"
#include "stamp/ScopedGdi.h"
#include "stamp/StampManager.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr DWORD kFunctionPaper = 9;
constexpr DWORD kFunctionOrientation = 16;
constexpr DWORD kFunctionScaleMode = 34;
constexpr DWORD kFunctionScalePercent = 36;
// The functions of stamp slot 1.
constexpr DWORD kFirstSlot1Function = 411;
constexpr DWORD kLastSlot1Function = 440;
constexpr DWORD kLandscape = 2;
constexpr COLORREF kPrintableFrame = RGB(128, 128, 128);
constexpr char16_t kPaintProperty[] = u"ZQSTAMPPREVIEW";
// The longest built-in text loaded, with its terminator.
constexpr DWORD kBuiltInTextChars = 520;

using ScopedBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, Stamp::GdiObjectDeleter>;

// Converts tenths of a millimetre to dots at 600 per inch, rounded to the nearest: an inch is 254
// tenths, so 2100 gives (1260000 + 127) / 254 = 4961.
LONG TenthsMmToDots(LONG value) { return (value * 600 + 127) / 254; }
LONG Scaled(LONG value, LONG percent) { return (value * percent + 50) / 100; }
// Converts a margin to preview pixels: 50 on a side of 2100 drawn 210 pixels wide gives (1050 +
// 10500) / 2100 = 5.
LONG Inset(LONG margin, LONG pixels, LONG size) { return (size / 2 + margin * pixels) / size; }

} // namespace

SStampPreviewLayout LayOutStampPreview(const SStampPreviewInput& input)
{
    SStampPreviewLayout out;
    LONG width = input.paper.cx, length = input.paper.cy;
    // Returns before valid is set, and also keeps zero out of the divisions below.
    if (width <= 0 || length <= 0 || input.client.cx <= 0 || input.client.cy <= 0)
        return out;
    // A scaled page is laid out without margins; the percentage shrinks or enlarges the whole
    // sheet instead.
    RECT m = input.scalePercent > 0 ? RECT{0, 0, 0, 0} : input.margins;
    out.pageDots = {TenthsMmToDots(width - m.left - m.right), TenthsMmToDots(length - m.top - m.bottom)};
    if (input.scalePercent > 0)
        out.pageDots = {Scaled(out.pageDots.cx, input.scalePercent), Scaled(out.pageDots.cy, input.scalePercent)};
    // The paper size comes in upright, so landscape swaps its sides and the margins go with them,
    // left with top and right with bottom.
    if (input.landscape) {
        std::swap(width, length);
        std::swap(m.left, m.top);
        std::swap(m.right, m.bottom);
        // The stamp is laid out on the page as it lies.
        std::swap(out.pageDots.cx, out.pageDots.cy);
    }
    const LONG cw = input.client.cx, ch = input.client.cy;
    // Compares the proportions by cross-multiplying, in 64 bits so that the products cannot
    // overflow. Paper of 2100 by 2970 in a client of 200 by 200 gives 594000 against 420000, so
    // the height is filled, the width becomes (420000 + 1485) / 2970 = 141 and the left edge (200
    // - 141) / 2 = 29.
    if (static_cast<long long>(length) * cw < static_cast<long long>(width) * ch) {
        const LONG h = static_cast<LONG>((static_cast<long long>(length) * cw + width / 2) / width);
        const LONG top = (ch - h) / 2;
        out.paper = {0, top, cw, top + h};
    } else {
        const LONG w = static_cast<LONG>((static_cast<long long>(width) * ch + length / 2) / length);
        const LONG left = (cw - w) / 2;
        out.paper = {left, 0, left + w, ch};
    }
    const LONG pw = out.paper.right - out.paper.left, ph = out.paper.bottom - out.paper.top;
    out.printable = {out.paper.left + Inset(m.left, pw, width), out.paper.top + Inset(m.top, ph, length),
                     out.paper.right - Inset(m.right, pw, width), out.paper.bottom - Inset(m.bottom, ph, length)};
    out.valid = true;
    return out;
}

Stamp::CStampManager* CStampMarkPicture::GetStampManager()
{
    if (StampDialog())
        return CStampCtrl::GetStampManager();
    // Without a stamp dialog the slot follows from the control's function: 411 to 440 means slot
    // 1, any other id slot 0.
    const DWORD fid = GetFid();
    return StampManagerOfSlot(GetDataManager(), fid >= kFirstSlot1Function && fid <= kLastSlot1Function ? 1 : 0);
}

DWORD CStampMarkPicture::CurrentElement(UICore::CUICore& engine, DWORD functionId)
{
    DWORD eid = 0;
    return engine.GetCurrentElementId(functionId, &eid, 0) < 0 ? 0 : eid;
}

bool CStampMarkPicture::ReadInput(SStampPreviewInput& input)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return false;
    RECT client{};
    GetClientRect(GetHwnd(), &client);
    input.client = {client.right - client.left, client.bottom - client.top};
    const DWORD paper = CurrentElement(*engine, kFunctionPaper);
    if (engine->GetPaperDimensions(kFunctionPaper, paper, &input.paper) < 0)
        return false;
    input.landscape = CurrentElement(*engine, kFunctionOrientation) == kLandscape;
    if (CurrentElement(*engine, kFunctionScaleMode) != 0) {
        LONG percent = 100;
        engine->GetIntValue(kFunctionScalePercent, &percent, nullptr, nullptr, 0);
        // Must stay above zero, because LayOutStampPreview recognises a scaled page by that alone;
        // a stored value of zero or less becomes 100.
        input.scalePercent = percent > 0 ? percent : 100;
    } else {
        engine->GetDefaultMargins(kFunctionPaper, paper, &input.margins);
    }
    return true;
}

// The window property points at this object, so the hook has to go first or PaintProc would use
// freed memory.
CStampMarkPicture::~CStampMarkPicture() { UnhookPainting(); }

void CStampMarkPicture::HookPainting()
{
    HWND window = GetHwnd();
    // Hooking twice would save PaintProc as its own predecessor, and it would then call itself
    // without end.
    if (previous_ || !window)
        return;
    hooked_ = window;
    previous_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // Set before the procedure is replaced, so that PaintProc finds this object from its first
    // message on.
    SetPropW(window, kPaintProperty, this);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CStampMarkPicture::PaintProc));
}

void CStampMarkPicture::UnhookPainting()
{
    // The window may be destroyed before this object, so it is touched only while it exists. Both
    // fields are cleared either way, which lets HookPainting work again.
    if (previous_ && IsWindow(hooked_)) {
        SetWindowLongPtrW(hooked_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        RemovePropW(hooked_, kPaintProperty);
    }
    previous_ = nullptr;
    hooked_ = nullptr;
}

LRESULT CALLBACK CStampMarkPicture::PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<CStampMarkPicture*>(GetPropW(window, kPaintProperty));
    if (!self || !self->previous_)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        if (HDC dc = BeginPaint(window, &paint)) {
            // The whole window is drawn anew: nothing of an earlier paper
            // is left to keep.
            self->painted_ = false;
            self->Paint(dc);
        }
        EndPaint(window, &paint);
        return 0;
    }
    // Copied first because UnhookPainting clears the field, while WM_NCDESTROY must still reach
    // the old procedure.
    const WNDPROC previous = self->previous_;
    if (message == WM_NCDESTROY)
        self->UnhookPainting();
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

int CStampMarkPicture::OnInit()
{
    SStampPreviewInput input;
    layout_ = ReadInput(input) ? LayOutStampPreview(input) : SStampPreviewLayout{};
    if (layout_.valid)
        HookPainting();
    Stamp::CStampManager* stamps = GetStampManager();
    if (stamps && layout_.valid && stamps->EnsureImage())
        SizeImage(*stamps);
    painted_ = false;
    if (CDialogStamp* dialog = StampDialog())
        dialog->RefreshControls(nullptr);
    if (stamps)
        stamps->AdjustFontItems();
    return 1;
}

int CStampMarkPicture::OnDestroy()
{
    UnhookPainting();
    // The image belongs to the stamp manager, so the size set for this preview is taken back here.
    if (Stamp::CStampManager* stamps = GetStampManager(); stamps && stamps->image())
        stamps->image()->SetOutputSize(0, 0);
    if (CDialogStamp* dialog = StampDialog())
        ClearUnusedStampString(Engine(), dialog->Functions());
    return 1;
}

void CStampMarkPicture::LoadValue()
{
    if (!layout_.valid)
        return;
    const RECT& p = layout_.printable;
    // One pixel less on each side keeps the grey frame out of the repainted area, and the FALSE
    // below leaves the background unerased. UpdateWindow then has the change drawn at once.
    const RECT inner{p.left + 1, p.top + 1, p.right - 1, p.bottom - 1};
    InvalidateRect(GetHwnd(), &inner, FALSE);
    UpdateWindow(GetHwnd());
}

// Draws outside WM_PAINT, so painted_ may still be true here, and then the white paper is not
// filled again.
void CStampMarkPicture::OnPaint()
{
    HDC dc = GetDC(GetHwnd());
    if (!dc)
        return;
    Paint(dc);
    ReleaseDC(GetHwnd(), dc);
}

void CStampMarkPicture::SizeImage(Stamp::CStampManager& stamps)
{
    const RECT& p = layout_.printable;
    stamps.image()->SetOutputSize(p.right - p.left, p.bottom - p.top);
    stamps.image()->SetPageSize(layout_.pageDots.cx, layout_.pageDots.cy);
}

void CStampMarkPicture::ShowBuiltInText(Stamp::CStampManager& stamps)
{
    // The record of a built-in stamp holds the id of its text, which the
    // printing side loads from the UI resources; the preview draws that text.
    std::u16string text;
    if (stamps.GetInt(Stamp::Type) == Stamp::kTypeBuiltInText && stamps.GetInt(Stamp::OwnText) == 0) {
        const LONG id = stamps.GetInt(Stamp::TextResourceId);
        IUIDataManager* data = GetDataManager();
        IUIResource* resources = data ? data->GetUIResource() : nullptr;
        WCHAR buffer[kBuiltInTextChars] = {};
        if (id > 0 && resources && resources->GetString(static_cast<UINT>(id), buffer, kBuiltInTextChars))
            text = buffer;
    }
    // Set on every paint, with null when there is no built-in text to show, so that the text of an
    // earlier stamp does not linger.
    stamps.image()->SetPreviewText(text.empty() ? nullptr : text.c_str());
}

void CStampMarkPicture::Paint(HDC dc)
{
    Stamp::CStampManager* stamps = GetStampManager();
    if (!layout_.valid || !stamps || !stamps->image())
        return;
    // A page's preview shares the image with the stamp dialog it opens.
    if (!StampDialog())
        SizeImage(*stamps);
    // Filling the paper only once spares later direct paints a white flash before the stamp is
    // copied.
    if (!painted_) {
        ScopedBrush white(CreateSolidBrush(RGB(255, 255, 255)));
        FillRect(dc, &layout_.paper, white.get());
        painted_ = true;
    }
    const RECT& p = layout_.printable;
    HBITMAP stamp = nullptr; // the image's own bitmap
    ShowBuiltInText(*stamps);
    if (stamps->image()->RenderToBitmap(stamp, dc, FALSE) && stamp) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, stamp);
        BitBlt(dc, p.left, p.top, p.right - p.left, p.bottom - p.top, memory, 0, 0, SRCCOPY);
        // The old bitmap goes back before the context is deleted, so that the stamp is no longer
        // selected in it. The stamp bitmap is not deleted here, as the image keeps it.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ScopedBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    ScopedBrush grey(CreateSolidBrush(kPrintableFrame));
    // The frames come last, because the stamp's bitmap covers the whole printable rectangle and
    // would hide the grey one.
    FrameRect(dc, &layout_.paper, black.get());
    FrameRect(dc, &layout_.printable, grey.get());
}

} // namespace UIProc
