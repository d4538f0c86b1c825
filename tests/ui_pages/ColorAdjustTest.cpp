// The colour-adjustment engine: circle and balance conversions, the checks of
// descriptors and parameters in their order, the tone curves (gamma 180 and
// zero adjustments leave a picture as it is), white kept white in the balance
// modes, and the fourth byte of 32-bit pixels never written.
#include "ui/pages/ColorAdjust.h"

#include <gtest/gtest.h>

#include <vector>

namespace UIProc {
namespace {

// Takes the colour engine through its sequence of calls: a descriptor and source pixels go into
// ColorAdjustInit, which hands back a work block, and ColorAdjustApply writes an adjusted picture
// from that block and a parameter set. The work block is the shared state: it ties Apply to the
// picture given at Init, holds the last accepted parameters and is released with ColorAdjustFree.
// The source buffer must outlive it, because Apply reads the pixels again. ColorAdjustEngine wraps
// this order around a small gradient; other tests use pixels whose results can be worked out by
// hand. The circle conversions need no picture.
struct Triple {
    int32_t first, second, third;
};

// A point on the colour circle and the balance it must give, in the order red, green, blue. In the
// rows the balance stays within 25 either way while the point reaches 75.
struct CircleRow {
    int32_t x, y;
    Triple balance;
};

TEST(ColorAdjustTest, CirclePointsGiveBalancesThatSumToZero)
{
    // clang-format off
    const CircleRow rows[] = {
        {0, 75, {13, 12, -25}},   // 12.5 in double arithmetic lies just below the half
        {75, 0, {22, -22, 0}},
        {0, 0, {0, 0, 0}},
        {-75, 0, {-22, 22, 0}},
        {0, -75, {-13, -12, 25}},
    };
    // clang-format on
    for (const CircleRow& row : rows) {
        Triple got{};
        EXPECT_EQ(CirclePositionToBalance(row.x, row.y, &got.first, &got.second, &got.third), 0);
        EXPECT_EQ(got.first, row.balance.first) << row.x << "," << row.y;
        EXPECT_EQ(got.second, row.balance.second) << row.x << "," << row.y;
        EXPECT_EQ(got.third, row.balance.third) << row.x << "," << row.y;
    }
    // Steps over 31 by 31 points of the whole square, corners included. (75, 75) lies about 106
    // from the centre, outside the radius of 75, and the sum must still be zero there.
    for (int32_t x = -75; x <= 75; x += 5) {
        for (int32_t y = -75; y <= 75; y += 5) {
            Triple got{};
            CirclePositionToBalance(x, y, &got.first, &got.second, &got.third);
            // Rounding the three parts one by one could miss zero: at (0, 75) the halves 12.5 and
            // 12.5 against -25 become 13 and 12, not 13 and 13.
            EXPECT_EQ(got.first + got.second + got.third, 0) << x << "," << y;
        }
    }
}

TEST(ColorAdjustTest, CircleConversionRefusesMissingOutputsButNotAMissingFirst)
{
    int32_t a = 0;
    int32_t b = 0;
    EXPECT_EQ(CirclePositionToBalance(0, 75, &a, nullptr, &b), -1);
    EXPECT_EQ(CirclePositionToBalance(0, 75, &a, &b, nullptr), -1);
    // A null first output is accepted and the other two are still written. The values 12 and -25
    // are the second and third parts of the same point (0, 75) in the table above, so leaving out
    // the first doesn't change them.
    EXPECT_EQ(CirclePositionToBalance(0, 75, nullptr, &a, &b), 0);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -25);
    EXPECT_EQ(BalanceToCirclePosition(0, 0, 0, nullptr, &a), -1);
    EXPECT_EQ(BalanceToCirclePosition(0, 0, 0, &a, nullptr), -1);
}

TEST(ColorAdjustTest, BalancesOutsideTheCircleArePulledOntoItAndAnswerWhetherTheyComeBack)
{
    // The position is checked even where the result is -1: a balance that doesn't come back still
    // gets its nearest place on the circle. The second row answers 0 although (0, 75) converts to
    // (13, 12, -25) and not to (12, 12, -25), so the comparison behind the result has to allow for
    // rounding.
    struct Row {
        Triple balance;
        int32_t x, y, result;
    };
    // clang-format off
    const Row rows[] = {
        {{25, 25, -50}, 0, 75, -1},   // converts back to (13, 12, -25)
        {{12, 12, -25}, 0, 75, 0},
        {{22, -22, 0}, 75, 0, 0},
        {{0, 0, 0}, 0, 0, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        // 99 lies outside the circle's range of -75 to 75, so an output that was not written can't
        // pass for an expected position, not even for the centre row that wants 0, 0.
        int32_t x = 99;
        int32_t y = 99;
        EXPECT_EQ(BalanceToCirclePosition(row.balance.first, row.balance.second, row.balance.third, &x, &y),
                  row.result);
        EXPECT_EQ(x, row.x);
        EXPECT_EQ(y, row.y);
    }
}

// Four pixels of three bytes make a row of exactly 12 bytes, the stride used in Image24, so these
// pictures have no padding. With four bytes a pixel the row is 16.
constexpr int kColorAdjustWidth = 4;
constexpr int kHeight = 3;

ColorImageDescriptor Image24(int32_t format = kColorFormatBGR) { return {kColorAdjustWidth, kHeight, 24, format, 12}; }

ColorImageDescriptor Image32(int32_t format) { return {kColorAdjustWidth, kHeight, 32, format, kColorAdjustWidth * 4}; }

// Value-initialisation sets the fields to zero, which is neutral for them except for gamma: there
// the neutral value is 180, so it has to be set by hand. Tests start from this and change just the
// fields they are about.
ColorAdjustParams Neutral(int32_t mode)
{
    ColorAdjustParams p{};
    p.mode = mode;
    p.gamma = 180;
    return p;
}

// Fills the whole buffer, height times stride, including any padding. The step of 19 is odd, so
// values don't repeat within 256 bytes: they run 7, 26, 45 and so on up to 254 at index 13, then
// wrap to 17. Swapped or shifted bytes therefore show up in a comparison.
std::vector<uint8_t> Gradient(const ColorImageDescriptor& image)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(image.height) * image.stride);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 19 + 7);
    }
    return pixels;
}

