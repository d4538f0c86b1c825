#include "ui/pages/LayoutControlsFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/ButtonImageOption.h"
#include "ui/pages/CheckDetectCancelPrinting.h"
#include "ui/pages/ColorMenuCombo.h"
#include "ui/pages/ColorStaticText.h"
#include "ui/pages/CopiesIcon.h"
#include "ui/pages/DuplexBindingMarginRange.h"
#include "ui/pages/DuplexBindingMarginSpinText.h"
#include "ui/pages/DuplexBindingMethodRadio.h"
#include "ui/pages/DuplexBindingPosIcon.h"
#include "ui/pages/DuplexBindingPosRadio.h"
#include "ui/pages/DuplexBookletCheckBox.h"
#include "ui/pages/DuplexCheckBox.h"
#include "ui/pages/DuplexCombo.h"
#include "ui/pages/JobTypeCombo.h"
#include "ui/pages/JobTypeSettinsButton.h"
#include "ui/pages/NupOrderPushLikeRadio.h"
#include "ui/pages/OrientationRadio.h"
#include "ui/pages/OutputbinCombo.h"
#include "ui/pages/PreviewAndXWDCheckBox.h"
#include "ui/pages/ScaleEdit.h"
#include "ui/pages/SlipSheetSpinText.h"
#include "ui/pages/ZoomCheck.h"

namespace UIProc {
namespace {

template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

std::unique_ptr<CComCtrl> MakeMarginSpin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    return std::make_unique<CDuplexBindingMarginSpinText>(dialog, node, values.buddyId, values.integrationId, package);
}

// A spin text with its up-down control, the node's buddy.
template <typename Control>
std::unique_ptr<CComCtrl> MakeSpin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                   const SControlNodeValues& values)
{
    return std::make_unique<Control>(dialog, node, values.buddyId, package);
}

struct SRow {
    DWORD type;
    ControlMaker make;
};

// clang-format off
const SRow kRows[] = {
    {203, Make<CPreviewAndXWDCheckBox>},
    {207, Make<CCopiesIcon>},
    {208, Make<CZoomCheck>},
    {209, MakeSpin<CScaleEdit>},
    {221, Make<CNupOrderPushLikeRadio>},
    {223, Make<CDuplexBindingPosRadio>},
    {224, Make<CDuplexBindingPosIcon>},
    {225, MakeMarginSpin},
    {226, Make<CDuplexBindingMarginRange>},
    {227, Make<CDuplexBookletCheckBox>},
    {228, Make<CDuplexBindingMethodRadio>},
    {320, Make<CDuplexCheckBox>},
    {358, Make<CButtonImageOption>},
    {397, Make<COrientationRadio>},
    {422, Make<CDuplexCombo>},
    {481, Make<CColorMenuCombo>},
    {506, Make<CJobTypeCombo>},
    {513, Make<CColorStaticText>},
    {519, Make<CJobTypeSettinsButton>},
    {528, Make<COutputbinCombo>},
    {530, Make<CCheckDetectCancelPrinting>},
    {531, MakeSpin<CSlipSheetSpinText>},
};
// clang-format on

} // namespace

void RegisterLayoutControlsFactories(CFactoryRegistry& registry)
{
    for (const SRow& row : kRows)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
}

} // namespace UIProc
