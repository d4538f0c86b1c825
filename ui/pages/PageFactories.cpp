#include "ui/pages/PageFactories.h"

#include "ui/dialogs/FeatureDialogFactories.h"
#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/LayoutControlsFactories.h"

namespace UIProc {

void RegisterPageFactories(CFactoryRegistry& registry)
{
    // Each control family of the pages adds its rows here, one call each.
    RegisterLayoutControlsFactories(registry);
}

void InstallDriverUIFactories()
{
    InstallFeatureDialogFactories();
    AddFactoryExtension(RegisterPageFactories);
}

} // namespace UIProc
