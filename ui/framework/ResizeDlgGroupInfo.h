// One group of a resized dialog: the group box (the control whose id is the
// group's `base_group`) and the controls that belong to it, with their window
// rectangles as they were before anything moved, the group's shifts and its
// neighbours in the same column.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

class CComCtrl;
class CDialogCommon;

class CResizeDlgGroupInfo {
public:
    struct Entry {
        CComCtrl* control;
        RECT rect; // window rectangle when the control was added
    };

    // The group rectangle is the dialog item with the group's id, when there is one.
    CResizeDlgGroupInfo(CDialogCommon* dialog, DWORD groupId);
    virtual ~CResizeDlgGroupInfo() = default;

    int AddControl(CComCtrl* control);
    // Removed when the group box's function is unavailable, or it is hidden
    // and its `resize_flag` says that a hidden box removes the group.
    int IsShown();

    // The dialog's control with the group's id (the group box), or null.
    CComCtrl* GroupControl() const;
    DWORD GetGroupId() const { return groupId_; }
    const RECT& GetRect() const { return rect_; }
    LONG Height() const { return rect_.bottom - rect_.top; }
    const std::vector<Entry>& Controls() const { return controls_; }
    LONG horizontalShift = 0;
    LONG verticalShift = 0;
    CResizeDlgGroupInfo* previous = nullptr;
    CResizeDlgGroupInfo* next = nullptr;

private:
    CDialogCommon* dialog_ = nullptr;
    std::vector<Entry> controls_;
    RECT rect_{};
    DWORD groupId_ = 0;
};

} // namespace UIProc
