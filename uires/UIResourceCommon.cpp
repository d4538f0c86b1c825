/*
 * Loads the string, image and PrintTicket modules through one path manager and picks among them by
 * resource type, while name lookups borrow the engine and region code from the style template
 * manager.
 */
#include "uires/UIResourceCommon.h"

#include "uires/UIStyleTemplateManager.h"

namespace UIRes {

int CUIResourceCommon::Initialize(CUIStyleTemplateManager* styleTemplates, IFilePath* paths)
{
    if (!styleTemplates || !paths)
        return 0;
    styleTemplates_ = styleTemplates;
    return strings_.LoadFromPath(paths, kStringModulePathId) && images_.LoadFromPath(paths, kImageModulePathId) &&
           printTicket_.LoadFromPath(paths, kPrintTicketModulePathId);
}

CSettingNames CUIResourceCommon::Names()
{
    // Until Initialize has stored a manager, the names get a null engine and region 0.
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

} // namespace UIRes
