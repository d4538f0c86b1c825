// The records of a dialog's own group collapse: the controls with their
// group, the groups with their base control and gap, and the dialog.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

// One control of the dialog node whose window exists.
struct CDialogLayoutItem {
    DWORD controlId = 0;
    DWORD baseGroup = 0;
    DWORD functionId = 0; // of a group base only
    DWORD shown = 0;      // of a group base only
};

// One group: its base control and the controls that follow it.
struct CDialogLayoutRecord {
    DWORD shown = 0;
    WORD baseId = 0;
    WORD functionId = 0;
    RECT baseRect{}; // screen coordinates
    LONG gap = 0;    // top of the next base less this base's top; 0 for the last
    WORD memberCount = 0;
    std::vector<WORD> members;
};

struct CDialogLayout {
    WORD dialogId = 0;
    RECT dialogRect{};
    WORD groupCount = 0; // items that are their own base
    std::vector<CDialogLayoutRecord> groups;
};

} // namespace UIProc
