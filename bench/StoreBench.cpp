// Reading one value from a store of 10,000 values: the cost every traced
// driver call pays to learn TraceMode.
#include "bench/LargeStore.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AudFileStore.h"
#include "services/AudStoreData.h"
#include "services/TraceLog.h"
#include "tests/support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Keys are numbered 0 to 99, so the "Driver 99" searched for below is the last key created.
// Lowering this count without changing that name would time a failed search.
constexpr int kKeys = 100;
constexpr int kValuesPerKey = 100;

void BM_ReadTraceModeFromLargeStore(benchmark::State& state)
{
    zq::test::ScopedSystemRoot root;
    zq::bench::WriteLargeStore(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTraceMode());
    // Tested after the timed loop, so the check adds nothing to the measured time, yet a run that
    // read some other value is reported as an error.
    if (GetTraceMode() != 1)
        state.SkipWithError("TraceMode not read");
}
BENCHMARK(BM_ReadTraceModeFromLargeStore);

void BM_SearchKeyInMemory(benchmark::State& state)
{
    AUDF::CAudStoreData data;
    std::size_t key = 0;
    bool created = false;
    for (int k = 0; k < kKeys; ++k) {
        data.CreateKey((u"SOFTWARE\\ORVIX\\Driver " + zq::Utf8ToWide(std::to_string(k))).c_str(), key, created);
        for (int v = 0; v < kValuesPerKey; ++v) {
            const DWORD value = static_cast<DWORD>(v);
            data.SetValue(key, u"Value" + zq::Utf8ToWide(std::to_string(v)), REG_DWORD,
                          reinterpret_cast<const BYTE*>(&value), sizeof(value));
        }
    }
    // The fill above stays outside the timing; each round measures one key search followed by one
    // value query on the key it found.
    for (auto _ : state) {
        std::size_t found = 0;
        benchmark::DoNotOptimize(data.SearchKey(u"SOFTWARE\\ORVIX\\Driver 99", found));
        DWORD value = 0;
        // Set again each round because QueryValue receives its address.
        DWORD size = sizeof(value);
        benchmark::DoNotOptimize(data.QueryValue(found, u"Value0", nullptr, reinterpret_cast<BYTE*>(&value), &size));
    }
}
BENCHMARK(BM_SearchKeyInMemory);

} // namespace
