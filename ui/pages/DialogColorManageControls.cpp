/*
 * Connects the colour dialog's controls to the conversions between its balance values and its
 * circle point. The sliders and the spin text store their value through their base class first and
 * then have the owning dialog work out the other form, which reads the stored value from the
 * engine. The reset button and the preview image work without a conversion.
 */
#include "ui/pages/DialogColorManageControls.h"

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogColorManage.h"

namespace UIProc {
namespace {

// The functions the reset button gives back their defaults.
constexpr DWORD kResetFunctions[] = {
    ColorFunction::Brightness, ColorFunction::Contrast, ColorFunction::Saturation,
    ColorFunction::Cyan,       ColorFunction::Magenta,  ColorFunction::Yellow,
    ColorFunction::CircleX,    ColorFunction::CircleY,  ColorFunction::Density,
};

// Null when the control sits in another kind of dialog; the stores then go ahead without a
// conversion.
CDialogColorManage* OwnerOf(CComCtrl& control) { return dynamic_cast<CDialogColorManage*>(control.GetDialog()); }

} // namespace

int CResetRVNButton::OnClick()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine || !GetDialog())
        return 1;
    // Both forms of the balance are in the list, so no conversion is called after the reset.
    for (DWORD functionId : kResetFunctions)
        engine->ResetFunction(functionId);
    GetDialog()->RefreshControls(nullptr);
    return 1;
}

int CCMYSlider::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    const int stored = CSlider::StoreValue(mode, messages, optionA, optionB, extra);
    if (CDialogColorManage* owner = OwnerOf(*this))
        owner->BalanceToCircle();
    return stored;
}

int CColorCircleDensitySlider::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                                          DWORD extra)
{
    const int stored = CSlider::StoreValue(mode, messages, optionA, optionB, extra);
    if (CDialogColorManage* owner = OwnerOf(*this))
        owner->CircleToBalance();
    return stored;
}

int CColorCirclePosSpinText::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                                        DWORD extra)
{
    CDialogColorManage* owner = OwnerOf(*this);
    if (!owner)
        return CSpinText::StoreValue(mode, messages, optionA, optionB, extra);
    const bool isX = GetFid() == ColorFunction::CircleX;
    CirclePoint point = owner->GetCirclePoint();
    (isX ? point.x : point.y) = GetPos();
    // The position is corrected in the control before the base class stores it: with y at 40, an x
    // of 70 is cut to 63. A mirrored x from GetCirclePoint makes no difference when y changes,
    // because the other coordinate is used only squared.
    if (!CDialogColorManage::ClampToCircle(&point, isX))
        SetPos(isX ? point.x : point.y);
    const int stored = CSpinText::StoreValue(mode, messages, optionA, optionB, extra);
    owner->CircleToBalance();
    return stored;
}

void CQMVImage::LoadValue()
{
    if (!GetUIProcManager())
        return;
    const UINT bitmapId = GetUIProcManager()->GetColorPreviewBitmapID(CurrentValue());
    // Id 0 leaves the image already shown in place.
    if (bitmapId == 0)
        return;
    // LoadBitmap runs just for the first id that is not 0; later changes go through SetBitmap
    // alone.
    if (!loaded_) {
        LoadBitmap(bitmapId);
        loaded_ = true;
    }
    SetBitmap(bitmapId);
}

} // namespace UIProc
