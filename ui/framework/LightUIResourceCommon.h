// The light UI resources: bound to a settings engine only, so that they work
// without a style template. The string module is loaded at once, the image and
// PrintTicket modules on first use.
#pragma once

#include "ui/framework/ResourceModule.h"
#include "ui/framework/SettingNames.h"
#include "ui/framework/UIResource.h"

namespace UICore {
class CUICore;
}

namespace UIRes {

class CLightUIResourceCommon : public IUIResource {
public:
    CLightUIResourceCommon() = default;

    HMODULE GetStringModule() override { return strings_.GetHandle(); }
    HMODULE GetImageModule() override { return images_.GetHandle(); }
    BOOL GetString(UINT id, LPWSTR buffer, DWORD capacity) override;
    BOOL LoadString(UINT id, std::u16string& text) override;
    BOOL GetFunctionName(DWORD functionId, std::u16string& text) override;
    BOOL GetElementName(DWORD functionId, DWORD eid, std::u16string& text) override;
    BOOL GetPTString(UINT id, std::u16string& text) override;
    HRSRC FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD language) override;
    HGLOBAL LoadResourceItem(HRSRC resource, LPCWSTR type) override;
    HGLOBAL FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type) override;
    DWORD GetResourceItemSize(HRSRC resource, LPCWSTR type) override;
    BOOL GetSeparator(std::u16string& text) override;
    BOOL ReloadLanguageModule(IFilePath* paths) override;
    BOOL GetElementUnitName(DWORD functionId, DWORD eid, std::u16string& text) override;

    // Engine and path manager required; loads the string module (path id 6).
    // 0 when it cannot (the data manager then deletes the object).
    int Initialize(UICore::CUICore* engine, IFilePath* paths, WCHAR region);
    // Load path id 7 or 8 unless loaded; true when loaded before or now.
    virtual bool LoadImageModule();
    virtual bool LoadPTModule();
    // Types 6, 1030 and 1031: the string module; 1000: the PrintTicket
    // module; any other: the image module. Null when loading fails.
    virtual HMODULE GetModuleByType(LPCWSTR type);
    virtual UINT GetDecimalSeparatorId() = 0;
    virtual UINT GetFontSizeId() = 0;
    virtual UINT GetFontFaceId() = 0;

private:
    CSettingNames Names();

    CResourceModule strings_;
    CResourceModule images_;
    CResourceModule printTicket_;
    UICore::CUICore* engine_ = nullptr;
    IFilePath* paths_ = nullptr;
    WCHAR region_ = 0;
};

} // namespace UIRes
