// Snapshot of the current element of every function, one slot per possible
// function id. A non-owning snapshot points at the live nodes; an owning one
// holds copies and deletes them with itself.
#pragma once

#include <array>

#include "settings/CoreBaseInfo.h"

namespace UICore {

class CCoreDevmode {
public:
    static constexpr std::size_t kSlotCount = 899;

    explicit CCoreDevmode(bool owning = false);
    virtual ~CCoreDevmode();
    CCoreDevmode(const CCoreDevmode&) = delete;
    CCoreDevmode& operator=(const CCoreDevmode&) = delete;

    // -1 for a function id without a slot.
    static int SlotIndex(DWORD functionId);

    int SetSlot(DWORD functionId, CCoreBaseInfo* node);
    CCoreBaseInfo* GetSlot(DWORD functionId) const;
    // Replaces a slot that is already set; used for the live snapshot only.
    void RepointSlot(DWORD functionId, CCoreBaseInfo* node);
    bool IsOwning() const { return owning_ != 0; }

private:
    std::array<CCoreBaseInfo*, kSlotCount> slots_{};
    DWORD owning_ = 0;
};

// The `eid` of the node in the slot of a function id from 1 to 499; 0 otherwise.
DWORD GetSnapshotEid(const CCoreDevmode* snapshot, DWORD functionId);

} // namespace UICore
