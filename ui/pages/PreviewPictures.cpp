/*
 * Paints the preview controls: a paint request, through the hook or OnPaint, ends in Paint, which
 * rereads the settings, fills a memory canvas and lets the derived class draw into it before
 * copying it to the control. ReadSettings fills the shared image table and settings, and the id,
 * colour and drawing helpers work from these, so they must run after it. The derived classes
 * choose the layout in DrawPicture and vary the image rules, the background and the scale through
 * virtual methods. Bitmaps are loaded for each use and released by their scoped owners, so no
 * image is kept between paints.
 */
#include "ui/pages/PreviewPictures.h"

#include <algorithm>
#include <array>

#include "datamgr/UIInfoCommon.h"
#include "platform/ui/WinUser.h"
#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kTrayModeEntry = 513;
constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kInstallableAttribute = 89, kImageAttribute = 508;
constexpr DWORD kLogPrinterCapsItem = 64;
// With this bit in the paper's flag, the tray rules other than Simple ignore the source's flag.
constexpr DWORD kPaperFlagSkipsSource = 0x8;

// The functions and items the pictures read.
namespace Fid {
constexpr DWORD Colour = 6, Source = 7, SourceSecond = 8, Paper = 9, Collate = 15, Orientation = 16, Group = 17,
                Reversed = 18, MultiPage = 20, MultiPageOrder = 21, Poster = 23, Duplex = 26, BindingEdge = 27,
                BindingMargin = 28, BindingSwitch = 31, Zoom = 34, OutputPaper = 35, Options = 166, Finisher = 167,
                SecondDuplex = 202, Item213 = 213, CollateOrder = 462, PrintMode = 463;
} // namespace Fid

// The machine image record: base, options, reduced-form offset, colour ids.
namespace Machine {
constexpr std::size_t Base = 0, Options = 1, Offset = 2, OverlayKey = 3, BaseKey = 4, Count = 5;
}

constexpr std::size_t kCollateIcons = 8, kRightToLeftIcons = 4;
// A tray scale below this is dropped to 1, so the tray is either clearly enlarged or shown at its
// natural size.
constexpr double kTrayScaleFloor = 1.5;
// Without a tray, this many icon heights stand in for the tray's height when the right column is
// divided.
constexpr double kNoTrayIconShare = 1.5;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// When the size exceeds the area the offset turns negative and the picture overhangs both sides
// evenly: 120 in an area of 100 starts at -10.
POINT CentredIn(const RECT& area, SIZE size)
{
    return {area.left + (Width(area) - size.cx) / 2, area.top + (Height(area) - size.cy) / 2};
}

struct IconFree {
    void operator()(HICON icon) const
    {
        if (icon)
            DestroyIcon(icon);
    }
};
using ScopedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconFree>;

// A missing or unreadable icon measures 0 x 0, which the layout code below accepts.
SIZE IconSize(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return {0, 0};
    // GetIconInfo hands over copies of both bitmaps that the caller must delete, so the size is
    // taken first and the two are then released. The mask is measured when there is no colour
    // bitmap.
    const SIZE size = BitmapSize(info.hbmColor ? info.hbmColor : info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return size;
}

} // namespace

// ---- The base ----

CPreviewPicture::CPreviewPicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CCurrentSettingsPicture(dialog, node, package), hook_([this](HDC dc) { Paint(dc); })
{
}

// The client rectangle is read just once, here, and later paints use it as it stands. Without a
// window it stays empty and no hook is attached.
int CPreviewPicture::OnInit()
{
    if (HWND window = GetHwnd()) {
        GetClientRect(window, &client_);
        hook_.Attach(window);
    }
    return 1;
}

int CPreviewPicture::OnDestroy()
{
    // The hook's callback captures this object, so it has to be detached while the object still
    // exists.
    hook_.Detach();
    return 1;
}

// Nothing is read here, because Paint fetches the settings itself; a change of value needs no more
// than a repaint.
void CPreviewPicture::LoadValue() { RequestRepaint(GetDialog() ? GetDialog()->GetHwnd() : nullptr, GetHwnd()); }

void CPreviewPicture::OnPaint()
{
    UIProc::PaintInto(GetHwnd(), [this](HDC dc) { Paint(dc); });
}

