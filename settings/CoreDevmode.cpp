/*
 * Maps the two ranges of function ids onto one dense array; lookups and writes go through
 * SlotIndex, so an id outside both ranges is refused instead of reaching past the array.
 */
#include "settings/CoreDevmode.h"

namespace UICore {

namespace {
constexpr DWORD kLowFirst = 1, kLowLast = 499, kHighFirst = 801, kHighLast = 1199;
constexpr DWORD kHighOffset = 301;
} // namespace

CCoreDevmode::CCoreDevmode(bool owning) : owning_(owning ? 1 : 0) {}

CCoreDevmode::~CCoreDevmode()
{
    if (!owning_)
        return;
    for (CCoreBaseInfo* node : slots_)
        delete node;
}

// Packs ids 1 to 499 and 801 to 1199 together: 1 gives 0, 499 gives 498, 801 gives 500 and 1199
// gives 898, the last slot.
int CCoreDevmode::SlotIndex(DWORD functionId)
{
    if (functionId >= kLowFirst && functionId <= kLowLast)
        return static_cast<int>(functionId - 1);
    if (functionId >= kHighFirst && functionId <= kHighLast)
        return static_cast<int>(functionId - kHighOffset);
    return -1;
}

int CCoreDevmode::SetSlot(DWORD functionId, CCoreBaseInfo* node)
{
    const int index = SlotIndex(functionId);
    if (!node || index < 0)
        return 0;
    CCoreBaseInfo*& slot = slots_[static_cast<std::size_t>(index)];
    // Storing the node a slot already holds must not delete it, hence the pointer comparison.
    if (owning_ && slot != node)
        delete slot;
    slot = node;
    return 1;
}

CCoreBaseInfo* CCoreDevmode::GetSlot(DWORD functionId) const
{
    const int index = SlotIndex(functionId);
    return index < 0 ? nullptr : slots_[static_cast<std::size_t>(index)];
}

void CCoreDevmode::RepointSlot(DWORD functionId, CCoreBaseInfo* node)
{
    const int index = SlotIndex(functionId);
    if (owning_ || !node || index < 0 || !slots_[static_cast<std::size_t>(index)])
        return;
    slots_[static_cast<std::size_t>(index)] = node;
}

// Ids 801 to 1199 have slots but still yield 0 here.
DWORD GetSnapshotEid(const CCoreDevmode* snapshot, DWORD functionId)
{
    if (!snapshot || functionId < kLowFirst || functionId > kLowLast)
        return 0;
    return GetNodeEid(snapshot->GetSlot(functionId));
}

} // namespace UICore
