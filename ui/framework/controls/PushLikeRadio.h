// A push-like radio with an icon: pressed while its element is the
// function's current one. On Windows version 5 it draws itself, pressed or
// raised; on later versions the system button shows the check.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CPushLikeRadio : public CButton {
public:
    CPushLikeRadio(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CPushLikeRadio() override;

    int OnInit() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnClick() override;
    int OnDrawItem(DRAWITEMSTRUCT* item) override;

private:
    bool IsCurrent() { return CurrentValue() == GetElementID(); }

    HICON icon_ = nullptr;
};

} // namespace UIProc
