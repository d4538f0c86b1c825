// The stamp converter of the DEVMODE conversion: moves one stamp function at
// a time between the settings engine and a stamp record inside a private
// DEVMODE, through a binding of its own in converter mode (no stamp managers,
// not the engine's listener). The first record written in a pass starts
// cleared; the line classes only choose the binding.
#pragma once

#include <memory>

#include "datamgr/ConvStamp.h"
#include "datamgr/CoreStampCommon.h"

namespace ConvDev {

// The mode the stamp converters construct their bindings with.
inline constexpr DWORD kCoreStampConverterMode = 1;

class CConvStampCommon : public IConvStamp {
public:
    CConvStampCommon();
    ~CConvStampCommon() override;
    CConvStampCommon(const CConvStampCommon&) = delete;
    CConvStampCommon& operator=(const CConvStampCommon&) = delete;

    int ConvertStampToUICore(UICore::CUICore* engine, const BYTE* record, DWORD size, DWORD functionId,
                             int defaults) override;
    int ConvertUICoreToStamp(BYTE* record, UICore::CUICore* engine, DWORD functionId, int defaults) override;
    void BeginConversion() override;
    void EndConversion() override;
    void ReleaseObject(std::unique_ptr<CCoreStampCommon>& object) override;

    // The binding once made (for tests), else null.
    CCoreStampCommon* Binding() const { return binding_.get(); }

private:
    // The binding, made on first use, attached to the engine without
    // managers; null when it cannot be made.
    CCoreStampCommon* AttachedBinding(UICore::CUICore* engine);

    std::unique_ptr<CCoreStampCommon> binding_;
    int recordInitialized_ = 0;
};

} // namespace ConvDev
