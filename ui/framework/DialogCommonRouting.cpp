// The road from a window message to the control it concerns: commands by
// notification code and control type, scroll messages, notifications and
// tooltip requests, and help by the control under the cursor.
#include "platform/ui/CommCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/TooltipHelp.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/USTDialogInfo.h"

namespace UIProc {
namespace {

namespace USTAttr = UIRes::USTAttr;

// A control node whose flag has this bit shows no context help.
constexpr DWORD kNoContextHelp = 0x10;

// The preset 0 makes an attribute that is not written read as "none", which the help lookup tests
// for.
DWORD Attribute(const UIRes::CUSTInfoBase& node, SHORT id)
{
    DWORD value = 0;
    node.GetAttribute(id, &value);
    return value;
}

// The click of the control's kind; -1 when the control has no click.
int Click(CComCtrl& control)
{
    if (auto* button = dynamic_cast<IButton*>(&control))
        return button->OnClick();
    if (auto* check = dynamic_cast<ICheckBox*>(&control))
        return check->OnClick();
    if (auto* radio = dynamic_cast<IRadio*>(&control))
        return radio->OnClick();
    if (auto* label = dynamic_cast<IStatic*>(&control))
        return label->OnClick();
    return -1;
}

} // namespace

// The types are tried in the order the caller lists them, not by their key values; within one type
// the earlier node wins. A list of Button, Static therefore prefers a button to a static that
// answers to the same id.
CComCtrl* CDialogCommon::FirstTarget(std::initializer_list<DWORD> types, DWORD controlId)
{
    for (const DWORD type : types) {
        const auto [first, last] = controls_.equal_range(type);
        for (auto it = first; it != last; ++it) {
            if (it->second->IsTarget(controlId))
                return it->second.get();
        }
    }
    return nullptr;
}

// Buttons, statics and cancel-type buttons take the focus; check boxes and
// radio buttons keep it where it is.
int CDialogCommon::RouteClick(DWORD controlId)
{
    CComCtrl* control = FirstTarget({ControlType::Button, ControlType::Static, ControlType::CancelButton}, controlId);
    bool takesFocus = control != nullptr;
    // Esc and the close box send IDCANCEL even when no control has that id, so the first
    // cancel-type button stands in for it, whatever its own id is.
    if (!control && controlId == IDCANCEL) {
        const auto cancel = controls_.find(ControlType::CancelButton);
        if (cancel != controls_.end()) {
            control = cancel->second.get();
            takesFocus = true;
        }
    }
    if (!control)
        control = FirstTarget({ControlType::CheckBox, ControlType::Radio}, controlId);
    if (!control)
        return 0;
    // SetFocus makes the control that loses the focus react at once, so an edit field's
    // EN_KILLFOCUS passes through RouteCommand before the click runs.
    if (takesFocus && control->GetHwnd() && GetFocus() != control->GetHwnd())
        SetFocus(control->GetHwnd());
    const int result = Click(*control);
    // The control is used again after its click, so a click that answers above 0 must leave the
    // control objects in place.
    if (result > 0)
        control->WriteLogEntry();
    return result < 0 ? 0 : result;
}

int CDialogCommon::RouteCommand(DWORD controlId, WORD code)
{
    constexpr WORD kSelectionChanged = 1;
    if (code == BN_CLICKED)
        return RouteClick(controlId);
    // Combo boxes and list boxes both send 1 for a changed selection, while other controls give
    // the number another meaning. The type list keeps those out.
    if (code == kSelectionChanged) {
        CComCtrl* control = FirstTarget({ControlType::Combo, ControlType::ListBox}, controlId);
        int result = 0;
        if (auto* combo = dynamic_cast<ICombo*>(control))
            result = combo->OnSelChange();
        else if (auto* list = dynamic_cast<IListBox*>(control))
            result = list->OnSelChange();
        // A result other than 0 can only come from one of the two casts, so control is not null
        // here.
        if (result)
            control->WriteLogEntry();
        return result;
    }
    if (code == EN_CHANGE) {
        auto* text = dynamic_cast<IText*>(FirstTarget({ControlType::Text, ControlType::SpinText}, controlId));
        return text ? text->OnChange() : 0;
    }
    // The remaining codes go to the control unfiltered, and what each one means is left to its
    // OnNotify.
    CComCtrl* control = FirstTarget({ControlType::Combo, ControlType::Text, ControlType::SpinText}, controlId);
    if (auto* combo = dynamic_cast<ICombo*>(control))
        return combo->OnNotify(code);
    if (auto* text = dynamic_cast<IText*>(control))
        return text->OnNotify(code);
    return 0;
}

int CDialogCommon::OnCommand(WPARAM wParam, LPARAM)
{
    // Commands can arrive before CreateControls has filled the map; they are answered with 0.
    if (controls_.empty())
        return 0;
    return RouteCommand(LOWORD(wParam), HIWORD(wParam));
}

int CDialogCommon::OnScroll(WPARAM wParam, HWND scrollBar)
{
    if (controls_.empty())
        return 0;
    const auto id = static_cast<DWORD>(GetDlgCtrlID(scrollBar));
    const WORD code = LOWORD(wParam);
    // Windows fills the high word only for the thumb codes, and it holds 16 bits.
    const WORD position = HIWORD(wParam);
    // The message comes from the arrows, which have their own id beside the text field. A spin
    // text is therefore found by its buddy id and not by its own; sliders are tried only when no
    // spin matches.
    const auto [spinFirst, spinLast] = controls_.equal_range(ControlType::SpinText);
    for (auto it = spinFirst; it != spinLast; ++it) {
        auto* spin = dynamic_cast<ISpin*>(it->second.get());
        if (spin && it->second->GetBuddyCtrlID() == id)
            return spin->OnDeltaPos(code, position);
    }
    auto* slider = dynamic_cast<ISlider*>(FirstTarget({ControlType::Slider}, id));
    return slider ? slider->OnScroll(code, position) : 0;
}

void CDialogCommon::AnswerTooltip(NMHDR* header, DWORD controlId)
{
    if (!tooltip_)
        return;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    // A string id takes precedence; free text is asked for only when no control supplies one.
    if (const UINT stringId = GetTooltipID(controlId)) {
        tooltip_->SetTooltipText(stringId, info, TooltipSource::StringId);
        return;
    }
    std::u16string text;
    if (GetTooltipText(controlId, text))
        tooltip_->SetTooltipText(reinterpret_cast<ULONG_PTR>(text.c_str()), info, TooltipSource::Text);
}

int CDialogCommon::OnNotify(NMHDR* header)
{
    if (!header)
        return 0;
    const bool tipRequest = header->code == TTN_GETDISPINFOW;
    // In a tooltip request idFrom holds the window handle of the tool, so it is turned into a
    // control id first. In other notifications it already is the id.
    const DWORD id = tipRequest ? static_cast<DWORD>(GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)))
                                : LOWORD(header->idFrom);
    bool answered = false;
    CComCtrl* control = FirstTarget({ControlType::ListView}, id);
    if (auto* listView = dynamic_cast<IListView*>(control)) {
        listView->OnNotify(header);
        // A list view whose tips mode is not 0 answers tooltip requests itself, and AnswerTooltip
        // must not write over its text.
        answered = listView->GetTipsMode() != 0;
    }
    if (tipRequest && !answered)
        AnswerTooltip(header, id);
    return 1;
}

