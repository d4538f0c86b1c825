// The full UI resources of every product line.
#pragma once

#include "uires/UIResourceCommon.h"

namespace UIRes {

// String ids of the decimal separator and of the dialog font's point size
// and face name.
inline constexpr UINT kDecimalSeparatorStringId = 4636;
inline constexpr UINT kFontSizeStringId = 4631;
inline constexpr UINT kFontFaceStringId = 4630;

class CUIResourceUniv : public CUIResourceCommon {
public:
    UINT GetDecimalSeparatorId() override { return kDecimalSeparatorStringId; }
    UINT GetFontSizeId() override { return kFontSizeStringId; }
    UINT GetFontFaceId() override { return kFontFaceStringId; }
};

} // namespace UIRes
