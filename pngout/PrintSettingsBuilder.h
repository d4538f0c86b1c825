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

class ResourceFile;

// The context's resource file number.
inline constexpr std::size_t kCtxResourceNumber = 1576;

// Record fields of the resource tables that the block reads.
inline constexpr std::size_t kPaperMediaIdText = 72;
inline constexpr std::size_t kPaperMediaId = 108;
inline constexpr std::size_t kMediaTypeIdText = 20;
inline constexpr std::size_t kMediaTypeId = 52;
inline constexpr std::size_t kPaperSourceCode = 14;

// colourState: 1 monochrome, 2 colour. resources may be null or empty: the
// fields it feeds then keep their "no record" values (0, PaperSource 511).
void BuildPrintSettingsBlock(const void* ctx, bool categoryMode, WORD colourState, const ResourceFile* resources,
                             _SPrintSettingsBlock* block);

} // namespace zq::pngout
