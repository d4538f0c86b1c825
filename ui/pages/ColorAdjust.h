// The colour-adjustment engine behind the colour adjustment dialog's samples:
// tone curves, colour balance (given or taken from a point on the colour
// circle), saturation and the extended mode's shadows, highlights, density and
// white step, applied to a 24- or 32-bit RGB pixel buffer. It works on plain
// memory and keeps no state besides one work block per source image; it makes
// no window or drawing call.
#pragma once

#include <cstdint>

namespace UIProc {

// Result codes of the engine; callers and the dialog compare against them.
enum ColorAdjustResult : int32_t {
    kColorAdjustOk = 0,
    kColorAdjustBadImage = 4,
    kColorAdjustBadDescriptor = 6,
    kColorAdjustNoMemory = 7,
    kColorAdjustMissingPointer = 13,
    kColorAdjustBadMode = 80,
    kColorAdjustOutOfRange = 81,
};

// Pixel layouts (bit 0x80000 of the format is ignored).
constexpr int32_t kColorFormatRGB = 1;
constexpr int32_t kColorFormatBGR = 2;
constexpr int32_t kColorFormatXRGB = 4;
constexpr int32_t kColorFormatBGRX = 8;
constexpr int32_t kColorFormatRGBX = 16;
constexpr int32_t kColorFormatIgnoredBit = 0x80000;

struct ColorImageDescriptor {
    int32_t width;
    int32_t height;
    int32_t bits;
    int32_t format;
    int32_t stride;
};

// The last four fields carry the balance and saturation in modes 0 to 2 and
// the shadows, highlights, density and white step in mode 3.
struct ColorAdjustParams {
    int32_t mode;
    int32_t circleX;
    int32_t circleY;
    int32_t gamma;
    int32_t brightness;
    int32_t contrast;
    int32_t redOrShadows;
    int32_t greenOrHighlights;
    int32_t blueOrDensity;
    int32_t saturationOrWhiteStep;
};

constexpr int32_t kColorModeCircle = 0;
constexpr int32_t kColorModeBalance = 1;
constexpr int32_t kColorModeToneOnly = 2;
constexpr int32_t kColorModeExtended = 3;

constexpr int kColorTableSize = 256;

// One block per source image, allocated zeroed as movable global memory and
// locked; `self` is what the owner unlocks and frees (ColorAdjustFree).
struct ColorAdjustWork {
    ColorAdjustWork* self;
    ColorAdjustParams params;
    ColorImageDescriptor image;
    const uint8_t* source;
    double red[kColorTableSize];
    double green[kColorTableSize];
    double blue[kColorTableSize];
};

int32_t ColorAdjustInit(const ColorImageDescriptor* image, const uint8_t* source, ColorAdjustWork** work);
int32_t ColorAdjustApply(const ColorAdjustParams* params, const ColorImageDescriptor* image, uint8_t* destination,
                         ColorAdjustWork* work);
// Unlocks and frees the block through its self pointer; null is ignored.
void ColorAdjustFree(ColorAdjustWork* work);

// Point (x rightwards, y upwards, radius 75) to three balance offsets that sum
// to 0; -1 when the second or third output is missing.
int32_t CirclePositionToBalance(int32_t x, int32_t y, int32_t* first, int32_t* second, int32_t* third);
// Three balance offsets to the point of the circle; 0 when that point converts
// back to the offsets within 1 each, else -1 (the point is written either way).
int32_t BalanceToCirclePosition(int32_t first, int32_t second, int32_t third, int32_t* x, int32_t* y);

// Bytes a descriptor's image takes (height rows of stride bytes); 0 for an
// invalid descriptor.
uint64_t ColorImageBytes(const ColorImageDescriptor& image);

} // namespace UIProc
