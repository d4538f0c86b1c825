/*
 * Tells the registry how to build the colour adjustment dialog and its controls. A table pairs
 * control type numbers with factory functions, and RegisterColorManageFactories adds that table
 * and the dialog's own factory. Each factory passes on the node, the package and whatever extra
 * argument its class takes, and hands ownership to the caller.
 */
#include "ui/pages/ColorManageFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/ColorCirclePicture.h"
#include "ui/pages/DialogColorManage.h"
#include "ui/pages/DialogColorManageControls.h"
#include "ui/pages/PreviewImage.h"

namespace UIProc {
namespace {

// The registry's arguments of the rows: the sliders' page multiplier and
// the preview's form (1 the reference).
template <typename Slider>
std::unique_ptr<CComCtrl> MakeColorSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                          CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    // One template serves both slider classes, since their constructors take the same four
    // arguments.
    return std::make_unique<Slider>(dialog, node, package, values.arguments.first);
}

std::unique_ptr<CComCtrl> MakeCircleSpin(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    // This class wants the buddy's id ahead of the package, so it needs a factory of its own.
    return std::make_unique<CColorCirclePosSpinText>(dialog, node, values.buddyId, package);
}

std::unique_ptr<CComCtrl> MakePreview(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                      CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    // Any first argument other than 1, including 0, gives the adjusted form. The argument decides,
    // not the row, so rows 254 and 255 can share this factory.
    const auto form = values.arguments.first == 1 ? PreviewForm::Reference : PreviewForm::Adjusted;
    return std::make_unique<CPreviewImage>(dialog, node, package, form);
}

std::unique_ptr<CDialogCommon> MakeColorManageDialog(const SDialogRequest& request)
{
    return std::make_unique<CDialogColorManage>(request.dialogId, request.package);
}

// clang-format off
const SControlTableRow kRows[] = {
    {249, MakeControl<CColorManageRadio>},
    {250, MakeControl<CResetRVNButton>},
    {251, MakeColorSlider<CCMYSlider>},
    {252, MakeColorSlider<CColorCircleDensitySlider>},
    {253, MakeCircleSpin},
    {254, MakePreview},
    {255, MakePreview},
    {256, MakeControl<CColorCirclePicture>},
    {257, MakeControl<CQMVImage>},
};
// clang-format on

} // namespace

void RegisterColorManageFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kRows);
    registry.AddDialog(kColorManageDialogType, MakeColorManageDialog);
}

} // namespace UIProc
