// A push button bound to a control node: it opens the dialog its node names
// (`opendid`) and is hidden, with its buddy, when that dialog has nothing
// available to offer.
#pragma once

#include "ui/framework/ComCtrl.h"

namespace UIProc {

// A button node whose flag has this bit refreshes the dialog after its
// dialog closed, whatever the result.
inline constexpr DWORD kButtonRefreshAlways = 0x2;

class CButton : public CComCtrl, public IButton {
public:
    CButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CButton() override = default;

    DWORD GetControlType() override { return ControlType::Button; }
    int AdjustState(int state) override;
    int Show(int command) override;
    int Enable(BOOL enable) override;
    int OnInit() override;
    int OnClick() override;

    HWND GetBuddyWindow() const { return buddy_; }
    DWORD GetOpenDialogId() const { return openDialogId_; }

private:
    bool HasOpenedBuddy() const { return buddy_ && openDialogId_ != 0; }

    HWND buddy_ = nullptr;
    DWORD openDialogId_ = 0;
};

} // namespace UIProc
