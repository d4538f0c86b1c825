// A settings engine opened cold on the page model (the model XML read, the
// function map, priority list, evaluator and live snapshot built), alone and
// followed by 100 element selections with prohibition resolution, the way a
// property sheet opens and the user clicks through its settings.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/settings/FolderPaths.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSetOperations = 100;

struct PageModelFolder {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    zq::test::ScopedTempDir dir;
    zq::test::FolderPaths paths{dir.path(), {{21, "driver/model.xml"}}};
    PageModelFolder()
    {
        fs::create_directories(dir.path() / "driver");
        fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "models" / "page_model.xml", dir.path() / "driver" / "model.xml");
    }
};

std::unique_ptr<UICore::CUICore> OpenEngine(PageModelFolder& folder)
{
    auto engine = std::make_unique<UICore::CUICore>();
    if (engine->Initialize(nullptr, &folder.paths, nullptr, nullptr, 0, u'W', UICore::ModelLoadFlags::NoCacheWrite) !=
        S_OK)
        throw std::runtime_error("the page model did not load");
    return engine;
}

// Every (function, element) pair of the model's list functions, in order.
std::vector<std::pair<DWORD, DWORD>> Choices(UICore::CUICore& engine)
{
    std::vector<std::pair<DWORD, DWORD>> choices;
    std::vector<DWORD> functions;
    engine.GetFunctionIdList(&functions, 0, 0);
    for (DWORD fid : functions) {
        UICore::AccessorList elements;
        if (engine.GetElementList(fid, &elements, 0) != S_OK)
            continue;
        for (const auto& element : elements)
            choices.emplace_back(fid, element.id2);
    }
    if (choices.empty())
        throw std::runtime_error("the page model lists no element");
    return choices;
}

void BM_PageModelBuildUp(benchmark::State& state)
{
    PageModelFolder folder;
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenEngine(folder));
}
BENCHMARK(BM_PageModelBuildUp)->Unit(benchmark::kMicrosecond);

void BM_PageModelBuildUpAndSets(benchmark::State& state)
{
    PageModelFolder folder;
    const auto choices = Choices(*OpenEngine(folder));
    UICore::MessageList messages;
    for (auto _ : state) {
        auto engine = OpenEngine(folder);
        for (int i = 0; i < kSetOperations; ++i) {
            const auto& [fid, eid] = choices[static_cast<std::size_t>(i) % choices.size()];
            messages.clear();
            benchmark::DoNotOptimize(engine->SetCurrentElement(fid, eid, &messages, 0, 1, 0, 1, nullptr, 0, 0));
        }
    }
    state.counters["sets"] = kSetOperations;
}
BENCHMARK(BM_PageModelBuildUpAndSets)->Unit(benchmark::kMicrosecond);

} // namespace
