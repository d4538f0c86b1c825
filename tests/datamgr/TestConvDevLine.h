// A line converter for tests, fuzzing and benchmarks until the product-line
// converters exist: it routes function ids as the line classes do (the
// common item map, the extra areas, the device-property items), builds the
// frame of its line's header and runs the common half of the final pass.
// Stamp functions reach the line's stamp converter, or a recording stand-in
// of it for the tests that look at what the converter asks.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "datamgr/ConvDevCommon.h"
#include "datamgr/ConvStampInk.h"
#include "datamgr/ConvStampPage.h"
#include "datamgr/CoreStampCommon.h"
#include "datamgr/DevmodeItemMap.h"
#include "datamgr/PrivateRecords.h"
#include "services/PrinterDataHelpers.h"
#include "settings/UICore.h"

namespace zq::test {

// What the stamp converter was asked.
struct StampCall {
    bool toSettings = false; // ConvertStampToUICore, else ConvertUICoreToStamp
    DWORD functionId = 0;
    // The pointer as passed, not a copy of the bytes. Compare it with an address, but do not read
    // through it once the caller's buffer is gone.
    const BYTE* record = nullptr;
    // The caller's size when converting to settings. The other direction receives no size, so
    // sizeof(Stamp::SStampSet) is noted there.
    DWORD size = 0;
    int defaults = 0;
};

// Calls stay in the order they arrived. Begins and ends are counted apart, so a test can see a
// begin without its end.
struct StampLog {
    std::vector<StampCall> calls;
    int begins = 0;
    int ends = 0;
};

// Answers success without touching the record or the settings. The log is shared because the
// converter is handed away as a unique_ptr, and the test still has to read the log after it is
// destroyed.
class RecordingConvStamp : public ConvDev::IConvStamp {
public:
    explicit RecordingConvStamp(std::shared_ptr<StampLog> log) : log_(std::move(log)) {}

    int ConvertStampToUICore(UICore::CUICore*, const BYTE* record, DWORD size, DWORD functionId, int defaults) override
    {
        log_->calls.push_back({true, functionId, record, size, defaults});
        return 1;
    }
    int ConvertUICoreToStamp(BYTE* record, UICore::CUICore*, DWORD functionId, int defaults) override
    {
        log_->calls.push_back({false, functionId, record, static_cast<DWORD>(sizeof(Stamp::SStampSet)), defaults});
        return 1;
    }
    void BeginConversion() override { ++log_->begins; }
    void EndConversion() override { ++log_->ends; }
    // No core stamp is made, so a caller that takes this path has to accept null.
    std::unique_ptr<ConvDev::CCoreStampCommon> CreateCoreStamp() override { return nullptr; }
    void ReleaseObject(std::unique_ptr<ConvDev::CCoreStampCommon>& object) override { object.reset(); }

private:
    std::shared_ptr<StampLog> log_;
};

enum class StampConversion { Line, Recording };

// Each conversion picks its route by function id: common ids first, then the extra areas, then a
// fallback for the rest. The order matters wherever both tests would accept an id.
class TestConvDevLine : public ConvDev::CConvDevCommon {
public:
    explicit TestConvDevLine(ConvDev::ProductLine line, StampConversion stampConverter = StampConversion::Line)
        : line_(line), stampConverter_(stampConverter)
    {
    }

    int CheckDEVMODE(const DEVMODEW* record, DWORD size) override
    {
        return ConvDev::CheckDEVMODEForLine(reinterpret_cast<const BYTE*>(record), size, line_);
    }
    std::unique_ptr<ConvDev::IConvStamp> CreateConvStamp() override
    {
        // Every recording converter made here writes into the same log, so calls add up over
        // several converters of one object.
        if (stampConverter_ == StampConversion::Recording) {
            return std::make_unique<RecordingConvStamp>(stamps);
        }
        if (line_ == ConvDev::ProductLine::Ink) {
            return std::make_unique<ConvDev::CConvStampInk>();
        }
        return std::make_unique<ConvDev::CConvStampPage>();
    }

    // The work images, for tests that look inside a pass.
    using ConvDev::CConvDevCommon::DevmodeImage;
    using ConvDev::CConvDevCommon::PropertyImage;

    // What the recording stand-in was asked.
    std::shared_ptr<StampLog> stamps = std::make_shared<StampLog>();
    // Function ids whose conversion into the DEVMODE fails, to show the
    // fall-back to the cached default.
    std::vector<DWORD> failingIds;

protected:
    // The bounds are inclusive: 200, 411 and 1200 are common, while 201, 410 and 481 are left to
    // the extra-area test.
    static bool IsCommonId(DWORD id) { return id <= 200 || (id >= 411 && id <= 480) || (id >= 801 && id <= 1200); }

