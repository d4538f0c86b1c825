// The copyright line of the about page: the copyright format of the UI
// strings with the driver's copyright year.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CCopyrightText : public CStatic {
public:
    using CStatic::CStatic;
    int OnInit() override;
};

} // namespace UIProc
