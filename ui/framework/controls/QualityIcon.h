// The print-quality indicator: the quality record's entry for the quality
// and colour, or its fixed entry when the product line says so.
#pragma once

#include "ui/framework/controls/StaticIcon.h"

namespace UIProc {

class CQualityIcon : public CStaticIcon {
public:
    using CStaticIcon::CStaticIcon;
    void LoadValue() override;
};

} // namespace UIProc
