// The stamp controls that add nothing to the framework's controls but the
// stamp dialog's store and enable rule, and the text-order check box, which
// is offered only for a text of two lines.
#pragma once

#include "ui/dialogs/StampCtrl.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/framework/controls/ColorComboEx.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/Radio.h"
#include "ui/framework/controls/Slider.h"
#include "ui/framework/controls/SliderText.h"
#include "ui/framework/controls/Static.h"
#include "ui/framework/controls/StaticValueCurrent.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {

class CStampStatic : public CStampCtrl<CStatic> {
public:
    using CStampCtrl::CStampCtrl;
};

class CStampRadio : public CStampCtrl<CRadio> {
public:
    using CStampCtrl::CStampCtrl;
};

// Stores its text as a string, not as an element.
class CStampText : public CStampCtrl<CText> {
public:
    using CStampCtrl::CStampCtrl;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override
    {
        return CText::StoreValue(mode, messages, optionA, optionB, extra);
    }
};

class CStampCheckBox : public CStampCtrl<CCheckBox> {
public:
    using CStampCtrl::CStampCtrl;
};

// Stores the thumb's position as the slider translates it.
class CStampSlider : public CStampCtrl<CSlider> {
public:
    using CStampCtrl::CStampCtrl;
    DWORD GetStoreValue() override;
};

class CStampCombo : public CStampCtrl<CCombo> {
public:
    using CStampCtrl::CStampCtrl;
};

class CStampSliderText : public CStampCtrl<CSliderText> {
public:
    using CStampCtrl::CStampCtrl;
};

class CStampColorComboEx : public CStampCtrl<CColorComboEx> {
public:
    using CStampCtrl::CStampCtrl;
};

class CStampMarkName : public CStampCtrl<CStaticValueCurrent> {
public:
    using CStampCtrl::CStampCtrl;
};

// Enabled only while the stamp text has more than one non-empty line.
class CStampTextOrderCheck : public CStampCtrl<CCheckBox> {
public:
    using CStampCtrl::CStampCtrl;
    int AdjustState(int state) override;
};

// The number of non-empty lines of a text (a line starts at the beginning or
// after a CR or LF).
int CountNonEmptyLines(const std::u16string& text);

} // namespace UIProc
