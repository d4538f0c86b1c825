// The factory rows of the preset controls.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterPresetFactories(CFactoryRegistry& registry);

} // namespace UIProc
