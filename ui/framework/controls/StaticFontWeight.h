// The template caption in the font weight its node gives (`font_weight`).
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CStaticFontWeight : public CStatic {
public:
    using CStatic::CStatic;
    ~CStaticFontWeight() override;

    int OnInit() override;
    HFONT GetFont() const { return font_; }

private:
    HFONT font_ = nullptr;
};

} // namespace UIProc
