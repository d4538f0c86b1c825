// Builds the 256-byte print-settings block of the StartJob and ResetJob
// records from the rendering core's device context.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

struct _SPrintSettingsBlock;

namespace zq::pngout {

// 0.1 mm to dots, rounding half away from zero.
std::int32_t TenthsMmToDots(std::int32_t tenths, std::int32_t dpi);
// Category-mode sizes: computed at 300 or 360 dpi, then scaled by whole factors.
std::int32_t CategoryTenthsMmToDots(std::int32_t tenths, std::int32_t dpi);

// colourState: 1 monochrome, 2 colour. The driver's resource tables (server
// media size/type ids, paper-source codes) are not available to this builder:
// those fields keep their "no record" values (0, PaperSource 511).
void BuildPrintSettingsBlock(const void* ctx, bool categoryMode, WORD colourState, _SPrintSettingsBlock* block);

} // namespace zq::pngout
