/*
 * Builds 256-entry tone tables from the settings and maps an image's pixels through them.
 * ColorAdjustInit checks the image and ties it to a work block; ColorAdjustApply then validates
 * the settings, picks the path for the mode and writes the destination. Modes 0 to 2 use
 * ToneTable, whose entries run from 0 to 255; mode 3 uses ExtendedTable, whose entries run from 0
 * to 1 and are bent per channel into the block's tables. The steps change one table in place, so
 * their order and the scale each one expects matter.
 */
#include "ui/pages/ColorAdjust.h"

#include "platform/Memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace UIProc {
namespace {

using Table = std::array<double, kColorTableSize>;

// Four coefficients (d^3, d^2, d, 1) per segment: positive lower and upper,
// then negative lower and upper.
struct Cubic {
    double c3, c2, c1, c0;

    double At(double d) const { return ((c3 * d + c2) * d + c1) * d + c0; }
};

// CurveStep picks the member by the sign of the setting and by the side of the split the value
// lies on.
struct Curve {
    Cubic positiveLower, positiveUpper, negativeLower, negativeUpper;
};

// clang-format off
constexpr Curve kShadows    {{0.9631, -1.8606, 1.8977, 0}, {0.9631, -1.8606, 1.8977, 0},
                             {-0.9551, 1.8544, 0.1006, 0}, {-0.9551, 1.8544, 0.1006, 0}};
constexpr Curve kHighlights {{-1.0175, 0.9372, 1.1909, 0}, {4.3528, -11.956, 11.02, -2.4163},
                             {0.9806, -0.8906, 0.8059, 0}, {-6.2314, 16.601, -12.807, 3.4372}};
constexpr Curve kDensity    {{-0.0824, 0.3291, 0.0303, 0.7232}, {-0.0824, 0.3291, 0.0303, 0.7232},
                             {-0.0824, 0.3291, 0.0303, 0.7232}, {-0.0824, 0.3291, 0.0303, 0.7232}};
// The negative cubics mirror the positive ones about the straight line, as 2d minus the positive
// value: 1.9059 becomes 0.0941. Changing one half alone breaks that symmetry.
constexpr Curve kBrightness {{-1.5101, 0.3422, 1.9059, 0}, {1.3267, -3.7487, 3.6008, -0.1787},
                             {1.5101, -0.3422, 0.0941, 0}, {-1.3267, 3.7487, -1.6008, 0.1787}};
// A plain scale by 0.9608, which takes white from 255 to about 245.
constexpr Curve kWhiteStep  {{0, 0, 0.9608, 0}, {0, 0, 0.9608, 0}, {0, 0, 0.9608, 0}, {0, 0, 0.9608, 0}};
// clang-format on

constexpr Cubic kContrastLower{2.9941, 0.3343, 0.0833, 0};
constexpr Cubic kContrastFlat{0, 0, 0.5, 0.251};

// Both positive brightness cubics give about 0.852 here, so the curve has no visible jump where
// the segments meet.
constexpr double kBrightnessSplit = 0.502;
constexpr double kHighlightSplit = 0.6349;
constexpr int32_t kAdjustLimit = 25;
constexpr int32_t kCircleLimit = 75;
constexpr int32_t kCircleRadiusSquared = kCircleLimit * kCircleLimit;
constexpr int32_t kDensityLimit = -50;
constexpr int32_t kNeutralGamma = 180;
constexpr double kShadowTop = 60;
constexpr double kHighlightBottom = 192;
constexpr double kFull = 255;
constexpr uint8_t kWhite = 255;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3 and opposite settings stay
// symmetrical.
int32_t Round(double x) { return static_cast<int32_t>(x >= 0 ? x + 0.5 : x - 0.5); }

double Sin120() { return std::sin(120.0 * std::numbers::pi / 180.0); }

double Cos120() { return std::cos(120.0 * std::numbers::pi / 180.0); }

Table Identity()
{
    Table d{};
    for (int i = 0; i < kColorTableSize; ++i) {
        d[i] = i / kFull;
    }
    return d;
}

// Moves each value part of the way to its curve, by a/hi for a positive setting and a/lo for a
// negative one. With a negative lo the share is positive again: brightness -10 with lo -25 moves
// 0.4 of the way.
void CurveStep(Table& d, const Curve& k, double split, int32_t a, double lo, double hi)
{
    if (a == 0) {
        return;
    }
    for (double& v : d) {
        // ExtendedTable relies on this skip: after MapStep, tones outside the range being edited
        // lie below 0 or above 1 and must pass unchanged.
        if (v < 0 || v > 1) {
            continue;
        }
        const bool lower = v <= split;
        if (a > 0) {
            const double f = (lower ? k.positiveLower : k.positiveUpper).At(v);
            v = (f - v) * a / hi + v;
        } else {
            const double f = (lower ? k.negativeLower : k.negativeUpper).At(v);
            v = (f - v) * a / lo + v;
        }
    }
}

void Clamp(Table& d)
{
    for (double& v : d) {
        v = std::clamp(v, 0.0, 1.0);
    }
}

// The upper half is the lower cubic turned about the middle, 1 minus the lower cubic at 1 - d,
// with the constants multiplied out. Both halves come to about 0.5 at 0.5.
double ContrastUp(double d)
{
    if (d < 0 || d > 1) {
        return d;
    }
    if (d <= 0.5) {
        return kContrastLower.At(d);
    }
    const double e = 1 - d;
    return 0.0833 * d - (2.9941 * e * e * e + 0.3343 * e * e) + 0.9167;
}

// Flattens the middle towards 0.5d + 0.251 while keeping black at 0 and white at 1. The setting is
// zero or negative here, hence the minus sign in g: at -25, g is the flat line itself.
double ContrastDown(double d, int32_t a)
{
    constexpr double kLowKnee = 0.2;
    constexpr double kHighKnee = 0.8;
    const double g = d - (kContrastFlat.At(d) - d) * a / kAdjustLimit;
    if (d < kLowKnee) {
        // t falls from 1 at black to 0 at the knee, so the result starts at 0 and joins g
        // smoothly. Inputs must lie in 0 to 1, or asin has no real result; the Clamp before
        // ContrastStep ensures that.
        const double t = std::asin((kLowKnee - d) / kLowKnee) * 2 / std::numbers::pi;
        return (1 - t * t) * g;
    }
    if (d < kHighKnee) {
        return g;
    }
    // The same blend at the light end: t rises from 0 at 0.8 to 1 at white, which pulls g up to
    // exactly 1.
    const double t = std::asin((d - kHighKnee) / (1 - kHighKnee)) * 2 / std::numbers::pi;
    return t * t * (1 - g) + g;
}

void ContrastStep(Table& d, int32_t a)
{
    if (a == 0) {
        return;
    }
    for (double& v : d) {
        if (a > 0) {
            v = (ContrastUp(v) - v) * a / kAdjustLimit + v;
        } else {
            v = ContrastDown(v, a);
        }
    }
}

// Raises each value to the power gamma/180, so settings below 180 lighten and those above darken:
// 0.5 at 220 becomes about 0.43. Expects values in 0 to 1.
void GammaStep(Table& d, int32_t gamma)
{
    if (gamma == kNeutralGamma) {
        return;
    }
    for (double& v : d) {
        // Keeps zero away from the logarithm; values this small stay as they are.
        if (v > 1e-7) {
            v = std::exp(std::log(v) * gamma / kNeutralGamma);
        }
    }
}

// Stretches 0 to 1 onto lo to hi but clamps to 0 to 255, not to lo and hi, so tones outside the
// edited range survive the way back.
void ScaleStep(Table& d, double lo, double hi)
{
    for (double& v : d) {
        v = std::clamp((hi - lo) * v + lo, 0.0, kFull);
    }
}

// Undoes ScaleStep for the same range, span being hi - lo. With lo 0 and span 60, tone 30 becomes
// 0.5 and tone 120 becomes 2, which CurveStep then skips.
void MapStep(Table& d, double lo, double span)
{
    for (double& v : d) {
        v = (v - lo) / span;
    }
}

// The result is on the 0 to 255 scale, ready for the balance offsets, which are in the same units.
Table ToneTable(const ColorAdjustParams& p)
{
    Table d = Identity();
    CurveStep(d, kBrightness, kBrightnessSplit, p.brightness, -kAdjustLimit, kAdjustLimit);
    Clamp(d);
    ContrastStep(d, p.contrast);
    Clamp(d);
    GammaStep(d, p.gamma);
    ScaleStep(d, 0, kFull);
    return d;
}

// After brightness and contrast, shadows are edited on tones 0 to 60 and highlights on 192 to 255,
// each range being mapped to 0 to 1 and back. Unlike ToneTable, the result stays on the 0 to 1
// scale, because ApplyExtended squares it.
Table ExtendedTable(const ColorAdjustParams& p)
{
    Table d = Identity();
    CurveStep(d, kBrightness, kBrightnessSplit, p.brightness, -kAdjustLimit, kAdjustLimit);
    Clamp(d);
    ContrastStep(d, p.contrast);
    ScaleStep(d, 0, kFull);
    MapStep(d, 0, kShadowTop);
    CurveStep(d, kShadows, 0, p.redOrShadows, -kAdjustLimit, kAdjustLimit);
    ScaleStep(d, 0, kShadowTop);
    MapStep(d, kHighlightBottom, kFull - kHighlightBottom);
    CurveStep(d, kHighlights, kHighlightSplit, p.greenOrHighlights, -kAdjustLimit, kAdjustLimit);
    ScaleStep(d, kHighlightBottom, kFull);
    MapStep(d, 0, kFull);
    // Validate allows only -50 to 0 here and 0 or 1 for the white step, so the zero bound passed
    // to CurveStep is never its divisor. At -50 black rises to 0.7232.
    CurveStep(d, kDensity, 0, p.blueOrDensity, kDensityLimit, 0);
    Clamp(d);
    CurveStep(d, kWhiteStep, 0, p.saturationOrWhiteStep, 0, 1);
    Clamp(d);
    GammaStep(d, p.gamma);
    Clamp(d);
    return d;
}

// How far the circle point's colour cast bends each channel's curve: the point
// as a colour of lightness 55, converted to gamma-encoded RGB.
std::array<double, 3> CastFactors(int32_t x, int32_t y)
{
    // The rim of the circle, 75, stands for 20 units on either colour axis.
    const double a = x * 20.0 / kCircleLimit;
    const double b = y * 20.0 / kCircleLimit;
    const double fy = (55.0 + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const double cx = fx * fx * fx * 0.9643;
    const double cy = fy * fy * fy;
    const double cz = fz * fz * fz * 0.8251;
    const std::array<double, 3> linear{3.134198998 * cx - 1.617273149 * cy - 0.490662776 * cz,
                                       -0.978773813 * cx + 1.916271777 * cy + 0.033500278 * cz,
                                       0.071894963 * cx - 0.229042573 * cy + 1.405325194 * cz};
    std::array<double, 3> k{};
    for (size_t i = 0; i < k.size(); ++i) {
        // A negative linear value has no real power; it is as dark as 0.
        const double encoded = std::clamp(std::pow(std::max(linear[i], 0.0), 1 / 2.2), 0.0, 1.0);
        // Solves d + k(d² - d) = encoded at d = 0.512, since 0.512² - 0.512 is -0.249856. The
        // centre of the circle encodes to about 0.512 and so gives a factor near 0, meaning no
        // cast.
        k[i] = (encoded - 0.512) / -0.249856;
    }
    return k;
}

// Byte offsets of the three channels inside a pixel, and the bytes from one pixel to the next.
struct Layout {
    int red, green, blue, step;
};

std::optional<Layout> LayoutOf(const ColorImageDescriptor& image)
{
    struct Row {
        int32_t format;
        int32_t bits;
        Layout layout;
    };
    // clang-format off
    static constexpr Row kRows[] = {
        {kColorFormatRGB,  24, {0, 1, 2, 3}},
        {kColorFormatBGR,  24, {2, 1, 0, 3}},
        {kColorFormatXRGB, 32, {1, 2, 3, 4}},
        {kColorFormatBGRX, 32, {2, 1, 0, 4}},
        {kColorFormatRGBX, 32, {0, 1, 2, 4}},
    };
    // clang-format on
    const int32_t format = image.format & ~kColorFormatIgnoredBit;
    for (const Row& row : kRows) {
        if (row.format == format) {
            // A known format with the wrong bit count is refused, since its step would not fit the
            // pixels.
            if (row.bits != image.bits) {
                return std::nullopt;
            }
            return row.layout;
        }
    }
    return std::nullopt;
}

// A row shorter than its pixels would make the last row run past the image's
// height times stride bytes, so such a stride is refused with the others.
bool IsValid(const ColorImageDescriptor& image)
{
    const auto layout = LayoutOf(image);
    if (!layout || image.width <= 0 || image.height <= 0 || image.stride <= 0) {
        return false;
    }
    // The product is taken in 64 bits: 1,073,741,824 pixels of 4 bytes would overflow 32 bits and
    // could pass as a short row.
    return static_cast<int64_t>(image.width) * layout->step <= image.stride;
}

bool SameImage(const ColorImageDescriptor& a, const ColorImageDescriptor& b)
{
    return a.width == b.width && a.height == b.height && a.bits == b.bits && a.format == b.format &&
           a.stride == b.stride;
}

bool Within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool WithinAdjust(int32_t v) { return Within(v, -kAdjustLimit, kAdjustLimit); }

// The four last fields are checked in tone-only mode too, although that path does not use them.
int32_t ValidateToneModes(const ColorAdjustParams& p)
{
    const bool fields = WithinAdjust(p.redOrShadows) && WithinAdjust(p.greenOrHighlights) &&
                        WithinAdjust(p.blueOrDensity) && WithinAdjust(p.saturationOrWhiteStep);
    const bool gamma = p.gamma == 150 || p.gamma == kNeutralGamma || p.gamma == 220;
    return fields && gamma ? kColorAdjustOk : kColorAdjustOutOfRange;
}

int32_t ValidateExtendedMode(const ColorAdjustParams& p)
{
    if (!WithinAdjust(p.redOrShadows) || !WithinAdjust(p.greenOrHighlights)) {
        return kColorAdjustOutOfRange;
    }
    if (!Within(p.blueOrDensity, kDensityLimit, 0) || !Within(p.saturationOrWhiteStep, 0, 1)) {
        return kColorAdjustBadMode;
    }
    // Accepts 140, 160, 180, 200, 220 and 240, so the 150 of the other modes is refused here.
    const bool gamma = Within(p.gamma, 140, 240) && p.gamma % 20 == 0;
    return gamma ? kColorAdjustOk : kColorAdjustBadMode;
}

// Ranges shared by all modes come first, so a bad mode combined with a bad circle point reports
// the range error.
int32_t Validate(const ColorAdjustParams& p)
{
    if (!Within(p.circleX, -kCircleLimit, kCircleLimit) || !Within(p.circleY, -kCircleLimit, kCircleLimit) ||
        !WithinAdjust(p.brightness) || !WithinAdjust(p.contrast)) {
        return kColorAdjustOutOfRange;
    }
    if (p.mode < kColorModeCircle || p.mode > kColorModeExtended) {
        return kColorAdjustBadMode;
    }
    return p.mode == kColorModeExtended ? ValidateExtendedMode(p) : ValidateToneModes(p);
}

// Calls fn with the source and destination channel pointers of each pixel. The layout is taken
// without a check because ColorAdjustInit accepted this image. Row padding and the spare byte of
// 32-bit pixels are not written.
template <typename PixelFn>
void ForEachPixel(const ColorAdjustWork& work, uint8_t* destination, PixelFn fn)
{
    const Layout layout = *LayoutOf(work.image);
    for (int32_t row = 0; row < work.image.height; ++row) {
        const uint8_t* src = work.source + static_cast<size_t>(row) * work.image.stride;
        uint8_t* dst = destination + static_cast<size_t>(row) * work.image.stride;
        for (int32_t col = 0; col < work.image.width; ++col) {
            fn(src + layout.red, src + layout.green, src + layout.blue, dst + layout.red, dst + layout.green,
               dst + layout.blue);
            src += layout.step;
            dst += layout.step;
        }
    }
}

// Cuts off the fraction, so callers that want rounding add 0.5 first.
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, kFull)); }

