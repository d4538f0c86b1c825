// The ink line's drop-down list of presets: choosing one sets the preset
// function, which applies it. When the settings no longer equal what the
// selected preset sets, the combo moves the preset function to the element
// that stands for settings of no preset.
#pragma once

#include <memory>
#include <string>

#include "ui/framework/controls/Combo.h"

namespace UICore {
class CUICore;
}

namespace UIProc {

class CMouseOverHelp;

// The preset element that stands for settings matching no preset.
inline constexpr DWORD kNoMatchingPreset = 20;

// The element the preset lists move the preset function to when the settings
// match no preset: element 20 where the model has it (it sets nothing, and a
// model that does not offer it as a choice only shows it), else element 0.
DWORD NoMatchingPresetElement(UICore::CUICore& engine, DWORD presetFunction);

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

    // True when the settings are no longer what the preset sets (as the
    // preset icons compare them); a preset that sets nothing never drifts.
    bool HasDrifted(DWORD presetId);
    CMouseOverHelp* GetHelp() const { return help_.get(); }
    WNDPROC GetPreviousProc() const { return previousProc_; }

private:
    static LRESULT CALLBACK UserPresetComboWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Selects the entry of the current element; one the list does not offer
    // (the element of no preset) gets an entry of its own, so that the combo
    // names the state the settings are in.
    void ShowCurrent(DWORD current);

    WNDPROC previousProc_ = nullptr;
    std::unique_ptr<CMouseOverHelp> help_;
};

} // namespace UIProc
