// The factory rows of the duplex, binding, layout, job and small setting
// controls of the setting pages.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterLayoutControlsFactories(CFactoryRegistry& registry);

} // namespace UIProc
