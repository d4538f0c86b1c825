// One page of a property sheet as the UI manager makes it: the common
// property sheet UI's callback and handle, the page's dialog id and its
// package. The page's procedure, its dialog and its part as the dialog's
// message handler come with the property-sheet pages.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/ComPropSheet.h"

namespace UIProc {

class CUIDataPackageCommon;

class CPropertySheetCommon {
public:
    CPropertySheetCommon(PFNCOMPROPSHEET callback, HANDLE sheet, WORD dialogId, CUIDataPackageCommon* package)
        : callback_(callback), sheet_(sheet), dialogId_(dialogId), package_(package)
    {
    }
    virtual ~CPropertySheetCommon() = default;
    CPropertySheetCommon(const CPropertySheetCommon&) = delete;
    CPropertySheetCommon& operator=(const CPropertySheetCommon&) = delete;

    PFNCOMPROPSHEET GetCallback() const { return callback_; }
    HANDLE GetSheet() const { return sheet_; }
    WORD GetDialogId() const { return dialogId_; }
    CUIDataPackageCommon* GetPackage() const { return package_; }

private:
    PFNCOMPROPSHEET callback_ = nullptr;
    HANDLE sheet_ = nullptr;
    WORD dialogId_ = 0;
    CUIDataPackageCommon* package_ = nullptr;
};

} // namespace UIProc
