// What the PNG job output module takes in one source bitmap of a block
// transfer. It draws the source rectangle from a copy of 4 bytes a dot (the
// rows of an indexed source less), and refuses a rectangle whose copy would
// pass the limit: a record of a few bytes must not make it ask for
// gigabytes. A rendering core hands a larger picture over in parts.
#pragma once

#include <cstdint>

namespace zq::dspl {

inline constexpr std::uint64_t kMaxSourceCopyBytes = 1ull << 28;
// A dot of direct colour (24-bit or grey) in the module's copy.
inline constexpr std::uint32_t kSourceCopyBytesPerDot = 4;

// The copy's size for a rectangle of direct colour.
constexpr std::uint64_t SourceCopyBytes(std::uint32_t width, std::uint32_t height)
{
    return std::uint64_t{width} * kSourceCopyBytesPerDot * height;
}

} // namespace zq::dspl
