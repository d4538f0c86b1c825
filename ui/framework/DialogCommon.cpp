/*
 * Runs a dialog window from creation to destruction on behalf of a set of control objects. DoModal
 * and CreateModeless pass the object as the creation parameter; at WM_INITDIALOG DialogProc ties
 * it to the window through a window property, and InitDialog builds the tooltip, controls, texts
 * and layout in that order. Dispatch then hands messages to handlers, many of which walk
 * controls_, until Destroyed cuts the tie. Package, node and message handler are borrowed pointers
 * that the dialog never deletes.
 */
#include "ui/framework/DialogCommon.h"

#include <new>

#include "datamgr/UIInfoCommon.h"
#include "settings/UICore.h"
#include "ui/framework/DialogMessageHandler.h"
#include "ui/framework/ModuleActivation.h"
#include "ui/framework/TooltipHelp.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"
#include "uires/UIStyleTemplateManager.h"

namespace UIProc {
namespace {

constexpr int kNotShown = IDCANCEL;
// DialogBoxParamW also returns -1 when it fails, so a caller of DoModal cannot tell the two cases
// apart.
constexpr INT_PTR kActivationFailed = -1;
// The first edit level of a modal dialog without a modal parent.
constexpr int kFirstModalLevel = 1;

// Node and function flags that make a control show its setting's name.
constexpr DWORD kNodeShowsName = 0x40;
constexpr DWORD kFunctionShowsName = 0x100000;

// Ids up to 500 and from 801 to 1199 take their flags from the engine; the others, such as 800 or
// 1200, are looked up as sub-functions in the UI info.
bool IsModelFunction(DWORD id) { return id <= 500 || (id >= 801 && id <= 1199); }

} // namespace

CDialogCommon::CDialogCommon(WORD dialogId, CUIDataPackageCommon* package, UIRes::CUSTDialogInfo* node)
    : package_(package), dialogId_(dialogId), node_(node)
{
    // A null package is allowed: node_ then stays as given, and without a node CreateControls
    // builds nothing.
    IUIDataManager* data = package ? package->GetDataManager() : nullptr;
    if (!node_ && data) {
        UIRes::CUIStyleTemplateManager* templates = data->GetStyleTemplateManager();
        if (templates)
            node_ = templates->FindDialogInfo(dialogId, 0);
    }
}

// The window of a modeless run goes last; it is unlinked first so that its
// destruction does not call back into the object that is going.
CDialogCommon::~CDialogCommon()
{
    // In a modeless run the control objects go while the window still exists, so their destructors
    // can still reach its child windows.
    tooltip_.reset();
    controls_.clear();
    messageHandler_ = nullptr;
    if (modeless_ && IsWindow(modeless_)) {
        RemovePropW(modeless_, kDialogObjectProperty);
        DestroyWindow(modeless_);
    }
}

CUIProcManagerCommon* CDialogCommon::UIManager() const { return package_ ? package_->GetUIProcManager() : nullptr; }

IUIDataManager* CDialogCommon::DataManager() const { return package_ ? package_->GetDataManager() : nullptr; }

LRESULT CDialogCommon::DefaultMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

// ---- Runs ----

INT_PTR CDialogCommon::DoModal(CDialogCommon* parent)
{
    CUIProcManagerCommon* manager = UIManager();
    if (!manager)
        return kNotShown;
    // A nested dialog runs one level above its parent: a parent at level 2 gives 3, while no
    // parent, or one outside a modal run (-1), gives 1.
    const int level = parent && parent->editLevel_ > 0 ? parent->editLevel_ + 1 : kFirstModalLevel;
    editLevel_ = level;
    if (!manager->BeginEditLevel(level, 0)) {
        editLevel_ = kNoEditLevel;
        return kNotShown;
    }
    IUIDataManager* data = DataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    INT_PTR result = kNotShown;
    if (resources) {
        HMODULE module = resources->GetStringModule();
        // DialogBoxParamW returns only when the dialog has ended, so the module's activation
        // context stays active for the whole run.
        CModuleActivation activation(module);
        result = activation.IsActive()
                     ? DialogBoxParamW(module, MAKEINTRESOURCEW(dialogId_), parent ? parent->GetHwnd() : nullptr,
                                       DialogProc, reinterpret_cast<LPARAM>(this))
                     : kActivationFailed;
        // A dialog that did not end with OK leaves the settings as they were.
        if (result != IDOK)
            manager->UndoEditLevel(level);
    }
    // Reached on each path after a successful BeginEditLevel, even without resources, so the two
    // calls stay paired. The undo comes before it, while the level is still open.
    manager->EndEditLevel(level);
    editLevel_ = kNoEditLevel;
    return result;
}

int CDialogCommon::CreateModeless(CDialogCommon* parent)
{
    IUIDataManager* data = DataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!parent || !resources)
        return 0;
    // DestroyWindow sends WM_DESTROY before it returns, so Destroyed has already cleared window_
    // and modeless_ when the new window is made.
    if (modeless_ && IsWindow(modeless_))
        DestroyWindow(modeless_);
    modeless_ = CreateDialogParamW(resources->GetStringModule(), MAKEINTRESOURCEW(dialogId_), parent->GetHwnd(),
                                   DialogProc, reinterpret_cast<LPARAM>(this));
    return modeless_ ? 1 : 0;
}

