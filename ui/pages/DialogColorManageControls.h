// The plain controls of the colour adjustment dialog: the mode radios, the
// reset button, the balance and density sliders that keep the circle and the
// balance in step, the circle coordinate spins that stay on the circle and
// the picture of the automatic photo correction.
#pragma once

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/Radio.h"
#include "ui/framework/controls/Slider.h"
#include "ui/framework/controls/SpinText.h"
#include "ui/framework/controls/StaticBitmap.h"

namespace UIProc {

class CDialogColorManage;

class CColorManageRadio : public CRadio {
public:
    using CRadio::CRadio;
};

class CResetRVNButton : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

class CCMYSlider : public CSlider {
public:
    using CSlider::CSlider;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

class CColorCircleDensitySlider : public CSlider {
public:
    using CSlider::CSlider;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

class CColorCirclePosSpinText : public CSpinText {
public:
    using CSpinText::CSpinText;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

class CQMVImage : public CStaticBitmap {
public:
    using CStaticBitmap::CStaticBitmap;
    void LoadValue() override;
    bool HasLoaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

} // namespace UIProc
