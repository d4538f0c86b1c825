// The page line's media type combo: the second version's selection as it
// stands, under its own class for the page line's table.
#pragma once

#include "ui/pages/PaperTypeCombo.h"

namespace UIProc {

class CPaperTypeComboV2Page : public CPaperTypeComboV2 {
public:
    using CPaperTypeComboV2::CPaperTypeComboV2;
};

} // namespace UIProc