// The engine over one picture, the work block freed at the end.
class ColorAdjustEngine {
public:
    // The parameter hides the member of the same name in the body, so Init is given the caller's
    // descriptor, while the member copy serves the later Apply calls. The defaults of work and
    // init are set before the body runs, and the body then replaces them.
    explicit ColorAdjustEngine(const ColorImageDescriptor& image) : image(image), source(Gradient(image))
    {
        init = ColorAdjustInit(&image, source.data(), &work);
    }
    // Also runs when Init refused the picture and work is still null; freeing a null block is
    // accepted, as the descriptor test relies on too.
    ~ColorAdjustEngine() { ColorAdjustFree(work); }
    // A copy would hold the same work pointer, and both destructors would free it.
    ColorAdjustEngine(const ColorAdjustEngine&) = delete;
    ColorAdjustEngine& operator=(const ColorAdjustEngine&) = delete;

    // Resets the output to the fill byte before the call, so whatever differs from it afterwards
    // was written by this application and not by an earlier one. Callers that check a refusal pass
    // a fill they can recognise.
    int32_t Apply(const ColorAdjustParams& p, uint8_t fill = 0)
    {
        out.assign(source.size(), fill);
        return ColorAdjustApply(&p, &image, out.data(), work);
    }

    ColorImageDescriptor image;
    // Must live as long as work, since the engine goes on reading these bytes when parameters are
    // applied.
    std::vector<uint8_t> source;
    std::vector<uint8_t> out;
    ColorAdjustWork* work = nullptr;
    int32_t init = -1;
};

