// How wide a sheet the PNG job output module renders. The raster engine hands
// it each band's rows with their length in dots kept in 16 bits, and the
// module renders a margin of a few dots on either side of the sheet: a sheet
// more dots across than what is left cannot be rendered at any size of band.
// A rendering core says so before it starts a document on such a sheet.
#pragma once

#include <cstdint>

namespace zq::dspl {

inline constexpr std::uint32_t kMaxRasterRowDots = 0xFFFF;
inline constexpr std::uint32_t kRenderMarginDots = 8;
inline constexpr std::uint32_t kMaxSheetDotsAcross = kMaxRasterRowDots - 2 * kRenderMarginDots;

} // namespace zq::dspl
