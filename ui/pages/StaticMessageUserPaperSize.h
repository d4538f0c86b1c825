// The note of the user paper size dialog that some listed size does not fit
// the current paper source.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CStaticMessageUserPaperSize : public CStatic {
public:
    using CStatic::CStatic;
    void LoadValue() override;
};

} // namespace UIProc
