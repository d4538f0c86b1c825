// The reads and selections colour, resolution and quality keywords make on
// functions other than their own: a current element with the value to take
// when it cannot be read, and a selection without priority or messages.
#pragma once

#include "platform/WinTypes.h"
#include "settings/UICore.h"

namespace PTProvider {

inline DWORD CurrentElementOr(UICore::CUICore* engine, DWORD functionId, DWORD unreadable)
{
    DWORD eid = 0;
    return engine && engine->GetCurrentElementId(functionId, &eid, 0) == S_OK ? eid : unreadable;
}

inline HRESULT SelectElement(UICore::CUICore* engine, DWORD functionId, DWORD eid)
{
    return engine ? engine->SetCurrentElement(functionId, eid, nullptr, 0, 1, 0, 1, nullptr, 0, 0) : E_FAIL;
}

} // namespace PTProvider
