// Brush patterns and pen dash patterns as the rasterising engine takes them:
// hatches of the six standard styles scaled to the device resolution,
// pattern brushes cut from the core's bitmap record, and the dash lengths
// of the standard pen styles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::pngout {

// A brush pattern: rows from the top, `stride` bytes apart; 1 bit per dot
// (set dots in colour 0, clear ones in colour 1 or transparent), 8-bit grey
// cells, or 32-bit cells of red, green, blue, 0 (24 bits per dot).
struct PatternImage {
    std::vector<BYTE> bits;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    std::uint32_t bitsPerDot = 0;
    // A 1-bit pattern brush brings its own colours (0x00BBGGRR).
    bool ownColours = false;
    DWORD foreground = 0;
    DWORD background = 0;
};

inline constexpr BYTE kHatchStyles = 6;

// Hatch style 0-5 at the given resolution: 16 x 16 scaled by whole factors of
// resolution / 300 (1 when `unscaled`), or 24 x 24 at exactly 540 x 540 dpi.
// False for a style outside 0-5.
bool BuildHatch(BYTE style, WORD xResolution, WORD yResolution, bool unscaled, PatternImage* out);

// A pattern brush from the core's bitmap record of `size` bytes; false for an
// unknown format, a compressed one, or a record shorter than its contents.
bool BuildPatternBrush(const BYTE* record, std::size_t size, PatternImage* out);

// Dash lengths of pen kinds 1-4 (dash, dot, dash-dot, dash-dot-dot) for the
// unit `unit` and pen width `width`; empty for other kinds.
std::vector<UINT> StandardDashes(UINT kind, UINT unit, UINT width);

} // namespace zq::pngout