IUIResource* CPreviewPicture::Resources()
{
    IUIDataManager* data = GetDataManager();
    return data ? data->GetUIResource() : nullptr;
}

UICore::CUICore* CPreviewPicture::Engine()
{
    IUIDataManager* data = GetDataManager();
    return data ? data->GetUICore() : nullptr;
}

// Derived pictures override this; Paint calls it after ReadSettings, so an override may take its
// colour from the table.
COLORREF CPreviewPicture::Background() { return GetSysColor(COLOR_WINDOW); }

// The table holds a resource id, not a colour value; PreviewColour resolves it. An entry beyond
// the table is passed on as id 0.
COLORREF CPreviewPicture::TableColour(std::size_t entry)
{
    return PreviewColour(Resources(), entry < table_.size() ? table_[entry] : 0);
}

// A state that cannot be read gives 0, and since ShowsTray asks for more than 1, the tray then
// stays hidden.
DWORD CPreviewPicture::TrayMode()
{
    IUIDataManager* data = GetDataManager();
    DataMgr::CUIInfoCommon* info = data ? data->GetUIInfo() : nullptr;
    DWORD mode = 0;
    if (!info || !info->GetSubFunctionState(kTrayModeEntry, &mode))
        return 0;
    return mode;
}

DWORD CPreviewPicture::CurrentElement(DWORD functionId)
{
    IUIDataManager* data = GetDataManager();
    return data ? data->GetItemValue(functionId, 0) : 0;
}

// First finds the function's current element, then reads the attribute from that element. A
// failure at either step gives 0, which callers cannot tell from a stored 0.
DWORD CPreviewPicture::CurrentElementAttribute(DWORD functionId, SHORT attribute)
{
    UICore::CUICore* engine = Engine();
    DWORD eid = 0, value = 0;
    if (!engine || !engine->GetCurrentEid(functionId, &eid) ||
        engine->GetAttribute(CNodeDataAccessor::Element(functionId, eid), attribute, &value) != S_OK)
        return 0;
    return value;
}

// Takes a snapshot of everything the image rules need. When a manager, the engine or the UI
// information is missing it returns before touching the table or the settings, and Paint then
// draws nothing.
bool CPreviewPicture::ReadSettings()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    UICore::CUICore* engine = Engine();
    if (!data || !manager || !engine || !data->GetUIInfo())
        return false;
    // Clearing first keeps ids of the previous paint from surviving in entries that the manager
    // does not write.
    table_.fill(0);
    manager->GetPreviewLayoutTable(IdRecord(table_.data(), table_.size()));
    SPreviewSettings s;
    // The two layout values differ when N-up turns the page, and the rules need both: the mode
    // image uses the second, the sheet and its binding the first.
    s.portraitLayout = engine->IsPortraitLayout(0) == 1;
    s.portraitWithNup = engine->IsPortraitLayout(1) == 1;
    s.colour = CurrentElement(Fid::Colour);
    s.orientation = CurrentElement(Fid::Orientation);
    s.reversed = CurrentElement(Fid::Reversed);
    s.multiPage = CurrentElement(Fid::MultiPage);
    s.multiPageOrder = CurrentElement(Fid::MultiPageOrder);
    s.poster = CurrentElement(Fid::Poster);
    s.duplex = CurrentElement(Fid::Duplex);
    s.bindingEdge = CurrentElement(Fid::BindingEdge);
    s.bindingSwitch = CurrentElement(Fid::BindingSwitch);
    s.zoom = CurrentElement(Fid::Zoom);
    s.secondDuplex = CurrentElement(Fid::SecondDuplex);
    s.item213 = CurrentElement(Fid::Item213);
    s.collateOrder = CurrentElement(Fid::CollateOrder);
    // A failed read leaves the capabilities at 0, which rules out the tray cover overlay.
    LONG caps = 0;
    if (engine->GetValueInt(CNodeDataAccessor::LogItem(kLogPrinterCapsItem), 0, &caps) == S_OK)
        s.capabilities = static_cast<DWORD>(caps);
    s.paperPortrait = engine->IsPaperPortrait(0) == 1;
    // With zoom 1 or 2 the flag comes from the output paper instead of the paper of function 9.
    // The zoom must therefore be read before this line.
    s.paperFlag = CurrentElementAttribute(s.zoom == 1 || s.zoom == 2 ? Fid::OutputPaper : Fid::Paper, kFlagAttribute);
    s.sourceFlag = CurrentElementAttribute(Fid::Source, kFlagAttribute);
    // Depends on the paper flag read above. With the Collate rule and a paper flag of 0x8 the
    // result is false, and TrayImageIds then treats the source flag as 0.
    s.sourceFlagRead = trayRule_ == TrayRule::Simple || !(s.paperFlag & kPaperFlagSkipsSource);
    settings_ = s;
    return true;
}

