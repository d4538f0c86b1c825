// A record laid out as the stored and shared records are (packed, fixed
// sizes, its size and offsets pinned). Built with ZQ_PROBE_POINTER_FIELD, one
// field takes the pointer's size instead of a fixed one: the x64 build still
// compiles, the 32-bit build must stop at the size check.
#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

namespace {

#pragma pack(push, 1)
struct LayoutProbeRecord {
    DWORD kind;
#ifdef ZQ_PROBE_POINTER_FIELD
    ULONG_PTR cookie;
#else
    std::uint64_t cookie;
#endif
    DWORD size;
};
#pragma pack(pop)

static_assert(sizeof(LayoutProbeRecord) == 16, "LayoutProbeRecord is 16 bytes in every build");
static_assert(offsetof(LayoutProbeRecord, size) == 12, "LayoutProbeRecord's size field is at byte 12 in every build");

} // namespace

// Something to compile the record into.
std::size_t LayoutProbeSize() { return sizeof(LayoutProbeRecord); }
