// The binding-method radio: shown checked only while the binding switch is
// on.
#pragma once

#include "ui/framework/controls/Radio.h"

namespace UIProc {

class CDuplexBindingMethodRadio : public CRadio {
public:
    using CRadio::CRadio;
    void LoadValue() override;
};

} // namespace UIProc
