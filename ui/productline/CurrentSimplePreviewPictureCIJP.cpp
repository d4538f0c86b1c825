/*
 * Draws the settings list and, in the rows kept free for it, the sheet picture with an optional
 * tray. DrawPicture builds the lines afresh at each paint, draws their text, then looks for the
 * picture line and passes its row number to DrawSheetAndTray. That method turns the row into a
 * band, splits it between sheet and tray, and records where the sheet landed for LastSheetRect.
 */
#include "ui/productline/CurrentSimplePreviewPictureCIJP.h"

#include <algorithm>

#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/CurrentSettingsPicture.h"
#include "ui/pages/CurrentSettingsSource.h"

namespace UIProc {
namespace {

// Below this enlargement the tray keeps its natural size.
constexpr double kTrayScaleFloor = 1.5;

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

} // namespace

CCurrentSimplePreviewPictureCIJP::CCurrentSimplePreviewPictureCIJP(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                                   CUIDataPackageCommon* package)
    : CCurrentSimplePreviewPicture(dialog, node, package)
{
    trayRule_ = TrayRule::InkSimple;
}

std::vector<SCurrentSettingsLine> CCurrentSimplePreviewPictureCIJP::CurrentPreviewLines()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!manager || !engine || !resources || !data->GetUIInfo())
        return {};
    SimplePreviewTextIds labels{};
    manager->GetPreviewImageIds(labels);
    const bool rightToLeft = IsRightToLeftDialog();
    CCurrentSettingsSource source(*manager, *data, *engine, *resources, rightToLeft);
    return BuildSimplePreviewLines(source, labels, rightToLeft);
}

void CCurrentSimplePreviewPictureCIJP::DrawPicture(HDC dc, const RECT& client)
{
    // Cleared before the first early return, so a paint that draws no sheet does not leave the
    // previous position behind.
    sheetRect_ = RECT{0, 0, 0, 0};
    IUIResource* resources = Resources();
    if (!resources)
        return;
    const std::vector<SCurrentSettingsLine> lines = CurrentPreviewLines();
    if (lines.empty())
        return;
    DrawCurrentSettingsLines(dc, client, lines, *resources, IsRightToLeftDialog());
    const auto picture = std::find_if(lines.begin(), lines.end(), [](const SCurrentSettingsLine& line) {
        return line.kind == CurrentSettingsLineKind::Picture;
    });
    if (picture != lines.end())
        DrawSheetAndTray(dc, client, picture->number);
}

void CCurrentSimplePreviewPictureCIJP::DrawSheetAndTray(HDC dc, const RECT& client, int pictureLine)
{
    IUIResource* resources = Resources();
    const SIZE sheet = SheetBitmapSize();
    if (!resources || sheet.cx <= 0 || sheet.cy <= 0)
        return;
    const LONG height = CurrentSettingsLineHeight(dc, *resources);
    const LONG top = CurrentSettingsLineTop(client, pictureLine, height);
    const LONG below = CurrentSettingsLineTop(client, pictureLine + kSimplePreviewPictureLines, height);
    // The band ends at the client's bottom edge at the latest, but not above its own top, so its
    // height cannot become negative.
    const RECT band{client.left, top, client.right, std::clamp(below, top, std::max(top, client.bottom))};
    RECT sheetArea = band;
    RECT trayArea = band;
    const bool tray = ShowsTray();
    const SIZE trayBitmap = tray ? TrayBitmapSize() : SIZE{0, 0};
    if (tray && sheet.cx + trayBitmap.cx > 0) {
        // The width is shared in proportion to the two bitmaps: a band of 300 with a sheet of 100
        // and a tray of 50 gives the sheet 300 * 100 / 150 = 200 and the tray the other 100.
        sheetArea.right = band.left + Width(band) * sheet.cx / (sheet.cx + trayBitmap.cx);
        trayArea.left = sheetArea.right;
    }
    StoreSheetArea(sheetArea);
    const double scale = CalcScale(sheetArea, sheet);
    const SIZE scaled = ScaledSize(sheet, scale);
    LONG sheetTop = top;
    if (sheetTop < 1) {
        const LONG free = Height(band) - scaled.cy;
        // A band that starts at the very top puts three quarters of the spare height above the
        // sheet: with a client top of 0 and 40 spare pixels, the sheet starts at 20 + 10 = 30.
        sheetTop = 2 * client.top + free / 2 + free / 4;
    }
    const POINT at{sheetArea.left + (Width(sheetArea) - scaled.cx) / 2, sheetTop};
    ComposeSheetAt(dc, at, scale);
    sheetRect_ = RECT{at.x, at.y, at.x + scaled.cx, at.y + scaled.cy};
    if (!tray || trayBitmap.cx <= 0)
        return;
    double trayScale = CalcScale(trayArea, trayBitmap);
    // This also catches scales under 1, so a tray wider than its part is drawn at natural size
    // rather than shrunk.
    if (trayScale < kTrayScaleFloor)
        trayScale = 1.0;
    const SIZE trayShown = ScaledSize(trayBitmap, trayScale);
    // The tray is centred across its part, its top on the sheet's line.
    DrawTray(dc, RECT{trayArea.left, sheetTop, trayArea.right, sheetTop + trayShown.cy}, trayScale);
}

} // namespace UIProc
