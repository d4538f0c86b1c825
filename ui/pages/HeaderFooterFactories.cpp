#include "ui/pages/HeaderFooterFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/HeaderFooterControls.h"

namespace UIProc {
namespace {

// No control for a plain combo item.
std::unique_ptr<CComCtrl> MakeNone(CDialogCommon*, UIRes::CUSTControlInfo*, CUIDataPackageCommon*,
                                   const SControlNodeValues&)
{
    return nullptr;
}

// The colour combo is made only for an extended combo item.
// clang-format off
const SControlTableRow kRows[] = {
    {515, MakeNone, MakeControl<CHeaderFooterColorComboEx>},
    {516, MakeControl<CHeaderFooterFontNameCombo>, nullptr},
    {517, MakeControl<CHeaderFooterFontStyleList>, nullptr},
    {518, MakeControl<CHeaderFooterTextEdit>, nullptr},
    {521, MakeControl<CHeaderFooterFontSizeRange>, nullptr},
};
// clang-format on

} // namespace

void RegisterHeaderFooterFactories(CFactoryRegistry& registry) { AddControlRows(registry, kRows); }

} // namespace UIProc
