// The ranked function ids that decide which function gives way when a
// prohibition rule is met; earlier means higher priority.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UICore {

class CCorePriority {
public:
    CCorePriority() = default;
    virtual ~CCorePriority() = default;

    int GetOrder(std::vector<DWORD>* out) const;
    int GetReverseOrder(std::vector<DWORD>* out) const;
    int SetOrder(const std::vector<DWORD>& order);
    int MoveToFront(DWORD functionId);
    int MoveAfter(DWORD functionId, DWORD after);
    // True when f is met before a scanning from the front (f must be listed).
    bool StandsBefore(DWORD f, DWORD a) const;

private:
    std::vector<DWORD> order_;
};

} // namespace UICore
