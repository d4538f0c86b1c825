// A printer of the installed driver with the converter of its line
// (ConvDev::CConvDevInk, CConvDevPage or CConvDevLIJ) over the companions a
// ConverterRig loads; stamp functions reach a recording stamp converter. The
// line's own steps (one function, the header builder, the final pass, the
// overrides) are open to tests through LineAccess.
#pragma once

#include <memory>

#include "datamgr/ConvDevInk.h"
#include "datamgr/ConvDevLIJ.h"
#include "datamgr/ConvDevPage.h"
#include "tests/datamgr/ConverterRig.h"

namespace zq::test {

class LineAccess {
public:
    virtual ~LineAccess() = default;
    virtual BYTE* Image() = 0;
    virtual BYTE* Property() = 0;
    virtual int Write(DWORD functionId, int defaults) = 0;
    virtual int Read(DWORD functionId) = 0;
    virtual int WriteProperty(BYTE* record, DWORD functionId) = 0;
    virtual int ReadProperty(const BYTE* record, DWORD functionId) = 0;
    virtual int Header(int mode) = 0;
    virtual int Finish(int privateInput, const BYTE* input, DWORD inputSize) = 0;
    virtual int Overrides() = 0;
};

template <typename Line>
class OpenLine : public Line, public LineAccess {
public:
    using Line::Line;
    BYTE* Image() override { return Line::DevmodeImage(); }
    BYTE* Property() override { return Line::PropertyImage(); }
    int Write(DWORD functionId, int defaults) override { return Line::ConvertUICoreToZQDEVMODE(functionId, defaults); }
    int Read(DWORD functionId) override { return Line::ConvertZQDEVMODEToUICore(functionId, 0); }
    int WriteProperty(BYTE* record, DWORD functionId) override
    {
        return Line::ConvertUICoreToZQPROPERTY(record, ConvDev::kPropertySize, functionId, 0);
    }
    int ReadProperty(const BYTE* record, DWORD functionId) override
    {
        return Line::ConvertZQPROPERTYToUICore(record, ConvDev::kPropertySize, functionId, 0);
    }
    int Header(int mode) override { return Line::BuildDEVMODEHeader(mode); }
    int Finish(int privateInput, const BYTE* input, DWORD inputSize) override
    {
        return Line::FinishDEVMODE(privateInput, input, inputSize);
    }
    int Overrides() override { return Line::ApplyRegistryOverrides(); }
};

class LineRig {
public:
    LineRig(const DriverInstallation& driver, DriverLine line) : base(driver, line) {}

    // Loads the companions (once) and initialises a new line converter.
    bool Open(const RigOptions& options = {})
    {
        if (!base.engine && !base.Load()) {
            return false;
        }
        Make();
        return converter->Initialize(base.Printer(), options.mode, options.devmode, options.devmodeSize,
                                     options.property, options.propertySize, base.Companions(), options.language) != 0;
    }

    UICore::CUICore& Engine() { return *base.engine; }
    DWORD TypeOf(DWORD functionId) { return base.engine->GetFunctionType(functionId); }
    // Sets a function through the converter's value access; true when set.
    bool Set(DWORD functionId, LONG value)
    {
        return converter->SetSettingValue(functionId, TypeOf(functionId), value, static_cast<double>(value), 0, 0) != 0;
    }
    LONG Value(DWORD functionId)
    {
        LONG value = -1;
        double ignored = 0;
        converter->GetSettingValue(functionId, TypeOf(functionId), &value, &ignored, 0, 0);
        return value;
    }
    // The work image reset to the cached default DEVMODE.
    BYTE* FreshImage()
    {
        converter->GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(access->Image()), ConvDev::kDevModeSize, 0);
        return access->Image();
    }

    ConverterRig base;
    std::unique_ptr<ConvDev::CConvDevCommon> converter;
    LineAccess* access = nullptr;
    std::shared_ptr<StampLog> stamps = std::make_shared<StampLog>();

private:
    template <typename Line>
    void MakeLine()
    {
        auto log = stamps;
        auto line = std::make_unique<OpenLine<Line>>([log] { return std::make_unique<RecordingConvStamp>(log); });
        access = line.get();
        converter = std::move(line);
    }
    void Make()
    {
        switch (base.Line()) {
        case DriverLine::Ink: MakeLine<ConvDev::CConvDevInk>(); break;
        case DriverLine::UnivLIJ: MakeLine<ConvDev::CConvDevLIJ>(); break;
        default: MakeLine<ConvDev::CConvDevPage>(); break;
        }
    }
};

} // namespace zq::test