TEST(ColorAdjustTest, DescriptorsAreCheckedAtInitAndApply)
{
    // Bits and format have to agree: kColorFormatBGR is accepted with 24 bits and refused with 32,
    // and kColorFormatXRGB the other way round. The stride has to hold a row, here at least 4 * 3
    // = 12 bytes.
    struct Row {
        ColorImageDescriptor image;
        int32_t init;
    };
    // clang-format off
    const Row rows[] = {
        {{4, 3, 32, kColorFormatBGR, 16}, kColorAdjustBadImage},
        {{4, 3, 24, 0x80002, 12}, kColorAdjustOk},
        {{4, 3, 24, kColorFormatRGB, 12}, kColorAdjustOk},
        {{4, 3, 32, kColorFormatXRGB, 16}, kColorAdjustOk},
        {{4, 3, 24, kColorFormatXRGB, 12}, kColorAdjustBadImage},
        {{4, 3, 24, 3, 12}, kColorAdjustBadImage},
        {{0, 3, 24, kColorFormatBGR, 12}, kColorAdjustBadImage},
        {{4, -1, 24, kColorFormatBGR, 12}, kColorAdjustBadImage},
        {{4, 3, 24, kColorFormatBGR, 0}, kColorAdjustBadImage},
        {{4, 3, 24, kColorFormatBGR, 11}, kColorAdjustBadImage},   // rows would overlap past the image
    };
    // clang-format on
    for (const Row& row : rows) {
        // 64 bytes cover the largest accepted row of the table, 16 * 3 = 48.
        std::vector<uint8_t> pixels(64);
        ColorAdjustWork* work = nullptr;
        EXPECT_EQ(ColorAdjustInit(&row.image, pixels.data(), &work), row.init) << row.image.format;
        // The work pointer must stay null on refusal, so a caller can hand it to ColorAdjustFree
        // whatever the answer was.
        EXPECT_EQ(work != nullptr, row.init == kColorAdjustOk);
        ColorAdjustFree(work);
    }
    ColorAdjustEngine engine(Image24());
    ASSERT_EQ(engine.init, kColorAdjustOk);
    // Only the bits change here, so the format no longer fits them. Apply answers with its own
    // code, kColorAdjustBadDescriptor, where Init says kColorAdjustBadImage.
    ColorImageDescriptor bad = Image24();
    bad.bits = 32;
    std::vector<uint8_t> out(64);
    const ColorAdjustParams p = Neutral(kColorModeToneOnly);
    EXPECT_EQ(ColorAdjustApply(&p, &bad, out.data(), engine.work), kColorAdjustBadDescriptor);
    ColorImageDescriptor taller = Image24();
    // This descriptor is valid in itself but doesn't match the picture given at Init. Thirty rows
    // of 12 bytes are 360, far beyond the 64 byte output, so the refusal has to come before any
    // pixel is written.
    taller.height = 30;
    EXPECT_EQ(ColorAdjustApply(&p, &taller, out.data(), engine.work), kColorAdjustBadDescriptor);
}

TEST(ColorAdjustTest, MissingPointersAnswerThirteen)
{
    const ColorImageDescriptor image = Image24();
    std::vector<uint8_t> pixels(64);
    ColorAdjustWork* work = nullptr;
    EXPECT_EQ(ColorAdjustInit(&image, nullptr, &work), kColorAdjustMissingPointer);
    EXPECT_EQ(ColorAdjustInit(&image, pixels.data(), nullptr), kColorAdjustMissingPointer);
    // Gives the Apply calls below a valid work block, so that in each of them the one null
    // argument is the sole reason for the refusal.
    ColorAdjustEngine engine(image);
    const ColorAdjustParams p = Neutral(kColorModeToneOnly);
    EXPECT_EQ(ColorAdjustApply(nullptr, &image, pixels.data(), engine.work), kColorAdjustMissingPointer);
    EXPECT_EQ(ColorAdjustApply(&p, nullptr, pixels.data(), engine.work), kColorAdjustMissingPointer);
    EXPECT_EQ(ColorAdjustApply(&p, &image, nullptr, engine.work), kColorAdjustMissingPointer);
    EXPECT_EQ(ColorAdjustApply(&p, &image, pixels.data(), nullptr), kColorAdjustMissingPointer);
}

