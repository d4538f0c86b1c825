// The colour circle of the colour adjustment dialog: a disabled owner-drawn
// button that shows the circle picture with a white cross at the point the
// settings hold. Being disabled, the mouse over it reaches the dialog, which
// moves the point; over the circle the dialog shows the circle's cursor.
#pragma once

#include "ui/framework/controls/Button.h"
#include "ui/pages/DialogColorManage.h"

namespace UIProc {

class CColorCirclePicture : public CButton {
public:
    CColorCirclePicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CColorCirclePicture() override;

    int OnInit() override;
    int OnDestroy() override;
    void LoadValue() override;
    int AdjustState(int state) override;
    int OnDrawItem(DRAWITEMSTRUCT* item) override;
    int OnClick() override { return 1; }

    bool IsActive() const { return active_; }
    // The circle point under the cursor (one pixel up and left of the
    // cursor's hot spot); false when the cursor is not over the circle.
    bool PointUnderCursor(CirclePoint* point);
    void UpdateCursor();
    void EraseMarker();
    void DrawMarkerAt(const CirclePoint& point);
    void RepaintNow();
    WORD GetFocusControlId() const { return ids_[kFocusSlot]; }
    CirclePoint GetDrawnPoint() const { return drawn_; }

private:
    enum Slot : std::size_t { kImageSlot, kCursorSlot, kFocusSlot, kExtendedImageSlot, kSlots };

    CDialogColorManage* Owner();
    void DrawMarker(HDC dc, const CirclePoint& point, COLORREF colour);
    void DrawCircleImage(HDC dc, const RECT& rect, HICON icon, bool mirrored);
    void ReadIds();
    void RestoreClassCursor();

    bool active_ = false;
    POINT lastCursor_{-1, -1};
    CirclePoint drawn_;
    HCURSOR savedCursor_ = nullptr;
    bool hasSavedCursor_ = false;
    HCURSOR circleCursor_ = nullptr;
    bool making_ = false;
    WORD ids_[kSlots] = {};
};

} // namespace UIProc
