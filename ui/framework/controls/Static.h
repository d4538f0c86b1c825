// A static text or frame whose caption comes from the dialog template or
// from the UI resources; the base of the controls that show a setting
// without editing it.
#pragma once

#include "ui/framework/ComCtrl.h"

namespace UIProc {

class CStatic : public CComCtrl, public IStatic {
public:
    using CComCtrl::CComCtrl;
    ~CStatic() override = default;

    DWORD GetControlType() override { return ControlType::Static; }
    int OnClick() override { return 1; }

    // The dialog window has the extended style WS_EX_RTLREADING.
    bool IsRightToLeftDialog();
};

} // namespace UIProc