// Drawing off screen and copying once avoids flicker. ReadSettings must come first, since the
// background and the picture both depend on the table.
bool CPreviewPicture::Paint(HDC dc)
{
    if (!dc || !ReadSettings())
        return false;
    const int width = Width(client_), height = Height(client_);
    CMemoryCanvas canvas(dc, width, height);
    if (!canvas.ok())
        return false;
    canvas.Fill(Background());
    SetTextColor(canvas.dc(), GetSysColor(COLOR_WINDOWTEXT));
    // The picture works in canvas coordinates starting at 0, 0, not in those of the client
    // rectangle.
    DrawPicture(canvas.dc(), RECT{0, 0, width, height});
    // Leaves a one-pixel frame of the control untouched. For a 100 x 80 client at 0, 0, canvas
    // columns 0 to 97 land on 1 to 98, and the last two columns and rows of the canvas are not
    // copied.
    BitBlt(dc, client_.left + 1, client_.top + 1, width - 2, height - 2, canvas.dc(), 0, 0, SRCCOPY);
    return true;
}

bool CPreviewPicture::DrawTransparent(HDC dc, POINT at, HBITMAP bitmap, COLORREF key, double scale, COLORREF background)
{
    // The qualifier is needed: an unqualified call would find this method again and recurse
    // without end.
    return UIProc::DrawTransparent(dc, at, bitmap, key, scale, background);
}

double CPreviewPicture::CalcScale(const RECT& area, SIZE bitmap)
{
    // ScaleFactor is virtual, so the same call gives 0.8 of the fit in the base and 0.9 in the Ex
    // pictures.
    return PreviewScale(area, bitmap.cx, bitmap.cy, ScaleFactor());
}

WORD CPreviewPicture::GetBindingImageId() { return BindingImageId(table_, settings_); }
WORD CPreviewPicture::GetTrayCoverImageId() { return TrayCoverImageId(table_, settings_); }
STrayImages CPreviewPicture::GetTrayImageIds() { return TrayImageIds(table_, settings_, trayRule_); }

// Draws the layers from the bottom up: sheet, binding edge or tray cover, zoom mark, mode image,
// ink image. They share one corner and one scale, so the layer bitmaps must be drawn to the
// sheet's own coordinates. Without a sheet bitmap the layers are skipped too.
SIZE CPreviewPicture::DrawSheetAt(HDC dc, POINT at, double scale, COLORREF background)
{
    IUIResource* resources = Resources();
    ScopedBitmap sheet = LoadPreviewBitmap(resources, SheetImageIdNow());
    if (!sheet)
        return {0, 0};
    DrawTransparent(dc, at, sheet.get(), kPreviewKeyColour, scale, background);
    // Both candidate ids come from virtual methods, so a derived picture can change either while
    // the choice between them stays in one place.
    const WORD overlayId = SheetOverlayId(table_, settings_, GetBindingImageId(), GetTrayCoverImageId());
    if (ScopedBitmap overlay = LoadPreviewBitmap(resources, overlayId))
        DrawTransparent(dc, at, overlay.get(), TableColour(PreviewEntry::KeyColour), scale, background);
    if (ScopedBitmap zoom = LoadPreviewBitmap(resources, ZoomMarkId(table_, settings_)))
        DrawTransparent(dc, at, zoom.get(), kPreviewKeyColour, scale, background);
    if (ScopedBitmap mode = LoadPreviewBitmap(resources, GetModeImageId()))
        DrawTransparent(dc, at, mode.get(), TableColour(PreviewEntry::KeyColour), scale, background);
    // The ink image is keyed with the sheet key colour, entry 110, unlike the overlay and mode
    // images, which use entry 109.
    if (ScopedBitmap ink = LoadPreviewBitmap(resources, GetInkImageId()))
        DrawTransparent(dc, at, ink.get(), TableColour(PreviewEntry::SheetKeyColour), scale, background);
    return ScaledSize(BitmapSize(sheet.get()), scale);
}

