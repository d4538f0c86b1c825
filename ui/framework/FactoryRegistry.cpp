#include "ui/framework/FactoryRegistry.h"

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/CancelButton.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/framework/controls/CloseButton.h"
#include "ui/framework/controls/CollateIcon.h"
#include "ui/framework/controls/ColorIcon.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/DirectionIcon.h"
#include "ui/framework/controls/HelpButton.h"
#include "ui/framework/controls/IconButton.h"
#include "ui/framework/controls/IconComboEx.h"
#include "ui/framework/controls/ListBox.h"
#include "ui/framework/controls/NotShowDialogCheckBox.h"
#include "ui/framework/controls/NumericText.h"
#include "ui/framework/controls/OKButton.h"
#include "ui/framework/controls/OrvixColorIcon.h"
#include "ui/framework/controls/PageOrderIcon.h"
#include "ui/framework/controls/PushLikeRadio.h"
#include "ui/framework/controls/QualityIcon.h"
#include "ui/framework/controls/Radio.h"
#include "ui/framework/controls/ResetDialogButton.h"
#include "ui/framework/controls/Slider.h"
#include "ui/framework/controls/SliderText.h"
#include "ui/framework/controls/SortIcon.h"
#include "ui/framework/controls/SpinText.h"
#include "ui/framework/controls/Static.h"
#include "ui/framework/controls/StaticBitmap.h"
#include "ui/framework/controls/StaticFontWeight.h"
#include "ui/framework/controls/StaticIcon.h"
#include "ui/framework/controls/StaticRange.h"
#include "ui/framework/controls/StaticValueCurrent.h"
#include "ui/framework/controls/StaticValueLimit.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {
namespace {

// A row that makes the class with the three common arguments.
template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

// Page multipliers of the two sliders and the direct-write mode of the
// plain numeric text.
constexpr int kSliderPages = 5;
constexpr int kLevelSliderPages = 1;
constexpr int kDirectWrite = 1;

template <typename Slider, int Pages>
std::unique_ptr<CComCtrl> MakeSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                     const SControlNodeValues&)
{
    return std::make_unique<Slider>(dialog, node, package, Pages);
}

std::unique_ptr<CComCtrl> MakeNumericText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                          CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CNumericText>(dialog, node, package, kDirectWrite);
}

std::unique_ptr<CComCtrl> MakeSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CSpinText>(dialog, node, values.buddyId, package);
}

std::unique_ptr<CComCtrl> MakeSliderText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CSliderText>(dialog, node, values.integrationId, package);
}

template <int Selector>
std::unique_ptr<CComCtrl> MakeValueLimit(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CStaticValueLimit>(dialog, node, Selector, package);
}

struct SPlainRow {
    DWORD type;
    ControlMaker make;
};

// The extended-combo rows: the first class for a "ComboBoxEx32" item.
struct SExtendedRow {
    DWORD type;
    ControlMaker extended;
    ControlMaker plain;
};

// The generic controls and the framework's setting indicators; the setting
// pages, the feature dialogs and the product lines add their rows as they
// are built.
// clang-format off
const SPlainRow kGenericControls[] = {
    {1, Make<CCombo>},
    {2, Make<CButton>},
    {3, Make<CIconButton>},
    {4, MakeSlider<CSlider, kSliderPages>},
    {5, Make<CCheckBox>},
    {6, Make<CText>},
    {7, MakeNumericText},
    {8, MakeSpinText},
    {9, MakeSliderText},
    {10, Make<CRadio>},
    {11, Make<CPushLikeRadio>},
    {12, Make<CListBox>},
    {13, Make<CStatic>},
    {14, Make<CStaticIcon>},
    {15, Make<CStaticBitmap>},
    {16, Make<CStatic>},
    {17, Make<COKButton>},
    {18, Make<CCancelButton>},
    {19, Make<CHelpButton>},
    {20, Make<CResetDialogButton>},
    {21, Make<CStaticRange>},
    {22, MakeValueLimit<LimitSelector::Maximum>},
    {23, MakeValueLimit<LimitSelector::Minimum>},
    {24, Make<CStaticFontWeight>},
    {25, MakeSlider<CLevelSlider, kLevelSliderPages>},
    {26, Make<CCloseButton>},
    {27, Make<CStaticValueCurrent>},
    {448, Make<CNotShowDialogCheckBox>},
    {450, Make<CCollateIcon>},
    {453, Make<CQualityIcon>},
    {455, Make<CDirectionIcon>},
    {468, Make<CColorIcon>},
    {472, Make<COrvixColorIcon>},
    {496, Make<CPageOrderIcon>},
    {497, Make<CSortIcon>},
};

const SExtendedRow kExtendedCombos[] = {
    {498, Make<CIconComboEx>, Make<CCombo>},
};
// clang-format on

} // namespace

const SControlRow* CFactoryRegistry::FindControl(DWORD type) const
{
    const auto found = controls_.find(type);
    return found == controls_.end() ? nullptr : &found->second;
}

DialogMaker CFactoryRegistry::FindDialog(DWORD type) const
{
    const auto found = dialogs_.find(type);
    return found == dialogs_.end() ? nullptr : found->second;
}

void RegisterFrameworkFactories(CFactoryRegistry& registry)
{
    for (const SPlainRow& row : kGenericControls)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
    for (const SExtendedRow& row : kExtendedCombos)
        registry.AddControl(row.type, SControlRow{row.plain, row.extended});
}

} // namespace UIProc
