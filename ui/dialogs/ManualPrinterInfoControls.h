// The controls of the manual printer-information dialog: the update from the
// printer, the category, market-series and model choices, the option lists
// and the OK button. Whatever they decide ends up in the printer-information
// functions of the settings model, the printer's device-property record and
// its stored model name; a change of model or category also resets the
// queue's stored configuration, so that the model is rebuilt for it.
#pragma once

#include <map>
#include <vector>

#include "platform/spooler/Printers.h"
#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/ListBox.h"
#include "ui/framework/controls/OKButton.h"

class IUIResource;

namespace UIProc {

class CManualPrinterInfoSession;
class CUIProcManagerCommon;

class CPrinterInfoManualUpdateButton : public CButton {
public:
    using CButton::CButton;
    int OnInit() override;
    // Asks the printer and takes over what it reports; 1 when done.
    int OnClick() override;
    // Before the update on models with the status option; 1 in this form.
    virtual int UpdateStatusOption() { return 1; }

    // The module's printer record converted into the settings: mode 1 for a
    // new model (line, model and configuration too), 0 for a refresh.
    static int ApplyPrinterInfo(CManualPrinterInfoSession& session, CComCtrl& control, int mode);

protected:
    const PRINTER_INFO_2W* PrinterInfo() const { return printerInfo_; }

private:
    const PRINTER_INFO_2W* printerInfo_ = nullptr;
};

class CPrinterInfoManualUpdateButtonInk : public CPrinterInfoManualUpdateButton {
public:
    using CPrinterInfoManualUpdateButton::CPrinterInfoManualUpdateButton;
    int UpdateStatusOption() override;
};

class CPrinterInfoManualCategorySelectCombo : public CCombo {
public:
    using CCombo::CCombo;
    int OnInit() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

protected:
    // After the line switch: the settings of the new category and model 0
    // written everywhere; the StoreValue answer.
    int FinishCategoryChange(CManualPrinterInfoSession& session, DWORD category, bool resetSeries, int result);
    // The product line switched to the category with 110 and 152 kept; 1 on
    // success.
    int SwitchLine(CManualPrinterInfoSession& session, DWORD category);
};

class CPrinterInfoManualCategoryWithMarketSeriesSelectCombo : public CPrinterInfoManualCategorySelectCombo {
public:
    using CPrinterInfoManualCategorySelectCombo::CPrinterInfoManualCategorySelectCombo;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

class CPrinterInfoManualModelSelectCombo : public CCombo {
public:
    // regionFilter 1 lists only the models of the region's market series.
    CPrinterInfoManualModelSelectCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package, int regionFilter);
    int OnInit() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

private:
    struct SItem {
        DWORD id;
        std::u16string name;
    };
    std::vector<SItem> ListedModels(DWORD current);

    int regionFilter_;
};

class COKButtonManualSetPrinterInfo : public COKButton {
public:
    using COKButton::COKButton;
    // Notes the printer information the dialog opened with.
    int OnInit() override;
    // Stores nothing when the dialog changed nothing; otherwise the printer's
    // records and its default settings, never the user's own preferences.
    int OnClick() override;

private:
    std::map<DWORD, DWORD> opened_;
};

class CListBoxManualSetOptionBin : public CListBox {
public:
    // Kind 315: the option mask of the paper sources (elementFunctionFlag 0,
    // mask mode); kind 316: one choice of function 167 (elementFunctionFlag
    // 1, single mode).
    CListBoxManualSetOptionBin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               int elementFunctionFlag, int maskMode);
    int OnInit() override;
    void LoadValue() override;
    int OnSelChange() override;

private:
    struct SOption {
        DWORD id;
        bool hidden;
        bool optional;
    };
    DWORD ListedFunction() const;
    int AddItem(const std::u16string& text, DWORD data);
    void LoadMask(CUIProcManagerCommon& manager, IUIResource& resources);
    void LoadSingle(CUIProcManagerCommon& manager, IUIResource& resources);
    int MaskSelChange();

    int elementFunctionFlag_;
    int maskMode_;
    std::vector<SOption> options_;
};

} // namespace UIProc
