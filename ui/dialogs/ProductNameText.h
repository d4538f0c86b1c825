// The product name of the about page, followed by the printer's region in
// brackets when the driver names one.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CProductNameText : public CStatic {
public:
    using CStatic::CStatic;
    int OnInit() override;
};

} // namespace UIProc
