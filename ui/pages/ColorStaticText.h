// The colour-mode text: its help topic is the second one while the colour
// function offers element 3.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CColorStaticText : public CStatic {
public:
    using CStatic::CStatic;
    int UseSubHelpID() override;
};

} // namespace UIProc
