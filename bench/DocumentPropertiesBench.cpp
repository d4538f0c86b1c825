// A cold SimpleDocumentProperties (DrvDocumentPropertySheets without a sheet,
// DM_IN_BUFFER | DM_COPY) against a cold DrvConvertDevMode CDM_CONVERT of
// the same printer and DEVMODE: both merge the caller's DEVMODE into the
// printer's, so the silent document path should cost what the conversion
// does (aim: within 1.1x). The compiled model cache is removed before every
// call, so that each call reads the model as a first call does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "ddi/ZQUnivDDI.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::DriverInstallation;
using zq::test::DriverLine;

constexpr DWORD kPrivateSize = 4080;

struct InkPrinter {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{std::filesystem::path(ZQ_TEST_DATA_DIR) / "driver"};
    std::u16string name = DriverInstallation::PrinterName(DriverLine::Ink);
    std::vector<BYTE> devMode = std::vector<BYTE>(kPrivateSize);
    std::vector<BYTE> output = std::vector<BYTE>(kPrivateSize);

    InkPrinter()
    {
        if (!driver.Ready() || !driver.InstallDataManagerModules())
            throw std::runtime_error(driver.Error());
        LONG needed = kPrivateSize;
        DDI::CZQUnivDDI entry;
        if (!entry.ConvertDevMode(name.data(), nullptr, DevMode(), &needed, CDM_DRIVER_DEFAULT))
            throw std::runtime_error("the ink printer gives no default DEVMODE");
    }
    DEVMODEW* DevMode() { return reinterpret_cast<DEVMODEW*>(devMode.data()); }
    DEVMODEW* Output() { return reinterpret_cast<DEVMODEW*>(output.data()); }
};

void DropModelCache(benchmark::State& state)
{
    state.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove_all(DriverInstallation::DataFolder() / "ConvBinData", ignored);
    state.ResumeTiming();
}

void BM_ConvertDevModeCold(benchmark::State& state)
{
    InkPrinter printer;
    for (auto _ : state) {
        DropModelCache(state);
        printer.Output()->dmSize = 220;
        printer.Output()->dmDriverExtra = kPrivateSize - 220;
        LONG needed = 0;
        DDI::CZQUnivDDI entry;
        if (!entry.ConvertDevMode(printer.name.data(), printer.DevMode(), printer.Output(), &needed, CDM_CONVERT)) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
}
BENCHMARK(BM_ConvertDevModeCold)->Unit(benchmark::kMicrosecond);

void BM_SimpleDocumentPropertiesCold(benchmark::State& state)
{
    InkPrinter printer;
    for (auto _ : state) {
        DropModelCache(state);
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = printer.driver.Printer(DriverLine::Ink);
        header.pszPrinterName = printer.name.data();
        header.pdmIn = printer.DevMode();
        header.pdmOut = printer.Output();
        header.cbOut = kPrivateSize;
        header.fMode = DM_IN_BUFFER | DM_COPY;
        DDI::CZQUnivDDI entry;
        if (entry.DocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)) != 1) {
            state.SkipWithError("SimpleDocumentProperties failed");
            break;
        }
    }
}
BENCHMARK(BM_SimpleDocumentPropertiesCold)->Unit(benchmark::kMicrosecond);

} // namespace
