// The factory rows of the preset controls.
#pragma once

namespace UIProc {

class CFactoryRegistry;
class CProductLineFactories;

void RegisterPresetFactories(CFactoryRegistry& registry);
// The ink line's preset rows into its own factories.
void RegisterPresetInkFactories(CProductLineFactories& ink);

} // namespace UIProc
