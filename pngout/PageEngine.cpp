/*
 * Holds one process-wide factory and calls it for each new engine, giving null while none is
 * installed.
 */
#include "pngout/PageEngine.h"

namespace zq::pngout {
namespace {
PageEngineFactory& Factory()
{
    static PageEngineFactory factory;
    return factory;
}
} // namespace

void SetPageEngineFactory(PageEngineFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<PageEngine> CreatePageEngine() { return Factory() ? Factory()() : nullptr; }

} // namespace zq::pngout
