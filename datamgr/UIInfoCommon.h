// The UI information of a printer: the model's UIInfoData items (the DEVMODE
// field mask, the UI sub-functions with their visibility, the configuration
// API version text and the custom model name) read once from the settings
// engine and kept as plain values.
#pragma once

#include <map>
#include <string>

#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace DataMgr {

// States of a DrvSubFunction entry.
namespace SubFunctionState {
inline constexpr DWORD Hidden = 1, Disabled = 2, ShownAndEnabled = 3;
} // namespace SubFunctionState

class CUIInfoCommon {
public:
    CUIInfoCommon() = default;
    CUIInfoCommon(const CUIInfoCommon&) = delete;
    CUIInfoCommon& operator=(const CUIInfoCommon&) = delete;
    virtual ~CUIInfoCommon() = default;

    // The common form only keeps the engine; the line forms also load.
    virtual int BindAndLoad(UICore::CUICore* engine);
    virtual int IsReady(const void* pointer) const;
    virtual int Load();

    int Bind(UICore::CUICore* engine);

    DWORD InstallDMFields() const { return installDMFields_; }
    // The state and the flag of a sub-function entry; false when the model
    // has no entry of that id.
    bool GetSubFunctionState(DWORD itemId, DWORD* state) const;
    bool GetSubFunctionFlag(DWORD itemId, DWORD* flag) const;
    const std::map<DWORD, DWORD>& SubFunctionStates() const { return states_; }
    const std::u16string& CfgXAPIVerString() const { return cfgxApiVersion_; }
    int HasCfgXAPIVerString() const { return hasCfgxApiVersion_; }
    DWORD CustomDriverInfo() const { return customDriverInfo_; }
    const std::u16string& CustomModelName() const { return customModelName_; }
    int HasCustomModelName() const { return hasCustomModelName_; }
    UICore::CUICore* Engine() const { return engine_; }
    int IsLoaded() const { return loaded_; }

protected:
    int BindThenLoad(UICore::CUICore* engine);

private:
    void ReadSubFunctions();

    DWORD installDMFields_ = 0;
    std::map<DWORD, DWORD> states_;
    std::map<DWORD, DWORD> flags_;
    std::u16string cfgxApiVersion_;
    int hasCfgxApiVersion_ = 0;
    DWORD customDriverInfo_ = 0;
    std::u16string customModelName_;
    int hasCustomModelName_ = 0;
    UICore::CUICore* engine_ = nullptr;
    int loaded_ = 0;
};

} // namespace DataMgr
