// The maker-colour mark: the fixed quality picture while the product line
// says the quality is fixed, nothing otherwise; printers whose colour
// function offers the third element show no mark at all.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class COrvixColorIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;
};

} // namespace UIProc
