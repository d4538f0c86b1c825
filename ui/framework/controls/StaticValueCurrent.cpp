/*
 * Looks up the name of the function's current element in the UI resources and makes it the
 * caption; without manager or resources the caption stays.
 */
#include "ui/framework/controls/StaticValueCurrent.h"

#include <string>

#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"

namespace UIProc {

void CStaticValueCurrent::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!GetUIProcManager() || !resources)
        return;
    std::u16string name;
    resources->GetElementName(GetFid(), CurrentValue(), name);
    SetText(name.c_str());
}

} // namespace UIProc
