/*
 * Makes records from a message's child messages; the same read serves sub-cases, since cases are
 * message records too.
 */
#include "uires/USTMessageInfo.h"

namespace UIRes {

bool CUSTMessageInfo::GetChildMessages(USTMessageList* out) const
{
    if (!out)
        return false;
    out->clear();
    AppendChildRecords(Node(), USTKind::Message, out);
    return !out->empty();
}

} // namespace UIRes
