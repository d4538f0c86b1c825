// The stamp-dialog side of a framework control: CStampCtrl<T> stores the
// control's choice in the form its function's value type needs and decides
// the enable state against the owning stamp dialog, which knows whether the
// administrator locked the stamp settings and whether the chosen stamp may
// be edited at all.
#pragma once

#include <utility>
#include <vector>

#include "settings/UICore.h"
#include "ui/dialogs/DialogStamp.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {

// The enable rule of every stamp control; computed is the framework's state.
// Split out of the template so that it is written once.
int StampControlState(CDialogStamp* dialog, int computed, int enabledWhenReadOnly);

// The store of every stamp control: an integer function takes the value, any
// other function the value as its element. Success unless the engine refuses.
int StoreStampValue(IUIDataManager* data, DWORD functionId, DWORD value, DWORD mode, std::vector<DWORD>* messages,
                    DWORD optionA, DWORD optionB);

template <typename T>
class CStampCtrl : public T {
public:
    template <typename... Args>
    explicit CStampCtrl(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD) override
    {
        return StoreStampValue(this->GetDataManager(), this->GetFid(), GetStoreValue(), mode, messages, optionA,
                               optionB);
    }
    int AdjustState(int state) override
    {
        return StampControlState(StampDialog(), T::AdjustState(state), IsEnabledWhenReadOnly());
    }

    virtual Stamp::CStampManager* GetStampManager()
    {
        CDialogStamp* dialog = StampDialog();
        return dialog ? dialog->GetStampManager() : nullptr;
    }
    virtual int IsEnabledWhenReadOnly() { return 0; }
    virtual DWORD GetStoreValue() { return this->GetElementID(); }

protected:
    CDialogStamp* StampDialog() { return dynamic_cast<CDialogStamp*>(this->GetDialog()); }
    // The dialog's tables, or the all-zero stand-ins without a stamp dialog.
    const SStampFunctionIds& Functions()
    {
        CDialogStamp* dialog = StampDialog();
        return dialog ? dialog->Functions() : kNoFunctions;
    }
    const SStampMessageIds& Messages()
    {
        CDialogStamp* dialog = StampDialog();
        return dialog ? dialog->Messages() : kNoMessages;
    }
    UICore::CUICore* Engine()
    {
        IUIDataManager* data = this->GetDataManager();
        return data ? data->GetUICore() : nullptr;
    }

private:
    static constexpr SStampFunctionIds kNoFunctions{};
    static constexpr SStampMessageIds kNoMessages{};
};

} // namespace UIProc
