// Saving user-made elements and rolling a dialog back on a model of many
// functions, all of whose element lists are loaded (as after any settings
// page opened): the save writes every loaded list into the user image and
// the file; a snapshot is stored and restored as a cancelled dialog does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "services/UCFileManager.h"
#include "settings/ModelInfo.h"
#include "settings/UICore.h"
#include "tests/settings/FolderPaths.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kElementsPerFunction = 4;
constexpr int kUserElements = 3;
constexpr DWORD kFirstUserId = 10001;
constexpr DWORD kAllFunctions = 0xFFFFFFFF;
constexpr DWORD kDialogKey = 9999;

// A model of list functions 1..count with a few elements each.
std::string ModelOf(int count)
{
    std::string functions;
    std::string priority;
    for (int fid = 1; fid <= count; ++fid) {
        functions += "<F f=\"" + std::to_string(fid) + "\" t=\"0\">";
        for (int eid = 1; eid <= kElementsPerFunction; ++eid)
            functions += "<E e=\"" + std::to_string(eid) + "\"" + (eid == 1 ? " D=\"t\"" : "") +
                         "><N li=\"1033\">Choice " + std::to_string(eid) + "</N></E>";
        functions += "</F>\n";
        priority += "<F f=\"" + std::to_string(fid) + "\"/>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<c xmlns=\"http://schemas.orvix.example/vestra/business/v150\" z=\"3\" ctmver=\"1\" pc=\"1\">"
           "<f>" +
           functions + "</f><y>" + priority + "</y></c>\n";
}

struct ModelFolder {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    zq::test::ScopedTempDir dir;
    zq::test::FolderPaths paths{dir.path(), {{21, "driver/model.xml"}, {19, "user.bin"}}};
    FileUtil::CUCFileManager files;
    explicit ModelFolder(int count)
    {
        fs::create_directories(dir.path() / "driver");
        std::ofstream(dir.path() / "driver" / "model.xml", std::ios::binary) << ModelOf(count);
    }
};

// An engine with every list loaded and a few user-made elements in function 1.
std::unique_ptr<UICore::CUICore> OpenLoaded(ModelFolder& folder)
{
    auto engine = std::make_unique<UICore::CUICore>();
    if (engine->Initialize(nullptr, &folder.paths, &folder.files, nullptr, 0, u'W',
                           UICore::ModelLoadFlags::NoCacheWrite) != S_OK)
        throw std::runtime_error("the generated model did not load");
    engine->GetCurrentSnapshot();
    for (DWORD id = kFirstUserId; id < kFirstUserId + kUserElements; ++id) {
        if (engine->AddCustomElement(1, id, nullptr) != S_OK)
            throw std::runtime_error("no user element");
    }
    return engine;
}

void BM_SaveUserData(benchmark::State& state)
{
    ModelFolder folder(static_cast<int>(state.range(0)));
    auto engine = OpenLoaded(folder);
    for (auto _ : state) {
        if (engine->SaveUserData(kAllFunctions, 0) != S_OK)
            state.SkipWithError("the save failed");
    }
    state.counters["functions"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SaveUserData)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SnapshotRoundTrip(benchmark::State& state)
{
    ModelFolder folder(static_cast<int>(state.range(0)));
    auto engine = OpenLoaded(folder);
    for (auto _ : state) {
        engine->SaveSnapshot(kDialogKey, 0);
        engine->SetCurrentElement(2, 3, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
        benchmark::DoNotOptimize(engine->RestoreSnapshot(kDialogKey));
    }
    state.counters["functions"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SnapshotRoundTrip)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
