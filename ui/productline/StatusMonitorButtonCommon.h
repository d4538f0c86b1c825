// The common base of the lines' status-monitor buttons: an icon button whose
// lines add what a click does.
#pragma once

#include "ui/framework/controls/IconButton.h"

namespace UIProc {

class CStatusMonitorButtonCommon : public CIconButton {
public:
    using CIconButton::CIconButton;
};

} // namespace UIProc
