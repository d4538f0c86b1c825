/*
 * Binds the resources to an engine and path manager, then picks a module for each resource type.
 * Initialize must succeed first, since later loads use the stored path manager.
 */
#include "uires/LightUIResourceCommon.h"

namespace UIRes {

int CLightUIResourceCommon::Initialize(UICore::CUICore* engine, IFilePath* paths, WCHAR region)
{
    if (!engine || !paths)
        return 0;
    // The raw pointers are kept for later calls, so both objects must outlive their use here.
    engine_ = engine;
    paths_ = paths;
    region_ = region;
    return strings_.LoadFromPath(paths, kStringModulePathId);
}

bool CLightUIResourceCommon::LoadImageModule()
{
    return images_.IsLoaded() || images_.LoadFromPath(paths_, kImageModulePathId);
}

bool CLightUIResourceCommon::LoadPTModule()
{
    return printTicket_.IsLoaded() || printTicket_.LoadFromPath(paths_, kPrintTicketModulePathId);
}

CSettingNames CLightUIResourceCommon::Names() { return CSettingNames(engine_, region_, &strings_, kUnitTextChars); }

HMODULE CLightUIResourceCommon::GetModuleByType(LPCWSTR type)
{
    switch (ResourceTypeNumber(type)) {
    case UIResourceType::String:
    case UIResourceType::LanguageData1:
    case UIResourceType::LanguageData2: return strings_.GetHandle();
    // No failure is remembered, so a module that did not load is tried again at the next request.
    case UIResourceType::PrintTicketTable: return LoadPTModule() ? printTicket_.GetHandle() : nullptr;
    default: return LoadImageModule() ? images_.GetHandle() : nullptr;
    }
}

} // namespace UIRes
