// The preview pictures of the setting pages: static controls that compose,
// from the current settings, the printed sheet (orientation, colour, N-up,
// poster, binding edge, zoom), the output tray with the sheet in it, the
// collate order and the printer with its options, out of bitmaps of the UI
// resource modules chosen by the rules of PreviewImageRules.h. Every paint
// reads the settings anew and draws through one memory bitmap.
#pragma once

#include <optional>

#include "ui/framework/controls/Static.h"
#include "ui/pages/CurrentSettingsPicture.h"
#include "ui/pages/PreviewDrawing.h"
#include "ui/pages/PreviewImageRules.h"

namespace UICore {
class CUICore;
}

namespace UIProc {

// The base of the preview pictures, which draw a picture in place of the
// current-settings list: the client rectangle taken at initialisation,
// the last sheet area, the paint frame and the common drawing steps.
class CPreviewPicture : public CCurrentSettingsPicture {
public:
    CPreviewPicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int OnInit() override;
    int OnDestroy() override;
    // Asks the dialog for a repaint; the drawing happens in the paint.
    void LoadValue() override;
    void OnPaint() override;

    // Paints the whole picture into a context of the control's client size:
    // a memory bitmap filled with the background, the picture, and the copy
    // at (left + 1, top + 1) of width - 2 and height - 2. False when the
    // picture lacks its data manager, UI information or UI manager.
    bool Paint(HDC dc);

    virtual bool DrawTransparent(HDC dc, POINT at, HBITMAP bitmap, COLORREF key, double scale, COLORREF background);
    virtual double CalcScale(const RECT& area, SIZE bitmap);
    virtual WORD GetBindingImageId();
    virtual WORD GetTrayCoverImageId();
    virtual STrayImages GetTrayImageIds();
    virtual WORD GetModeImageId() { return 0; }
    virtual WORD GetInkImageId() { return 0; }
    virtual void DrawPicture(HDC dc, const RECT& client) = 0;

    const RECT& ClientRect() const { return client_; }
    const std::optional<RECT>& SheetArea() const { return sheetArea_; }
    const SPreviewSettings& Settings() const { return settings_; }
    const PreviewImageTable& Table() const { return table_; }

protected:
    virtual COLORREF Background();
    virtual double ScaleFactor() const { return kPreviewScaleFactor; }
    // UI-information entry 513: whether the tray is drawn beside the sheet.
    DWORD TrayMode();
    bool ShowsTray() { return TrayMode() > 1; }
    IUIResource* Resources();
    UICore::CUICore* Engine();
    COLORREF TableColour(std::size_t entry);
    WORD SheetImageIdNow() { return SheetImageId(table_, settings_); }

    // The sheet with its overlays with its top-left corner at the point,
    // scaled by s, on the background colour. The sheet's scaled size.
    SIZE DrawSheetAt(HDC dc, POINT at, double scale, COLORREF background);
    // The sheet centred in the area at the scale.
    void DrawSheetCentred(HDC dc, const RECT& area, double scale, COLORREF background);
    // The sheet area is stored, the sheet composed at its scaled size on the
    // sheet key colour (entry 110) and copied centred with that key.
    void ComposeSheet(HDC dc, const RECT& area);
    // The sheet composed at the scale on the sheet key colour and copied with
    // that key, its top-left corner at the point.
    void ComposeSheetAt(HDC dc, POINT at, double scale);
    // The natural size of the sheet and of the tray bitmaps now; 0 x 0 for
    // one that is missing.
    SIZE SheetBitmapSize();
    SIZE TrayBitmapSize();
    // The tray centred in the area at the scale, with the sheet lying in it
    // ANDed so that their bottom-right corners meet.
    void DrawTray(HDC dc, const RECT& area, double scale);

    void StoreSheetArea(const RECT& area) { sheetArea_ = area; }
    // An attribute of the function's current element; 0 when it cannot be read.
    DWORD CurrentElementAttribute(DWORD functionId, SHORT attribute);

    TrayRule trayRule_ = TrayRule::Simple;

private:
    bool ReadSettings();
    DWORD CurrentElement(DWORD functionId);

    RECT client_{0, 0, 0, 0};
    std::optional<RECT> sheetArea_;
    SPreviewSettings settings_;
    PreviewImageTable table_{};
    CPicturePaintHook hook_;
};

// Kind 331: the sheet, and the tray beside it when the product shows one.
class CCurrentSimplePreviewPicture : public CPreviewPicture {
public:
    using CPreviewPicture::CPreviewPicture;
    void DrawPicture(HDC dc, const RECT& client) override;
};

// Kind 331 of the page line.
class CCurrentSimplePreviewPicturePage : public CCurrentSimplePreviewPicture {
public:
    using CCurrentSimplePreviewPicture::CCurrentSimplePreviewPicture;
};

// Kind 367: the sheet, the tray and the collate icon.
class CCurrentSimplePreviewPictureWithCollate : public CCurrentSimplePreviewPicture {
public:
    CCurrentSimplePreviewPictureWithCollate(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                            CUIDataPackageCommon* package);
    void DrawPicture(HDC dc, const RECT& client) override;

protected:
    // Index into the eight collate icons.
    std::size_t CollateIconIndex();
};

// Kind 449: the sheet with every overlay on a coloured background.
class CCurrentSimplePreviewPictureEx : public CCurrentSimplePreviewPictureWithCollate {
public:
    CCurrentSimplePreviewPictureEx(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    WORD GetBindingImageId() override;
    WORD GetTrayCoverImageId() override;
    WORD GetModeImageId() override;
    WORD GetInkImageId() override;
    void DrawPicture(HDC dc, const RECT& client) override;

protected:
    COLORREF Background() override;
    double ScaleFactor() const override { return kPreviewScaleFactorEx; }
};

// Kinds 493 (full) and 494 (reduced): the printer with its options.
class CCurrentMachineImagePicture : public CCurrentSimplePreviewPictureEx {
public:
    CCurrentMachineImagePicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                bool full);
    void DrawPicture(HDC dc, const RECT& client) override;
    bool IsFull() const { return full_; }

protected:
    COLORREF Background() override;

private:
    // Whether an installable option of function 7 is installed (function 166).
    bool HasInstalledOption();
    WORD ElementImage(DWORD functionId);

    bool full_;
};

// Kinds 451 (the tray) and 452 (the sheet).
class CPrinterOrPaperPicture : public CPreviewPicture {
public:
    CPrinterOrPaperPicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                           bool tray);
    void DrawPicture(HDC dc, const RECT& client) override;
    bool IsTray() const { return tray_; }

private:
    bool tray_;
};

} // namespace UIProc