void ApplyToneOnly(const ColorAdjustWork& work, const Table& d, uint8_t* destination)
{
    ForEachPixel(work, destination,
                 [&d](const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dr, uint8_t* dg, uint8_t* db) {
                     *dr = ToByte(d[*r] + 0.5);
                     *dg = ToByte(d[*g] + 0.5);
                     *db = ToByte(d[*b] + 0.5);
                 });
}

// Spreads the two larger channels away from (or towards) the smallest one.
void Saturate(double low, double& a, double& b, double factor)
{
    a = Round((a - low) * factor / 100 + low);
    b = Round((b - low) * factor / 100 + low);
}

// The smallest channel stays put and the other two move, so greys stay grey. With s = 25, (100,
// 150, 200) becomes (100, 163, 225). Results may pass 255; ToByte limits them afterwards.
void SaturatePixel(double& r, double& g, double& b, int32_t s)
{
    if (s == 0) {
        return;
    }
    const double factor = 100 + s;
    if (r <= b && r <= g) {
        Saturate(r, g, b, factor);
    } else if (r >= g && g <= b) {
        Saturate(g, r, b, factor);
    } else {
        // Reached only when blue is strictly the smallest; the setting then counts for four
        // fifths, so 25 gives a factor of 120.
        Saturate(b, r, g, 100 + 0.8 * s);
    }
}

