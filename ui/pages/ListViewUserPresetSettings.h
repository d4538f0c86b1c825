// The settings list of the user preset dialog: for every function a preset
// sets, its name, its current value and its value in the selected preset.
// The rows and the current values are written once per dialog run; the
// preset column follows the dialog's selection.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/controls/ListView.h"

class IUIResource;

namespace UICore {
class CUICore;
}

namespace UIProc {

class CDialogUserPreset;

// Control types: the common list, and the ink line's, which names quality
// modes by the quality-name table.
inline constexpr DWORD kPresetSettingsListType = 237;
inline constexpr DWORD kPresetSettingsListInkType = 357;

class CListViewUserPresetSettings : public CListView {
public:
    CListViewUserPresetSettings(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                DWORD qualityNamesFromTable);

    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override { return 0; }
    int StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD) override { return 1; }

    // The preset column's text of a function in a user preset; 1 when one was made.
    int GetUserPresetValueText(DWORD presetId, DWORD functionId, std::u16string& text);
    // The quality mode's text for the elements of resolution and quality mode.
    int GetQualityModeText(DWORD resolution, DWORD quality, std::u16string& text);

    const std::vector<DWORD>& Rows() const { return rows_; }

private:
    CDialogUserPreset* Owner();
    void FillRows();
    std::u16string CurrentValueText(DWORD functionId);
    std::u16string ModelPresetValueText(DWORD functionId, DWORD presetId);
    void ShowModelPreset(CDialogUserPreset& owner);
    void SetCell(int row, int column, const std::u16string& text);

    std::vector<DWORD> rows_;
    UICore::CUICore* engine_ = nullptr;
    IUIResource* resources_ = nullptr;
    DWORD qualityNamesFromTable_ = 0;
    DWORD rowsFilled_ = 0;
};

} // namespace UIProc
