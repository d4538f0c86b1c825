// The print-setting pages' rows of the common factories: the controls of the
// document and device sheets and the dialogs they open. A program that shows
// the driver's UI installs them once, before it opens a UI data package.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterPageFactories(CFactoryRegistry& registry);
// Adds the feature dialogs' rows and RegisterPageFactories to the
// framework's extensions.
void InstallDriverUIFactories();

} // namespace UIProc
