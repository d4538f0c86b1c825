// The collate indicator: the page-order record's entry, like the page-order
// icon, fitted at every refresh.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class CCollateIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;
};

} // namespace UIProc
