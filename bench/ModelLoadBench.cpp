// Building a printer's settings model through the loader: from the compiled
// cache, and from the model XML when the cache is stale. Each run loads the
// model, builds the function map and loads every function's element list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/WideString.h"
#include "services/FilePath.h"
#include "settings/ConfigNamespace.h"
#include "settings/CoreFunction.h"
#include "settings/ModelInfo.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFunctionCount = 300;
constexpr int kChoicesPerFunction = 8;
constexpr int kRuleCount = 200;

std::string PrinterModelXml()
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<c xmlns=\"" +
                      zq::WideToUtf8(UICore::kConfigNamespaceUri) + "\" z=\"3\" ctmver=\"9\" pc=\"1\">\n<f>\n";
    for (int fid = 1; fid <= kFunctionCount; ++fid) {
        out += "<F f=\"" + std::to_string(fid) + "\" t=\"0\"><N li=\"1033\">Setting " + std::to_string(fid) + "</N>";
        for (int eid = 1; eid <= kChoicesPerFunction; ++eid)
            out += "<E e=\"" + std::to_string(eid) + "\"" + (eid == 2 ? " D=\"t\"" : "") + "><N li=\"1033\">Choice " +
                   std::to_string(eid) + "</N><V>" + std::to_string(eid * 100) + "</V></E>";
        out += "</F>\n";
    }
    out += "</f>\n<p>\n";
    for (int rule = 0; rule < kRuleCount; ++rule)
        out += "<P F=\"0\" m=\"" + std::to_string(rule) + "\"><E f=\"" + std::to_string(rule % kFunctionCount + 1) +
               "\" e=\"3\"/><E f=\"" + std::to_string((rule * 11) % kFunctionCount + 1) + "\" e=\"4\"/></P>\n";
    out += "</p>\n<y>\n";
    for (int fid = 1; fid <= kFunctionCount; ++fid)
        out += "<F f=\"" + std::to_string(fid) + "\"/>\n";
    return out + "</y>\n</c>\n";
}

class BenchPaths : public IFilePath {
public:
    explicit BenchPaths(fs::path folder) : folder_(std::move(folder)) {}
    int GetPath(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR) override
    {
        const char* name = id == 18 ? "model.cache" : id == 21 ? "model.xml" : nullptr;
        return name && zq::WideCopyBounded(buffer, capacity, zq::Utf8ToWide((folder_ / name).string())) ? 1 : 0;
    }
    int GetFolder(FileUtil::FilePathId, LPWSTR buffer, DWORD capacity, LPCWSTR) override
    {
        return zq::WideCopyBounded(buffer, capacity, zq::Utf8ToWide(folder_.string())) ? 1 : 0;
    }
    int GetIniString(FileUtil::FilePathId, LPWSTR, DWORD) override { return 0; }
    int GetDataFolder(LPCWSTR, LPWSTR, DWORD) override { return 0; }
    int IsLocationModeSet() override { return 0; }
    int IsLocationModeNot1() override { return 0; }
    int IsLocationMode2() override { return 0; }

private:
    fs::path folder_;
};

struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("zq-model-load-bench-" + std::to_string(::getpid()));
    BenchFolder()
    {
        fs::create_directories(path / "root");
        // The named mutex that guards the cache lives in the platform's system root.
        if (!std::getenv("ZQ_SYSTEM_ROOT"))
            ::setenv("ZQ_SYSTEM_ROOT", (path / "root").c_str(), 1);
        std::ofstream(path / "model.xml") << PrinterModelXml();
    }
    ~BenchFolder() { fs::remove_all(path); }
};

std::size_t BuildModel(BenchPaths& paths, DWORD flags, bool expectXml)
{
    UICore::CModelInfo info;
    if (!info.Load(nullptr, &paths, nullptr, flags) || info.LoadedFromXml() != expectXml)
        throw std::runtime_error("the model did not come from the expected source");
    UICore::FunctionMap map;
    info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr);
    std::size_t elements = 0;
    for (auto& [fid, function] : map) {
        function->EnsureElements();
        elements += function->Elements().size();
    }
    return elements;
}

void BM_BuildModelFromCache(benchmark::State& state)
{
    BenchFolder folder;
    BenchPaths paths(folder.path);
    BuildModel(paths, 0, true); // writes the cache
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildModel(paths, 0, false));
}
BENCHMARK(BM_BuildModelFromCache)->Unit(benchmark::kMillisecond);

void BM_BuildModelFromXml(benchmark::State& state)
{
    BenchFolder folder;
    BenchPaths paths(folder.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildModel(paths, UICore::ModelLoadFlags::NoCacheWrite, true));
}
BENCHMARK(BM_BuildModelFromXml)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
