// One common-controls tooltip over a dialog, with every child window of the
// dialog (all levels) registered as a tool whose text is asked for when the
// tip is shown. The dialog answers the requests from the control's
// `tooltipid` or from its own text.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/CommCtrl.h"

namespace UIProc {

// Characters of the text handed to the tooltip window, terminator included.
inline constexpr DWORD kTooltipTextChars = 256;
// The auto-pop delay is this many double-click times.
inline constexpr UINT kAutoPopDoubleClicks = 20;

// How SetTooltipText reads its source.
namespace TooltipSource {
inline constexpr DWORD Text = 0;
inline constexpr DWORD StringId = 1;
} // namespace TooltipSource

class CTooltipHelp {
public:
    // Creates the tooltip window and registers the owner's children; without
    // a tooltip window nothing is registered.
    CTooltipHelp(HINSTANCE instance, HMODULE stringModule, HWND owner);
    virtual ~CTooltipHelp();
    CTooltipHelp(const CTooltipHelp&) = delete;
    CTooltipHelp& operator=(const CTooltipHelp&) = delete;

    // Acts on TTN_GETDISPINFOW only. StringId: source is a string id of the
    // string module; Text: source is a text (null empties the record's text).
    void SetTooltipText(ULONG_PTR source, NMTTDISPINFOW* info, DWORD mode);

    HWND GetTooltipWindow() const { return tooltip_; }
    HWND GetOwner() const { return owner_; }
    HMODULE GetStringModule() const { return stringModule_; }

private:
    static BOOL RegisterChild(HWND child, LPARAM self);
    void RegisterChildren(bool add);

    HMODULE stringModule_ = nullptr;
    HWND owner_ = nullptr;
    HWND tooltip_ = nullptr;
    DWORD registering_ = 0;
};

} // namespace UIProc
