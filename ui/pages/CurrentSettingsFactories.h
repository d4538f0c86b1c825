// The factory rows of the current-settings popup and its lists.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterCurrentSettingsFactories(CFactoryRegistry& registry);

} // namespace UIProc
