// The rows of the confidential-job, password, restricted-function and
// authentication dialogs and their controls: in the common tables, and the
// page line's own password dialog in that line's tables.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterAuthDialogFactories(CFactoryRegistry& registry);

} // namespace UIProc
