// The feature dialogs' rows of the common factories: the custom message
// dialog with its check box and buttons, the reset button and the about
// texts. A program that shows the driver's UI installs them once, before it
// opens a UI data package.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterFeatureDialogFactories(CFactoryRegistry& registry);
// Adds RegisterFeatureDialogFactories to the framework's extensions.
void InstallFeatureDialogFactories();

} // namespace UIProc
