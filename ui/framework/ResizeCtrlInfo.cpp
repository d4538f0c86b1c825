/*
 * Looks up a control's height reduction without adding an entry for unknown ids.
 */
#include "ui/framework/ResizeCtrlInfo.h"

namespace UIProc {

LONG CResizeCtrlInfo::Get(DWORD controlId) const
{
    const auto found = reductions_.find(controlId);
    return found == reductions_.end() ? 0 : found->second;
}

} // namespace UIProc
