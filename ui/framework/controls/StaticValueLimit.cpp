/*
 * Reads the range of an integer function from the settings engine and shows one bound as plain
 * decimal digits; a failed read leaves the caption alone.
 */
#include "ui/framework/controls/StaticValueLimit.h"

#include <string>

#include "platform/WideString.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {

CStaticValueLimit::CStaticValueLimit(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, int selector,
                                     CUIDataPackageCommon* package)
    : CStatic(dialog, node, package), selector_(selector)
{
}

void CStaticValueLimit::LoadValue()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    LONG value = 0;
    LONG minimum = 0;
    LONG maximum = 0;
    if (!engine || engine->GetIntValue(GetFid(), &value, &minimum, &maximum, 0) != S_OK)
        return;
    // Any selector other than Minimum shows the maximum: for 1 to 99, selector 0 gives "1" and
    // selector 1 gives "99".
    const LONG shown = selector_ == LimitSelector::Minimum ? minimum : maximum;
    SetText(zq::Utf8ToWide(std::to_string(shown)).c_str());
}

} // namespace UIProc
