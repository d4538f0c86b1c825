// The page-order indicator: the page-order record's entry for the order, the
// collation and the dialog's reading direction.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class CPageOrderIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;
};

} // namespace UIProc
