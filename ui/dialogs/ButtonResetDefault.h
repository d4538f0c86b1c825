// The button that puts the print settings back to the model's defaults:
// after the user confirms, every function not excluded from the reset gets
// its default, every message the user suppressed shows again, the per-user
// MESDLG_FLAG is cleared, the product line reacts and the dialog refreshes.
#pragma once

#include <vector>

#include "ui/framework/controls/Button.h"

namespace UICore {
class CUICore;
}

namespace UIProc {

// The confirmation message and the function whose value 2 keeps it out of
// the reset.
inline constexpr DWORD kResetConfirmationMessage = 24;
inline constexpr DWORD kResetKeptFunction = 112;
inline constexpr DWORD kResetKeptValue = 2;

class CButtonResetDefault : public CButton {
public:
    using CButton::CButton;

    int OnInit() override;
    int OnClick() override;

    // The functions a click resets, in the model's priority order.
    const std::vector<DWORD>& ResetList() const { return functions_; }

private:
    bool BuildResetList();
    void ClearMessageDialogFlag();

    std::vector<DWORD> functions_;
    UICore::CUICore* engine_ = nullptr;
};

} // namespace UIProc
