// Internals of the icons the system lends every program (LoadIconW with no
// module): their pictures, drawn here rather than loaded. Not for use outside
// platform/ui.
#pragma once

#include "platform/gdi/WinGdi.h"

namespace zq::ui::detail {

// The side of a system icon and of its small form, in pixels.
inline constexpr int kSystemIconSide = 32;
inline constexpr int kSmallSystemIconSide = 16;

// The picture of the system icon with the id (IDI_ERROR, IDI_QUESTION,
// IDI_WARNING, IDI_INFORMATION); false for any other id.
bool DrawSystemIcon(WORD id, zq::PixelBuffer& out);

} // namespace zq::ui::detail
