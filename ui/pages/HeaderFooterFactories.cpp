#include "ui/pages/HeaderFooterFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/framework/controls/Combo.h"
#include "ui/pages/HeaderFooterControls.h"

namespace UIProc {
namespace {

// The colour combo on an extended combo item, a plain combo elsewhere.
// clang-format off
const SControlTableRow kRows[] = {
    {515, MakeControl<CCombo>, MakeControl<CHeaderFooterColorComboEx>},
    {516, MakeControl<CHeaderFooterFontNameCombo>, nullptr},
    {517, MakeControl<CHeaderFooterFontStyleList>, nullptr},
    {518, MakeControl<CHeaderFooterTextEdit>, nullptr},
    {521, MakeControl<CHeaderFooterFontSizeRange>, nullptr},
};
// clang-format on

} // namespace

void RegisterHeaderFooterFactories(CFactoryRegistry& registry) { AddControlRows(registry, kRows); }

} // namespace UIProc
