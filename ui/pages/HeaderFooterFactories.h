// The header and footer page's rows of the common control factory.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterHeaderFooterFactories(CFactoryRegistry& registry);

} // namespace UIProc