void CPreviewPicture::DrawSheetCentred(HDC dc, const RECT& area, double scale, COLORREF background)
{
    // Loaded just to measure it; DrawSheetAt loads its own copy, so this one is released before
    // the drawing starts.
    ScopedBitmap sheet = LoadPreviewBitmap(Resources(), SheetImageIdNow());
    if (!sheet)
        return;
    const SIZE size = ScaledSize(BitmapSize(sheet.get()), scale);
    sheet.reset();
    DrawSheetAt(dc, CentredIn(area, size), scale, background);
}

void CPreviewPicture::ComposeSheet(HDC dc, const RECT& area)
{
    // Stored before the sheet is loaded, so SheetArea reports this area even when there is no
    // bitmap to draw.
    StoreSheetArea(area);
    ScopedBitmap sheet = LoadPreviewBitmap(Resources(), SheetImageIdNow());
    if (!sheet)
        return;
    // The scale comes from the natural size and the centring from the scaled one: a 50 x 50 sheet
    // in a 200 x 100 area at factor 0.8 becomes 80 x 80 and starts 60 from the left and 10 from
    // the top.
    const double scale = CalcScale(area, BitmapSize(sheet.get()));
    const SIZE size = ScaledSize(BitmapSize(sheet.get()), scale);
    sheet.reset();
    ComposeSheetAt(dc, CentredIn(area, size), scale);
}

// The canvas is exactly as large as the scaled sheet, so parts of an overlay that reach beyond the
// sheet are cut off.
void CPreviewPicture::ComposeSheetAt(HDC dc, POINT at, double scale)
{
    const SIZE size = ScaledSize(SheetBitmapSize(), scale);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const COLORREF key = TableColour(PreviewEntry::SheetKeyColour);
    CMemoryCanvas composed(dc, size.cx, size.cy);
    if (!composed.ok())
        return;
    // The canvas starts out in the key colour and the layers are drawn with it as their
    // background, so what they leave open keeps that colour and KeyedCopy lets the destination
    // show through there.
    composed.Fill(key);
    DrawSheetAt(composed.dc(), POINT{0, 0}, scale, key);
    KeyedCopy(dc, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, composed.dc(), RECT{0, 0, size.cx, size.cy}, key);
}

// The temporary bitmap owner lives until the end of the full expression, so the handle is still
// valid while it is measured.
SIZE CPreviewPicture::SheetBitmapSize() { return BitmapSize(LoadPreviewBitmap(Resources(), SheetImageIdNow()).get()); }

SIZE CPreviewPicture::TrayBitmapSize()
{
    return BitmapSize(LoadPreviewBitmap(Resources(), GetTrayImageIds().tray).get());
}

void CPreviewPicture::DrawTray(HDC dc, const RECT& area, double scale)
{
    IUIResource* resources = Resources();
    const STrayImages ids = GetTrayImageIds();
    ScopedBitmap tray = LoadPreviewBitmap(resources, ids.tray);
    if (!tray)
        return;
    const SIZE size = ScaledSize(BitmapSize(tray.get()), scale);
    const POINT at = CentredIn(area, size);
    DrawTransparent(dc, at, tray.get(), kPreviewKeyColour, scale, GetSysColor(COLOR_WINDOW));
    ScopedBitmap sheet = LoadPreviewBitmap(resources, ids.sheet);
    if (!sheet)
        return;
    const SIZE natural = BitmapSize(sheet.get());
    const SIZE lying = ScaledSize(natural, scale);
    // The sheet is blended by a raster operation instead of a key colour, so it needs its own
    // source context rather than DrawTransparent.
    const CBitmapSource source(dc, sheet.get());
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    // SRCAND leaves the tray visible under white sheet pixels and darkens it under the others. A
    // tray of 120 x 80 at 10, 5 with a sheet of 60 x 40 puts the sheet at 70, 45, so the
    // bottom-right corners meet.
    StretchBlt(dc, at.x + size.cx - lying.cx, at.y + size.cy - lying.cy, lying.cx, lying.cy, source.dc(), 0, 0,
               natural.cx, natural.cy, SRCAND);
    // The context belongs to the caller, so its previous stretch mode is put back.
    SetStretchBltMode(dc, oldMode);
}

