/*
 * Wraps the settings engine's element calls with a check for a missing engine, so keywords can
 * pass on whatever engine pointer they have. The reading helpers build on ReadCurrentElement and
 * treat any answer but S_OK as unreadable.
 */
#include "printticket/FunctionElements.h"

#include "platform/WinError.h"
#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"

namespace PTProvider {

HRESULT ReadCurrentElement(UICore::CUICore* engine, DWORD functionId, DWORD* eid)
{
    if (!engine || !eid)
        return E_FAIL;
    // The engine writes to a local, so the caller's variable keeps its value unless the answer is
    // S_OK.
    DWORD current = 0;
    const HRESULT result = engine->GetCurrentElementId(functionId, &current, 0);
    if (result == S_OK)
        *eid = current;
    return result;
}

DWORD CurrentElementOr(UICore::CUICore* engine, DWORD functionId, DWORD fallback)
{
    DWORD eid = fallback;
    return ReadCurrentElement(engine, functionId, &eid) == S_OK ? eid : fallback;
}

bool IsCurrentElement(UICore::CUICore* engine, DWORD functionId, DWORD eid)
{
    DWORD current = 0;
    // An unreadable element is never the current one, even when eid is 0 like the initial value.
    return ReadCurrentElement(engine, functionId, &current) == S_OK && current == eid;
}

LONG ElementStateOf(UICore::CUICore* engine, DWORD functionId, DWORD eid)
{
    if (!engine)
        return UICore::NodeState::NotFound;
    return engine->GetElementState(UICore::CNodeDataAccessor::Element(functionId, eid), 0, nullptr);
}

HRESULT ListFunctionElements(UICore::CUICore* engine, DWORD functionId)
{
    if (!engine)
        return E_FAIL;
    // The list is dropped; only the engine's answer matters.
    UICore::AccessorList elements;
    return engine->GetElementList(functionId, &elements, 0);
}

HRESULT SelectElement(UICore::CUICore* engine, DWORD functionId, DWORD eid, bool withPriority)
{
    if (!engine)
        return E_FAIL;
    return engine->SetCurrentElement(functionId, eid, nullptr, 0, 1, withPriority ? 1 : 0, 1, nullptr, 0, 0);
}

} // namespace PTProvider
