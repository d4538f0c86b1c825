// The page line's buttons that start its status monitor: the monitor button
// (function 701 shows the monitor, 702 its second view) and the toner levels
// button. A monitor that does not start shows message 26; a printer without
// the page monitor answers 0 and shows nothing.
#pragma once

#include "ui/framework/controls/Button.h"
#include "ui/productline/StatusMonitorButtonCommon.h"

namespace UIProc {

class CStatusMonitorButtonPage : public CStatusMonitorButtonCommon {
public:
    using CStatusMonitorButtonCommon::CStatusMonitorButtonCommon;
    int OnClick() override;
};

class CTonerLevelsButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

} // namespace UIProc
