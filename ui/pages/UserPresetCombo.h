// The ink line's drop-down list of presets: choosing one sets the preset
// function, which applies it. When the settings no longer equal what the
// selected preset sets, the combo moves the preset function to the element
// that stands for settings of no preset.
#pragma once

#include <memory>
#include <string>

#include "ui/framework/controls/Combo.h"

namespace UIProc {

class CMouseOverHelp;

// The preset element that stands for settings matching no preset.
inline constexpr DWORD kNoMatchingPreset = 20;

class CUserPresetCombo : public CCombo {
public:
    CUserPresetCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CUserPresetCombo() override;

    int OnInit() override;
    void LoadValue() override;
    int OnNotify(UINT code) override;
    // Runs whenever the dropped list repaints: the popup shows the comment of
    // the preset under the mouse beside the list, or nothing. Result 0.
    LRESULT OnCtlColorListBox(HWND window, UINT message, HDC dc, HWND listBox);
    // The comment of the preset under the mouse in the combo's own dropped
    // list (at most 260 characters); 0 for no item, element 20, or a preset
    // without a comment.
    int GetHotItemComment(HWND listBox, std::u16string* comment);

    // True when a setting the preset names is no longer the preset's.
    bool HasDrifted(DWORD presetId);
    CMouseOverHelp* GetHelp() const { return help_.get(); }
    WNDPROC GetPreviousProc() const { return previousProc_; }

private:
    static LRESULT CALLBACK UserPresetComboWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void SelectData(DWORD data);

    WNDPROC previousProc_ = nullptr;
    std::unique_ptr<CMouseOverHelp> help_;
};

} // namespace UIProc
