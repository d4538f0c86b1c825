/*
 * Looks up a slider by control id in OnInit and points the two controls at each other. From then
 * on the base class's ApplyText sends typed numbers through the slider, and the slider's SetRange
 * passes new bounds back.
 */
#include "ui/framework/controls/SliderText.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/CommCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/controls/Slider.h"

namespace UIProc {

CSliderText::CSliderText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD sliderId,
                         CUIDataPackageCommon* package)
    : CNumericText(dialog, node, package, 0), sliderId_(sliderId)
{
}

int CSliderText::OnInit()
{
    CDialogCommon* dialog = GetDialog();
    if (!dialog)
        return 0;
    // An id that does not lead to a CSlider leaves the text unlinked, and WritesDirectly then
    // answers true.
    if (auto* slider = dynamic_cast<CSlider*>(dialog->FindControl(sliderId_)))
        LinkSlider(slider);
    LONG minimum = 0;
    LONG maximum = 0;
    // Without its slider the text keeps the function's own range.
    if (AllowDigits(&minimum, &maximum) && !GetSlider()) {
        SetRange(minimum, maximum);
        SetMaximumLength(DigitCount(std::max(std::abs(minimum), std::abs(maximum))) + (minimum < 0 ? 1 : 0));
    }
    return CText::OnInit();
}

void CSliderText::LinkSlider(CSlider* slider)
{
    if (!slider)
        return;
    SetSlider(slider);
    slider->SetBuddyText(this);
    auto low = static_cast<int>(SendMessageW(slider->GetHwnd(), TBM_GETRANGEMIN, 0, 0));
    auto high = static_cast<int>(SendMessageW(slider->GetHwnd(), TBM_GETRANGEMAX, 0, 0));
    // The track's bounds are turned back into values: positions -100 to -10 become 10 to 100.
    if (IsRightToLeftDialog() && !slider->IsNoMirror())
        std::tie(low, high) = std::make_pair(-high, -low);
    SetRange(low, high);
    // The length follows the track's range at this moment, so the slider needs its range before
    // the link is made; a later CSlider::SetRange passes on the bounds alone.
    SetMaximumLength(DigitCount(std::max(std::abs(low), std::abs(high))) + (low < 0 ? 1 : 0));
}

} // namespace UIProc
