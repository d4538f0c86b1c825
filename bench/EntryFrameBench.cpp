// The entry frame's own cost per call: a traced DrvDeviceCapabilities of the
// printer interface module that answers a constant at once (DC_SIZE: the
// implementation object makes no data manager), so that what is measured is
// the frame: the entry object, the trace check of TraceMode in the settings
// store and the performance-log switch of the printer. The store holds 10,000 other values, as the store
// benchmark's does. The goal is at most 20 microseconds a call.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/LargeStore.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/TraceLog.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr WORD kDcSize = 8;

using CapabilitiesFn = DWORD (*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

HANDLE AddPrinter()
{
    DRIVER_INFO_2W driver{};
    driver.pName = const_cast<LPWSTR>(u"Entry Bench Driver");
    AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Entry Bench");
    info.pDriverName = driver.pName;
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (printer == nullptr)
        throw std::runtime_error("cannot add the benchmark printer");
    const DWORD off = 0;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQPerformanceLog"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&off)), sizeof(off));
    return printer;
}

// A machine set up earlier: its store and registry files were written long
// before the calls measured.
void AgeMachineFiles()
{
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const std::filesystem::path machine = zq::ConfiguredSystemRoot() / ".machine";
    for (const std::filesystem::path& file : {zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\ZQAUDL02.AUD"),
                                              machine / "registry.db", machine / "registry.db-wal"}) {
        std::error_code ec;
        std::filesystem::last_write_time(file, hourAgo, ec);
    }
}

// The module as the spooler loads it, with its own copies of the services.
struct Module {
    void* handle = dlopen(ZQ_BUILD_LIB_DIR "/libZQUnivDDI64.so", RTLD_NOW | RTLD_LOCAL);
    CapabilitiesFn capabilities = handle ? reinterpret_cast<CapabilitiesFn>(dlsym(handle, "DrvDeviceCapabilities"))
                                         : nullptr;
    ~Module()
    {
        if (handle)
            dlclose(handle);
    }
};

void BM_TracedDeviceCapabilities(benchmark::State& state)
{
    zq::test::ScopedSystemRoot root;
    // TraceMode 0 behind 10,000 other values: tracing is checked and stays off.
    zq::bench::WriteLargeStore(0);
    HANDLE printer = AddPrinter();
    AgeMachineFiles();
    Module module;
    if (!module.capabilities) {
        state.SkipWithError("the printer interface module does not load");
        return;
    }
    WCHAR device[] = u"Entry Bench";
    for (auto _ : state)
        benchmark::DoNotOptimize(module.capabilities(printer, device, kDcSize, nullptr, nullptr));
    ClosePrinter(printer);
}
BENCHMARK(BM_TracedDeviceCapabilities)->Unit(benchmark::kMicrosecond);

} // namespace
