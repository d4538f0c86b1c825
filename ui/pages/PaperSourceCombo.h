// The paper source combo. In mode 0, while the model has the
// paper-source-settings group (function 136), the list ends with a
// "settings" entry (item data 9999) that opens the paper-source-settings
// dialog; it is the selection while those settings are in use. Choosing a
// real source leaves the settings and sets the paper back to its default
// when the source rules the chosen paper out.
#pragma once

#include "ui/framework/controls/Combo.h"

namespace UIProc {

inline constexpr DWORD kPaperSourceSettingsEntry = 9999;

class CPaperSourceCombo : public CCombo {
public:
    CPaperSourceCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, int mode);

    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

    int GetMode() const { return mode_; }
    bool HasSettingsEntry() const { return sourceSettings_; }

private:
    bool UsesSettingsEntry() const { return mode_ == 0 && sourceSettings_; }
    bool SettingsInUse();
    bool FunctionExists(DWORD functionId);
    // Entry 0 of the paper source ids (the settings dialog), entry 1 (the
    // entry's string), entry 3 (the dialog when function 820 exists).
    WORD SourceId(std::size_t entry);
    int OpenSettingsDialog();
    void ResetSourceSettings();
    int StoreSource(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra);

    int mode_ = 0;
    bool sourceSettings_ = false;
};

} // namespace UIProc
