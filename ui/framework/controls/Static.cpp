/*
 * Tells controls whether their dialog reads right to left; false without a dialog.
 */
#include "ui/framework/controls/Static.h"

#include "ui/framework/DialogCommon.h"

namespace UIProc {

bool CStatic::IsRightToLeftDialog()
{
    return GetDialog() && (GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING);
}

} // namespace UIProc
