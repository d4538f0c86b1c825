// The small buttons beside a preset list: move the selected preset up or
// down, show or hide presets on the page, and forget the user's order. Each
// finds its list by the node's `buddy_ctrlid`.
#pragma once

#include "ui/framework/controls/IconButton.h"

namespace UIProc {

class CIconListViewPreset;

class CIconButtonPreset : public CIconButton {
public:
    using CIconButton::CIconButton;
    int OnInit() override;

protected:
    CIconListViewPreset* BoundList() const { return list_; }
    // Refreshes the dialog after a change of the list.
    int RefreshDialog();

private:
    CIconListViewPreset* list_ = nullptr;
};

class CIconButtonPresetListUp : public CIconButtonPreset {
public:
    using CIconButtonPreset::CIconButtonPreset;
    int OnClick() override;
    int AdjustState(int state) override;
};

class CIconButtonPresetListDown : public CIconButtonPreset {
public:
    using CIconButtonPreset::CIconButtonPreset;
    int OnClick() override;
    int AdjustState(int state) override;
};

class CIconButtonPresetListShow : public CIconButtonPreset {
public:
    using CIconButtonPreset::CIconButtonPreset;
    int OnClick() override;
    int AdjustState(int state) override;

protected:
    int MarkSelected(DWORD hidden);
};

class CIconButtonPresetListHide : public CIconButtonPresetListShow {
public:
    using CIconButtonPresetListShow::CIconButtonPresetListShow;
    int OnClick() override { return MarkSelected(1); }
};

class CButtonPresetListReset : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

} // namespace UIProc