void ApplyBalance(const ColorAdjustWork& work, const Table& d, uint8_t* destination)
{
    const ColorAdjustParams& p = work.params;
    int32_t offsets[3] = {p.redOrShadows, p.greenOrHighlights, p.blueOrDensity};
    // In circle mode the point replaces the three balance fields, which still had to pass
    // validation.
    if (p.mode == kColorModeCircle) {
        CirclePositionToBalance(p.circleX, p.circleY, &offsets[0], &offsets[1], &offsets[2]);
    }
    const int32_t s = p.saturationOrWhiteStep;
    ForEachPixel(work, destination,
                 [&](const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dr, uint8_t* dg, uint8_t* db) {
                     // Pure white bypasses the offsets; otherwise an offset of -10 would tint a
                     // white background.
                     if (*r == kWhite && *g == kWhite && *b == kWhite) {
                         *dr = *dg = *db = kWhite;
                         return;
                     }
                     double vr = std::clamp(offsets[0] + d[*r], 0.0, kFull);
                     double vg = std::clamp(offsets[1] + d[*g], 0.0, kFull);
                     double vb = std::clamp(offsets[2] + d[*b], 0.0, kFull);
                     SaturatePixel(vr, vg, vb, s);
                     *dr = ToByte(vr);
                     *dg = ToByte(vg);
                     *db = ToByte(vb);
                 });
}

