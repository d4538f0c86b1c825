// The factory rows of the user paper size dialog and its controls.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterUserPaperFactories(CFactoryRegistry& registry);

} // namespace UIProc
