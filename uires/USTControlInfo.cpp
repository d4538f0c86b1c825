/*
 * Reads a control's On and Off lists from its node on demand; a missing or malformed list comes
 * back empty.
 */
#include "uires/USTControlInfo.h"

namespace UIRes {

USTConditionList& CUSTControlInfo::GetOnList()
{
    if (on_.empty())
        GetConditionList(USTKind::On, &on_);
    return on_;
}

USTConditionList& CUSTControlInfo::GetOffList()
{
    if (off_.empty())
        GetConditionList(USTKind::Off, &off_);
    return off_;
}

} // namespace UIRes
