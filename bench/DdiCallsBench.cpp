// Cold calls of the printer interface entry as the spooler and applications
// make them, each against the cold build of the same printer's settings
// engine (the compiled model cache is removed before every call, so that
// each call reads the model as a first call does): DrvConvertDevMode with
// CDM_CONVERT and CDM_DRIVER_DEFAULT, and DrvDeviceCapabilities with DC_PAPERS
// over a DEVMODE, DC_PAPERNAMES, DC_COPIES (the light engine) and DC_SIZE
// (no model at all), SimpleDocumentProperties (DrvDocumentPropertySheets
// without a sheet, DM_IN_BUFFER | DM_COPY), the DEVMODE a device context is
// made with (DrvDocumentEvent CreateDCPre and its CreateDCPost), and the
// opening of the document property sheet up to its first page (a user waits
// for it at every opening; a report). Aims: CDM_CONVERT and DC_PAPERS within 2x of the engine
// build, DC_COPIES at most 0.7x of DC_PAPERS, DC_SIZE below 0.01x, CreateDCPre
// within 1.2x of CDM_CONVERT (device contexts are made often),
// SimpleDocumentProperties within 1.1x of CDM_CONVERT (both merge the
// caller's DEVMODE into the printer's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ddi/ZQUnivDDI.h"
#include "platform/SystemRoot.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "services/FilePathManagerInk.h"
#include "settings/UICoreDataValidater.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::DriverInstallation;
using zq::test::DriverLine;

constexpr DWORD kPrivateSize = 4080;

// A machine set up earlier: its store and registry files were written long
// before the calls measured, as on an installed system.
void AgeMachineFiles()
{
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const std::filesystem::path machine = zq::ConfiguredSystemRoot() / ".machine";
    for (const std::filesystem::path& file : {zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\ZQAUDL02.AUD"),
                                              machine / "registry.db", machine / "registry.db-wal"}) {
        std::error_code ignored;
        std::filesystem::last_write_time(file, hourAgo, ignored);
    }
}

struct InkPrinter {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    std::u16string name = DriverInstallation::PrinterName(DriverLine::Ink);
    std::vector<BYTE> devMode = std::vector<BYTE>(kPrivateSize);

    InkPrinter()
    {
        namespace fs = std::filesystem;
        if (!driver.Ready())
            throw std::runtime_error(driver.Error());
        // The settings store, language and UI resource modules the data
        // managers load by path (the paper names come from the latter).
        if (!driver.InstallDataManagerModules())
            throw std::runtime_error(driver.Error());
        LONG needed = kPrivateSize;
        DDI::CZQUnivDDI entry;
        if (!entry.ConvertDevMode(name.data(), nullptr, DevMode(), &needed, CDM_DRIVER_DEFAULT))
            throw std::runtime_error("the ink printer gives no default DEVMODE");
        AgeMachineFiles();
    }
    DEVMODEW* DevMode() { return reinterpret_cast<DEVMODEW*>(devMode.data()); }
    HANDLE Printer() const { return driver.Printer(DriverLine::Ink); }
};

// Every call reads the model as the first call after installation does.
void DropModelCache(benchmark::State& state)
{
    state.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove_all(DriverInstallation::DataFolder() / "ConvBinData", ignored);
    state.ResumeTiming();
}

void BM_EngineBuild(benchmark::State& state)
{
    InkPrinter printer;
    FileUtil::CFilePathManagerInk paths;
    const std::u16string ini = DriverInstallation::IniPath();
    if (!paths.Initialize(zq::test::kDriverName, ini.c_str(), nullptr, 0)) {
        state.SkipWithError("no path manager");
        return;
    }
    for (auto _ : state) {
        DropModelCache(state);
        UICore::CUICoreDataValidater engine;
        if (engine.Initialize(printer.Printer(), &paths, nullptr, nullptr, 0, u'W', 0) != S_OK) {
            state.SkipWithError("the ink model did not load");
            break;
        }
        benchmark::DoNotOptimize(engine);
    }
}
BENCHMARK(BM_EngineBuild)->Unit(benchmark::kMicrosecond);

