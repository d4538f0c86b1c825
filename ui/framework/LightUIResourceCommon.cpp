/*
 * Answers resource requests by picking one of three modules and passing the call on to it.
 * Initialize must succeed first, because later methods use the engine, path manager and region it
 * stores. Requests that name a resource type go through GetModuleByType, which loads the image or
 * PrintTicket module at that moment if needed, while name lookups go through a CSettingNames made
 * from the stored state.
 */
#include "ui/framework/LightUIResourceCommon.h"

#include "ui/framework/UIResourceCommon.h"

namespace UIRes {

int CLightUIResourceCommon::Initialize(UICore::CUICore* engine, IFilePath* paths, WCHAR region)
{
    if (!engine || !paths)
        return 0;
    engine_ = engine;
    // The pointer is kept for the later image and PrintTicket loads, so the path manager must stay
    // alive as long as those can happen.
    paths_ = paths;
    region_ = region;
    return strings_.LoadFromPath(paths, kStringModulePathId);
}

bool CLightUIResourceCommon::LoadImageModule()
{
    // A load that failed is tried again at the next call, as only a loaded module stops the
    // attempt.
    return images_.IsLoaded() || images_.LoadFromPath(paths_, kImageModulePathId);
}

bool CLightUIResourceCommon::LoadPTModule()
{
    return printTicket_.IsLoaded() || printTicket_.LoadFromPath(paths_, kPrintTicketModulePathId);
}

CSettingNames CLightUIResourceCommon::Names()
{
    return CSettingNames(engine_, region_, &strings_, kUnitTextChars);
}

HMODULE CLightUIResourceCommon::GetModuleByType(LPCWSTR type)
{
    switch (ResourceTypeNumber(type)) {
    case UIResourceType::String:
    case UIResourceType::LanguageData1:
    case UIResourceType::LanguageData2:
        return strings_.GetHandle();
    case UIResourceType::PrintTicketTable:
        return LoadPTModule() ? printTicket_.GetHandle() : nullptr;
    default:
        return LoadImageModule() ? images_.GetHandle() : nullptr;
    }
}

BOOL CLightUIResourceCommon::GetString(UINT id, LPWSTR buffer, DWORD capacity)
{
    return strings_.GetText(id, buffer, capacity);
}

BOOL CLightUIResourceCommon::LoadString(UINT id, std::u16string& text)
{
    return strings_.LoadText(id, text);
}

BOOL CLightUIResourceCommon::GetFunctionName(DWORD functionId, std::u16string& text)
{
    return Names().FunctionName(functionId, text);
}

BOOL CLightUIResourceCommon::GetElementName(DWORD functionId, DWORD eid, std::u16string& text)
{
    return Names().ElementName(functionId, eid, text);
}

BOOL CLightUIResourceCommon::GetElementUnitName(DWORD functionId, DWORD eid, std::u16string& text)
{
    std::u16string unit;
    if (!Names().AppendElementUnit(functionId, eid, unit, kUnitTextChars))
        return FALSE;
    // The caller's text is replaced only on success; on failure it keeps its old value.
    text = unit;
    return TRUE;
}

BOOL CLightUIResourceCommon::GetPTString(UINT id, std::u16string& text)
{
    return LoadPTModule() && printTicket_.LoadText(id, text);
}

HRSRC CLightUIResourceCommon::FindResourceItem(LPCWSTR name, LPCWSTR type, DWORD language)
{
    return FindResourceIn(GetModuleByType(type), name, type, language);
}

HGLOBAL CLightUIResourceCommon::LoadResourceItem(HRSRC resource, LPCWSTR type)
{
    // The type must be the one the resource was found with, since an HRSRC has meaning only in the
    // module that gave it.
    return LoadResourceIn(GetModuleByType(type), resource);
}

HGLOBAL CLightUIResourceCommon::FindAndLoadResourceItem(LPCWSTR name, LPCWSTR type)
{
    if (!type)
        return nullptr;
    return LoadResourceItem(FindResourceItem(name, type, 0), type);
}

DWORD CLightUIResourceCommon::GetResourceItemSize(HRSRC resource, LPCWSTR type)
{
    return ResourceSizeIn(GetModuleByType(type), resource);
}

BOOL CLightUIResourceCommon::GetSeparator(std::u16string& text)
{
    return LoadString(GetDecimalSeparatorId(), text);
}

BOOL CLightUIResourceCommon::ReloadLanguageModule(IFilePath* paths)
{
    return strings_.LoadFromPath(paths, kStringModulePathId);
}

} // namespace UIRes
