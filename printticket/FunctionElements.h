// Short forms of the settings-engine element calls the layout and finishing
// keywords make: reading a list function's current element, asking an
// element's state and selecting an element, optionally putting its function
// first in the resolution priority for that one change.
#pragma once

#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace PTProvider {

// The engine's answer; the element is written only on S_OK.
HRESULT ReadCurrentElement(UICore::CUICore* engine, DWORD functionId, DWORD* eid);
// The current element, or the fallback when it cannot be read.
DWORD CurrentElementOr(UICore::CUICore* engine, DWORD functionId, DWORD fallback);
bool IsCurrentElement(UICore::CUICore* engine, DWORD functionId, DWORD eid);
// The state code of the element (-1 when it does not exist).
LONG ElementStateOf(UICore::CUICore* engine, DWORD functionId, DWORD eid);
// The engine's element-list answer: 0 when the function has elements, 1
// when it is missing or has none, E_FAIL without engine.
HRESULT ListFunctionElements(UICore::CUICore* engine, DWORD functionId);
HRESULT SelectElement(UICore::CUICore* engine, DWORD functionId, DWORD eid, bool withPriority);

} // namespace PTProvider
