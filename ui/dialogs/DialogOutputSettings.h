// The output-settings dialog (kind 298, in the ink line 415): the list of the
// current settings printed on this printer, on another printer or saved as a
// text file, and the button that saves the list from any dialog.
#pragma once

#include <string>
#include <vector>

#include "ui/dialogs/OutputSettings.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/Radio.h"

namespace UIProc {

class CDialogOutputSettings : public CDialogCommon {
public:
    // useQualityNameTable: 0 from the common factory, 1 from the ink line's.
    CDialogOutputSettings(WORD dialogId, CUIDataPackageCommon* package, int useQualityNameTable = 0);
    int OnInitDialog() override;
    int OnDestroy() override;
    // Every control's OK in turn; the dialog stays open at the first refusal.
    int OnOK() override;
    SOutputSources Sources() const { return {DataManager(), UIManager(), useQualityNameTable_}; }
    int UsesQualityNameTable() const { return useQualityNameTable_; }

private:
    HWND SheetWindow() const;

    int useQualityNameTable_ = 0;
};

// The radios bind no setting; each acts at OK when it is checked.
class COutputRadio : public CRadio {
public:
    using CRadio::CRadio;
    void LoadValue() override {}
    int IsValueChanged() override { return 0; }
    int StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD) override { return 1; }
    int OnClick() override { return 1; }
    int OnOK() override;

protected:
    virtual int Output(CDialogOutputSettings& dialog) = 0;
};

// Prints on this printer; checked when the dialog opens.
class COutputMyselfRadio : public COutputRadio {
public:
    using COutputRadio::COutputRadio;
    int OnInit() override;

protected:
    int Output(CDialogOutputSettings& dialog) override;
};

// Prints on a printer chosen in the print dialog; disabled unless another
// printer than this one is installed.
class COutputSelectPrinterRadio : public COutputRadio {
public:
    COutputSelectPrinterRadio(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    int AdjustState(int state) override;
    // The printers installed when the control was made.
    const std::vector<SPrinterName>& Printers() const { return printers_; }

protected:
    int Output(CDialogOutputSettings& dialog) override;

private:
    std::vector<SPrinterName> printers_;
};

class COutputFileRadio : public COutputRadio {
public:
    using COutputRadio::COutputRadio;

protected:
    int Output(CDialogOutputSettings& dialog) override;
};

class COutputPrintSettingsFileButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

} // namespace UIProc
