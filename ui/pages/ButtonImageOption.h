// The image-options button: disabled while the settings are locked.
#pragma once

#include "ui/framework/controls/Button.h"

namespace UIProc {

class CButtonImageOption : public CButton {
public:
    using CButton::CButton;
    int AdjustState(int state) override;
};

} // namespace UIProc