TEST(ColorAdjustTest, ParametersAreCheckedInOrderAndNothingIsWrittenWhenRefused)
{
    // The values follow the field order of ColorAdjustParams, and the last four change meaning
    // with the mode: the tenth is a saturation up to 25 in mode 1 but a white step of 0 or 1 in
    // mode 3. The error codes differ as well: a gamma of 160 in mode 1 is out of range, while 150
    // in mode 3 counts as a bad mode. The row with mode 9 and y -76 is wrong twice and shows that
    // the circle is checked before the mode.
    struct Row {
        const char* what;
        ColorAdjustParams params;
        int32_t result;
    };
    // mode, x, y, gamma, brightness, contrast, 7, 8, 9, 10
    // clang-format off
    const Row rows[] = {
        {"brightness 26",        {2, 0, 0, 180, 26, 0, 0, 0, 0, 0}, kColorAdjustOutOfRange},
        {"contrast -26",         {2, 0, 0, 180, 0, -26, 0, 0, 0, 0}, kColorAdjustOutOfRange},
        {"circle x 76",          {0, 76, 0, 180, 0, 0, 0, 0, 0, 0}, kColorAdjustOutOfRange},
        {"circle before mode",   {9, 0, -76, 180, 0, 0, 0, 0, 0, 0}, kColorAdjustOutOfRange},
        {"mode -1",              {-1, 0, 0, 180, 0, 0, 0, 0, 0, 0}, kColorAdjustBadMode},
        {"mode 4",               {4, 0, 0, 180, 0, 0, 0, 0, 0, 0}, kColorAdjustBadMode},
        {"saturation 26",        {1, 0, 0, 180, 0, 0, 0, 0, 0, 26}, kColorAdjustOutOfRange},
        {"gamma 160 in mode 1",  {1, 0, 0, 160, 0, 0, 0, 0, 0, 0}, kColorAdjustOutOfRange},
        {"gamma 220 in mode 0",  {0, 0, 0, 220, 0, 0, 0, 0, 0, 0}, kColorAdjustOk},
        {"density -51",          {3, 0, 0, 180, 0, 0, 0, 0, -51, 0}, kColorAdjustBadMode},
        {"density 1",            {3, 0, 0, 180, 0, 0, 0, 0, 1, 0}, kColorAdjustBadMode},
        {"white step 2",         {3, 0, 0, 180, 0, 0, 0, 0, 0, 2}, kColorAdjustBadMode},
        {"shadows 26 in mode 3", {3, 0, 0, 180, 0, 0, 26, 0, 0, 0}, kColorAdjustOutOfRange},
        {"gamma 150 in mode 3",  {3, 0, 0, 150, 0, 0, 0, 0, 0, 0}, kColorAdjustBadMode},
        {"gamma 240 in mode 3",  {3, 0, 0, 240, 0, 0, 0, 0, -50, 1}, kColorAdjustOk},
        {"gamma 140 in mode 3",  {3, 75, 0, 140, 0, 0, 0, 0, 0, 0}, kColorAdjustOk},
    };
    // clang-format on
    ColorAdjustEngine engine(Image24());
    // One engine serves the whole table, so the accepted rows also show that a refusal leaves the
    // work block usable.
    for (const Row& row : rows) {
        EXPECT_EQ(engine.Apply(row.params, 0xA5), row.result) << row.what;
        if (row.result != kColorAdjustOk) {
            // The complete buffer must still hold the fill byte, so the checks have to finish
            // before the first pixel is written.
            EXPECT_EQ(engine.out, std::vector<uint8_t>(engine.source.size(), 0xA5)) << row.what;
        }
    }
}

TEST(ColorAdjustTest, NeutralSettingsLeaveThePictureAndGammaChangesIt)
{
    // The extended mode is missing on purpose: its neutral setting is only close to the source,
    // within 2 levels, as a later test allows.
    for (int32_t mode : {kColorModeCircle, kColorModeBalance, kColorModeToneOnly}) {
        ColorAdjustEngine engine(Image24());
        ASSERT_EQ(engine.Apply(Neutral(mode)), kColorAdjustOk);
        EXPECT_EQ(engine.out, engine.source) << "mode " << mode;
    }
    ColorAdjustEngine engine(Image24());
    ColorAdjustParams darker = Neutral(kColorModeToneOnly);
    darker.gamma = 220;
    ASSERT_EQ(engine.Apply(darker), kColorAdjustOk);
    for (size_t i = 0; i < engine.out.size(); ++i) {
        // Equality is allowed because a tone curve can leave single levels where they are. The
        // check after the loop makes sure that at least one byte moved.
        EXPECT_LE(engine.out[i], engine.source[i]);
    }
    EXPECT_NE(engine.out, engine.source);
}

