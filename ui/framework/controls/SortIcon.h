// The sort indicator: one of the three sort pictures by the sort and group
// functions.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class CSortIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;
};

} // namespace UIProc
