/*
 * Answers requests for texts, names and raw resources by passing each to the module or helper that
 * holds it. Derived classes supply the name helper and choose the module for a resource type.
 */
#include "ui/resources/UIResourceBase.h"

namespace UIRes {

BOOL CUIResourceBase::GetString(UINT id, LPWSTR buffer, DWORD capacity)
{
    return strings_.GetText(id, buffer, capacity);
}

BOOL CUIResourceBase::LoadString(UINT id, std::u16string& text)
{
    return strings_.LoadText(id, text);
}

BOOL CUIResourceBase::GetFunctionName(DWORD functionId, std::u16string& text)
{
    return Names().FunctionName(functionId, text);
}

BOOL CUIResourceBase::GetElementName(DWORD functionId, DWORD eid, std::u16string& text)
{
    return Names().ElementName(functionId, eid, text);
}

BOOL CUIResourceBase::GetElementUnitName(DWORD functionId, DWORD eid, std::u16string& text)
{
    // Built in a local string so that the caller's text stays unchanged on failure.
    std::u16string unit;
    if (!Names().AppendElementUnit(functionId, eid, unit, kUnitTextChars))
        return FALSE;
    text = unit;
    return TRUE;
}

BOOL CUIResourceBase::GetPTString(UINT id, std::u16string& text)
{
    // The module test comes first because an override may load the module in it, as the light
    // resources do.
    return HasPTModule() && printTicket_.LoadText(id, text);
}

HRSRC CUIResourceBase::FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD language)
{
    // The handle found belongs to the module chosen by type, so loading it or asking its size
    // needs the same type.
    return FindResourceIn(GetModuleByType(type), name, type, language);
}

HGLOBAL CUIResourceBase::LoadResourceItem(HRSRC resource, LPCWSTR type)
{
    return LoadResourceIn(GetModuleByType(type), resource);
}

HGLOBAL CUIResourceBase::FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type)
{
    if (!type)
        return nullptr;
    return LoadResourceItem(FindResourceItem(name, type, 0), type);
}

DWORD CUIResourceBase::GetResourceItemSize(HRSRC resource, LPCWSTR type)
{
    return ResourceSizeIn(GetModuleByType(type), resource);
}

BOOL CUIResourceBase::GetSeparator(std::u16string& text)
{
    return LoadString(GetDecimalSeparatorId(), text);
}

BOOL CUIResourceBase::ReloadLanguageModule(IFilePath* paths)
{
    // Only the string module is loaded again; the image and PrintTicket modules are left alone.
    return strings_.LoadFromPath(paths, kStringModulePathId);
}

} // namespace UIRes
