// The common factory rows of the utility-page controls: the utility buttons,
// the language combo and the printer and option information list.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterUtilityFactories(CFactoryRegistry& registry);

} // namespace UIProc
