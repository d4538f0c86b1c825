// A numeric text coupled both ways with a track bar of its dialog: it takes
// the slider's range and applies a typed number by moving the thumb and
// committing through the slider. Without its slider it writes its own value
// directly, as a direct-write numeric text does.
#pragma once

#include "ui/framework/controls/NumericText.h"

namespace UIProc {

class CSliderText : public CNumericText {
public:
    CSliderText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD sliderId, CUIDataPackageCommon* package);

    int OnInit() override;
    void LinkSlider(CSlider* slider);
    WORD GetSliderId() const { return sliderId_; }

protected:
    bool WritesDirectly() override { return GetSlider() == nullptr; }

private:
    WORD sliderId_ = 0;
};

} // namespace UIProc
