// The collate picture of functions 15 and 17, mirrored in a right-to-left
// dialog.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class CCopiesIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;
    // The entry of the collate record the settings choose.
    std::size_t ImageEntry();
};

} // namespace UIProc
