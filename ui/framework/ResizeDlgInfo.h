// The resize layout of a dialog laid out for the fullest printer model: the
// groups of the left (1) and right (2) columns and of the bottom row (999)
// that a printer lacks leave gaps, which are closed by moving the groups
// below them up, the right column left when the left one is empty, the bottom
// row up and sideways, by shortening the controls that span removed groups
// and by shrinking the dialog. Made, applied and destroyed while the dialog
// is initialised.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/WinTypes.h"
#include "ui/framework/ResizeCtrlInfo.h"
#include "ui/framework/ResizeDlgGroupInfo.h"

namespace UIProc {

class CComCtrl;
class CDialogCommon;

// Positions of groups (`group_pos`).
namespace GroupPosition {
inline constexpr DWORD LeftColumn = 1;
inline constexpr DWORD RightColumn = 2;
inline constexpr DWORD BottomRow = 999;
} // namespace GroupPosition

// Bits of `resize_flag`.
namespace ResizeFlag {
inline constexpr DWORD HiddenBoxRemovesGroup = 0x1;
inline constexpr DWORD Shorten = 0x2;
} // namespace ResizeFlag

// The bottom row keeps this much room below the columns.
inline constexpr LONG kBottomRowMargin = 10;

class CResizeDlgInfo {
public:
    explicit CResizeDlgInfo(CDialogCommon* dialog);
    virtual ~CResizeDlgInfo() = default;

    // 1 when the dialog was arranged; 0 (nothing moved) without a dialog or
    // when a control cannot be placed.
    int Arrange();
    int AddControl(CComCtrl* control);

    LONG GetHorizontalShift() const { return horizontalShift_; }
    LONG GetVerticalShift() const { return verticalShift_; }

private:
    using Column = std::vector<std::unique_ptr<CResizeDlgGroupInfo>>;

    bool IsRightToLeft() const;
    Column* Find(DWORD position);
    // The group's saved height, recorded for the control its box names.
    LONG ColumnSavings(Column* column);
    LONG ColumnGap(Column* column);
    bool HasShownGroup(Column* column);
    LONG EdgeOf(Column* column, bool farEdge);
    void ShiftColumn(Column* column, LONG horizontal);
    void ShiftHorizontally(Column* left, Column* right, Column* bottom);
    void MoveControls();
    void MoveControl(const CResizeDlgGroupInfo& group, const CResizeDlgGroupInfo::Entry& entry);
    void ResizeDialog();

    CDialogCommon* dialog_ = nullptr;
    std::map<DWORD, Column> positions_;
    std::unique_ptr<CResizeCtrlInfo> reductions_;
    RECT dialogRect_{};
    LONG horizontalShift_ = 0;
    LONG verticalShift_ = 0;
};

} // namespace UIProc
