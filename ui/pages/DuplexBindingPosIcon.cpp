/*
 * Shows one of two images named by the control's node, depending on whether the page layout
 * agrees.
 */
#include "ui/pages/DuplexBindingPosIcon.h"

#include "ui/framework/UIDataManager.h"
#include "ui/pages/LayoutRules.h"
#include "uires/USTCondition.h"

namespace UIProc {

void CDuplexBindingPosIcon::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    if (!data)
        return;
    const DWORD id = NodeAttribute(LayoutAgrees(data) ? UIRes::USTAttr::ImageIdLandscape
                                                      : UIRes::USTAttr::ImageIdPortrait);
    // Leaves loaded_ false, so SetIconFitted still runs for the first real image.
    if (id == 0)
        return;
    if (!loaded_)
        SetIconFitted(id);
    loaded_ = true;
    SetIcon(id);
}

} // namespace UIProc
