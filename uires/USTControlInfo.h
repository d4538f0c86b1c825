// A control of a style-template dialog with its five condition lists, each
// built on first use (and again while it is empty): On and Off by the record
// itself, Disable, Hide and DisableObj by the UI manager.
#pragma once

#include "uires/USTInfoBase.h"

namespace UIRes {

class CUSTControlInfo : public CUSTInfoBase {
public:
    // The list of the control's checked (On) or unchecked (Off) state.
    USTConditionList& GetOnList();
    USTConditionList& GetOffList();

    USTConditionList& OnList() { return on_; }
    USTConditionList& OffList() { return off_; }
    USTConditionList& DisableList() { return disable_; }
    USTConditionList& HideList() { return hide_; }
    USTConditionList& DisableObjList() { return disableObj_; }

private:
    USTConditionList on_;
    USTConditionList off_;
    USTConditionList disable_;
    USTConditionList hide_;
    USTConditionList disableObj_;
};

} // namespace UIRes
