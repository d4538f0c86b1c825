// The print-direction indicator: the direction record's entry for the
// colour, orientation and the two rotation functions.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class CDirectionIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;
};

} // namespace UIProc
