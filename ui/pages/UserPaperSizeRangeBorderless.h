// The range text that gives way to the borderless width list.
#pragma once

#include "ui/pages/UserPaperSizeRange.h"

namespace UIProc {

class CUserPaperSizeRangeBorderless : public CUserPaperSizeRange {
public:
    using CUserPaperSizeRange::CUserPaperSizeRange;
    int AdjustState(int state) override;
};

} // namespace UIProc