TEST(ColorAdjustTest, BrightnessAndContrastMoveTheToneCurveAndKeepItsEnds)
{
    // One row of 256 grey pixels, level i at byte i * 3, so that the output can be read as the
    // tone curve itself.
    ColorImageDescriptor image{256, 1, 24, kColorFormatRGB, 768};
    std::vector<uint8_t> ramp(768);
    for (int i = 0; i < 256; ++i) {
        ramp[i * 3] = ramp[i * 3 + 1] = ramp[i * 3 + 2] = static_cast<uint8_t>(i);
    }
    ColorAdjustWork* work = nullptr;
    ASSERT_EQ(ColorAdjustInit(&image, ramp.data(), &work), kColorAdjustOk);
    std::vector<uint8_t> out(768);
    // Returns a copy of the shared output buffer. Without it the four curves compared below would
    // all show the last call.
    const auto apply = [&](int32_t brightness, int32_t contrast) {
        ColorAdjustParams p = Neutral(kColorModeToneOnly);
        p.brightness = brightness;
        p.contrast = contrast;
        EXPECT_EQ(ColorAdjustApply(&p, &image, out.data(), work), kColorAdjustOk);
        return out;
    };
    const auto brighter = apply(25, 0);
    EXPECT_GT(brighter[128 * 3], 128);
    const auto darker = apply(-25, 0);
    EXPECT_LT(darker[128 * 3], 128);
    const auto steeper = apply(0, 25);
    // 40 and 215 lie equally far from the middle, since 40 + 215 = 255. More contrast must push
    // them apart, and less must draw them together.
    EXPECT_LT(steeper[40 * 3], 40);
    EXPECT_GT(steeper[215 * 3], 215);
    const auto flatter = apply(0, -25);
    EXPECT_GT(flatter[40 * 3], 40);
    EXPECT_LT(flatter[215 * 3], 215);
    for (const auto* curve : {&brighter, &darker, &steeper, &flatter}) {
        EXPECT_EQ((*curve)[0], 0);
        EXPECT_EQ((*curve)[255 * 3], 255);
    }
    ColorAdjustFree(work);
}

TEST(ColorAdjustTest, WhiteStaysWhiteInTheBalanceModesOnly)
{
    // Two pixels take 6 bytes and the stride is 8, so the last two bytes of the row are padding.
    ColorImageDescriptor image{2, 1, 24, kColorFormatBGR, 8};
    std::vector<uint8_t> pixels = {255, 255, 255, 200, 200, 200, 0, 0};
    ColorAdjustWork* work = nullptr;
    ASSERT_EQ(ColorAdjustInit(&image, pixels.data(), &work), kColorAdjustOk);
    std::vector<uint8_t> out(8);

    ColorAdjustParams circle = Neutral(kColorModeCircle);
    circle.circleX = 75;
    // Brightness would darken the picture by itself, and together with the cast of (22, -22, 0)
    // that circleX 75 stands for it would be plain to see if white were not kept.
    circle.brightness = -20;
    ASSERT_EQ(ColorAdjustApply(&circle, &image, out.data(), work), kColorAdjustOk);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 255);
    // In BGR order byte 3 is the blue and byte 5 the red of the second pixel.
    EXPECT_NE(out[3], out[5]); // the grey pixel takes the cast (red +22, blue 0)

    ColorAdjustParams balance = Neutral(kColorModeBalance);
    balance.redOrShadows = -25;
    balance.greenOrHighlights = 25;
    balance.saturationOrWhiteStep = 25;
    ASSERT_EQ(ColorAdjustApply(&balance, &image, out.data(), work), kColorAdjustOk);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[2], 255);

    ColorAdjustParams tone = Neutral(kColorModeToneOnly);
    tone.brightness = -25;
    ASSERT_EQ(ColorAdjustApply(&tone, &image, out.data(), work), kColorAdjustOk);
    EXPECT_EQ(out[0], 255); // the curve keeps its end
    // White gives way here with a gamma of 180 and neither brightness nor contrast, so the white
    // step alone is the cause.
    ColorAdjustParams extended = Neutral(kColorModeExtended);
    extended.saturationOrWhiteStep = 1;
    ASSERT_EQ(ColorAdjustApply(&extended, &image, out.data(), work), kColorAdjustOk);
    EXPECT_LT(out[0], 255); // the white step takes white down
    ColorAdjustFree(work);
}

TEST(ColorAdjustTest, TheBalanceLandsOnTheChannelsOfEachLayout)
{
    struct Row {
        int32_t format;
        int red, green, blue;
    };
    // clang-format off
    const Row rows[] = {
        {kColorFormatRGBX, 0, 1, 2},
        {kColorFormatBGRX, 2, 1, 0},
        {kColorFormatXRGB, 1, 2, 3},
    };
    // clang-format on
    for (const Row& row : rows) {
        const ColorImageDescriptor image = Image32(row.format);
        // A flat grey of 100 lets the balance be read directly from the result: red 100 + 20 =
        // 120, blue 100 - 10 = 90, green unchanged.
        std::vector<uint8_t> pixels(static_cast<size_t>(image.stride) * image.height, 100);
        ColorAdjustWork* work = nullptr;
        ASSERT_EQ(ColorAdjustInit(&image, pixels.data(), &work), kColorAdjustOk);
        ColorAdjustParams p = Neutral(kColorModeBalance);
        p.redOrShadows = 20;
        p.blueOrDensity = -10;
        // The fill differs from the source byte 100, so a fourth byte copied from the source would
        // be noticed as well as a computed one.
        std::vector<uint8_t> out(pixels.size(), 0x5A);
        ASSERT_EQ(ColorAdjustApply(&p, &image, out.data(), work), kColorAdjustOk);
        for (size_t px = 0; px < out.size(); px += 4) {
            EXPECT_EQ(out[px + row.red], 120) << row.format;
            EXPECT_EQ(out[px + row.green], 100) << row.format;
            EXPECT_EQ(out[px + row.blue], 90) << row.format;
            // The four byte positions add up to 6, so taking away the three colour positions
            // leaves the unused one: 6 - 0 - 1 - 2 = 3 for RGBX and 6 - 1 - 2 - 3 = 0 for XRGB.
            const int fourth = 0 + 1 + 2 + 3 - row.red - row.green - row.blue;
            EXPECT_EQ(out[px + fourth], 0x5A) << row.format; // never written
        }
        ColorAdjustFree(work);
    }
}

