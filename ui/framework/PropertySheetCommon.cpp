/*
 * Adds a dialog as a page to a common property sheet and runs it there. AddToSheet puts the
 * object's address in the page record; at WM_INITDIALOG PageProc reads it back, stores it in the
 * window and creates the dialog object with this page as its message handler. Sheet notifications
 * go to OnSheetNotify first, and what it does not handle goes to the dialog's own procedure. Pages
 * share the UI manager's current-settings window: a page creates it when none exists, and the
 * first page destroyed takes it down.
 */
#include "ui/framework/PropertySheetCommon.h"

#include <new>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/WinUser.h"
#include "ui/framework/CurrentSettingsWindow.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/ModuleActivation.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"
#include "uires/UIStyleTemplateManager.h"

namespace UIProc {
namespace {

// The record size the common property sheet UI expects of a page.
constexpr DWORD kPageRecordSize = sizeof(PROPSHEETPAGEW);
// The current-settings window refreshes all its controls at WM_USER with
// this wParam.
constexpr WPARAM kRefreshAllControls = 2;
// The kill-focus code edit controls validate and store their text at.
constexpr WORD kKillFocus = EN_KILLFOCUS;

HWND WindowOf(CDialogCommon* dialog) { return dialog ? dialog->GetHwnd() : nullptr; }

bool HasWindow(CDialogCommon* dialog)
{
    HWND window = WindowOf(dialog);
    return window && IsWindow(window);
}

} // namespace

CPropertySheetCommon::CPropertySheetCommon(PFNCOMPROPSHEET callback, HANDLE sheet, WORD dialogId,
                                           CUIDataPackageCommon* package)
    : callback_(callback), sheet_(sheet), dialogId_(dialogId), package_(package)
{
}

CPropertySheetCommon::~CPropertySheetCommon() { DropDialog(); }

void CPropertySheetCommon::DropDialog()
{
    // The page detaches itself as handler first, so that it is no longer registered with the
    // dialog while that is being destroyed.
    if (dialog_)
        dialog_->SetMessageHandler(nullptr);
    dialog_.reset();
}

CUIProcManagerCommon* CPropertySheetCommon::UIManager() const
{
    return package_ ? package_->GetUIProcManager() : nullptr;
}

std::unique_ptr<CDialogCommon> CPropertySheetCommon::CreateDialogObject()
{
    try {
        return std::make_unique<CDialogCommon>(dialogId_, package_);
    } catch (const std::bad_alloc&) {
        // Returning null keeps the exception from leaving through the window procedure that calls
        // this; PageProc then answers 0 to the page's messages.
        return nullptr;
    }
}

// ---- The dialog's handler ----

int CPropertySheetCommon::OnInitDialog()
{
    CUIProcManagerCommon* manager = UIManager();
    if (!manager)
        return 0;
    // A sheet whose product line names no current-settings window has none;
    // its pages still initialise.
    if (CDialogCommon* current = manager->GetCurrentSettingsWindow()) {
        auto* window = dynamic_cast<ICurrentSettingsWindow*>(current);
        // The tests depend on this order: only a missing window is created, and only a window
        // created just now is asked whether to show. A later page finds it existing and merely
        // adds itself.
        if (!HasWindow(current) && current->CreateModeless(dialog_.get()) && window && window->IsShownAtFirst()) {
            window->SetShown(1);
            ShowWindow(current->GetHwnd(), SW_SHOW);
        }
        if (window && dialog_)
            window->AddPageWindow(dialog_->GetHwnd());
    }
    return OnPageInit();
}

int CPropertySheetCommon::OnDestroy()
{
    OnPageDestroy();
    CUIProcManagerCommon* manager = UIManager();
    CDialogCommon* current = manager ? manager->GetCurrentSettingsWindow() : nullptr;
    if (!current)
        return 0;
    // The page destroyed first takes the shared window down and the others find none; they still
    // return 1.
    if (HasWindow(current))
        DestroyWindow(current->GetHwnd());
    return 1;
}

void CPropertySheetCommon::OnRefresh()
{
    CUIProcManagerCommon* manager = UIManager();
    CDialogCommon* current = manager ? manager->GetCurrentSettingsWindow() : nullptr;
    if (HasWindow(current))
        SendMessageW(current->GetHwnd(), WM_USER, kRefreshAllControls, 0);
    OnPageRefreshed();
}

// ---- The sheet's notifications ----

int CPropertySheetCommon::OnSetActive(NMHDR*)
{
    if (dialog_)
        dialog_->RefreshControls(nullptr);
    return 1;
}

int CPropertySheetCommon::OnApply(NMHDR*)
{
    if (dialog_) {
        dialog_->OnOK();
        // An edit control stores what was typed when it loses the focus,
        // which a press of OK or Apply does not take from it.
        if (IsWindowVisible(dialog_->GetHwnd())) {
            // The ids are copied out first, so no command runs while the control collection is
            // being walked.
            std::vector<DWORD> ids;
            for (const auto& [type, control] : dialog_->Controls())
                ids.push_back(control->GetCtrlID());
            // The notification code goes in the high word and the control id in the low one:
            // EN_KILLFOCUS is 0x0200, so id 1001 (0x03E9) gives 0x020003E9.
            for (DWORD id : ids)
                dialog_->OnCommand((static_cast<WPARAM>(kKillFocus) << 16) | LOWORD(id), 0);
        }
    }
    applied_ = 1;
    if (callback_) {
        callback_(sheet_, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(pageHandle_), CPSUI_OK);
        // A dialog procedure's return value only says that the message was handled, so the answer
        // meant for the sheet goes into DWLP_MSGRESULT.
        if (dialog_)
            SetWindowLongPtrW(dialog_->GetHwnd(), DWLP_MSGRESULT, PSNRET_NOERROR);
    }
    return 1;
}

int CPropertySheetCommon::OnHelpRequest()
{
    CUIProcManagerCommon* manager = UIManager();
    if (!manager)
        return 0;
    // Needs dialog_, which PageProc ensures by returning before it passes on a notification when
    // there is none.
    manager->GetHelp().ShowHelp(dialog_->GetHwnd(), HelpRequest::MainWindow, dialog_->GetHelpID(dialogId_));
    manager->LogEvent(kEventHelpClick);
    return 1;
}

LRESULT CPropertySheetCommon::OnSheetNotify(NMHDR* header, bool* handled)
{
    *handled = true;
    switch (header->code) {
    case PSN_QUERYCANCEL: return OnQueryCancel(header);
    case PSN_HELP: return OnHelpRequest();
    case PSN_APPLY: return OnApply(header);
    case PSN_KILLACTIVE: return OnKillActive(header);
    // The active page index is recorded before the page refreshes, so code run by the refresh sees
    // the new one.
    case PSN_SETACTIVE: RecordActivePage(); return OnSetActive(header);
    default: *handled = false; return 0;
    }
}

INT_PTR CPropertySheetCommon::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CPropertySheetCommon* page = nullptr;
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        page = record ? reinterpret_cast<CPropertySheetCommon*>(record->lParam) : nullptr;
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
    } else {
        page = reinterpret_cast<CPropertySheetCommon*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (!page)
        return 0;
    if (message == WM_INITDIALOG && !page->dialog_) {
        page->dialog_ = page->CreateDialogObject();
        if (page->dialog_)
            page->dialog_->SetMessageHandler(page);
    }
    if (!page->dialog_)
        return 0;
    if (message == WM_NOTIFY && lParam) {
        bool handled = false;
        const LRESULT result = page->OnSheetNotify(reinterpret_cast<NMHDR*>(lParam), &handled);
        if (handled)
            return result;
    }
    const LPARAM forward = message == WM_INITDIALOG ? reinterpret_cast<LPARAM>(page->dialog_.get()) : lParam;
    const INT_PTR result = CDialogCommon::DialogProc(window, message, wParam, forward);
    // Only after DialogProc has finished with WM_DESTROY may the object go; later messages find
    // dialog_ empty and get 0.
    if (message == WM_DESTROY)
        page->DropDialog();
    return result;
}

