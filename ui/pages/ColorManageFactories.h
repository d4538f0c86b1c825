// The rows of the colour adjustment dialog and its controls.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterColorManageFactories(CFactoryRegistry& registry);

} // namespace UIProc