// ---- The window procedure ----

INT_PTR CDialogCommon::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CDialogCommon*>(lParam);
        if (!self)
            return 0;
        // window_ and the property are set before InitDialog, since work on the child windows
        // there can already send messages back to this procedure.
        self->window_ = window;
        SetPropW(window, kDialogObjectProperty, self);
        self->InitDialog();
        return 1;
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, and those after Destroyed find no
    // property; the 0 leaves them to the default dialog handling.
    auto* self = static_cast<CDialogCommon*>(GetPropW(window, kDialogObjectProperty));
    return self ? static_cast<INT_PTR>(self->Dispatch(message, wParam, lParam)) : 0;
}

LRESULT CDialogCommon::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY: Destroyed(); return 0;
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_NOTIFY: return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_HSCROLL:
    case WM_VSCROLL: return OnScroll(wParam, reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM: return OnDrawItem(wParam, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    case WM_HELP: return OnHelp(reinterpret_cast<HELPINFO*>(lParam));
    case WM_CONTEXTMENU: return OnContextMenu(lParam);
    case WM_PAINT: OnPaint(); return 1;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_THEMECHANGED: OnThemeChanged(); return 1;
    case WM_USER: return OnUser(wParam, lParam);
    default:
        // A message handler takes the place of the virtual DefaultMessage; the two are not both
        // called.
        return messageHandler_ ? messageHandler_->DefaultMessage(window_, message, wParam, lParam)
                               : DefaultMessage(window_, message, wParam, lParam);
    }
}

// WM_DESTROY reaches a window before its children are destroyed, so the handler and the controls
// can still use their child windows here. window_ is cleared last because the steps before it need
// the handle.
void CDialogCommon::Destroyed()
{
    if (messageHandler_)
        messageHandler_->OnDestroy();
    else
        OnDestroy();
    for (auto& [type, control] : controls_)
        control->OnDestroy();
    tooltip_.reset();
    RemovePropW(window_, kDialogObjectProperty);
    if (modeless_ == window_)
        modeless_ = nullptr;
    window_ = nullptr;
}

// ---- Initialisation ----

void CDialogCommon::InitDialog()
{
    IUIDataManager* data = DataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!resources)
        return;
    {
        CModuleActivation activation(resources->GetStringModule());
        try {
            tooltip_ = std::make_unique<CTooltipHelp>(UIManager() ? UIManager()->GetModuleInstance() : nullptr,
                                                      resources->GetStringModule(), window_);
        } catch (const std::bad_alloc&) {
            // Tooltips are optional: when memory runs out the dialog goes on without them, and
            // AnswerTooltip tests for that.
            tooltip_.reset();
        }
    }
    if (!CreateControls())
        return;
    // Texts and OnInit come before OnInitDialog, so that step finds initialised controls and may
    // override them. The layout follows, and the refresh closes the sequence so that the controls
    // update in their final places.
    for (auto& [type, control] : controls_) {
        InitControlText(control.get());
        control->OnInit();
    }
    if (messageHandler_)
        messageHandler_->OnInitDialog();
    else
        OnInitDialog();
    ArrangeLayout();
    RefreshControls(nullptr);
}

int CDialogCommon::CreateControls()
{
    CUIProcManagerCommon* manager = UIManager();
    if (!manager || !node_)
        return 0;
    // Emptied first, so control objects of an earlier modeless window do not stay beside the new
    // ones.
    controls_.clear();
    try {
        for (const auto& controlNode : node_->GetControls()) {
            std::unique_ptr<CComCtrl> control = manager->CreateControl(this, package_, controlNode.get());
            // A node for which the manager makes no control is left out and does not fail the
            // dialog.
            if (!control)
                continue;
            const DWORD key = control->GetControlType();
            // Equal keys keep the order of the nodes.
            controls_.emplace(key, std::move(control));
        }
    } catch (...) {
        return 0;
    }
    return 1;
}

