// Whether a style-template condition list holds against the printer's
// current state: its settings, its logical-printer summary and the items the
// data manager makes available. Used for every condition list of the style
// template (pages, controls, messages); a missing companion makes a list not
// hold.
#pragma once

#include "platform/WinTypes.h"
#include "settings/NodeDataAccessor.h"
#include "uires/USTCondition.h"

namespace UICore {
class CUICore;
}

namespace DataMgr {

class IMessageDataSource;

// Bit of an entry's flag mask that tests all elements of the function, not
// only the selectable ones.
inline constexpr DWORD kConditionAllElements = 0x100;

// Holds when any group holds; a group with entries when all of them hold.
int EvaluateMessageConditions(IMessageDataSource* dataManager, const UIRes::USTConditionList& groups);
int EvaluateConditionEntry(IMessageDataSource* dataManager, const UIRes::SUSTConditionEntry& entry);
int EvaluateFunctionCondition(IMessageDataSource* dataManager, const UIRes::SUSTConditionEntry& entry);
// The function's elements in the list mode that are selectable (all of them
// with includeAll); 0 when the engine refuses the list.
int GatherItemAccessors(DWORD functionId, UICore::AccessorList* out, DWORD listOption, DWORD includeAll,
                        UICore::CUICore* engine);

} // namespace DataMgr
