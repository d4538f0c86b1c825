// The rows of the diagnostic dialogs (output of the settings, trace log,
// spool file) and their controls in the common tables.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterDiagnosticFactories(CFactoryRegistry& registry);

} // namespace UIProc
