/*
 * Fills the factory registry with what the popup needs: the controls in kRows, keyed by control
 * type, and the dialog itself under type 297. Picture type 285 is also registered with the
 * separate registry of the page line, under a different class, so the same type number yields
 * different objects depending on the registry asked.
 */
#include "ui/pages/CurrentSettingsFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/CurrentSettingsPicture.h"
#include "ui/pages/DialogCurrentSettings.h"
#include "ui/pages/DialogCurrentSettingsControls.h"
#include "ui/productline/ProductLineFactories.h"

namespace UIProc {
namespace {

constexpr DWORD kCurrentSettingsDialogType = 297;
constexpr DWORD kCurrentSettingsPictureType = 285;

// Only the dialog id and the package are taken from the request; the registry receives this
// function as a pointer.
std::unique_ptr<CDialogCommon> MakeCurrentSettingsDialog(const SDialogRequest& request)
{
    return std::make_unique<CDialogCurrentSettings>(request.dialogId, request.package);
}

// clang-format off
const SControlTableRow kRows[] = {
    {204,                         MakeControl<CCurrentSettingsBtn>},
    {kCurrentSettingsPictureType, MakeControl<CCurrentSettingsPicture>},
    {286,                         MakeControl<CCurrentSettingsFirstCheckBox>},
    {287,                         MakeControl<CCurrentSettingsCloseBtn>},
    {501,                         MakeControl<CCurrentSettingsPictureForFinishing>},
};
// clang-format on

} // namespace

void RegisterCurrentSettingsFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kRows);
    registry.AddDialog(kCurrentSettingsDialogType, MakeCurrentSettingsDialog);
    // The page line makes its own class of the list picture.
    PageLineFactories().AddControl(kCurrentSettingsPictureType, SControlRow{MakeControl<CCurrentSettingsPicturePage>});
}

} // namespace UIProc
