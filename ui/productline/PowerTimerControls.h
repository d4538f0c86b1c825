// The controls of the printer information dialog's four power timers. Each
// control is bound to one timer entry of its dialog: the condition text shows
// the value the printer reports, the list and the sleep timer's spin field
// choose a new value, and the button sends it to the printer as a setting
// job. The group boxes and the disconnected-power-off timer follow the
// printer's support for powering off while disconnected.
#pragma once

#include <string>

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/SpinText.h"
#include "ui/framework/controls/Static.h"
#include "ui/framework/controls/StaticRange.h"
#include "ui/productline/PowerTimerEntry.h"

namespace UIProc {

class CDialogPinfo;

// How a timer control's state follows the printer.
enum class TimerStateRule {
    Shown,                // shown and enabled while the timer is available
    HiddenWithSupport,    // the power-off group made for printers without disconnected power-off
    HiddenWithoutSupport, // the power-off group made for printers with it
    NeedsSupport          // the disconnected power-off timer's controls
};

// The timer part of every timer control.
class CTimerComCtrl {
public:
    CTimerComCtrl(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, DWORD index);
    virtual ~CTimerComCtrl() = default;
    // Records the control's node type as the entry's editor type; 1.
    virtual int Init();
    virtual int Refresh() { return 1; }
    SPowerTimerEntry* GetEntry();
    std::u16string FormatValue(DWORD value);

    DWORD TimerIndex() const { return index_; }
    // The list and spin field follow the entry's current value.
    virtual bool IsValueControl() const { return false; }
    virtual bool IsConditionOrList() const { return false; }

protected:
    CDialogPinfo* Owner() const { return owner_; }
    // The state of the rule over the computed state.
    int StateByRule(TimerStateRule rule, int state);

private:
    CDialogPinfo* owner_ = nullptr;
    UIRes::CUSTControlInfo* node_ = nullptr;
    DWORD index_ = 0;
};

class CTimerSettingGroup : public CStatic, public CTimerComCtrl {
public:
    CTimerSettingGroup(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, DWORD index,
                       TimerStateRule rule);
    int AdjustState(int state) override { return StateByRule(rule_, state); }

private:
    TimerStateRule rule_;
};

class CTimerSettingCondition : public CStatic, public CTimerComCtrl {
public:
    CTimerSettingCondition(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                           DWORD index, TimerStateRule rule);
    int Init() override;
    int Refresh() override;
    void LoadValue() override {}
    int AdjustState(int state) override { return StateByRule(rule_, state); }
    int UseSubHelpID() override;
    bool IsConditionOrList() const override { return true; }

private:
    TimerStateRule rule_;
    std::u16string format_;
};

class CTimerSettingCombo : public CCombo, public CTimerComCtrl {
public:
    CTimerSettingCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, DWORD index,
                       TimerStateRule rule);
    int Init() override;
    int Refresh() override;
    void LoadValue() override {}
    int IsValueChanged() override { return 0; }
    int OnSelChange() override;
    int AdjustState(int state) override { return StateByRule(rule_, state); }
    int UseSubHelpID() override;
    bool IsValueControl() const override { return true; }
    bool IsConditionOrList() const override { return true; }

private:
    TimerStateRule rule_;
};

class CTimerSettingBtn : public CButton, public CTimerComCtrl {
public:
    CTimerSettingBtn(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, DWORD index,
                     TimerStateRule rule);
    int OnClick() override;
    int AdjustState(int state) override { return StateByRule(rule_, state); }
    int UseSubHelpID() override;

private:
    TimerStateRule rule_;
};

class CTimerSettingsSpinText : public CSpinText, public CTimerComCtrl {
public:
    CTimerSettingsSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                           WORD upDownId, DWORD index);
    int Init() override;
    int Refresh() override;
    void LoadValue() override {}
    int IsValueChanged() override { return 0; }
    int OnNotify(UINT code) override;
    int OnDeltaPos(WORD code, WORD position) override;
    int AdjustState(int state) override { return StateByRule(TimerStateRule::Shown, state); }
    bool IsValueControl() const override { return true; }
    // The smaller and the larger of the first and last choice.
    int RangeMinimum();
    int RangeMaximum();

private:
    void ShowPosition();
};

class CSleepTimerRange : public CStaticRange, public CTimerComCtrl {
public:
    CSleepTimerRange(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, DWORD index);
    void LoadValue() override;
};

} // namespace UIProc
