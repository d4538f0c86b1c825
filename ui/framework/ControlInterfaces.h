// The faces a control shows its dialog: whether a window message is its
// business, the window messages every control hears, its ids, and one kind
// interface per family of controls, through which the dialog hands it the
// notifications of its kind. A non-zero answer of a click or a selection
// change makes the dialog count the control's usage-log entry.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/WinUser.h"

namespace UIProc {

// Keys of a dialog's control map (the answer of GetControlType).
namespace ControlType {
inline constexpr DWORD Base = 0, ListView = 1, ListBox = 2, Combo = 3, SpinText = 4, Slider = 5, CheckBox = 6,
                       Radio = 7, Text = 8, Button = 9, Static = 11, CancelButton = 12;
} // namespace ControlType

// Display states of a control.
namespace ControlState {
inline constexpr int Normal = 0, Hidden = 1, Disabled = 2;
} // namespace ControlState

class ITargetObject {
public:
    virtual ~ITargetObject() = default;
    virtual BOOL IsTarget(DWORD controlId) = 0;
    virtual BOOL IsTargetType(DWORD kind) = 0;
};

class IControlMessageHandler {
public:
    virtual ~IControlMessageHandler() = default;
    virtual int OnInit() = 0;
    virtual int OnDestroy() = 0;
    virtual void OnPaint() = 0;
    virtual int OnDrawItem(DRAWITEMSTRUCT* item) = 0;
    virtual int OnOK() = 0;
    virtual void OnTimer(UINT_PTR timerId) = 0;
};

class IControlIDHandler {
public:
    virtual ~IControlIDHandler() = default;
    virtual DWORD GetFid() = 0;
    virtual DWORD GetElementID() = 0;
    virtual DWORD GetCtrlID() = 0;
};

class IButton {
public:
    virtual ~IButton() = default;
    virtual int OnClick() = 0;
};

class ICheckBox {
public:
    virtual ~ICheckBox() = default;
    virtual int OnClick() = 0;
};

class IRadio {
public:
    virtual ~IRadio() = default;
    virtual int OnClick() = 0;
};

class ICombo {
public:
    virtual ~ICombo() = default;
    virtual int OnSelChange() = 0;
    virtual int OnNotify(UINT code) = 0;
};

class IText {
public:
    virtual ~IText() = default;
    virtual int OnChange() = 0;
    virtual int OnNotify(UINT code) = 0;
};

class ISlider {
public:
    virtual ~ISlider() = default;
    virtual int OnScroll(WORD code, WORD position) = 0;
};

class IListBox {
public:
    virtual ~IListBox() = default;
    virtual int OnSelChange() = 0;
};

class IStatic {
public:
    virtual ~IStatic() = default;
    virtual int OnClick() = 0;
};

// A list view answers its own notifications; with a tips mode it also
// answers the tooltip requests of its items.
class IListView {
public:
    virtual ~IListView() = default;
    virtual int OnNotify(NMHDR* header) = 0;
    virtual DWORD GetTipsMode() = 0;
};

// A spin text hears the scroll messages of its up-down control (its buddy).
class ISpin {
public:
    virtual ~ISpin() = default;
    virtual int OnDeltaPos(WORD code, WORD position) = 0;
};

// A control with two caption string ids that depend on the product line
// (the current-settings button shows one or the other by the window's
// state); the control factory sets them from the UI manager's record.
class ICaptionIdsHolder {
public:
    virtual ~ICaptionIdsHolder() = default;
    virtual void SetCaptionIds(WORD first, WORD second) = 0;
};

} // namespace UIProc
