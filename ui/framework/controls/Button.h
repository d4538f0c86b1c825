// A push button bound to a control node: it opens the dialog its node names
// (`opendid`) and is hidden, with its buddy, when that dialog has nothing
// available to offer. Icon buttons and push-like radios derive from it; on
// Windows version 5 they subclass their window and draw themselves, with the
// visual-styles "Button" theme while one is active and classic frames
// otherwise (ButtonDrawing.cpp).
#pragma once

#include "ui/framework/ComCtrl.h"
#include "ui/framework/ThemeAPIWrapper.h"

namespace UIProc {

// A button node whose flag has this bit refreshes the dialog after its
// dialog closed, whatever the result.
inline constexpr DWORD kButtonRefreshAlways = 0x2;

// Hover states of a self-drawn button.
namespace HoverState {
inline constexpr int Normal = 1, Hot = 2, Disabled = 4;
} // namespace HoverState

class CButton : public CComCtrl, public IButton {
public:
    CButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CButton() override;

    DWORD GetControlType() override { return ControlType::Button; }
    int AdjustState(int state) override;
    int Show(int command) override;
    int Enable(BOOL enable) override;
    int OnInit() override;
    int OnClick() override;

    HWND GetBuddyWindow() const { return buddy_; }
    DWORD GetOpenDialogId() const { return openDialogId_; }
    bool IsSelfDrawn() const { return themeWrapper_ != nullptr; }
    int GetHoverState() const { return hoverState_; }

    // Draws the icon of the image id, scaled to the button, into an
    // owner-drawn button of another control; 1 when drawn.
    int DrawItem(const DRAWITEMSTRUCT* item, UINT imageId);

    // GetVersionExW reports the NT platform with major version 5.
    static bool IsWindowsVersion5();
    static LRESULT ButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Remembers the window's procedure so that the destructor can put it
    // back after SubclassForDrawing replaced it.
    void SavePreviousProc();
    // Opens the "Button" theme, makes the window owner-drawn and installs
    // the subclass procedure; nothing without the UI manager's theme wrapper.
    void SubclassForDrawing();

    int DrawThemedBackground(const DRAWITEMSTRUCT* item, bool checked);
    void DrawButtonFace(const DRAWITEMSTRUCT* item, HICON icon);
    void DrawPushLikeFace(const DRAWITEMSTRUCT* item, HICON icon, bool checked);
    void DrawIconCentered(const DRAWITEMSTRUCT* item, HICON icon, bool themed);
    void DrawFocusFrame(const DRAWITEMSTRUCT* item);

private:
    bool HasOpenedBuddy() const { return buddy_ && openDialogId_ != 0; }
    bool ThemeActive();
    LRESULT OnSubclassMessage(UINT message, WPARAM wParam);
    void Redraw();

    HWND buddy_ = nullptr;
    DWORD openDialogId_ = 0;
    CThemeAPIWrapper* themeWrapper_ = nullptr;
    HTHEME theme_ = nullptr;
    WNDPROC previousProc_ = nullptr;
    int hoverState_ = HoverState::Normal;
};

} // namespace UIProc
