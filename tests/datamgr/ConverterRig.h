// One printer of the installed test driver with everything its converter
// works with: the line's path manager over the driver's data file, the
// settings store, the validating settings engine on the line's model, the
// logical-printer summary and the UI information of the line, the printer
// and driver information, and a test line converter over all of them.
#pragma once

#include <memory>
#include <vector>

#include "datamgr/LogPrinterInk.h"
#include "datamgr/LogPrinterLIJ.h"
#include "datamgr/LogPrinterPage.h"
#include "datamgr/UIInfoInk.h"
#include "datamgr/UIInfoPage.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "services/FilePathManagerUnivLIJ.h"
#include "services/PrinterDataHelpers.h"
#include "settings/ModelInfo.h"
#include "settings/UICoreDataValidater.h"
#include "tests/datamgr/TestConvDevLine.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

struct RigOptions {
    int mode = ConvDev::kConvModeDefault;
    const DEVMODEW* devmode = nullptr;
    DWORD devmodeSize = 0;
    const BYTE* property = nullptr;
    DWORD propertySize = 0;
    ConvDev::LanguageCallback language = nullptr;
    StampConversion stampConverter = StampConversion::Line;
};

class ConverterRig {
public:
    ConverterRig(const DriverInstallation& driver, DriverLine line) : line_(line), printer_(driver.Printer(line)) {}

    // Loads the engine and its companions (once) and initialises a new
    // converter over them; false when a step failed.
    bool Open(const RigOptions& options = {})
    {
        if (!engine && !Load()) {
            return false;
        }
        converter = std::make_unique<TestConvDevLine>(ProductLineOf(line_), options.stampConverter);
        return converter->Initialize(printer_, options.mode, options.devmode, options.devmodeSize, options.property,
                                     options.propertySize, Companions(), options.language) != 0;
    }

    ConvDev::SConvDevCompanions Companions() const
    {
        ConvDev::SConvDevCompanions c;
        c.printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.get());
        c.driverInfo = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo.data());
        c.paths = paths.get();
        c.store = store.get();
        c.engine = engine.get();
        c.summary = summary.get();
        c.uiInfo = uiInfo.get();
        return c;
    }

    HANDLE Printer() const { return printer_; }
    DriverLine Line() const { return line_; }
    static ConvDev::ProductLine ProductLineOf(DriverLine line)
    {
        switch (line) {
        case DriverLine::Ink: return ConvDev::ProductLine::Ink;
        case DriverLine::UnivLIJ: return ConvDev::ProductLine::UnivLIJ;
        default: return ConvDev::ProductLine::Page;
        }
    }
    // The printer information as the converter sees it; a test may point its
    // pDevMode at a record of its own.
    PRINTER_INFO_2W* PrinterInfo() { return reinterpret_cast<PRINTER_INFO_2W*>(printerInfo.get()); }

    std::unique_ptr<BYTE[]> printerInfo;
    std::vector<BYTE> driverInfo;
    std::unique_ptr<FileUtil::CFilePathManager> paths;
    std::unique_ptr<AUDF::CAUDFController> store;
    std::unique_ptr<UICore::CUICoreDataValidater> engine;
    std::unique_ptr<DataMgr::CLogPrinterCommon> summary;
    std::unique_ptr<DataMgr::CUIInfoCommon> uiInfo;
    std::unique_ptr<TestConvDevLine> converter;
    // The model-load flags of the engine; by default the compiled model cache
    // is not written.
    DWORD openFlags = UICore::ModelLoadFlags::NoCacheWrite;

    // Loads the engine and the companions without a converter.
    bool Load()
    {
        printerInfo.reset(GetPrinterInfoAlloc(printer_, 2));
        DWORD needed = 0;
        GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
        driverInfo.assign(needed, 0);
        if (!printerInfo || needed == 0 ||
            !GetPrinterDriverW(printer_, nullptr, 2, driverInfo.data(), needed, &needed)) {
            return false;
        }
        if (line_ == DriverLine::Ink) {
            paths = std::make_unique<FileUtil::CFilePathManagerInk>();
        } else if (line_ == DriverLine::UnivLIJ) {
            paths = std::make_unique<FileUtil::CFilePathManagerUnivLIJ>();
        } else {
            paths = std::make_unique<FileUtil::CFilePathManagerPage>();
        }
        const std::u16string ini = DriverInstallation::IniPath();
        if (paths->Initialize(nullptr, ini.c_str(), nullptr, FileUtil::kLocationInstalled) == 0) {
            return false;
        }
        store = std::make_unique<AUDF::CAUDFController>();
        if (!OpenStore()) {
            return false;
        }
        engine = std::make_unique<UICore::CUICoreDataValidater>();
        if (engine->Initialize(printer_, paths.get(), nullptr, nullptr, 0, u'W', openFlags) != S_OK) {
            engine.reset();
            return false;
        }
        if (line_ == DriverLine::Ink) {
            summary = std::make_unique<DataMgr::CLogPrinterInk>();
            uiInfo = std::make_unique<DataMgr::CUIInfoInk>();
        } else if (line_ == DriverLine::UnivLIJ) {
            summary = std::make_unique<DataMgr::CLogPrinterLIJ>();
            uiInfo = std::make_unique<DataMgr::CUIInfoInk>();
        } else {
            summary = std::make_unique<DataMgr::CLogPrinterPage>();
            uiInfo = std::make_unique<DataMgr::CUIInfoPage>();
        }
        return summary->BindAndLoad(engine.get()) != 0 && uiInfo->BindAndLoad(engine.get()) != 0;
    }

private:
    // The settings-store library of the build when the program knows where it
    // is, else the built-in store (which offers the basic operations only).
    bool OpenStore()
    {
#ifdef ZQ_BUILD_LIB_DIR
        const std::u16string library = zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so");
        return store->Initialize(kAUDFModeLibrary, printer_, library.c_str()) == S_OK;
#else
        return store->Initialize(kAUDFModeBuiltIn, printer_, nullptr) == S_OK;
#endif
    }

    ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverLine line_;
    HANDLE printer_;
};

} // namespace zq::test
