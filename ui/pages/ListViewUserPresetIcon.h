// The icon chooser of the user preset dialog: one row of the user preset
// icons of the preset image list, drawn by the control; the chosen one is
// stored as the preset's `iconid`.
#pragma once

#include "ui/framework/controls/ListBox.h"

namespace UIProc {

class CDialogUserPreset;

// The first `iconid` of the user preset icons, and of the older ids still
// understood.
inline constexpr LONG kFirstUserPresetIconId = 4800;
inline constexpr LONG kFirstOlderUserPresetIconId = 4779;

class CListViewUserPresetIcon : public CListBox {
public:
    using CListBox::CListBox;

    int OnInit() override;
    int OnDrawItem(DRAWITEMSTRUCT* item) override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int AdjustState(int state) override;
    int IsValueChanged() override { return 1; }

    // The `iconid` of the chosen icon; -1 when none is chosen.
    LONG GetSelectedIconId();
    // The chooser position of a stored `iconid`.
    static int PositionOfIconId(LONG iconId);
    double GetScale() const { return scale_; }

private:
    CDialogUserPreset* Owner();
    // Full intensity for a user preset, or a new name that may be saved.
    bool DrawsFullIntensity();
    int IconSide() const;

    double scale_ = 1.0;
    int modelIcons_ = 0;
};

} // namespace UIProc
