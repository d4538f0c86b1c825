// The input rules the password dialog shares with the authentication dialog:
// a control that the dialog's OK button asks whether its input is
// acceptable, and that asks its dialog whether its own function takes only
// the restricted character set.
#pragma once

#include "ui/dialogs/CommExPasswordDialog.h"
#include "ui/framework/ComCtrl.h"

namespace UIProc {

class IPasswordFunction {
public:
    virtual ~IPasswordFunction() = default;
    // 1 when the control's current input is acceptable.
    virtual int IsInputValid() = 0;
};

template <typename T>
class CCommExPasswordFuncControl : public T, public IPasswordFunction {
public:
    using T::T;

    int IsInputValid() override { return 1; }

    // Asks the password dialog about the control's own function; false in
    // any other dialog.
    virtual bool IsRestrictedInput()
    {
        auto* dialog = dynamic_cast<CCommExPasswordDialog*>(this->GetDialog());
        return dialog && dialog->IsRestrictedInput(this->GetFid());
    }

protected:
    CCommExPasswordDialog* PasswordDialog() { return dynamic_cast<CCommExPasswordDialog*>(this->GetDialog()); }
};

} // namespace UIProc