void BM_ConvertDevMode(benchmark::State& state)
{
    InkPrinter printer;
    std::vector<BYTE> output(kPrivateSize);
    for (auto _ : state) {
        DropModelCache(state);
        auto* out = reinterpret_cast<DEVMODEW*>(output.data());
        out->dmSize = 220;
        out->dmDriverExtra = kPrivateSize - 220;
        LONG needed = 0;
        DDI::CZQUnivDDI entry;
        if (!entry.ConvertDevMode(printer.name.data(), printer.DevMode(), out, &needed, CDM_CONVERT)) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
}
BENCHMARK(BM_ConvertDevMode)->Unit(benchmark::kMicrosecond);

void BM_DriverDefault(benchmark::State& state)
{
    InkPrinter printer;
    std::vector<BYTE> output(kPrivateSize);
    for (auto _ : state) {
        DropModelCache(state);
        AgeMachineFiles();
        LONG needed = kPrivateSize;
        DDI::CZQUnivDDI entry;
        if (!entry.ConvertDevMode(printer.name.data(), nullptr, reinterpret_cast<DEVMODEW*>(output.data()), &needed,
                                  CDM_DRIVER_DEFAULT)) {
            state.SkipWithError("the default DEVMODE failed");
            break;
        }
    }
}
BENCHMARK(BM_DriverDefault)->Unit(benchmark::kMicrosecond);

// One capability: arg 0 DC_PAPERS with the printer's DEVMODE, 1 DC_PAPERNAMES,
// 2 DC_COPIES, 3 DC_SIZE.
void BM_Capability(benchmark::State& state)
{
    InkPrinter printer;
    const struct {
        WORD index;
        bool withDevMode;
        std::size_t entryBytes;
    } kinds[] = {{DC_PAPERS, true, 2}, {DC_PAPERNAMES, false, 128}, {DC_COPIES, false, 0}, {DC_SIZE, false, 0}};
    const auto& kind = kinds[state.range(0)];
    std::vector<BYTE> output(64 * 128);
    DEVMODEW* devMode = kind.withDevMode ? printer.DevMode() : nullptr;
    for (auto _ : state) {
        DropModelCache(state);
        DDI::CZQUnivDDI entry;
        const DWORD answer = entry.DeviceCapabilities(printer.Printer(), nullptr, kind.index,
                                                      kind.entryBytes ? output.data() : nullptr, devMode);
        if (answer == static_cast<DWORD>(-1)) {
            state.SkipWithError("the capability failed");
            break;
        }
    }
}
BENCHMARK(BM_Capability)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_CreateDCPre(benchmark::State& state)
{
    InkPrinter printer;
    DOCEVENT_CREATEDCPRE create{nullptr, printer.name.data(), printer.DevMode(), FALSE};
    for (auto _ : state) {
        DropModelCache(state);
        DEVMODEW* made = nullptr;
        DDI::CZQUnivDDI entry;
        if (entry.DocumentEvent(printer.Printer(), nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(create), &create,
                                sizeof(made), &made) != DOCUMENTEVENT_SUCCESS) {
            state.SkipWithError("CreateDCPre failed");
            break;
        }
        entry.DocumentEvent(printer.Printer(), nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof(made), &made, 0, nullptr);
    }
}
BENCHMARK(BM_CreateDCPre)->Unit(benchmark::kMicrosecond);

void BM_SimpleDocumentProperties(benchmark::State& state)
{
    InkPrinter printer;
    std::vector<BYTE> output(kPrivateSize);
    for (auto _ : state) {
        DropModelCache(state);
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = printer.Printer();
        header.pszPrinterName = printer.name.data();
        header.pdmIn = printer.DevMode();
        header.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
        header.cbOut = kPrivateSize;
        header.fMode = DM_IN_BUFFER | DM_COPY;
        DDI::CZQUnivDDI entry;
        if (entry.DocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)) != 1) {
            state.SkipWithError("SimpleDocumentProperties failed");
            break;
        }
    }
}
BENCHMARK(BM_SimpleDocumentProperties)->Unit(benchmark::kMicrosecond);

// The sheet function the common property sheet calls, a fresh entry for
// each call as the export makes it.
LONG DocumentSheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    DDI::CZQUnivDDI entry;
    return entry.DocumentPropertySheets(info, lParam);
}

// The printing preferences opened over the printer's DEVMODE; the user
// cancels as soon as the first page is shown (its WM_INITDIALOG has run).
void BM_OpenDocumentSheet(benchmark::State& state)
{
    namespace fs = std::filesystem;
    InkPrinter printer;
    const fs::path folder = DriverInstallation::DriverFolder();
    // The sheets' UI manager needs the help module; the pages come from the
    // style template.
    fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqhelpm.so", folder / "ZQHELPM.DLL",
                  fs::copy_options::overwrite_existing);
    for (const char* name : {"ZQHELPRES.DLL", "ZQHELPRES_1033.DLL"})
        zq::test::WriteFileBytes(folder / name, "help resources");
    fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                  fs::copy_options::overwrite_existing);
    std::vector<BYTE> output(kPrivateSize);
    for (auto _ : state) {
        DropModelCache(state);
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = printer.Printer();
        header.pszPrinterName = printer.name.data();
        header.pdmIn = printer.DevMode();
        header.pdmOut = reinterpret_cast<DEVMODEW*>(output.data());
        header.cbOut = kPrivateSize;
        header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT;
        zq::ui::QueuePropertySheetScript([](HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); });
        DWORD result = 0;
        if (CommonPropertySheetUIW(nullptr, DocumentSheets, reinterpret_cast<LPARAM>(&header), &result) !=
            CPSUI_CANCEL) {
            state.SkipWithError("the document sheet did not open");
            break;
        }
    }
}
BENCHMARK(BM_OpenDocumentSheet)->Unit(benchmark::kMicrosecond);

} // namespace
