// A tooltip over a dialog plus a borderless popup in the tooltip colours that
// shows a longer text beside a control or at the mouse position (template
// 7800 of the string module, its bitmap 7801 and font strings 7805 and 7806).
#pragma once

#include <memory>
#include <string>

#include "ui/framework/TooltipHelp.h"

namespace UIProc {

// Resources of the popup in the string module.
inline constexpr WORD kHoverPopupTemplate = 7800;
inline constexpr WORD kHoverPopupBitmap = 7801;
inline constexpr UINT kHoverFontSizeString = 7805;
inline constexpr UINT kHoverFontFaceString = 7806;

class CMouseOverHelp : public CTooltipHelp {
public:
    CMouseOverHelp(HINSTANCE instance, HMODULE stringModule, HWND owner);
    ~CMouseOverHelp() override;

    // Shows the text beside the control (at the cursor with atCursor); a
    // popup already shown keeps its text and place. The standard tooltip is
    // hidden in every case.
    void Show(const std::u16string& text, HWND control, BOOL atCursor);
    void Hide();

    HWND GetPopup() const { return popup_; }
    DWORD IsShown() const { return visible_; }
    DWORD GetControlId() const { return controlId_; }
    const RECT& GetTextRect() const { return textRect_; }
    UINT GetTextFlags() const { return textFlags_; }
    const WCHAR* GetText() const { return text_.get(); }
    DWORD IsEnabled() const { return enabled_; }
    void SetEnabled(DWORD enabled) { enabled_ = enabled; }

private:
    struct PopupState;
    static INT_PTR PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HFONT CreatePopupFont(HDC dc);
    // The popup's size and text rectangle for the current text; false when
    // the text is empty or too long to show.
    bool Layout(SIZE* size);
    POINT Placement(const SIZE& size, HWND control, BOOL atCursor);
    void Paint(HWND window);
    void HideTooltip();

    HWND popup_ = nullptr;
    DWORD visible_ = 0;
    DWORD controlId_ = 0;
    RECT textRect_{};
    UINT textFlags_ = 0;
    std::unique_ptr<WCHAR[]> text_;
    DWORD enabled_ = 0;
};

} // namespace UIProc