UINT CDialogCommon::GetTooltipID(DWORD controlId)
{
    for (auto& [type, control] : controls_) {
        if (!control->IsTarget(controlId))
            continue;
        // A target without a tooltip id does not end the search, since a later control may answer
        // to the same id.
        if (const UINT id = control->GetTooltipID())
            return id;
    }
    return 0;
}

int CDialogCommon::GetTooltipText(DWORD controlId, std::u16string& text)
{
    text.clear();
    for (auto& [type, control] : controls_) {
        if (control->IsTarget(controlId) && control->GetTooltipText(text))
            return 1;
    }
    return 0;
}

// ---- Help ----

DWORD CDialogCommon::ControlIdAtPoint(POINT screen)
{
    POINT point = screen;
    ScreenToClient(window_, &point);
    // In a right-to-left dialog x counts from the other edge: in a client area 400 wide, 30
    // becomes 370.
    if (GetWindowLongW(window_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) {
        RECT client{};
        GetClientRect(window_, &client);
        point.x = client.right - point.x;
    }
    HWND child = RealChildWindowFromPoint(window_, point);
    // Over an empty area the call returns the dialog itself, which counts as no control.
    return child && child != window_ ? static_cast<DWORD>(GetDlgCtrlID(child)) : 0;
}

// Uses the manager and node_ without a test, so the caller must have checked both, as GetHelpID
// does. Nodes may share an id; one that is not offered is passed over in favour of a later one.
UIRes::CUSTControlInfo* CDialogCommon::OfferedNode(SHORT attributeId, DWORD controlId)
{
    CUIProcManagerCommon* manager = UIManager();
    for (const auto& node : node_->GetControls()) {
        if (Attribute(*node, attributeId) == controlId && manager->IsObjectEnabled(node.get()) &&
            manager->IsControlNodeAvailable(node.get()))
            return node.get();
    }
    return nullptr;
}

DWORD CDialogCommon::GetHelpID(DWORD controlId)
{
    if (!UIManager() || !node_)
        return 0;
    const DWORD did = Attribute(*node_, USTAttr::Did);
    if (did == 0)
        return 0;
    // The dialog's own did asks for the help of the dialog as a whole.
    if (controlId == did)
        return Attribute(*node_, USTAttr::HelpId);
    if (UIRes::CUSTControlInfo* node = OfferedNode(USTAttr::CtrlId, controlId)) {
        CComCtrl* control = FindControl(controlId);
        // The sub-help needs both the node's flag and the consent of the live control; if either
        // is lacking, the ordinary help id is used.
        if ((Attribute(*node, USTAttr::Flag) & ControlFlag::UseSubHelp) && control && control->UseSubHelpID())
            return Attribute(*node, USTAttr::SubHelpId);
        return Attribute(*node, USTAttr::HelpId);
    }
    // Last resort: an id that belongs to no offered control may be the buddy of one, such as the
    // arrows beside a text field, and then shares its help.
    if (UIRes::CUSTControlInfo* buddy = OfferedNode(USTAttr::BuddyCtrlId, controlId))
        return Attribute(*buddy, USTAttr::HelpId);
    return 0;
}

int CDialogCommon::OnHelp(HELPINFO*)
{
    CUIProcManagerCommon* manager = UIManager();
    if (!manager)
        return 0;
    POINT cursor{};
    GetCursorPos(&cursor);
    // The cursor decides and HELPINFO is not read, so F1 explains the control under the mouse even
    // when another one has the focus.
    const DWORD id = ControlIdAtPoint(cursor);
    if (id == 0)
        return 1;
    if (const DWORD help = GetHelpID(id)) {
        manager->GetHelp().ShowHelp(window_, HelpRequest::Topic, help);
        manager->LogEvent(kEventHelpClick);
    }
    return 1;
}

int CDialogCommon::OnContextMenu(LPARAM lParam)
{
    CUIProcManagerCommon* manager = UIManager();
    if (!manager || !node_)
        return 0;
    // The casts to short keep the sign, which screens left of or above the main one need: a low
    // word of 0xFFF6 is -10 and not 65526.
    const POINT point{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                      static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
    const DWORD id = ControlIdAtPoint(point);
    for (const auto& node : node_->GetControls()) {
        // The first node with this id decides alone: with the flag set the request ends without a
        // menu, otherwise the search stops and the help lookup follows.
        if (Attribute(*node, USTAttr::CtrlId) == id) {
            if (Attribute(*node, USTAttr::Flag) & kNoContextHelp)
                return 1;
            break;
        }
    }
    if (id == 0)
        return 1;
    if (const DWORD help = GetHelpID(id))
        manager->ShowContextHelp(window_, help);
    return 1;
}

} // namespace UIProc