    int ConvertUICoreToZQDEVMODE(DWORD id, int defaults) override
    {
        // Checked before any routing, so a listed id fails even if nothing would convert it. The
        // other directions ignore the list.
        if (std::find(failingIds.begin(), failingIds.end(), id) != failingIds.end()) {
            return 0;
        }
        if (IsCommonId(id)) {
            return ConvertUICoreItemToZQDEVMODE(DevmodeImage(), id, defaults);
        }
        // An id that neither route owns answers 1 and writes nothing, so it does not count as a
        // failure.
        return ConvDev::IsExtraAreaFunction(id) ? ConvertUICoreItemToExtraArea(DevmodeImage(), id, defaults) : 1;
    }
    int ConvertZQDEVMODEToUICore(DWORD id, int defaults) override
    {
        if (IsCommonId(id)) {
            return ConvertZQDEVMODEItemToUICore(DevmodeImage(), id, defaults);
        }
        return ConvDev::IsExtraAreaFunction(id) ? ConvertExtraAreaItemToUICore(DevmodeImage(), id, defaults) : 1;
    }
    int ConvertUICoreToZQPROPERTY(BYTE* record, DWORD size, DWORD id, int defaults) override
    {
        // The item functions below receive the record without its size, so a short buffer has to
        // be refused here.
        if (record == nullptr || size < ConvDev::kPropertySize) {
            return 0;
        }
        if (IsCommonId(id)) {
            return ConvertUICoreItemToZQPROPERTY(record, id, defaults);
        }
        return ConvDev::IsExtraAreaFunction(id) ? ConvertUICoreItemToPropertyExtraArea(record, id, defaults) : 1;
    }
    int ConvertUICoreToZQPROPERTY(DWORD id, int defaults) override
    {
        // Passes the object's own property image to the overload above, so both forms share one
        // routing.
        return ConvertUICoreToZQPROPERTY(PropertyImage(), ConvDev::kPropertySize, id, defaults);
    }
    int ConvertZQPROPERTYToUICore(const BYTE* record, DWORD size, DWORD id, int defaults) override
    {
        if (record == nullptr || size < ConvDev::kPropertySize) {
            return 0;
        }
        if (IsCommonId(id)) {
            return ConvertZQPROPERTYItemToUICore(record, id, defaults);
        }
        if (ConvDev::IsExtraAreaFunction(id)) {
            return ConvertPropertyExtraAreaItemToUICore(record, id, defaults);
        }
        // Unlike the DEVMODE direction, which leaves unowned ids alone, this one resets the
        // setting.
        return ResetOtherFunction(id, defaults);
    }
    int ConvertZQPROPERTYToUICore(DWORD id, int defaults) override
    {
        return ConvertZQPROPERTYToUICore(PropertyImage(), ConvDev::kPropertySize, id, defaults);
    }
    int BuildDEVMODEHeader(int mode) override
    {
        ConvDev::SHeaderBuildInput input;
        // Without complete input the method gives 0 before the header in the work image is
        // written.
        if (!MakeHeaderBuildInput(mode, &input)) {
            return 0;
        }
        return ConvDev::BuildDEVMODEHeader(DevmodeImage(), mode, line_, input);
    }
    int BuildPropertyHeader(int mode) override { return ConvDev::BuildPropertyHeader(PropertyImage(), mode); }
    int FinishDEVMODE(int privateInput, const BYTE* input, DWORD inputSize) override
    {
        return FinishCommonFields(DevmodeImage(), PropertyImage(), privateInput, input, inputSize);
    }
    int ApplyStoredDeviceProperty(int mode, const BYTE* record, DWORD size) override
    {
        // Declared outside the branch because record may point into it until the fold below is
        // done.
        std::vector<BYTE> stored(ConvDev::kPropertySize, 0);
        // The stored property is a substitute for mode 1 with no record from the caller. It is
        // taken only if the read returns 0 and the record passes CheckPROPERTY; otherwise record
        // stays null.
        if (mode == 1 && record == nullptr &&
            GetPrinterDataFixed(Printer(), u"ZQDeviceProperty", stored.data(), ConvDev::kPropertySize, nullptr) == 0 &&
            ConvDev::CheckPROPERTY(stored.data(), stored.size()) == ConvDev::kCheckValid) {
            record = stored.data();
            size = ConvDev::kPropertySize;
        }
        // Outside mode 1 a record is still passed on but marked as not given.
        const int given = mode == 1 && record != nullptr ? 1 : 0;
        const int folded = FoldDeviceProperty(DevmodeImage(), PropertyImage(), given, record, size);
        // The fold runs in every case, but mode 1 with neither a passed nor a stored record
        // reports 0 whatever the fold returned. Other modes return the fold's own result.
        return mode == 1 && given == 0 ? 0 : folded;
    }
    // Reads no registry and reports success, so results do not depend on the machine's overrides.
    int ApplyRegistryOverrides() override { return 1; }
    const char* TraceClassName() const override { return "ConvDev::CConvDevTest"; }

private:
    // Functions no converter owns: their model default, or element or value 0.
    int ResetOtherFunction(DWORD id, int defaults)
    {
        const DWORD type = Engine()->GetFunctionType(id);
        if (type == UICore::FunctionValueType::String) {
            // A string changes only when defaults is exactly 1; otherwise its current text stays
            // and the answer is still 1.
            return defaults == 1 ? SetSettingString(id, type, nullptr, 0, 1) : 1;
        }
        // Other types are always written, as a default or as 0. Any defaults value but 1 is passed
        // as 0, so 2 also gives element or value 0.
        return SetSettingValue(id, type, 0, 0.0, defaults == 1 ? 1 : 0, 0);
    }

    // Fixed at construction; it decides the DEVMODE check, the header and which stamp converter is
    // made.
    ConvDev::ProductLine line_;
    StampConversion stampConverter_;
};

} // namespace zq::test
