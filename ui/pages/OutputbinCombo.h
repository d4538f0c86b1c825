// The output bin: a choice made while Ctrl and 3 are held opens the node's
// dialog instead of being stored.
#pragma once

#include "ui/framework/controls/Combo.h"

namespace UIProc {

class COutputbinCombo : public CCombo {
public:
    using CCombo::CCombo;
    int OnSelChange() override;
};

} // namespace UIProc
