// The range of the control's integer function as text, "[min ... max]", in
// hundredths of an inch when the inch unit is chosen.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CStaticRange : public CStatic {
public:
    using CStatic::CStatic;

    void LoadValue() override;
    void SetRangeText(LONG minimum, LONG maximum);
    int GetDecimals() const { return decimals_; }
    void SetDecimals(int decimals) { decimals_ = decimals; }

private:
    int decimals_ = 0;
};

} // namespace UIProc
