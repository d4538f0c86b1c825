// The scale of the reduce-or-enlarge feature in percent: empty while the
// feature is off (the scale itself is kept); an emptied field becomes 100
// when the user leaves it, and a number outside the range is clamped with a
// message.
#pragma once

#include "ui/framework/controls/SpinText.h"

namespace UIProc {

class CScaleEdit : public CSpinText {
public:
    using CSpinText::CSpinText;
    int OnNotify(UINT code) override;
    void LoadValue() override;
};

} // namespace UIProc
