// Loading a configuration document whose root declares many namespaces: the
// parse, the platform's attribute map walked once, the document's namespace
// bindings and the header read from the root's attributes by name. Each part
// is linear in the number of declarations: work that grew with their square
// would make the 100,000 run a hundred times the 10,000 one. The ratio is
// above ten all the same, as the 10,000 pairs and their indexes stay in the
// processor's caches and the 100,000 do not; beyond that size the time
// grows with the count (300,000 and 1,000,000 took 2.4 and 4.2 times the
// run before).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/WideString.h"
#include "settings/CfgXmlHandler.h"
#include "settings/ConfigNamespace.h"

namespace {

namespace fs = std::filesystem;

// A small configuration document whose root declares `count` prefixes
// besides its default namespace.
std::string DocumentWithDeclarations(long count)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<c";
    for (long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        out += " xmlns:n" + n + "=\"http://example.com/ns/" + n + "\"";
    }
    out += " xmlns=\"" + zq::WideToUtf8(UICore::kConfigNamespaceUri) +
           "\" z=\"3\" ctmver=\"1\" pc=\"1\">\n<i><l><PC v=\"0x100\"/></l></i>\n<f><F f=\"1\" t=\"0\"/></f>\n</c>\n";
    return out;
}

void BM_LoadCfgXWithDeclarations(benchmark::State& state)
{
    const fs::path file = fs::temp_directory_path() / ("zq-xml-declarations-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(state.range(0)) + ".xml");
    std::ofstream(file) << DocumentWithDeclarations(state.range(0));
    const std::u16string path = zq::Utf8ToWide(file.string());
    for (auto _ : state) {
        UICore::CCfgXmlHandler handler;
        SHORT root = 0;
        DWORD version = 0, customVersion = 0;
        WORD category = 0;
        if (handler.Load(path.c_str()) != S_OK ||
            FAILED(handler.ReadHeader(&root, &version, &customVersion, &category)) || customVersion != 1) {
            state.SkipWithError("the document does not load");
            break;
        }
        benchmark::DoNotOptimize(handler);
    }
    fs::remove(file);
}
BENCHMARK(BM_LoadCfgXWithDeclarations)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
