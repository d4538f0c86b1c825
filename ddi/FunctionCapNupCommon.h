// The pages-per-sheet choices of the settings model (function 20).
#pragma once

#include "ddi/FunctionCapCommon.h"

namespace DDI {

class CFunctionCapNupCommon : public CFunctionCapCommon {
public:
    // The count of shown choices, at most seven (the length of the list the
    // entries come from), and with an array the entries 1, 2, 4, 6, 8, 9, 16
    // by position.
    virtual int GetNupList(DWORD* count, DWORD* entries);
};

} // namespace DDI
