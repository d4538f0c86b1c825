/*
 * Serves texts, images and print ticket data from three separately loaded modules. Initialize must
 * succeed first; after that, a resource's type decides which module each lookup goes to. Setting
 * names take another path: a short-lived helper combines the string module with the engine and
 * region of the style template manager.
 */
#include "ui/framework/UIResourceCommon.h"

#include "ui/framework/UIStyleTemplateManager.h"

namespace UIRes {

int CUIResourceCommon::Initialize(CUIStyleTemplateManager* styleTemplates, IFilePath* paths)
{
    if (!styleTemplates || !paths)
        return 0;
    styleTemplates_ = styleTemplates;
    return strings_.LoadFromPath(paths, kStringModulePathId) && images_.LoadFromPath(paths, kImageModulePathId) &&
           printTicket_.LoadFromPath(paths, kPrintTicketModulePathId);
}

// Built anew for each request, so a changed engine or region takes effect at once. It holds a
// pointer to strings_ and must not outlive this object.
CSettingNames CUIResourceCommon::Names()
{
    return CSettingNames(styleTemplates_ ? styleTemplates_->GetUICore() : nullptr,
                         styleTemplates_ ? styleTemplates_->GetRegionCode() : 0, &strings_, kFullUnitAttributeChars);
}

HMODULE CUIResourceCommon::GetModuleByType(LPCWSTR type)
{
    switch (ResourceTypeNumber(type)) {
    case UIResourceType::String: return strings_.GetHandle();
    case UIResourceType::PrintTicketTable: return printTicket_.GetHandle();
    default: return images_.GetHandle();
    }
}

BOOL CUIResourceCommon::GetString(UINT id, LPWSTR buffer, DWORD capacity)
{
    return strings_.GetText(id, buffer, capacity);
}

BOOL CUIResourceCommon::LoadString(UINT id, std::u16string& text)
{
    return strings_.LoadText(id, text);
}

BOOL CUIResourceCommon::GetFunctionName(DWORD functionId, std::u16string& text)
{
    return Names().FunctionName(functionId, text);
}

BOOL CUIResourceCommon::GetElementName(DWORD functionId, DWORD eid, std::u16string& text)
{
    return Names().ElementName(functionId, eid, text);
}

BOOL CUIResourceCommon::GetElementUnitName(DWORD functionId, DWORD eid, std::u16string& text)
{
    // Collected in a local string so that the caller's text stays unchanged on failure.
    std::u16string unit;
    if (!Names().AppendElementUnit(functionId, eid, unit, kUnitTextChars))
        return FALSE;
    text = unit;
    return TRUE;
}

BOOL CUIResourceCommon::GetPTString(UINT id, std::u16string& text)
{
    return printTicket_.LoadText(id, text);
}

HRSRC CUIResourceCommon::FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD language)
{
    return FindResourceIn(GetModuleByType(type), name, type, language);
}

HGLOBAL CUIResourceCommon::LoadResourceItem(HRSRC resource, LPCWSTR type)
{
    // A resource handle is valid only with the module it was found in, so the type must be the one
    // given to FindResourceItem.
    return LoadResourceIn(GetModuleByType(type), resource);
}

HGLOBAL CUIResourceCommon::FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type)
{
    if (!type)
        return nullptr;
    return LoadResourceItem(FindResourceItem(name, type, 0), type);
}

DWORD CUIResourceCommon::GetResourceItemSize(HRSRC resource, LPCWSTR type)
{
    return ResourceSizeIn(GetModuleByType(type), resource);
}

BOOL CUIResourceCommon::GetSeparator(std::u16string& text)
{
    return LoadString(GetDecimalSeparatorId(), text);
}

// Replaces the strings alone; the image and print ticket modules stay loaded.
BOOL CUIResourceCommon::ReloadLanguageModule(IFilePath* paths)
{
    return strings_.LoadFromPath(paths, kStringModulePathId);
}

} // namespace UIRes
