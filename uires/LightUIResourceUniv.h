// The light UI resources of every product line.
#pragma once

#include "uires/LightUIResourceCommon.h"
#include "uires/UIResourceUniv.h"

namespace UIRes {

class CLightUIResourceUniv : public CLightUIResourceCommon {
public:
    UINT GetDecimalSeparatorId() override { return kDecimalSeparatorStringId; }
    UINT GetFontSizeId() override { return kFontSizeStringId; }
    UINT GetFontFaceId() override { return kFontFaceStringId; }
};

} // namespace UIRes
