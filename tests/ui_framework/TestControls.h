// Controls the framework tests make through a test sub-manager: a check box
// bound to a function whose elements 0 and 1 are off and on, and a plain
// control of any type that records what the dialog handed it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "uires/USTControlInfo.h"

namespace zq::test {

class TestCheckBox : public UIProc::CComCtrl, public UIProc::ICheckBox {
public:
    using CComCtrl::CComCtrl;

    DWORD GetControlType() override { return UIProc::ControlType::CheckBox; }
    void LoadValue() override
    {
        const bool on = GetDataManager() && GetDataManager()->GetItemValue(GetFid(), 0) == 1;
        SendMessageW(GetHwnd(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    DWORD GetElementID() override { return SendMessageW(GetHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0; }
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override
    {
        ++stores;
        return GetDataManager() &&
               GetDataManager()->SetItemValue(GetFid(), GetElementID(), mode, messages, optionA, optionB, extra);
    }
    int OnClick() override { return CommitUserChange(nullptr); }

    int stores = 0;
};

// A control of the given type that records the calls the dialog made.
class RecordingControl : public UIProc::CComCtrl,
                         public UIProc::IButton,
                         public UIProc::ICombo,
                         public UIProc::IText,
                         public UIProc::ISlider,
                         public UIProc::ISpin {
public:
    RecordingControl(UIProc::CDialogCommon* dialog, UIRes::CUSTControlInfo* node, UIProc::CUIDataPackageCommon* p,
                     DWORD type, std::vector<std::string>* journal)
        : CComCtrl(dialog, node, p), type_(type), journal_(journal)
    {
    }

    DWORD GetControlType() override { return type_; }
    int OnClick() override { return Note("click"); }
    int OnSelChange() override { return Note("select"); }
    int OnNotify(UINT code) override { return Note("notify " + std::to_string(code)); }
    int OnChange() override { return Note("change"); }
    int OnScroll(WORD code, WORD position) override
    {
        return Note("scroll " + std::to_string(code) + " " + std::to_string(position));
    }
    int OnDeltaPos(WORD code, WORD position) override
    {
        return Note("spin " + std::to_string(code) + " " + std::to_string(position));
    }
    int OnOK() override { return Note("ok"); }

private:
    int Note(const std::string& what)
    {
        journal_->push_back(std::to_string(GetCtrlID()) + "/" + std::to_string(type_) + " " + what);
        return 1;
    }

    DWORD type_;
    std::vector<std::string>* journal_;
};

// A control maker that makes a recording control of every node's type.
inline auto RecordEveryControl(std::vector<std::string>* journal)
{
    return [journal](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                     UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
        DWORD type = 0;
        node->GetAttribute(UIRes::USTAttr::Type, &type);
        return std::make_unique<RecordingControl>(dialog, node, p, type, journal);
    };
}

// The dialog object of a dialog window.
inline UIProc::CDialogCommon* DialogOf(HWND window)
{
    return static_cast<UIProc::CDialogCommon*>(GetPropW(window, UIProc::kDialogObjectProperty));
}

} // namespace zq::test
