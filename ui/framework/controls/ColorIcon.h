// The colour indicator: the colour or the black-and-white picture by the
// colour function. A colour icon whose node asks for its own fit scale sets
// the image scale that the other icons and bitmaps of the sheet share.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class CColorIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;
    double GetIconScale() override;
};

} // namespace UIProc
