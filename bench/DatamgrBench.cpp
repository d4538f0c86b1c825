// The converter's share of a DEVMODE conversion on the driver's page model:
// a converter initialised over a built engine (building its default DEVMODE)
// and one merge of the page model's private DEVMODE, against the build of
// the engine itself on the same model. A DEVMODE conversion of the printer
// interface is the two together. The engine reads the compiled model cache
// that its first build writes, as an installed printer's engine does.
//
// A cold default DEVMODE of each line: a run-time-line data manager made and
// initialised for the line's printer, its engine built (from the compiled
// model cache) and its converter building the default DEVMODE, against the
// page model's build-up above.
//
// The cost of the stamp binding: the engine built and a run of settings
// changed, with the data manager's binding and stamp manager attached
// (argument 1) against without (argument 0).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "datamgr/CoreStampPage.h"
#include "datamgr/DataManagerFactories.h"
#include "datamgr/DataManagerUniv.h"
#include "stamp/StampManager.h"
#include "tests/datamgr/ConverterRig.h"

namespace {

using zq::test::ConverterRig;
using zq::test::DriverLine;

struct PagePrinter {
    zq::test::ScopedSystemRoot root;
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    ConverterRig rig{driver, DriverLine::Page};
    std::vector<BYTE> record;

    PagePrinter()
    {
        // A first engine writes the compiled model cache that the rig's
        // engine then reads.
        rig.openFlags = 0;
        ConverterRig writer{driver, DriverLine::Page};
        writer.openFlags = 0;
        if (!driver.Ready() || !writer.Load() || !rig.Open()) {
            throw std::runtime_error("the page printer cannot be set up");
        }
        const BYTE* defaults = rig.converter->CachedDefaultDEVMODE();
        record.assign(defaults, defaults + ConvDev::kDevModeSize);
    }
};

void BM_PageModelBuildUp(benchmark::State& state)
{
    PagePrinter printer;
    for (auto _ : state) {
        auto engine = std::make_unique<UICore::CUICoreDataValidater>();
        if (engine->Initialize(printer.rig.Printer(), printer.rig.paths.get(), nullptr, nullptr, 0, u'W', 0) != S_OK) {
            state.SkipWithError("the page model did not load");
            break;
        }
        benchmark::DoNotOptimize(engine);
    }
}
BENCHMARK(BM_PageModelBuildUp)->Unit(benchmark::kMicrosecond);

// Settings a user changes in a sheet: ordinary ones and those of the page
// model's stamp slot.
struct SettingChange {
    DWORD functionId;
    DWORD value;
};
constexpr SettingChange kListChanges[] = {{6, 1}, {9, 13}, {411, 1}, {439, 1}, {439, 2}, {6, 2}, {9, 9}, {411, 0}};
constexpr DWORD kCopies = 14;
constexpr DWORD kStampText = 412;

bool ApplyChanges(UICore::CUICore& engine)
{
    for (const SettingChange& change : kListChanges) {
        if (engine.SetCurrentElement(change.functionId, change.value, nullptr, 0, 1, 0, 1, nullptr, 0, 0) != S_OK) {
            return false;
        }
    }
    return engine.SetIntValue(kCopies, 3, nullptr, 0) == S_OK &&
           engine.SetStringValue(kStampText, u"CONFIDENTIAL", 13, nullptr, 0) == S_OK;
}

void BM_PageModelBuildUpAndSets(benchmark::State& state)
{
    PagePrinter printer;
    const bool bound = state.range(0) != 0;
    for (auto _ : state) {
        auto engine = std::make_unique<UICore::CUICoreDataValidater>();
        if (engine->Initialize(printer.rig.Printer(), printer.rig.paths.get(), nullptr, nullptr, 0, u'W', 0) != S_OK) {
            state.SkipWithError("the page model did not load");
            break;
        }
        std::unique_ptr<Stamp::CStampManager> slot1;
        std::unique_ptr<ConvDev::CCoreStampPage> binding;
        if (bound) {
            slot1 = std::make_unique<Stamp::CStampManager>(1);
            binding = std::make_unique<ConvDev::CCoreStampPage>(0);
            binding->Attach(engine.get(), nullptr, slot1.get());
        }
        if (!ApplyChanges(*engine)) {
            state.SkipWithError("a change was refused");
            break;
        }
        engine->SetCoreStamp(nullptr);
        benchmark::DoNotOptimize(engine);
    }
}
BENCHMARK(BM_PageModelBuildUpAndSets)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ConverterInitializeAndMerge(benchmark::State& state)
{
    PagePrinter printer;
    std::vector<BYTE> output(ConvDev::kDevModeSize, 0);
    for (auto _ : state) {
        zq::test::TestConvDevLine converter(ConvDev::ProductLine::Page);
        if (converter.Initialize(printer.rig.Printer(), ConvDev::kConvModeDefault, nullptr, 0, nullptr, 0,
                                 printer.rig.Companions(), nullptr) == 0 ||
            converter.MergeDEVMODE(reinterpret_cast<const DEVMODEW*>(printer.record.data()), ConvDev::kDevModeSize,
                                   reinterpret_cast<DEVMODEW*>(output.data()), ConvDev::kDevModeSize) == 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_ConverterInitializeAndMerge)->Unit(benchmark::kMicrosecond);

// The installed driver with the store library and language module the data
// manager loads by path, and the compiled model cache of the line written.
struct LinePrinter {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    DriverLine line;

    explicit LinePrinter(DriverLine printerLine) : line(printerLine)
    {
        namespace fs = std::filesystem;
        if (!driver.Ready()) {
            throw std::runtime_error("the driver cannot be installed");
        }
        const fs::path folder = zq::test::DriverInstallation::DriverFolder();
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqaudf.so", folder / "libZQAUDF01.so");
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqlmw.so", folder / "libZQLMW.so");
        std::vector<BYTE> record(ConvDev::kDevModeSize, 0);
        if (!DefaultDevmode(record)) {
            throw std::runtime_error("the line's default DEVMODE cannot be built");
        }
    }
    int ProductLine() const
    {
        switch (line) {
        case DriverLine::Ink: return DataMgr::kProductLineInk;
        case DriverLine::UnivLIJ: return DataMgr::kProductLineUnivLIJ;
        default: return DataMgr::kProductLinePage;
        }
    }
    bool DefaultDevmode(std::vector<BYTE>& record)
    {
        auto manager = DataMgr::MakeDataManagerUniv(ProductLine());
        if (!manager || manager->Initialize(driver.Printer(line), DataMgr::kCallerOther, nullptr, nullptr, 0, 0,
                                            nullptr, 0, 0) == 0) {
            return false;
        }
        ConvDev::IConvDev* converter = manager->GetConvDev();
        return converter != nullptr &&
               converter->GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize, 0) == 1;
    }
};

void BM_UnivColdDefaultDevmode(benchmark::State& state)
{
    LinePrinter printer(static_cast<DriverLine>(state.range(0)));
    std::vector<BYTE> record(ConvDev::kDevModeSize, 0);
    for (auto _ : state) {
        if (!printer.DefaultDevmode(record)) {
            state.SkipWithError("the default DEVMODE was not built");
            break;
        }
        benchmark::DoNotOptimize(record.data());
    }
}
BENCHMARK(BM_UnivColdDefaultDevmode)
    ->ArgName("line")
    ->Arg(static_cast<int>(DriverLine::Ink))
    ->Arg(static_cast<int>(DriverLine::Page))
    ->Arg(static_cast<int>(DriverLine::UnivLIJ))
    ->Unit(benchmark::kMicrosecond);

} // namespace
