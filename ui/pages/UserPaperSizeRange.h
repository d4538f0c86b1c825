// The range text of the user paper size dialog's width or length, in the
// display unit.
#pragma once

#include "ui/framework/controls/StaticRange.h"

namespace UIProc {

class CUserPaperSizeRange : public CStaticRange {
public:
    using CStaticRange::CStaticRange;
    void LoadValue() override;
};

} // namespace UIProc
