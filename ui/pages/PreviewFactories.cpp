/*
 * Registers the makers of the preview picture controls and of the poster dialog. Types 451 and 452
 * share one maker, as do 493 and 494, and the first argument among the node's values decides which
 * form such a control takes. The other rows use the generic MakeControl, which needs no such
 * choice.
 */
#include "ui/pages/PreviewFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/DialogPoster.h"
#include "ui/pages/PosterMaskPicture.h"
#include "ui/pages/PreviewPictures.h"

namespace UIProc {
namespace {

// The row's first argument selects the full machine image (1) or the tray picture (1).
std::unique_ptr<CComCtrl> MakeMachineImage(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                           CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    // The comparison turns the argument into a flag: 1 gives true, and 0, 2 or another number
    // gives false.
    return std::make_unique<CCurrentMachineImagePicture>(dialog, node, package, values.arguments.first == 1);
}

std::unique_ptr<CComCtrl> MakePrinterOrPaper(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                             CUIDataPackageCommon* package, const SControlNodeValues& values)
{
    // The flag is made as in MakeMachineImage, so a first argument other than 1 selects the false
    // form.
    return std::make_unique<CPrinterOrPaperPicture>(dialog, node, package, values.arguments.first == 1);
}

std::unique_ptr<CDialogCommon> MakePosterDialog(const SDialogRequest& request)
{
    return std::make_unique<CDialogPoster>(request.dialogId, request.package);
}

constexpr DWORD kPosterDialogType = 293;

// clang-format off
const SControlTableRow kRows[] = {
    {222, MakeControl<CPosterMaskPicture>},
    {331, MakeControl<CCurrentSimplePreviewPicture>},
    {367, MakeControl<CCurrentSimplePreviewPictureWithCollate>},
    {449, MakeControl<CCurrentSimplePreviewPictureEx>},
    {451, MakePrinterOrPaper},
    {452, MakePrinterOrPaper},
    {493, MakeMachineImage},
    {494, MakeMachineImage},
};
// clang-format on

} // namespace

void RegisterPreviewFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kRows);
    // Dialogs are registered by a call of their own, since the table rows hold control makers.
    registry.AddDialog(kPosterDialogType, MakePosterDialog);
}

} // namespace UIProc
