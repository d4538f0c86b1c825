/*
 * Ties control numbers to the classes that implement them, so that controls can be built from node
 * data. Each row of kRows pairs a number with a factory function, and
 * RegisterLayoutControlsFactories hands the whole table to the registry. Most rows use the shared
 * MakeControl; spin texts also need a buddy id and go through MakeSpin or MakeMarginSpin.
 */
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
#include "ui/pages/DuplexIconCombo.h"
#include "ui/pages/JobTypeCombo.h"
#include "ui/pages/JobTypeSettingsButton.h"
#include "ui/pages/NupOrderPushLikeRadio.h"
#include "ui/pages/OrientationRadio.h"
#include "ui/pages/OutputbinCombo.h"
#include "ui/pages/PreviewAndXWDCheckBox.h"
#include "ui/pages/ScaleEdit.h"
#include "ui/pages/SlipSheetSpinText.h"
#include "ui/pages/ZoomCheck.h"

namespace UIProc {
namespace {

// The margin spin cannot use MakeSpin, because its constructor takes an integration id between the
// buddy id and the package. The parameter list has to stay the same as MakeSpin's, since both fill
// the same column of kRows.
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
    // Works for any class derived from CComCtrl whose constructor takes dialog, node, buddy id and
    // package in this order; another signature fails to compile here. The caller owns the new
    // control.
    return std::make_unique<Control>(dialog, node, values.buddyId, package);
}

// clang-format off
const SControlTableRow kRows[] = {
    {203, MakeControl<CPreviewAndXWDCheckBox>},
    {207, MakeControl<CCopiesIcon>},
    {208, MakeControl<CZoomCheck>},
    {209, MakeSpin<CScaleEdit>},
    {221, MakeControl<CNupOrderPushLikeRadio>},
    {223, MakeControl<CDuplexBindingPosRadio>},
    {224, MakeControl<CDuplexBindingPosIcon>},
    {225, MakeMarginSpin},
    {226, MakeControl<CDuplexBindingMarginRange>},
    {227, MakeControl<CDuplexBookletCheckBox>},
    {228, MakeControl<CDuplexBindingMethodRadio>},
    {320, MakeControl<CDuplexCheckBox>},
    {358, MakeControl<CButtonImageOption>},
    {397, MakeControl<COrientationRadio>},
    {422, MakeControl<CDuplexCombo>},
    {481, MakeControl<CColorMenuCombo>},
    {500, MakeControl<CDuplexCombo>, MakeControl<CDuplexIconCombo>},
    {506, MakeControl<CJobTypeCombo>},
    {513, MakeControl<CColorStaticText>},
    {519, MakeControl<CJobTypeSettingsButton>},
    {528, MakeControl<COutputbinCombo>},
    {530, MakeControl<CCheckDetectCancelPrinting>},
    {531, MakeSpin<CSlipSheetSpinText>},
};
// clang-format on

} // namespace

// A new control needs only its header and a row in kRows, as the table is passed whole. Number
// 531, for example, leads to MakeSpin, which builds a CSlipSheetSpinText with the node's buddy id.
// The table has static storage, so its rows stay valid after this call.
void RegisterLayoutControlsFactories(CFactoryRegistry& registry) { AddControlRows(registry, kRows); }

} // namespace UIProc
