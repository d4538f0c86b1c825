/*
 * Carries single stamp functions between the settings engine and a raw stamp record, leaving the
 * item mapping and value conversion to a binding that is made once and attached again on each
 * conversion. BeginConversion has to precede the first ConvertUICoreToStamp of a pass: it makes
 * that call clear the record, while later calls add their items to what is there. An exception in
 * either conversion ends as result 0.
 */
#include "datamgr/ConvStampCommon.h"

#include <cstring>

#include "stamp/StampSet.h"
#include "stamp/StampWrapper.h"

namespace ConvDev {

CConvStampCommon::CConvStampCommon() = default;

CConvStampCommon::~CConvStampCommon() = default;

CCoreStampCommon* CConvStampCommon::AttachedBinding(UICore::CUICore* engine)
{
    if (engine == nullptr) {
        return nullptr;
    }
    if (!binding_) {
        binding_ = CreateCoreStamp();
        if (!binding_) {
            return nullptr;
        }
    }
    // Attaching again on each call lets the caller pass a different engine. With null managers,
    // Attach neither registers the binding with the engine nor pulls any settings.
    return binding_->Attach(engine, nullptr, nullptr) != 0 ? binding_.get() : nullptr;
}

int CConvStampCommon::ConvertStampToUICore(UICore::CUICore* engine, const BYTE* record, DWORD size, DWORD functionId,
                                           int defaults)
{
    try {
        // A record too short to be a stamp record would load nothing but
        // zeros into the settings.
        if (record == nullptr || size < sizeof(Stamp::SStampSet)) {
            return 0;
        }
        CCoreStampCommon* binding = AttachedBinding(engine);
        if (binding == nullptr) {
            return 0;
        }
        // The binding reads through a writable view; the caller's record is
        // only read, so it works on a copy.
        Stamp::SStampSet copy{};
        std::memcpy(&copy, record, sizeof(copy));
        Stamp::CStampWrapper view(&copy, sizeof(copy));
        return binding->PushItemToSettings(&view, functionId, static_cast<DWORD>(defaults)) != 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CConvStampCommon::ConvertUICoreToStamp(BYTE* record, UICore::CUICore* engine, DWORD functionId, int defaults)
{
    try {
        if (record == nullptr) {
            return 0;
        }
        CCoreStampCommon* binding = AttachedBinding(engine);
        if (binding == nullptr) {
            return 0;
        }
        auto* stamp = reinterpret_cast<Stamp::SStampSet*>(record);
        // The clearing happens once per pass. If functions 41 and 47 are converted in turn, the
        // first call clears the record and the second must not, or the text item would be lost.
        if (recordInitialized_ == 0) {
            std::memset(record, 0, sizeof(Stamp::SStampSet));
            stamp->version = Stamp::kStampSetVersion;
            stamp->size = Stamp::kStampSetSize;
            recordInitialized_ = 1;
        }
        Stamp::CStampWrapper view(stamp, sizeof(Stamp::SStampSet));
        return binding->PullSettingToStamp(&view, functionId, static_cast<DWORD>(defaults)) != 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void CConvStampCommon::BeginConversion() { recordInitialized_ = 0; }

void CConvStampCommon::EndConversion() { recordInitialized_ = 0; }

void CConvStampCommon::ReleaseObject(std::unique_ptr<CCoreStampCommon>& object) { object.reset(); }

} // namespace ConvDev
