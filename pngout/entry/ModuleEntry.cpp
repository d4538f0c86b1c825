#include "pngout/DsplEntries.h"
#include "pngout/RasterPageEngine.h"

namespace {
// The deliverable renders with the driver's rasterising engine.
const bool kEngineInstalled = [] {
    zq::pngout::SetPageEngineFactory([] { return std::make_unique<zq::pngout::RasterPageEngine>(); });
    return true;
}();
} // namespace

extern "C" ZQ_EXPORT INT DsplStartDoc(void* ctx) { return zq::pngout::DsplStartDocument(ctx); }