void ApplyExtended(ColorAdjustWork& work, const Table& d, uint8_t* destination)
{
    const auto k = CastFactors(work.params.circleX, work.params.circleY);
    double* tables[3] = {work.red, work.green, work.blue};
    for (size_t c = 0; c < 3; ++c) {
        for (int i = 0; i < kColorTableSize; ++i) {
            // Bends the curve by the channel's factor while 0 and 1 stay fixed. The tables live in
            // the work block and are overwritten by each extended call.
            tables[c][i] = d[i] * d[i] * k[c] + d[i] * (1 - k[c]);
        }
    }
    ForEachPixel(work, destination,
                 [&work](const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dr, uint8_t* dg, uint8_t* db) {
                     *dr = ToByte(work.red[*r] * kFull + 0.5);
                     *dg = ToByte(work.green[*g] * kFull + 0.5);
                     *db = ToByte(work.blue[*b] * kFull + 0.5);
                 });
}

} // namespace

uint64_t ColorImageBytes(const ColorImageDescriptor& image)
{
    if (!IsValid(image)) {
        return 0;
    }
    // Both factors are positive 32-bit values by now, so the 64-bit product cannot overflow.
    return static_cast<uint64_t>(image.height) * static_cast<uint64_t>(image.stride);
}

// Stores the source pointer without copying the pixels, so they must stay valid for as long as the
// block is applied. The output pointer is written only on success.
int32_t ColorAdjustInit(const ColorImageDescriptor* image, const uint8_t* source, ColorAdjustWork** work)
{
    if (source == nullptr || work == nullptr || image == nullptr) {
        return kColorAdjustMissingPointer;
    }
    if (!IsValid(*image)) {
        return kColorAdjustBadImage;
    }
    HGLOBAL handle = GlobalAlloc(GHND, sizeof(ColorAdjustWork));
    auto* block = handle == nullptr ? nullptr : static_cast<ColorAdjustWork*>(GlobalLock(handle));
    if (block == nullptr) {
        if (handle != nullptr) {
            GlobalFree(handle);
        }
        return kColorAdjustNoMemory;
    }
    block->self = block;
    block->image = *image;
    block->source = source;
    *work = block;
    return kColorAdjustOk;
}

