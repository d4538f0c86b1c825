// The quiet-mode combo: the function's selectable elements, with the data
// manager's quiet-mode choice selected; a selection changes the choice and
// the quiet-mode change bits, and OK writes it as the check box does.
#pragma once

#include "ui/framework/controls/Combo.h"

namespace UIProc {

// The change bits of the quiet modes 1 and 2.
inline constexpr DWORD kQuietModeOneChangeFlag = 0x20000;
inline constexpr DWORD kQuietModeTwoChangeFlag = 0x80000;

class CQuietModeComboBox : public CCombo {
public:
    using CCombo::CCombo;

    void LoadValue() override;
    int OnSelChange() override;
    int OnOK() override;
};

} // namespace UIProc