// ---- Kind 331 ----

void CCurrentSimplePreviewPicture::DrawPicture(HDC dc, const RECT& client)
{
    const COLORREF background = Background();
    // Without a tray the sheet has the whole client. Either way this picture draws at natural size
    // and does not store a sheet area.
    if (!ShowsTray()) {
        DrawSheetCentred(dc, client, 1.0, background);
        return;
    }
    IUIResource* resources = Resources();
    const SIZE sheet = BitmapSize(LoadPreviewBitmap(resources, SheetImageIdNow()).get());
    const SIZE tray = BitmapSize(LoadPreviewBitmap(resources, GetTrayImageIds().tray).get());
    const long total = sheet.cx + tray.cx;
    // Divides the width in proportion to the two bitmaps: a sheet of 80 and a tray of 40 in a
    // client 300 wide split at 200. With no bitmap the check avoids a division by zero.
    const int split = total > 0 ? client.left + static_cast<int>(Width(client) * sheet.cx / total) : client.left;
    DrawSheetCentred(dc, RECT{client.left, client.top, split, client.bottom}, 1.0, background);
    DrawTray(dc, RECT{split, client.top, client.right, client.bottom}, 1.0);
}

// ---- Kind 367 ----

CCurrentSimplePreviewPictureWithCollate::CCurrentSimplePreviewPictureWithCollate(CDialogCommon* dialog,
                                                                                 UIRes::CUSTControlInfo* node,
                                                                                 CUIDataPackageCommon* package)
    : CCurrentSimplePreviewPicture(dialog, node, package)
{
    // Set in the constructor, so the pictures derived from this class inherit the Collate rule,
    // and with it the paper flag check in ReadSettings.
    trayRule_ = TrayRule::Collate;
}

// Packs three yes-or-no states into one index: collate adds 1, group 2 and a right-to-left dialog
// 4. Collate alone in a right-to-left dialog gives 5. The result stays within 0 to 7, which the
// unchecked array access in DrawPicture relies on.
std::size_t CCurrentSimplePreviewPictureWithCollate::CollateIconIndex()
{
    IUIDataManager* data = GetDataManager();
    std::size_t index = 0;
    if (data && data->GetItemValue(Fid::Collate, 0) == 1)
        index += 1;
    if (data && data->GetItemValue(Fid::Group, 0) == 1)
        index += 2;
    if (IsRightToLeftDialog())
        index += kRightToLeftIcons;
    return index;
}