// Can be called repeatedly on one block with new settings, since it reads the source afresh each
// time. The destination needs room for the bytes ColorImageBytes reports. A refused call changes
// neither the block nor the destination.
int32_t ColorAdjustApply(const ColorAdjustParams* params, const ColorImageDescriptor* image, uint8_t* destination,
                         ColorAdjustWork* work)
{
    if (params == nullptr || image == nullptr || destination == nullptr || work == nullptr) {
        return kColorAdjustMissingPointer;
    }
    // The destination shares the source's layout; another layout would read
    // or write past one of the two buffers.
    if (!IsValid(*image) || !SameImage(*image, work->image)) {
        return kColorAdjustBadDescriptor;
    }
    if (const int32_t result = Validate(*params); result != kColorAdjustOk) {
        return result;
    }
    // Stored before the mode is chosen, because ApplyBalance and ApplyExtended read the settings
    // from the block.
    work->params = *params;
    if (params->mode == kColorModeExtended) {
        ApplyExtended(*work, ExtendedTable(*params), destination);
    } else if (params->mode == kColorModeToneOnly) {
        ApplyToneOnly(*work, ToneTable(*params), destination);
    } else {
        ApplyBalance(*work, ToneTable(*params), destination);
    }
    return kColorAdjustOk;
}

