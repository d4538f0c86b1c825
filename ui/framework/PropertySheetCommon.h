// One page of a document or device property sheet. The page object exists
// before its window: AddToSheet hands the common property sheet UI a page
// whose procedure (PageProc) creates the page's dialog object at
// WM_INITDIALOG and stands in the dialog as its message handler, so that the
// page's initialisation, destruction and refresh also drive the
// current-settings window shared by the pages of a document sheet. The
// page answers the sheet's notifications itself; every other message goes
// to the dialog.
#pragma once

#include <memory>

#include "platform/WinTypes.h"
#include "platform/ui/ComPropSheet.h"
#include "ui/framework/DialogMessageHandler.h"

namespace UIProc {

class CDialogCommon;
class CUIDataPackageCommon;
class CUIProcManagerCommon;

class CPropertySheetCommon : public IDialogMessageHandler {
public:
    CPropertySheetCommon(PFNCOMPROPSHEET callback, HANDLE sheet, WORD dialogId, CUIDataPackageCommon* package);
    // Forgets itself as the dialog's handler and deletes the dialog object.
    ~CPropertySheetCommon() override;
    CPropertySheetCommon(const CPropertySheetCommon&) = delete;
    CPropertySheetCommon& operator=(const CPropertySheetCommon&) = delete;

    int OnInitDialog() override;
    int OnDestroy() override;
    LRESULT DefaultMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    void OnRefresh() override;

    // Null when it cannot be made.
    virtual std::unique_ptr<CDialogCommon> CreateDialogObject();
    virtual int OnPageInit() { return 1; }
    virtual int OnPageDestroy() { return 1; }
    virtual void OnPageRefreshed() {}
    virtual int OnSetActive(NMHDR* header);
    // Stores through the controls (typed text included) and reports CPSUI_OK.
    virtual int OnApply(NMHDR* header);
    virtual int OnQueryCancel(NMHDR*) { return 1; }
    virtual int OnKillActive(NMHDR*) { return 1; }

    // 1 when the sheet accepted the page. An icon id of 0 or less gives no
    // icon.
    int AddToSheet(BOOL hasHelp, int iconId);
    // The page's position among the document sheet's page nodes becomes the
    // UI manager's active page index; 1 when the node was found.
    int RecordActivePage();
    static INT_PTR PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    PFNCOMPROPSHEET GetCallback() const { return callback_; }
    HANDLE GetSheet() const { return sheet_; }
    WORD GetDialogId() const { return dialogId_; }
    CUIDataPackageCommon* GetPackage() const { return package_; }
    HANDLE GetPageHandle() const { return pageHandle_; }
    CDialogCommon* GetDialog() const { return dialog_.get(); }
    DWORD IsApplied() const { return applied_; }

private:
    CUIProcManagerCommon* UIManager() const;
    LRESULT OnSheetNotify(NMHDR* header, bool* handled);
    int OnHelpRequest();
    void DropDialog();

    PFNCOMPROPSHEET callback_ = nullptr;
    HANDLE sheet_ = nullptr;
    WORD dialogId_ = 0;
    CUIDataPackageCommon* package_ = nullptr;
    HANDLE pageHandle_ = nullptr;
    std::unique_ptr<CDialogCommon> dialog_;
    DWORD applied_ = 0;
};

} // namespace UIProc
