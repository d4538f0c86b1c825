// What the full and the light UI resources share: the three resource modules
// and every operation that only differs by the module a resource type is
// served from, the engine and region the names are looked up with, and when
// the PrintTicket module is loaded.
#pragma once

#include "uires/ResourceModule.h"
#include "uires/SettingNames.h"
#include "uires/UIResource.h"

namespace UIRes {

// Path ids of the UI resource modules.
inline constexpr FileUtil::FilePathId kStringModulePathId = 6;
inline constexpr FileUtil::FilePathId kImageModulePathId = 7;
inline constexpr FileUtil::FilePathId kPrintTicketModulePathId = 8;

class CUIResourceBase : public IUIResource {
public:
    HMODULE GetStringModule() override { return strings_.GetHandle(); }
    HMODULE GetImageModule() override { return images_.GetHandle(); }
    BOOL GetString(UINT id, LPWSTR buffer, DWORD capacity) override;
    BOOL LoadString(UINT id, std::u16string& text) override;
    BOOL GetFunctionName(DWORD functionId, std::u16string& text) override;
    BOOL GetElementName(DWORD functionId, DWORD eid, std::u16string& text) override;
    BOOL GetElementSubText(DWORD functionId, DWORD eid, std::u16string& text) override;
    BOOL GetPTString(UINT id, std::u16string& text) override;
    HBITMAP GetBitmap(UINT id) override;
    HANDLE GetImage(UINT id, UINT type, int width, int height, UINT loadFlags) override;
    BOOL GetColor(UINT id, COLORREF* colour) override;
    HRSRC FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD language) override;
    HGLOBAL LoadResourceItem(HRSRC resource, LPCWSTR type) override;
    HGLOBAL FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type) override;
    DWORD GetResourceItemSize(HRSRC resource, LPCWSTR type) override;
    BOOL GetSeparator(std::u16string& text) override;
    HFONT CreateDefaultUIFont(HDC dc, LONG weight, BYTE underline) override;
    HFONT CreateUIFont(HDC dc, UINT sizeId, UINT faceId, LONG weight, BYTE underline) override;
    BOOL ReloadLanguageModule(IFilePath* paths) override;
    BOOL GetElementUnitName(DWORD functionId, DWORD eid, std::u16string& text) override;

    // The module that serves a resource type; null when it cannot be had.
    virtual HMODULE GetModuleByType(LPCWSTR type) = 0;
    // The string ids that the product-line form supplies.
    virtual UINT GetDecimalSeparatorId() = 0;
    virtual UINT GetFontSizeId() = 0;
    virtual UINT GetFontFaceId() = 0;

protected:
    // The name lookups with this form's engine and region.
    virtual CSettingNames Names() = 0;
    // True when the PrintTicket or image module is there to read.
    virtual bool HasPTModule() = 0;
    virtual bool HasImageModule() = 0;

    CResourceModule strings_;
    CResourceModule images_;
    CResourceModule printTicket_;
};

} // namespace UIRes
