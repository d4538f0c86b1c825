// Registry and printer-data speed: the driver reads printer data and registry
// values on nearly every call.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kManyValues = 10000;

// Widens the name one char at a time, which is enough because it holds only ASCII: 7 gives Value7.
std::u16string ValueName(int i)
{
    std::string n = "Value" + std::to_string(i);
    return std::u16string(n.begin(), n.end());
}

// A fresh machine with one key of 10,000 values, shared by the read benchmarks.
struct BigKey {
    // Declared first, so the root exists before the constructor creates the key and outlives the
    // RegCloseKey in the destructor.
    zq::test::ScopedSystemRoot root;
    HKEY key = nullptr;
    BigKey()
    {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIX\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        for (int i = 0; i < kManyValues; ++i) {
            DWORD v = static_cast<DWORD>(i);
            RegSetValueExW(key, ValueName(i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        }
    }
    ~BigKey() { RegCloseKey(key); }
};

BigKey& SharedBigKey()
{
    // Built on the first call and never deleted, so the 10,000 writes happen once per process,
    // however often the library reruns a benchmark, and ~BigKey does not run for it.
    static auto* big = new BigKey();
    return *big;
}

void BM_ReadOneOfTenThousandValues(benchmark::State& state)
{
    BigKey& big = SharedBigKey();
    // Picks Value5000, from the middle of the insertion order, and builds the name outside the
    // timed loop.
    std::u16string name = ValueName(kManyValues / 2);
    for (auto _ : state) {
        DWORD value = 0, size = sizeof value;
        LSTATUS rc = RegQueryValueExW(big.key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadOneOfTenThousandValues);

void BM_OpenAndReadByPath(benchmark::State& state)
{
    // Called only for its effect: the key must exist even when this benchmark is the first or only
    // one to run.
    SharedBigKey();
    std::u16string name = ValueName(7);
    for (auto _ : state) {
        DWORD value = 0, size = sizeof value;
        // Takes the path from the root on each pass, so the cost of finding the key is timed along
        // with the read, unlike the benchmark above, which holds an open handle.
        LSTATUS rc = RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIX\\Bench", name.c_str(), RRF_RT_REG_DWORD,
                                  nullptr, &value, &size);
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_OpenAndReadByPath);

void BM_WriteValue(benchmark::State& state)
{
    zq::test::ScopedSystemRoot root;
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIX\\Writes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    DWORD i = 0;
    for (auto _ : state) {
        ++i;
        // The names cycle through Value0 to Value99, so the key stops growing at 100 values: pass
        // 101 writes Value1 again, with 101 as its data. From there on each write replaces an
        // existing value.
        LSTATUS rc = RegSetValueExW(key, ValueName(static_cast<int>(i % 100)).c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&i), sizeof i);
        benchmark::DoNotOptimize(rc);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_WriteValue);

void BM_GetPrinterData(benchmark::State& state)
{
    zq::test::ScopedSystemRoot root;
    DRIVER_INFO_2W d{};
    d.pName = const_cast<LPWSTR>(u"Drv");
    // The driver goes in before the printer, because AddPrinterW refers to it by name.
    AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Bench");
    info.pDriverName = const_cast<LPWSTR>(u"Drv");
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    DWORD one = 1;
    // Stored before the loop so that the timed reads find a value; the 4 is the size of the DWORD.
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"TraceMode"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4);
    for (auto _ : state) {
        DWORD value = 0, type = 0, needed = 0;
        DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(u"TraceMode"), &type, reinterpret_cast<LPBYTE>(&value),
                                   sizeof value, &needed);
        benchmark::DoNotOptimize(rc);
    }
    ClosePrinter(printer);
}
BENCHMARK(BM_GetPrinterData);

} // namespace
