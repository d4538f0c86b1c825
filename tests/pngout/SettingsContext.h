// A bare rendering-core context for building print-settings blocks: an A4
// portrait colour page at the given resolution, every other field 0.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"
#include "pngout/DsplContext.h"

namespace zq::pngout::test {

class SettingsContext {
public:
    explicit SettingsContext(WORD dpi = 300) : bytes_(zq::dspl::kContextSize)
    {
        Set<WORD>(zq::dspl::kCtxResolutionX, dpi);
        Set<WORD>(zq::dspl::kCtxOrientation, 1);
        Set<WORD>(zq::dspl::kCtxColourSetting, 2);
        Set<std::int32_t>(zq::dspl::kCtxPageWidth, 2480);
        Set<std::int32_t>(zq::dspl::kCtxPageHeight, 3508);
    }
    template <class T>
    void Set(std::size_t offset, T value)
    {
        zq::dspl::WriteAt(bytes_.data(), offset, value);
    }
    const void* data() const { return bytes_.data(); }

private:
    std::vector<unsigned char> bytes_;
};

} // namespace zq::pngout::test