// ---- Adding the page ----

int CPropertySheetCommon::AddToSheet(BOOL hasHelp, int iconId)
{
    IUIDataManager* data = package_ ? package_->GetDataManager() : nullptr;
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!callback_ || !sheet_ || !resources)
        return 0;
    PROPSHEETPAGEW record{};
    record.dwSize = kPageRecordSize;
    record.dwFlags = hasHelp ? PSP_HASHELP : PSP_DEFAULT;
    if (iconId > 0) {
        record.dwFlags |= PSP_USEICONID;
        record.pszIcon = MAKEINTRESOURCEW(iconId);
    }
    record.hInstance = resources->GetStringModule();
    record.pszTemplate = MAKEINTRESOURCEW(dialogId_);
    record.pfnDlgProc = PageProc;
    // The page record carries this raw pointer, so the object must outlive the page.
    record.lParam = reinterpret_cast<LPARAM>(this);
    HPROPSHEETPAGE created = nullptr;
    {
        // The block covers the creation, since leaving it deactivates and releases the context
        // that the record refers to.
        CModuleActivation activation(record.hInstance);
        if (activation.IsActive()) {
            record.dwFlags |= PSP_USEFUSIONCONTEXT;
            record.hActCtx = activation.GetContext();
        }
        created = CreatePropertySheetPageW(&record);
    }
    if (!created)
        return 0;
    pageHandle_ = reinterpret_cast<HANDLE>(
        callback_(sheet_, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(created), 0));
    // The sheet takes over the page only when the callback accepts it; a refused page still
    // belongs to this method and is destroyed here.
    if (!pageHandle_) {
        DestroyPropertySheetPage(created);
        return 0;
    }
    return 1;
}

int CPropertySheetCommon::RecordActivePage()
{
    CUIProcManagerCommon* manager = UIManager();
    IUIDataManager* data = package_ ? package_->GetDataManager() : nullptr;
    UIRes::CUIStyleTemplateManager* templates = data ? data->GetStyleTemplateManager() : nullptr;
    if (!manager || !templates)
        return 0;
    const auto& nodes = templates->DocumentPages();
    // The first node with this dialog id wins; a match at the third node records index 2. Without
    // a match -1 is recorded, and without a manager or templates the earlier index stays.
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        WORD did = 0;
        if (nodes[index]->GetDialogID(&did) && did == dialogId_) {
            manager->SetActivePageIndex(static_cast<int>(index));
            return 1;
        }
    }
    manager->SetActivePageIndex(-1);
    return 0;
}

} // namespace UIProc
