// The controls of the printer information dialog. They hold no settings of
// their own: each shows what the dialog read from the printer and the
// settings store (the duplex unit, the printer ID, the communication state
// and the page counters) and the buttons print the printer-ID and status
// sheets.
#pragma once

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/framework/controls/Static.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {

class CDialogPinfo;

// The node types of the dialog's controls.
namespace PinfoControlType {
inline constexpr DWORD DuplexCheck = 261;
inline constexpr DWORD PrinterId = 262;
inline constexpr DWORD IdSheetButton = 263;
inline constexpr DWORD Condition = 264;
inline constexpr DWORD PageEdit1 = 265;
inline constexpr DWORD PageEdit2 = 266;
inline constexpr DWORD Condition2 = 267;
inline constexpr DWORD PageStatic1 = 347;
inline constexpr DWORD PageStatic2 = 348;
inline constexpr DWORD DuplexGroup = 350;
inline constexpr DWORD PageText3 = 362;
inline constexpr DWORD ExtraCondition2 = 363;
inline constexpr DWORD StatusSheetButton = 377;
inline constexpr DWORD PageTotalStatic = 439;
inline constexpr DWORD PageText4 = 440;
} // namespace PinfoControlType

// The owner dialog of a control, when it is a printer information dialog.
CDialogPinfo* PinfoOf(CComCtrl& control);

class CAutoDupCheck : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int OnInit() override;
    void LoadValue() override;
    int AdjustState(int state) override;
    int IsValueChanged() override { return 0; }
    int OnClick() override;
    bool IsEligible() const { return eligible_; }
    bool IsBoxChecked() { return IsChecked(); }

private:
    bool eligible_ = false;
};

class CAutoDupGroup : public CStatic {
public:
    using CStatic::CStatic;
    int AdjustState(int state) override;
};

class CPrinterID : public CText {
public:
    using CText::CText;
    int OnInit() override;
    void LoadValue() override;
    int AdjustState(int state) override;
    int IsValueChanged() override { return 0; }
    int OnChange() override;
    // Shows byte 1 of the stored printer ID record.
    void ShowStoredId();
    bool IsShown() const { return shown_; }

private:
    bool shown_ = false;
};

class CPrinterPrnBtn : public CButton {
public:
    using CButton::CButton;
    int AdjustState(int state) override;
    int OnClick() override;
};

class CStatusSheetPrintBtn : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

class CPrinterCondition : public CStatic {
public:
    using CStatic::CStatic;
    void LoadValue() override;
};

// Kind 1 follows the counter state, kind 2 the third counter's state.
class CPrinterCondition2 : public CStatic {
public:
    CPrinterCondition2(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, int kind)
        : CStatic(dialog, node, package), kind_(kind)
    {
    }
    void LoadValue() override;

private:
    int kind_;
};

class CPrintPageEdit : public CText {
public:
    CPrintPageEdit(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, int kind)
        : CText(dialog, node, package), kind_(kind)
    {
    }
    void LoadValue() override;
    int AdjustState(int state) override;
    int IsValueChanged() override { return 0; }
    int OnChange() override { return 1; }

private:
    int kind_;
};

class CPrintPageStatic : public CStatic {
public:
    CPrintPageStatic(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, int kind)
        : CStatic(dialog, node, package), kind_(kind)
    {
    }
    void LoadValue() override;
    int AdjustState(int state) override;

private:
    int kind_;
};

class CPrinterPageTotalStatic : public CStatic {
public:
    using CStatic::CStatic;
    void LoadValue() override;
};

// The third and fourth counter texts: plain texts that the dialog fills
// from the printer's counters. They bind no setting, so they never ask to
// store one.
class CPinfoCounterText : public CText {
public:
    using CText::CText;
    int IsValueChanged() override { return 0; }
    int OnChange() override { return 1; }
};

class CADFPaperCountEdit : public CPinfoCounterText {
public:
    using CPinfoCounterText::CPinfoCounterText;
};

class CPrinterBordPageEdit : public CPinfoCounterText {
public:
    using CPinfoCounterText::CPinfoCounterText;
};

} // namespace UIProc
