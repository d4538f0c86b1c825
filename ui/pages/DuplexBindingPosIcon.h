// The picture of the binding position in the page's layout.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class CDuplexBindingPosIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;

private:
    bool loaded_ = false;
};

} // namespace UIProc
