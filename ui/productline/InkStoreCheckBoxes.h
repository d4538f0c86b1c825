// Check boxes of the ink line whose setting the driver also keeps in its
// settings store, so that the DEVMODE conversion finds the user's last
// choice: paper thickness (228, "CheckPaperThick"), paper width (230,
// "CheckPaperWidth") and selective composite black (238,
// "SelectiveCompBk"). Opening takes the stored value into the setting (or
// stores the setting when nothing is stored); OK writes it back.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CStoreMirroredCheck : public CCheckBox {
public:
    CStoreMirroredCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                        LPCWSTR valueName, bool keepsElement);

    int OnInit() override;
    // The box's state into the setting and the store; the store write's
    // result.
    int OnOK() override;

protected:
    // 0 without data manager, engine, store or printer information.
    int WriteStore(DWORD value);
    bool HasCollaborators();

private:
    LPCWSTR valueName_;
    // Selective composite black stores the element itself, the others 0 or 1.
    bool keepsElement_;
};

class CPaperThickCheck : public CStoreMirroredCheck {
public:
    CPaperThickCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
};

class CPaperWidthCheck : public CStoreMirroredCheck {
public:
    CPaperWidthCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
};

class CSelectiveCompBkCheck : public CStoreMirroredCheck {
public:
    CSelectiveCompBkCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    // A clear box also drops the user's "DisableNotifyComposite"; then the
    // current element goes to the store.
    int OnOK() override;
};

} // namespace UIProc
