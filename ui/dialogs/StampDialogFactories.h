// The stamp dialogs' rows of the common factories: the stamp controls and
// the stamp, user stamp and security-string dialogs.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterStampDialogFactories(CFactoryRegistry& registry);

} // namespace UIProc
