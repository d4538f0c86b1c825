// The controls of the user preset dialog: its list of every preset, the
// name, comment and date fields and the save and delete buttons.
#pragma once

#include <string>

#include "ui/framework/controls/Text.h"
#include "ui/pages/IconListViewPreset.h"
#include "ui/pages/IconListViewPresetButtons.h"

namespace UIProc {

class CDialogUserPreset;

class CIconListViewUserPreset : public CIconListViewPreset {
public:
    CIconListViewUserPreset(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int OnInit() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnNotify(NMHDR* header) override;
    int GetInfoTipText(int, LPWSTR, int) override { return 0; }

    // The id of the first item named exactly so; 9999 for an empty name, 0
    // when none matches.
    LONG FindPresetByName(const std::u16string& name);
    // Whether an item of the list shows exactly this name; also the item of
    // the default settings, whose id 0 FindPresetByName cannot tell from a
    // new name.
    bool HasPresetNamed(const std::u16string& name);
    // The index of the first item named exactly so; -1 when none is.
    int FindItemByName(const std::u16string& name);
    int AddPresetItem(DWORD id, const std::u16string& name);
    // The cache entry of the selected item, or null.
    PresetCacheEntry* SelectedEntry();
    // A bold font for a model preset's item, null (the list's font) for the
    // others.
    HFONT ItemFont(const DRAWITEMSTRUCT& item) override;

protected:
    void ItemColors(const DRAWITEMSTRUCT& item, bool highlighted, COLORREF* text, COLORREF* back) override;
    CDialogUserPreset* Owner();
};

// The dialog's fields show what the dialog's state says; a text they load
// is not a user's edit.
class CUserPresetText : public CText {
public:
    using CText::CText;

protected:
    void ShowText(const std::u16string& text);
};

class CTextUserPresetName : public CUserPresetText {
public:
    using CUserPresetText::CUserPresetText;
    int OnInit() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int IsValueChanged() override { return 1; }
    std::u16string GetInputText();
};

class CTextUserPresetComment : public CUserPresetText {
public:
    using CUserPresetText::CUserPresetText;
    int OnInit() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int IsValueChanged() override { return 1; }
    int AdjustState(int state) override;
    std::u16string GetInputText();
};

class CTextUserPresetDate : public CUserPresetText {
public:
    using CUserPresetText::CUserPresetText;
    void LoadValue() override;
    int IsValueChanged() override { return 0; }
    int AdjustState(int) override { return ControlState::Normal; }
};

class CButtonSaveUserPreset : public CIconButtonPreset {
public:
    using CIconButtonPreset::CIconButtonPreset;
    int OnClick() override;
    int AdjustState(int state) override;
};

class CButtonDeleteUserPreset : public CIconButtonPreset {
public:
    using CIconButtonPreset::CIconButtonPreset;
    int OnClick() override;
    int AdjustState(int state) override;
};

// Disabled for an invalid name, several or no presets, and model presets.
int UserPresetFieldState(CDialogUserPreset* dialog, int state);

} // namespace UIProc
