// The current-settings popup of the document property sheet: a modeless
// window docked beside the sheet that lists the current settings. It keeps
// itself beside the sheet (the sheet's drags reach it through a thread hook)
// and cannot be dragged away; Escape in it closes neither it nor the sheet.
// Whether it opens with the sheet is the user's choice, kept per user.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/CurrentSettingsWindow.h"
#include "ui/framework/DialogCommon.h"

namespace UIProc {

// Where the popup goes beside the sheet. sideLeft is the side flag (1 left,
// 0 right) kept between placements; it is updated. margin: the room the
// frames' padding needs on each side.
RECT PlaceBesideSheetRect(const RECT& popup, const RECT& sheet, const RECT& desktop, LONG margin, int& sideLeft);

// The per-user value that makes the popup open with the sheet.
inline constexpr char16_t kShownAtFirstValue[] = u"CSFirst";
// Bit of the logical printer's UI flag word: a user without a choice yet
// gets the popup with the sheet.
inline constexpr DWORD kOpensWithSheetFlag = 0x20000000;

// 1 when the value under the per-user key (under HKEY_CURRENT_USER) is 1. A
// value that cannot be read is created first, 1 when the UI flag word has
// kOpensWithSheetFlag, else 0; 0 when it still cannot be read.
int ReadShownAtFirst(const std::u16string& key, DWORD uiFlags);
// Creates the key when missing; false when the value cannot be written.
bool WriteShownAtFirst(const std::u16string& key, DWORD value);

class CDialogCurrentSettings : public CDialogCommon, public ICurrentSettingsWindow {
public:
    using CDialogCommon::CDialogCommon;
    ~CDialogCurrentSettings() override = default;

    LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnInitDialog() override;
    int OnDestroy() override;
    int OnUser(WPARAM wParam, LPARAM lParam) override;
    // Whether the popup is shown.
    int CanOpen() override { return shown_; }

    int IsShownAtFirst() override;
    void SetShownAtFirst(DWORD value);
    void SetShown(DWORD shown) override { shown_ = shown ? 1 : 0; }
    void AddPageWindow(HWND page) override { pages_.push_back(page); }

    const std::vector<HWND>& PageWindows() const { return pages_; }
    int SideFlag() const { return side_; }
    void PlaceBesideSheet();

private:
    LONG FrameMargin();
    RECT Desktop();

    int shown_ = 0;
    int side_ = 1;
    int escapeCommand_ = 0;
    std::vector<HWND> pages_;
};

} // namespace UIProc