// Puts the sheet on the left and stacks the tray over the collate icon on the right. The bitmaps
// are measured first, and the client is then divided in proportion to their sizes.
void CCurrentSimplePreviewPictureWithCollate::DrawPicture(HDC dc, const RECT& client)
{
    IUIResource* resources = Resources();
    CUIProcManagerCommon* manager = GetUIProcManager();
    std::array<WORD, kCollateIcons> icons{};
    if (manager)
        manager->GetPageOrderIconIds(IdRecord(icons.data(), icons.size()));
    const WORD iconId = icons[CollateIconIndex()];
    // The scoped owner destroys the icon on each way out of the method. Without an icon the size
    // below is 0 x 0 and its share of the layout shrinks away.
    ScopedIcon icon(resources && iconId ? static_cast<HICON>(resources->GetImage(iconId, IMAGE_ICON, 0, 0, 0))
                                        : nullptr);
    const SIZE iconSize = IconSize(icon.get());
    const bool trayShown = ShowsTray();
    const SIZE sheet = BitmapSize(LoadPreviewBitmap(resources, SheetImageIdNow()).get());
    const SIZE tray = trayShown ? BitmapSize(LoadPreviewBitmap(resources, GetTrayImageIds().tray).get()) : SIZE{0, 0};
    // The right column is as wide as the wider of icon and tray. With a sheet of 90, an icon of 32
    // and a tray of 60, a client 300 wide splits at 300 * 90 / 150 = 180.
    const long across = std::max(iconSize.cx, tray.cx) + sheet.cx;
    const int split = across > 0 ? client.left + static_cast<int>(Width(client) * sheet.cx / across) : client.left;
    ComposeSheet(dc, RECT{client.left, client.top, split, client.bottom});
    const double d = trayShown ? static_cast<double>(tray.cy) : kNoTrayIconShare * iconSize.cy;
    // Without a tray, d is 1.5 icon heights, so the icon begins at 1.5 / 2.5 = 0.6 of the height,
    // and the space above it stays empty. With a tray, the bitmap heights decide.
    const int down = d + iconSize.cy > 0 ? client.top + static_cast<int>(Height(client) * d / (iconSize.cy + d))
                                         : client.top;
    if (trayShown) {
        const RECT trayArea{split, client.top, client.right, down};
        const double scale = CalcScale(trayArea, tray);
        // With the factor 0.8 the tray grows once it fits at least 1.875 times: a fit of 1.7 gives
        // 1.36 and is drawn at 1, a fit of 2 gives 1.6 and is kept.
        DrawTray(dc, trayArea, scale < kTrayScaleFloor ? 1.0 : scale);
    }
    if (!icon)
        return;
    const RECT iconArea{split, down, client.right, client.bottom};
    const SIZE shown = ScaledSize(iconSize, CalcScale(iconArea, iconSize));
    // The icon is centred across its area but aligned with the top, so it sits directly below the
    // tray.
    DrawIconEx(dc, iconArea.left + (Width(iconArea) - shown.cx) / 2, iconArea.top, icon.get(), shown.cx, shown.cy, 0,
               nullptr, DI_NORMAL);
}

// ---- Kind 449 ----

CCurrentSimplePreviewPictureEx::CCurrentSimplePreviewPictureEx(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                               CUIDataPackageCommon* package)
    : CCurrentSimplePreviewPictureWithCollate(dialog, node, package)
{
}

COLORREF CCurrentSimplePreviewPictureEx::Background() { return TableColour(PreviewEntry::Background); }

WORD CCurrentSimplePreviewPictureEx::GetBindingImageId() { return BindingImageIdEx(Table(), Settings()); }

// A binding margin that reads as exactly 0 suppresses the cover. If the margin cannot be read, the
// inherited rule decides.
WORD CCurrentSimplePreviewPictureEx::GetTrayCoverImageId()
{
    LONG margin = 0;
    if (UICore::CUICore* engine = Engine();
        engine && engine->GetIntValue(Fid::BindingMargin, &margin, nullptr, nullptr, 0) == S_OK && margin == 0)
        return 0;
    return CCurrentSimplePreviewPictureWithCollate::GetTrayCoverImageId();
}

// The print mode is fetched during the paint because it is not part of the settings snapshot.
WORD CCurrentSimplePreviewPictureEx::GetModeImageId()
{
    IUIDataManager* data = GetDataManager();
    return data ? ModeImageId(Table(), Settings(), data->GetItemValue(Fid::PrintMode, 0)) : 0;
}

WORD CCurrentSimplePreviewPictureEx::GetInkImageId()
{
    UICore::CUICore* engine = Engine();
    DWORD ink = 0;
    // A failed read must leave here: InkImageId treats each element other than 2 as the other ink,
    // so an unread 0 would show an image.
    if (!engine || engine->GetCurrentElementId(Fid::Colour, &ink, 0) != S_OK)
        return 0;
    return InkImageId(Table(), ink);
}

// Replaces the inherited layout: the sheet takes the whole client, with neither tray nor collate
// icon.
void CCurrentSimplePreviewPictureEx::DrawPicture(HDC dc, const RECT& client) { ComposeSheet(dc, client); }

// ---- Kinds 493 and 494 ----

CCurrentMachineImagePicture::CCurrentMachineImagePicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                         CUIDataPackageCommon* package, bool full)
    : CCurrentSimplePreviewPictureEx(dialog, node, package), full_(full)
{
}

