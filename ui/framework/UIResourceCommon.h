// The full UI resources: all three resource modules, loaded at once, with the
// style template manager's engine and region code for the names.
#pragma once

#include "ui/framework/ResourceModule.h"
#include "ui/framework/SettingNames.h"
#include "ui/framework/UIResource.h"

namespace UIRes {

class CUIStyleTemplateManager;

// Path ids of the UI resource modules.
inline constexpr FileUtil::FilePathId kStringModulePathId = 6;
inline constexpr FileUtil::FilePathId kImageModulePathId = 7;
inline constexpr FileUtil::FilePathId kPrintTicketModulePathId = 8;
// Characters of a unit attribute the full form reads, terminator included.
inline constexpr DWORD kFullUnitAttributeChars = 261;

class CUIResourceCommon : public IUIResource {
public:
    CUIResourceCommon() = default;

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

    // Both required; loads path ids 6, 7 and 8 in that order. 0 at the first
    // failure (the data manager then deletes the object).
    virtual int Initialize(CUIStyleTemplateManager* styleTemplates, IFilePath* paths);
    // Type 6: the string module; 1000: the PrintTicket module; any other
    // type: the image module.
    virtual HMODULE GetModuleByType(LPCWSTR type);
    // The string ids that the product-line form supplies.
    virtual UINT GetDecimalSeparatorId() = 0;
    virtual UINT GetFontSizeId() = 0;
    virtual UINT GetFontFaceId() = 0;

private:
    CSettingNames Names();

    CResourceModule strings_;
    CResourceModule images_;
    CResourceModule printTicket_;
    CUIStyleTemplateManager* styleTemplates_ = nullptr;
};

} // namespace UIRes
