// The converter's share of a DEVMODE conversion on the driver's page model:
// a converter initialised over a built engine (building its default DEVMODE)
// and one merge of the page model's private DEVMODE, against the build of
// the engine itself on the same model. A DEVMODE conversion of the printer
// interface is the two together. The engine reads the compiled model cache
// that its first build writes, as an installed printer's engine does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/datamgr/ConverterRig.h"

namespace {

using zq::test::ConverterRig;
using zq::test::DriverLine;

struct PagePrinter {
    zq::test::ScopedSystemRoot root;
    zq::test::DriverInstallation driver{std::filesystem::path(ZQ_TEST_DATA_DIR) / "driver"};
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

} // namespace
