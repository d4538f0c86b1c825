// The light UI resources: bound to a settings engine only, so that they work
// without a style template. The string module is loaded at once, the image and
// PrintTicket modules on first use.
#pragma once

#include "uires/UIResourceBase.h"

namespace UICore {
class CUICore;
}

namespace UIRes {

class CLightUIResourceCommon : public CUIResourceBase {
public:
    // Engine and path manager required; loads the string module (path id 6).
    // 0 when it cannot (the data manager then deletes the object).
    int Initialize(UICore::CUICore* engine, IFilePath* paths, WCHAR region);
    // Load path id 7 or 8 unless loaded; true when loaded before or now.
    virtual bool LoadImageModule();
    virtual bool LoadPTModule();
    // Types 6, 1030 and 1031: the string module; 1000: the PrintTicket
    // module; any other: the image module. Null when loading fails.
    HMODULE GetModuleByType(LPCWSTR type) override;

protected:
    CSettingNames Names() override;
    bool HasPTModule() override { return LoadPTModule(); }
    bool HasImageModule() override { return LoadImageModule(); }

private:
    UICore::CUICore* engine_ = nullptr;
    IFilePath* paths_ = nullptr;
    WCHAR region_ = 0;
};

} // namespace UIRes
