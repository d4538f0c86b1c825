/*
 * Connects the control families of the pages to the factories that create them.
 * InstallDriverUIFactories is the entry point: it hands RegisterPageFactories to the framework as
 * an extension and adds the product-line rows straight to the ink and page registries.
 */
#include "ui/pages/PageFactories.h"

#include "ui/dialogs/FeatureDialogFactories.h"
#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/ColorManageFactories.h"
#include "ui/pages/CurrentSettingsFactories.h"
#include "ui/pages/HeaderFooterFactories.h"
#include "ui/pages/LayoutControlsFactories.h"
#include "ui/pages/PresetFactories.h"
#include "ui/pages/PreviewFactories.h"
#include "ui/pages/PrintSettingCombosFactories.h"
#include "ui/pages/UserPaperFactories.h"
#include "ui/productline/InkButtonFactories.h"
#include "ui/productline/InkControlFactories.h"
#include "ui/productline/PageLineFactories.h"
#include "ui/productline/PaperInfoFactories.h"
#include "ui/productline/PrinterInfoFactories.h"
#include "ui/productline/ProductLineFactories.h"

namespace UIProc {

// A new control family needs its own call here, or its rows are missing from the registry passed
// in.
void RegisterPageFactories(CFactoryRegistry& registry)
{
    // Each control family of the pages adds its rows here, one call each.
    RegisterUserPaperFactories(registry);
    RegisterPrintSettingCombosFactories(registry);
    RegisterHeaderFooterFactories(registry);
    RegisterPresetFactories(registry);
    RegisterLayoutControlsFactories(registry);
    RegisterColorManageFactories(registry);
    RegisterCurrentSettingsFactories(registry);
    RegisterPreviewFactories(registry);
}

void InstallDriverUIFactories()
{
    InstallFeatureDialogFactories();
    // Passes the function itself rather than calling it, because the registry to fill is supplied
    // by whoever runs the extension.
    AddFactoryExtension(RegisterPageFactories);
    RegisterPresetInkFactories(InkLineFactories());
    RegisterPaperInfoFactories(InkLineFactories());
    RegisterPageLineFactories(PageLineFactories());
    RegisterPrinterInfoFactories(InkLineFactories());
    RegisterInkControlFactories(InkLineFactories());
    // The only call here that receives both product-line registries.
    RegisterInkButtonFactories(InkLineFactories(), PageLineFactories());
}

} // namespace UIProc