void CDialogCommon::InitControlText(CComCtrl* control)
{
    IUIDataManager* data = DataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    DataMgr::CUIInfoCommon* info = data ? data->GetUIInfo() : nullptr;
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!control || !engine || !info || !resources)
        return;
    const DWORD functionId = control->GetFid();
    DWORD functionFlag = 0;
    if (IsModelFunction(functionId))
        functionFlag = engine->GetFunctionFlags(functionId);
    else
        info->GetSubFunctionFlag(functionId, &functionFlag);
    const DWORD nodeFlag = control->GetFlag();
    std::u16string text;
    switch (control->GetControlType()) {
    case ControlType::CheckBox:
    case ControlType::Button:
    case ControlType::CancelButton:
    case ControlType::Static:
        if ((nodeFlag & kNodeShowsName) || (functionFlag & kFunctionShowsName))
            resources->GetFunctionName(functionId, text);
        break;
    // A radio button stands for one element of the function, so its text is the element's name and
    // the function's own flag has no say.
    case ControlType::Radio:
        if (nodeFlag & kNodeShowsName)
            resources->GetElementName(functionId, control->GetElementID(), text);
        break;
    default: break;
    }
    // With no name found, the control keeps the text of the dialog template.
    if (!text.empty())
        control->SetText(text.c_str());
}

int CDialogCommon::RefreshControls(const ControlIdSet* skip)
{
    // A locked refresh does nothing yet answers 1, so the result does not tell whether the
    // controls were updated.
    if (refreshLock_)
        return 1;
    refreshing_ = 1;
    if (messageHandler_)
        messageHandler_->OnRefresh();
    // Update must not lead to CreateControls, which would empty the map under this loop.
    for (auto& [type, control] : controls_) {
        const DWORD id = control->GetCtrlID();
        if (control->IsTarget(id) && !(skip && skip->count(id)))
            control->Update();
    }
    refreshing_ = 0;
    return 1;
}

// ---- Controls ----

CComCtrl* CDialogCommon::FindControl(DWORD controlId)
{
    // When several controls share an id, map order decides: the lowest control type wins, then the
    // earliest node.
    for (auto& [type, control] : controls_) {
        if (control->GetCtrlID() == controlId)
            return control.get();
    }
    return nullptr;
}

DWORD CDialogCommon::GetDialogType()
{
    DWORD type = 0;
    if (node_)
        node_->GetAttribute(UIRes::USTAttr::Type, &type);
    return type;
}

int CDialogCommon::AreAllFunctionControlsInactive()
{
    // Controls with function 0 do not count, so a dialog without function controls answers 1.
    for (auto& [type, control] : controls_) {
        if (control->IsTarget(control->GetCtrlID()) && control->GetFid() != 0 && !control->IsInactive())
            return 0;
    }
    return 1;
}

int CDialogCommon::OnOK()
{
    for (auto& [type, control] : controls_) {
        if (control->IsTarget(control->GetCtrlID()))
            control->OnOK();
    }
    return 1;
}

void CDialogCommon::OnTimer(UINT_PTR timerId)
{
    // The loop goes on after a match, so controls that share a timer id all get the tick.
    for (auto& [type, control] : controls_) {
        if (control->HasTimer(timerId))
            control->OnTimer(timerId);
    }
}

int CDialogCommon::OnUser(WPARAM wParam, LPARAM)
{
    constexpr WPARAM kRefreshAll = 2;
    if (wParam == kRefreshAll)
        RefreshControls(nullptr);
    return 0;
}

// Without the right to change the printer's settings every control is
// disabled again at each paint, whatever its own state says.
int CDialogCommon::OnPaint()
{
    PAINTSTRUCT paint{};
    // BeginPaint validates the update region. Without it Windows would keep sending WM_PAINT, as
    // Dispatch reports the message as handled.
    BeginPaint(window_, &paint);
    CUIProcManagerCommon* manager = UIManager();
    const bool readOnly = manager && manager->MayChangeSettings() == 0;
    for (auto& [type, control] : controls_) {
        if (!control->IsTarget(control->GetCtrlID()))
            continue;
        if (readOnly)
            EnableWindow(control->GetHwnd(), FALSE);
        control->OnPaint();
    }
    EndPaint(window_, &paint);
    return 1;
}

int CDialogCommon::OnThemeChanged()
{
    constexpr DWORD kTextureEnable = 2;
    constexpr DWORD kTextureDisable = 1;
    CUIProcManagerCommon* manager = UIManager();
    CThemeAPIWrapper* theme = manager ? manager->GetThemeWrapper() : nullptr;
    if (theme)
        theme->EnableThemeDialogTexture(window_, theme->IsThemeActive() ? kTextureEnable : kTextureDisable);
    return 1;
}

int CDialogCommon::OnDrawItem(WPARAM wParam, DRAWITEMSTRUCT* item)
{
    // The low word of wParam is the control's id; the first target in map order draws, and its
    // answer is the result.
    for (auto& [type, control] : controls_) {
        if (control->IsTarget(LOWORD(wParam)))
            return control->OnDrawItem(item);
    }
    return 0;
}

} // namespace UIProc
