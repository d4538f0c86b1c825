// Recording the stamp settings of a slot into an element as its Recommend
// entries: a user stamp keeps its settings that way, and a user preset that
// uses a stamp keeps a copy that must follow the stamp when it changes.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "settings/NodeDataAccessor.h"
#include "ui/dialogs/StampTables.h"

namespace UICore {
class CUICore;
}
class IUIResource;

namespace UIProc {

inline constexpr DWORD kFunctionPreset = 111;

// What a recording takes and where it goes.
struct SStampRecordFlags {
    bool adminData = false;  // also save into the administrator data (when the user may administer)
    bool onlyChoice = false; // record the stamp choice alone
    bool newStamp = false;   // the element is a stamp being saved for the first time
};

// Records the slot's stamp functions (all of the stamp range but the
// element's own function) into the element and saves the element's function.
// The string the stamp type does not use is recorded empty. 1 on success.
int StoreStampSettings(UICore::CUICore* engine, const UICore::CNodeDataAccessor& element,
                       const SStampFunctionIds& functions, const SStampRecordFlags& flags);

// The user presets whose Recommend entries select the stamp.
std::vector<DWORD> PresetsUsingStamp(UICore::CUICore* engine, DWORD stampId, const SStampFunctionIds& functions,
                                     bool* listRead);

// Every user preset that selects the stamp gets the stamp settings recorded
// again. 1 when the preset list could be read.
int UpdatePresetsUsingStamp(UICore::CUICore* engine, DWORD stampId, const SStampFunctionIds& functions);

// A stamp's name: a stored stamp's own, else the resource's element name.
std::u16string StampElementName(UICore::CUICore* engine, IUIResource* resources, DWORD functionId, DWORD eid);

} // namespace UIProc