TEST(ColorAdjustTest, SaturationSpreadsAroundTheSmallestChannel)
{
    ColorImageDescriptor image{1, 1, 24, kColorFormatRGB, 4};
    std::vector<uint8_t> pixels = {100, 150, 200, 0};
    ColorAdjustWork* work = nullptr;
    ASSERT_EQ(ColorAdjustInit(&image, pixels.data(), &work), kColorAdjustOk);
    std::vector<uint8_t> out(4);
    ColorAdjustParams p = Neutral(kColorModeBalance);
    // The smallest channel, 100, is the fixed point and the distances from it are scaled by 1.2:
    // 200 becomes 100 + 100 * 1.2 = 220. At -20 the factor is 0.8, which gives 140 and 180.
    p.saturationOrWhiteStep = 20;
    ASSERT_EQ(ColorAdjustApply(&p, &image, out.data(), work), kColorAdjustOk);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 160); // (150 - 100) * 1.2 + 100
    EXPECT_EQ(out[2], 220);
    p.saturationOrWhiteStep = -20;
    ASSERT_EQ(ColorAdjustApply(&p, &image, out.data(), work), kColorAdjustOk);
    EXPECT_EQ(out[1], 140);
    EXPECT_EQ(out[2], 180);
    // Blue the smallest: the spread is 0.8 of the saturation.
    pixels = {200, 150, 100, 0};
    // The engine sees the new pixels without another Init, because the assignment keeps the
    // vector's storage and Apply reads the source again. With blue smallest the factor is 1 + 0.25
    // * 0.8 = 1.2, so 200 becomes 220 and 150 becomes 160.
    p.saturationOrWhiteStep = 25;
    ASSERT_EQ(ColorAdjustApply(&p, &image, out.data(), work), kColorAdjustOk);
    EXPECT_EQ(out[0], 220);
    EXPECT_EQ(out[1], 160);
    EXPECT_EQ(out[2], 100);
    ColorAdjustFree(work);
}

TEST(ColorAdjustTest, TheExtendedModeCastsTowardsTheCirclePointAndKeepsTheParameters)
{
    ColorImageDescriptor image{1, 1, 24, kColorFormatRGB, 4};
    std::vector<uint8_t> pixels = {128, 128, 128, 0};
    ColorAdjustWork* work = nullptr;
    ASSERT_EQ(ColorAdjustInit(&image, pixels.data(), &work), kColorAdjustOk);
    std::vector<uint8_t> out(4);
    ColorAdjustParams p = Neutral(kColorModeExtended);
    ASSERT_EQ(ColorAdjustApply(&p, &image, out.data(), work), kColorAdjustOk);
    EXPECT_NEAR(out[0], 128, 2); // a neutral point bends no channel
    EXPECT_NEAR(out[1], 128, 2);
    EXPECT_NEAR(out[2], 128, 2);
    p.circleX = 75; // towards red
    ASSERT_EQ(ColorAdjustApply(&p, &image, out.data(), work), kColorAdjustOk);
    EXPECT_GT(out[0], out[1]);
    EXPECT_EQ(work->params.circleX, 75);
    // -99 lies below the density limit of -50, so this call is refused, and the block must go on
    // holding the 0 of the call before it.
    p.blueOrDensity = -99;
    EXPECT_EQ(ColorAdjustApply(&p, &image, out.data(), work), kColorAdjustBadMode);
    EXPECT_EQ(work->params.blueOrDensity, 0); // only a successful application is kept
    ColorAdjustFree(work);
}

} // namespace
} // namespace UIProc