// Returns to the window colour, since the parent class takes its background from the table.
COLORREF CCurrentMachineImagePicture::Background() { return GetSysColor(COLOR_WINDOW); }

// Bit i of the value of function 166 belongs to the element at position i of function 7's list, so
// the list must keep its order and must not be filtered. A value of 0x4 counts when the third
// element is marked installable.
bool CCurrentMachineImagePicture::HasInstalledOption()
{
    UICore::CUICore* engine = Engine();
    LONG installed = 0;
    UICore::AccessorList elements;
    constexpr DWORD kEveryElement = 4;
    if (!engine || engine->GetIntValue(Fid::Options, &installed, nullptr, nullptr, 0) != S_OK ||
        engine->GetElementList(Fid::Source, &elements, kEveryElement) != S_OK)
        return false;
    // The limit of 32 matches the width of the bit mask; a shift by 32 or more would be undefined.
    for (std::size_t i = 0; i < elements.size() && i < 32; ++i) {
        DWORD installable = 0;
        if (engine->GetAttribute(elements[i], kInstallableAttribute, &installable) == S_OK && installable == 1 &&
            (static_cast<DWORD>(installed) & (1u << i)))
            return true;
    }
    return false;
}

WORD CCurrentMachineImagePicture::ElementImage(DWORD functionId)
{
    // The attribute is a DWORD but image ids are 16 bits wide, so the upper half is dropped. A
    // failed read arrives as 0, meaning no image.
    return static_cast<WORD>(CurrentElementAttribute(functionId, kImageAttribute));
}

// Draws the machine first and lays its options over it. The reduced form uses the same steps with
// ids shifted by an offset and stops before the source images.
void CCurrentMachineImagePicture::DrawPicture(HDC dc, const RECT& client)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIResource* resources = Resources();
    std::array<WORD, Machine::Count> ids{};
    if (manager)
        manager->GetFinishingPreviewIds(IdRecord(ids.data(), ids.size()));
    if (ids[Machine::Base] == 0)
        return;
    const WORD offset = full_ ? 0 : ids[Machine::Offset];
    ScopedBitmap base = LoadPreviewBitmap(resources, ids[Machine::Base] + offset);
    if (!base)
        return;
    StoreSheetArea(client);
    const double scale = CalcScale(client, BitmapSize(base.get()));
    // One position and one scale, taken from the base image, serve the overlays too, so their
    // bitmaps have to line up with the base's top-left corner.
    const POINT at = CentredIn(client, ScaledSize(BitmapSize(base.get()), scale));
    const COLORREF background = Background();
    const COLORREF baseKey = PreviewColour(resources, ids[Machine::BaseKey]);
    DrawTransparent(dc, at, base.get(), baseKey, scale, background);
    const auto overlay = [&](WORD id, COLORREF key) {
        if (ScopedBitmap image = LoadPreviewBitmap(resources, id))
            DrawTransparent(dc, at, image.get(), key, scale, background);
    };
    if (HasInstalledOption())
        overlay(static_cast<WORD>(ids[Machine::Options] + offset), baseKey);
    // The id is tested before the offset is added; otherwise a missing finisher would turn into
    // the offset itself and ask for an unrelated image.
    if (const WORD finisher = ElementImage(Fid::Finisher))
        overlay(static_cast<WORD>(finisher + offset), baseKey);
    if (!full_)
        return;
    const COLORREF overlayKey = PreviewColour(resources, ids[Machine::OverlayKey]);
    // The source images have their own key colour and are drawn last, so they cover the options
    // and the finisher where they overlap.
    overlay(ElementImage(Fid::Source), overlayKey);
    overlay(ElementImage(Fid::SourceSecond), overlayKey);
}

// ---- Kinds 451 and 452 ----

CPrinterOrPaperPicture::CPrinterOrPaperPicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                               CUIDataPackageCommon* package, bool tray)
    : CPreviewPicture(dialog, node, package), tray_(tray)
{
}

void CPrinterOrPaperPicture::DrawPicture(HDC dc, const RECT& client)
{
    // The tray is shown at its natural size, while the sheet is enlarged to fit the client.
    if (tray_)
        DrawTray(dc, client, 1.0);
    else
        ComposeSheet(dc, client);
}

} // namespace UIProc
