// The base of every dialog of the driver UI: modal dialogs, the modeless
// current-settings window and the dialog of each property-sheet page. When
// its window is made it asks the UI manager for one control object per
// control node of its style-template node, keeps them in a map keyed by
// control type and from then on routes every window message to them. It does
// no settings work of its own. A modal run happens inside a settings edit
// level that is rolled back unless the dialog ends with IDOK.
//
// Sources: DialogCommon.cpp (life, runs, window procedure, controls),
// DialogCommonRouting.cpp (commands, notifications, help), DialogCommonLayout.cpp
// (the group collapse and the resize layout).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/WinUser.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogLayout.h"
#include "ui/framework/WndBaseCommon.h"

namespace UIRes {
class CUSTDialogInfo;
}

namespace UIProc {

class CTooltipHelp;
class CUIDataPackageCommon;
class CUIProcManagerCommon;
class IDialogMessageHandler;
class IUIDataManager;

// The window property that holds a dialog window's object.
inline constexpr char16_t kDialogObjectProperty[] = u"ZQWND_CLASS";
// No edit level of a modal run.
inline constexpr int kNoEditLevel = -1;

using ControlMap = std::multimap<DWORD, std::unique_ptr<CComCtrl>>;

class CDialogCommon : public CWndBaseCommon {
public:
    // Without a node, the first dialog node of the style template with this
    // did (any fid) when the package has a data manager.
    CDialogCommon(WORD dialogId, CUIDataPackageCommon* package, UIRes::CUSTDialogInfo* node = nullptr);
    ~CDialogCommon() override;

    LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual int RefreshControls(const ControlIdSet* skip);
    virtual int CollectLayoutItems(std::vector<CDialogLayoutItem>* items);
    virtual int BuildLayoutGroups(const std::vector<CDialogLayoutItem>* items, CDialogLayout* layout);
    // The height the groups above the last one collapsed by.
    virtual int LayoutGroups(CDialogLayout* layout);
    virtual int OnInitDialog() { return 1; }
    virtual int OnDestroy() { return 1; }
    virtual int OnCommand(WPARAM wParam, LPARAM lParam);
    virtual int OnScroll(WPARAM wParam, HWND scrollBar);
    virtual int OnNotify(NMHDR* header);
    virtual int OnHelp(HELPINFO* info);
    virtual int OnContextMenu(LPARAM lParam);
    virtual int OnDrawItem(WPARAM wParam, DRAWITEMSTRUCT* item);
    virtual int OnUser(WPARAM wParam, LPARAM lParam);
    virtual int OnPaint();
    virtual int OnOK();
    virtual int OnThemeChanged();
    virtual void OnTimer(UINT_PTR timerId);
    virtual DWORD GetHelpID(DWORD controlId);
    virtual UINT GetTooltipID(DWORD controlId);
    virtual int GetTooltipText(DWORD controlId, std::u16string& text);
    virtual int CanOpen() { return 1; }
    virtual int SetDoNotShowAgain(DWORD) { return 1; }

    // The dialog's result; 2 when it could not run, -1 when its template's
    // activation context could not be activated.
    INT_PTR DoModal(CDialogCommon* parent);
    int CreateModeless(CDialogCommon* parent);
    int CreateControls();
    CComCtrl* FindControl(DWORD controlId);
    DWORD GetDialogType();
    static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void InitDialog();
    void InitControlText(CComCtrl* control);
    void ArrangeLayout();
    // The control under a screen point, its x mirrored in a right-to-left
    // layout; 0 when none.
    DWORD ControlIdAtPoint(POINT screen);
    int AreAllFunctionControlsInactive();

    HWND GetHwnd() const { return window_; }
    CUIDataPackageCommon* GetPackage() const { return package_; }
    WORD GetDialogId() const { return dialogId_; }
    UIRes::CUSTDialogInfo* GetNode() const { return node_; }
    int GetEditLevel() const { return editLevel_; }
    HWND GetModelessWindow() const { return modeless_; }
    CTooltipHelp* GetTooltip() const { return tooltip_.get(); }
    const ControlMap& Controls() const { return controls_; }
    void SetRefreshLock(DWORD lock) { refreshLock_ = lock; }
    DWORD GetRefreshLock() const { return refreshLock_; }
    DWORD IsRefreshing() const { return refreshing_; }
    void SetMessageHandler(IDialogMessageHandler* handler) { messageHandler_ = handler; }
    IDialogMessageHandler* GetMessageHandler() const { return messageHandler_; }
    // A dialog hosted by a property-sheet page.
    bool IsPageDialog() const { return messageHandler_ != nullptr; }
    // The function of the control that opened the dialog (0 for a button
    // bound to none): a list's entry that opens a dialog is a choice of the
    // entry, a button only a way into the dialog.
    void SetOpenerFid(DWORD fid) { openerFid_ = fid; }
    DWORD GetOpenerFid() const { return openerFid_; }

protected:
    CUIProcManagerCommon* UIManager() const;
    IUIDataManager* DataManager() const;

private:
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Destroyed();
    // The first control of the types, in map order, that is a target of the id.
    CComCtrl* FirstTarget(std::initializer_list<DWORD> types, DWORD controlId);
    int RouteClick(DWORD controlId);
    int RouteCancel();
    int RouteCommand(DWORD controlId, WORD code);
    void AnswerTooltip(NMHDR* header, DWORD controlId);
    // The first control node with the ctrlid (or buddy_ctrlid) that is
    // offered: its DisableObj conditions do not hold and its UI item is on.
    UIRes::CUSTControlInfo* OfferedNode(SHORT attributeId, DWORD controlId);
    bool UsesGroupCollapse();
    void CollapseGroups();
    void ApplyResizeLayout();

    HWND window_ = nullptr;
    CUIDataPackageCommon* package_ = nullptr;
    WORD dialogId_ = 0;
    std::unique_ptr<CTooltipHelp> tooltip_;
    UIRes::CUSTDialogInfo* node_ = nullptr;
    int editLevel_ = kNoEditLevel;
    HWND modeless_ = nullptr;
    ControlMap controls_;
    DWORD refreshLock_ = 0;
    DWORD refreshing_ = 0;
    IDialogMessageHandler* messageHandler_ = nullptr;
    DWORD openerFid_ = 0;
};

} // namespace UIProc
