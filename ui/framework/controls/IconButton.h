// A push button with an icon from the UI resources, scaled to the button.
// On Windows version 5 it draws itself; on later versions the system button
// shows the icon given with BM_SETIMAGE.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CIconButton : public CButton {
public:
    CIconButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CIconButton() override;

    int OnInit() override;
    int OnDrawItem(DRAWITEMSTRUCT* item) override;

    // 1 when the icon of the image id is shown (at once when it already is).
    int LoadIcon(UINT imageId);
    HICON GetIcon() const { return icon_; }

private:
    HICON icon_ = nullptr;
    UINT imageId_ = 0;
};

} // namespace UIProc
