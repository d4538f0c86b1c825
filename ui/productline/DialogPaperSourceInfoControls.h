// The controls of the paper source information dialog and the paper
// mismatch alert: the combo of the sources whose paper can be taken over,
// the buttons that end the alert or take a source's paper over, and the
// notes that say which tray the printer prefers. Each reads the status the
// status monitor stored, once, when its dialog initialises it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "services/STMStatus.h"
#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/Static.h"
#include "ui/productline/UIProcPaperInfo.h"
#include "uires/USTCondition.h"

namespace UIProc {

// Messages of the take-over from the combo.
namespace PaperMessage {
inline constexpr DWORD TakenOver = 131, NoUserSize = 132, MediaTakenOver = 133;
} // namespace PaperMessage

// What the set-paper buttons and the notes work their state out from: the
// entries of the status they read at initialisation and the flags of the
// paper sources, both taken once then; only the current source is read at
// each refresh.
struct SPaperSourceView {
    std::vector<SReportedPaper> reported;
    std::map<DWORD, DWORD> sourceFlags;

    // Reads the stored status into the holder and the sources' flags.
    void Load(CUIDataPackageCommon* package, CommuUtil::CSTMStatus& status);
    DWORD FlagsOf(DWORD source) const;
    // Whether the source now selected lets the printer choose the tray.
    bool CurrentIsAutomatic(CUIDataPackageCommon* package) const;
};

class CPaperSourceInfoCombo : public CCombo {
public:
    CPaperSourceInfoCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int OnInit() override;
    int OnOK() override;
    // The list is the reported sources', not the function's elements.
    void LoadValue() override {}
    int IsValueChanged() override { return 0; }
    int OnSelChange() override { return 1; }
    int GetValueName(std::u16string& text) override;

    void Fill();
    DWORD ValueNameFunction() const { return valueNameFunction_; }

private:
    void AddSource(DWORD eid);

    CommuUtil::CSTMStatus status_;
    DWORD valueNameFunction_ = 0;
};

class CCheckPaperInfoButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

class CClosePaperUnMatchAlertButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

class CSetPrinterPaperInfoButton : public CButton {
public:
    using CButton::CButton;
    int OnInit() override;
    int OnClick() override;
    int AdjustState(int state) override;

protected:
    CommuUtil::CSTMStatus& Status() { return status_; }
    const SPaperSourceView& View() const { return view_; }
    DWORD OwnSource() { return NodeAttribute(UIRes::USTAttr::Eid); }

private:
    CommuUtil::CSTMStatus status_;
    SPaperSourceView view_;
};

class CSetPrinterPaperInfoRearButton : public CSetPrinterPaperInfoButton {
public:
    using CSetPrinterPaperInfoButton::CSetPrinterPaperInfoButton;
    int AdjustState(int state) override;
};

// Variant 1 shows when the two preferred classes of trays hold the same
// paper, variant 0 when only the third does.
class CPaperUnMatchPriorityStaticText : public CStatic {
public:
    CPaperUnMatchPriorityStaticText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                    DWORD variant);
    int OnInit() override;
    int AdjustState(int state) override;

private:
    DWORD variant_;
    CommuUtil::CSTMStatus status_;
    bool shown_ = false; // worked out at initialisation from the status read then
};

} // namespace UIProc
