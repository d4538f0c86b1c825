// The stamp dialog's live preview: the paper of the current paper size and
// orientation, centred in the control, its printable part, and the stamp as
// the stamp engine draws it from the slot's stamp record.
#pragma once

#include "ui/dialogs/StampControls.h"

namespace UIProc {

// What the preview is laid out from: the paper in tenths of a millimetre, its
// default margins (left, top, right, bottom), whether it lies landscape and
// the scaling percent of the page (0: not scaled, no margins then either).
struct SStampPreviewInput {
    SIZE client{0, 0};
    SIZE paper{0, 0};
    RECT margins{0, 0, 0, 0};
    bool landscape = false;
    LONG scalePercent = 0;
};

struct SStampPreviewLayout {
    bool valid = false;
    RECT paper{0, 0, 0, 0};     // in the control's client coordinates
    RECT printable{0, 0, 0, 0}; // the same
    SIZE pageDots{0, 0};        // the printable page at 600 dpi
};

SStampPreviewLayout LayOutStampPreview(const SStampPreviewInput& input);

class CStampMarkPicture : public CStampCtrl<CStatic> {
public:
    using CStampCtrl::CStampCtrl;
    ~CStampMarkPicture() override;
    int OnInit() override;
    int OnDestroy() override;
    void OnPaint() override;
    void LoadValue() override;
    // The dialog's stamp manager; on a page, the one of the slot that the
    // control's function belongs to (functions 411 to 440 are slot 1).
    Stamp::CStampManager* GetStampManager() override;

    const SStampPreviewLayout& Layout() const { return layout_; }

private:
    bool ReadInput(SStampPreviewInput& input);
    DWORD CurrentElement(UICore::CUICore& engine, DWORD functionId);
    // The stamp image drawn at the size of this preview's printable part: a
    // stamp dialog opened from a page sets the shared image to its own
    // preview and back to nothing when it closes.
    void SizeImage(Stamp::CStampManager& stamps);
    // Gives the image the built-in text a built-in stamp's record names, or
    // none for a stamp of its own text or picture.
    void ShowBuiltInText(Stamp::CStampManager& stamps);
    // Draws the preview into the context of the control's client area.
    void Paint(HDC dc);
    // The static's own painting gives way to the preview's, so the preview
    // shows wherever the window itself is painted, not only when the
    // dialog paints its controls.
    void HookPainting();
    void UnhookPainting();
    static LRESULT CALLBACK PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    SStampPreviewLayout layout_;
    bool painted_ = false;
    HWND hooked_ = nullptr;
    WNDPROC previous_ = nullptr;
};

} // namespace UIProc