void ColorAdjustFree(ColorAdjustWork* work)
{
    if (work == nullptr) {
        return;
    }
    HGLOBAL handle = work->self;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// Projects the point onto the channel axes, which lie 120 degrees apart. The first offset comes
// from the other two after rounding, so the sum is exactly 0: (75, 0) gives 22, -22, 0. The first
// output may be null.
int32_t CirclePositionToBalance(int32_t x, int32_t y, int32_t* first, int32_t* second, int32_t* third)
{
    if (second == nullptr || third == nullptr) {
        return -1;
    }
    *third = Round(-y / static_cast<double>(kCircleLimit) * kAdjustLimit);
    *second = Round(-(x * Sin120() + y * Cos120()) / kCircleLimit * kAdjustLimit);
    if (first != nullptr) {
        *first = -*third - *second;
    }
    return 0;
}

int32_t BalanceToCirclePosition(int32_t first, int32_t second, int32_t third, int32_t* x, int32_t* y)
{
    if (x == nullptr || y == nullptr) {
        return -1;
    }
    constexpr double kScale = static_cast<double>(kCircleLimit) / kAdjustLimit;
    // Inverts the projection: 22, -22, 0 gives x = 76, which is then pulled back to 75.
    int32_t px = Round((first * kScale - second * kScale) / (2 * Sin120()));
    int32_t py = -Round(third * kScale);
    const double squared = static_cast<double>(px) * px + static_cast<double>(py) * py;
    // Points outside the circle move along their radius to the rim. The cast drops the fraction,
    // so rounding cannot push them out again, and the sign lost by squaring is restored.
    if (squared > kCircleRadiusSquared) {
        const auto onCircle = [squared](int32_t v) {
            const auto size = static_cast<int32_t>(
                std::sqrt(static_cast<double>(v) * v * kCircleRadiusSquared / squared));
            return v < 0 ? -size : size;
        };
        px = onCircle(px);
        py = onCircle(py);
    }
    *x = px;
    *y = py;
    // Offsets that do not sum to about 0 have no matching point: 25, 25, 25 lands on (0, -75),
    // whose first offset comes back negative, so the result is -1.
    int32_t back[3] = {};
    CirclePositionToBalance(px, py, &back[0], &back[1], &back[2]);
    const bool close = std::abs(back[0] - first) <= 1 && std::abs(back[1] - second) <= 1 &&
                       std::abs(back[2] - third) <= 1;
    return close ? 0 : -1;
}

} // namespace UIProc
