// The installed test driver's ink and page printers behind the PrintTicket
// provider: every data holder gets a converter rig of the printer's line
// (the test line converter over the line's sample model, the settings store,
// the validating engine and the summaries) as its data manager, until the
// product-line data managers exist. There are no UI resources. For the
// tests, the fuzz target and the benchmark; it needs a fresh system root.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "printticket/PTConvDevAdapter.h"
#include "printticket/PTDataManagerAccess.h"
#include "tests/datamgr/ConverterRig.h"

namespace zq::test {

class RigDataManager : public PTProvider::IPTDataManagerAccess {
public:
    RigDataManager(const DriverInstallation& driver, DriverLine line) : rig_(driver, line) {}
    bool Open()
    {
        if (!rig_.Open())
            return false;
        converter_.emplace(*rig_.converter);
        return true;
    }

    HANDLE GetPrinterHandle() override { return rig_.Printer(); }
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return rig_.PrinterInfo(); }
    IAUDFCtrl* GetAUDFController() override { return rig_.store.get(); }
    UICore::CUICore* GetUICore() override { return rig_.engine.get(); }
    IUIResource* GetLightUIResource() override { return nullptr; }
    PTProvider::IPTConvDev* GetConvDev() override { return converter_ ? &*converter_ : nullptr; }
    DWORD GetUIInfoFirstValue() override { return rig_.uiInfo ? rig_.uiInfo->InstallDMFields() : 0; }
    BOOL IsPTUserNameEnabled() override { return TRUE; }
    LONG GetItemValue(DWORD functionId) override
    {
        UICore::CUICore* engine = rig_.engine.get();
        LONG value = 0;
        if (engine && engine->GetFunctionType(functionId) == UICore::FunctionValueType::Integer) {
            engine->GetIntValue(functionId, &value, nullptr, nullptr, 0);
            return value;
        }
        DWORD eid = 0;
        if (engine)
            engine->GetCurrentElementId(functionId, &eid, 0);
        return static_cast<LONG>(eid);
    }

    ConvDev::CConvDevCommon& Converter() { return *rig_.converter; }

private:
    // Declared first: the adapter goes before the converter it points at.
    ConverterRig rig_;
    std::optional<PTProvider::CPTConvDevAdapter> converter_;
};

class SamplePrinters {
public:
    bool Ready() const { return driver_.Ready(); }
    HANDLE Printer(DriverLine line) const { return driver_.Printer(line); }

    // A data manager of the printer's own line, whatever line the holder
    // chose (the sample printers carry no device-property record).
    std::unique_ptr<RigDataManager> Open(HANDLE printer) const
    {
        const DriverLine line = printer == driver_.Printer(DriverLine::Ink) ? DriverLine::Ink : DriverLine::Page;
        auto manager = std::make_unique<RigDataManager>(driver_, line);
        return manager->Open() ? std::move(manager) : nullptr;
    }

    PTProvider::PTDataManagerMaker Maker() const
    {
        return
            [this](HANDLE printer, int) -> std::unique_ptr<PTProvider::IPTDataManagerAccess> { return Open(printer); };
    }

private:
    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

} // namespace zq::test
