// A message of the style template, a case of a message or a sub-case of a
// case. The lists are filled on first use: the Hide and AppendFunctionInfo
// lists by the data manager's message builder, the cases by the style
// template manager.
#pragma once

#include <memory>
#include <vector>

#include "uires/USTInfoBase.h"

namespace UIRes {

class CUSTMessageInfo;
using USTMessageList = std::vector<std::unique_ptr<CUSTMessageInfo>>;

class CUSTMessageInfo : public CUSTInfoBase {
public:
    // Empties the list and appends one record per Message child, in child
    // order; true when the list is not empty.
    bool GetChildMessages(USTMessageList* out) const;

    USTConditionList& HideList() { return hide_; }
    USTConditionList& AppendList() { return append_; }
    USTMessageList& Cases() { return cases_; }

private:
    USTConditionList hide_;
    USTConditionList append_;
    USTMessageList cases_;
};

} // namespace UIRes
