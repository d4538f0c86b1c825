// Feeds arbitrary bytes as a sample bitmap resource of the colour adjustment
// dialog: a resource the check accepts is run through the colour engine in
// every mode, which must read and write only inside the resource and the
// destination of the same size.
#include "ui/pages/ColorAdjust.h"
#include "ui/pages/ColorAdjustSample.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact copy, so that a read past the resource is caught.
    const std::vector<std::uint8_t> resource(data, data + size);
    const auto sample = UIProc::ColorSampleFromResource(resource.data(), resource.size());
    if (!sample) {
        return 0;
    }
    UIProc::ColorAdjustWork* work = nullptr;
    if (UIProc::ColorAdjustInit(&sample->image, sample->pixels, &work) != UIProc::kColorAdjustOk) {
        __builtin_trap();
    }
    std::vector<std::uint8_t> out(UIProc::ColorImageBytes(sample->image));
    for (std::int32_t mode = 0; mode <= 3; ++mode) {
        UIProc::ColorAdjustParams p{};
        p.mode = mode;
        p.gamma = 180;
        p.circleX = size % 151 - 75;
        p.brightness = size % 51 - 25;
        if (UIProc::ColorAdjustApply(&p, &sample->image, out.data(), work) != UIProc::kColorAdjustOk) {
            __builtin_trap();
        }
    }
    UIProc::ColorAdjustFree(work);
    return 0;
}
