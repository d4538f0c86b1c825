// The minimum or the maximum of the control's integer function as a number.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

// Which bound a value-limit text shows.
namespace LimitSelector {
inline constexpr int Minimum = 0, Maximum = 1;
} // namespace LimitSelector

class CStaticValueLimit : public CStatic {
public:
    CStaticValueLimit(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, int selector, CUIDataPackageCommon* package);

    void LoadValue() override;
    int GetSelector() const { return selector_; }

private:
    int selector_ = LimitSelector::Minimum;
};

} // namespace UIProc
