// The name box of the user paper size dialog: typing a saved size's name
// switches to that size, typing a new name starts a new size.
#pragma once

#include "ui/framework/controls/Text.h"

namespace UIProc {

class CDialogUserPaperSize;

class CTextUserPaperSizeName : public CText {
public:
    CTextUserPaperSizeName(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override { return 1; }
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int GetMaxLength() override;

private:
    CDialogUserPaperSize* Owner();
    std::u16string CurrentName();
};

} // namespace UIProc
