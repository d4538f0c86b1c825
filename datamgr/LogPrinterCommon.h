// The logical-printer summary: the model's LogPrinterData items (print
// speed, base resolution, capability words, printer type ...) read once from
// the settings engine and kept as plain values. The data manager makes the
// form of its product line and owns it; the converters, the per-user records,
// the message conditions and the UI read it.
#pragma once

#include <string>

#include "platform/WinTypes.h"
#include "services/LogPrinterSummary.h"

namespace UICore {
class CUICore;
}

namespace DataMgr {

// PrinterCapsCommon bits the rest of the system tests.
inline constexpr DWORD kCapsCommonInkLoaded = 0x20;
inline constexpr DWORD kCapsCommonRegionCode = 0x200000;

class CLogPrinterCommon : public ILogPrinterSummary {
public:
    CLogPrinterCommon() = default;
    CLogPrinterCommon(const CLogPrinterCommon&) = delete;
    CLogPrinterCommon& operator=(const CLogPrinterCommon&) = delete;
    ~CLogPrinterCommon() override = default;

    // The common form only keeps the engine (Bind); the line forms keep it,
    // load and remember the load's answer.
    virtual int BindAndLoad(UICore::CUICore* engine);
    // 1 when the pointer is not null and the last load succeeded.
    virtual int IsReady(const void* pointer) const;
    virtual int Load();
    DWORD GetLineCaps1() const override { return 0; }
    DWORD GetLineCaps2() const override { return 0; }
    virtual DWORD GetLineCaps5() const { return 0; }

    // Keeps the engine; 0 for none.
    int Bind(UICore::CUICore* engine);

    DWORD GetLaunchFlags() override { return capsCommon_; }
    DWORD GetPrinterType() const override { return printerType_; }
    DWORD GetPrinterCapsCommon() const override { return capsCommon_; }
    DWORD GetDefaultGamma() const override { return defaultGamma_; }
    BOOL GetInkEntry(DWORD slot, DWORD* id, DWORD* value, LPWSTR name, DWORD nameChars) override;

    LONG PrintRatePPM() const { return static_cast<LONG>(printRatePPM_); }
    LONG PrintRateUnit() const { return static_cast<LONG>(printRateUnit_); }
    LONG PrintRate() const { return static_cast<LONG>(printRate_); }
    DWORD BaseResolution() const { return baseResolution_; }
    DWORD PrinterType() const { return printerType_; }
    DWORD PrinterCapsCommon() const { return capsCommon_; }
    DWORD PrinterCapsCommon2() const { return capsCommon2_; }
    DWORD PrinterYears() const { return printerYears_; }
    DWORD DefaultGamma() const { return defaultGamma_; }
    DWORD CollateMemory() const { return collateMemory_; }
    const std::u16string& CustomDriverVersion() const { return customDriverVersion_; }
    int HasCustomDriverVersion() const { return hasCustomDriverVersion_; }
    UICore::CUICore* Engine() const { return engine_; }
    int IsLoaded() const { return loaded_; }

protected:
    // The line forms' BindAndLoad: keeps the engine, runs Load and remembers
    // its answer.
    int BindThenLoad(UICore::CUICore* engine);
    void OrIntoCapsCommon(DWORD bits) { capsCommon_ |= bits; }

private:
    void ClearNumbers();

    // The print-rate values are signed; -1 stands for "not in the model".
    static constexpr DWORD kUnknownRate = 0xFFFFFFFF;

    DWORD printRatePPM_ = kUnknownRate;
    DWORD printRateUnit_ = kUnknownRate;
    DWORD printRate_ = kUnknownRate;
    DWORD baseResolution_ = 0;
    DWORD printerType_ = 0;
    DWORD capsCommon_ = 0;
    DWORD capsCommon2_ = 0;
    DWORD printerYears_ = 0;
    DWORD defaultGamma_ = 0;
    DWORD collateMemory_ = 0;
    std::u16string customDriverVersion_;
    int hasCustomDriverVersion_ = 0;
    UICore::CUICore* engine_ = nullptr;
    int loaded_ = 0;
};

} // namespace DataMgr
