/*
 * Checks the conversions from tenths of a millimetre to dots and the settings block that
 * BuildPrintSettingsBlock fills from a raw settings context. The block cases write values at fixed
 * byte offsets of a fresh context, build into memory filled with junk, and compare fields of the
 * block's parameter part. Resources are passed as null here, so the expected values follow from
 * the context, the category flag and the colour state. The last test feeds one code to three
 * finishing settings at once to find the ends of their ranges.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "SettingsContext.h"
#include "formats/JobRecords.h"
#include "pngout/DsplContext.h"
#include "pngout/PrintSettingsBuilder.h"

using namespace zq::pngout;
using zq::dspl::WriteAt;

namespace {

struct ConversionCase {
    std::int32_t tenths;
    std::int32_t dpi;
    std::int32_t dots;
};

TEST(PrintSettingsBuilderTest, TenthsMmToDotsRoundsHalfAwayFromZero)
{
    // 100 tenths at 300 dpi is 30000 / 254 = 118.11, so 118, and the negative length mirrors it.
    // 254 tenths are one inch and give the resolution itself. A resolution of 0 gives 0.
    const std::vector<ConversionCase> cases{
        {100, 300, 118}, {-100, 300, -118}, {0, 300, 0}, {100, 0, 0}, {254, 600, 600}};
    for (const auto& c : cases)
        EXPECT_EQ(TenthsMmToDots(c.tenths, c.dpi), c.dots) << c.tenths << "@" << c.dpi;
}

TEST(PrintSettingsBuilderTest, CategoryDotsScaleFromBaseResolution)
{
    // The result is scaled from a rounded base, not converted directly: 2100 tenths are 2480 dots
    // at 300 dpi and twice that, 4960, at 600 dpi, where 2100 x 600 / 254 would round to 4961. The
    // 150 dpi result is 0.6 of 2480, not half, so a plain ratio of resolutions does not reproduce
    // these rows.
    const std::vector<ConversionCase> cases{
        {2100, 600, 4960}, {2100, 720, 5952}, {2100, 300, 2480}, {2100, 150, 1488}, {-2100, 600, -4960}};
    for (const auto& c : cases)
        EXPECT_EQ(CategoryTenthsMmToDots(c.tenths, c.dpi), c.dots) << c.tenths << "@" << c.dpi;
}

using PrintSettingsBuilderContext = zq::pngout::test::SettingsContext;

struct BlockCase {
    const char* name;
    bool category;
    WORD colourState;
    // Writes the case's settings into a context made for this case alone, so nothing carries over
    // to the next one.
    std::function<void(PrintSettingsBuilderContext&)> setUp;
    std::function<void(const _SPrintSettingsParameter&)> check;
};

TEST(PrintSettingsBuilderTest, BlockHoldsTheOptionsOfTheContext)
{
    // The numbers passed to Set are byte offsets into the context, and the template type fixes how
    // many bytes are written. A wrong type would spill into or miss part of the neighbouring
    // setting.
    const std::vector<BlockCase> cases{
        {"defaults outside category mode", false, 2, [](PrintSettingsBuilderContext&) {},
         [](const _SPrintSettingsParameter& p) {
             // 511 is the paper source when no source record is found, as here, where there are no
             // resources to search.
             EXPECT_EQ(p.PaperSource, 511);
             EXPECT_EQ(p.PrintQuality, 1);
             EXPECT_EQ(p.ColorMode, 0);
             EXPECT_EQ(p.PrintJobColorMode, 0);
             EXPECT_EQ(p.TwoSidePrinting, 0);
             EXPECT_EQ(p.ScaleSize, 100);
             EXPECT_EQ(p.PrintDataWidth, 2480);
             EXPECT_EQ(p.PrintDataHeight, 3508);
             EXPECT_EQ(p.PrintMargin, 60);
             EXPECT_EQ(p.Resolution, 300);
             EXPECT_EQ(p.BidirectionPrint, 1);
             EXPECT_EQ(p.PrintDataNeedReverse, 1);
             EXPECT_EQ(p.PrintDataNeedRotate180, 1);
             EXPECT_EQ(p.EnablePrintOffsetBack, 1);
         }},
        {"high quality and monochrome state", false, 1, [](PrintSettingsBuilderContext& c) { c.Set<WORD>(1594, 44); },
         [](const _SPrintSettingsParameter& p) {
             // Quality 2 and colour mode 1 differ from the defaults of 1 and 0; the colour mode
             // follows the colour state argument, while PrintJobColorMode stays 0.
             EXPECT_EQ(p.PrintQuality, 2);
             EXPECT_EQ(p.ColorMode, 1);
             EXPECT_EQ(p.PrintJobColorMode, 0);
         }},
        {"long-edge duplex with binding margins", false, 2,
         [](PrintSettingsBuilderContext& c) {
             c.Set<std::uint32_t>(5332, 1u << 12);
             c.Set<WORD>(3540, 2);
             c.Set<WORD>(2772, 1);
             // Binding margins are signed tenths of a millimetre and come out in dots: at 300 dpi
             // 100 becomes 118 and -100 becomes -118.
             c.Set<std::int16_t>(2774, 100);
             c.Set<std::int16_t>(2776, -100);
             c.Set<std::uint32_t>(2728, 1u << 14);
         },
         [](const _SPrintSettingsParameter& p) {
             EXPECT_EQ(p.TwoSidePrinting, 1);
             EXPECT_EQ(p.BindingPosition, 2);
             EXPECT_EQ(p.FrontMargin, 118);
             EXPECT_EQ(p.BackMargin, -118);
             EXPECT_EQ(p.BindingStartPage, 1);
         }},
        {"user-defined paper id above 10000", false, 2,
         [](PrintSettingsBuilderContext& c) {
             // An id of 10000 or more marks a user-defined paper, so the width and height that
             // follow it are used. Adding 127, half of 254, rounds to the nearest dot: 1000 tenths
             // give 300127 / 254 = 1181.
             c.Set<WORD>(1606, 10005);
             c.Set<WORD>(1608, 1000);
             c.Set<WORD>(1610, 2000);
         },
         [](const _SPrintSettingsParameter& p) {
             EXPECT_EQ(p.UserDefineSizeWidth, (300 * 1000 + 127) / 254);
             EXPECT_EQ(p.UserDefineSizeHeight, (300 * 2000 + 127) / 254);
         }},
        {"ordinary paper leaves user size 0", false, 2,
         [](PrintSettingsBuilderContext& c) {
             // The width is set but the id is that of a listed paper, so it must not reach the
             // block.
             c.Set<WORD>(1606, 9);
             c.Set<WORD>(1608, 1000);
         },
         [](const _SPrintSettingsParameter& p) { EXPECT_EQ(p.UserDefineSizeWidth, 0); }},
        {"landscape swaps the image size", false, 2, [](PrintSettingsBuilderContext& c) { c.Set<WORD>(1296, 2); },
         [](const _SPrintSettingsParameter& p) {
             // The default image is 2480 x 3508 dots; landscape puts the longer side across.
             EXPECT_EQ(p.PrintDataWidth, 3508);
             EXPECT_EQ(p.PaperDirection, 1);
         }},
        {"copies, collate, reverse and pages per sheet", false, 2,
         [](PrintSettingsBuilderContext& c) {
             c.Set<WORD>(3630, 3);
             c.Set<std::uint32_t>(2728, (1u << 0) | (1u << 8));
             c.Set<WORD>(2756, 4);
             c.Set<std::uint32_t>(5332, 1u << 1);
         },
         [](const _SPrintSettingsParameter& p) {
             EXPECT_EQ(p.Copies, 3);
             EXPECT_EQ(p.Collate, 1);
             EXPECT_EQ(p.MultiPage, 4);
             EXPECT_EQ(p.ReverseOrder, 1);
         }},
        {"monochrome colour adjustment forces intent 10", false, 1,
         [](PrintSettingsBuilderContext& c) {
             c.Set<WORD>(1628, 1);
             c.Set<WORD>(1630, 1);
         },
         [](const _SPrintSettingsParameter& p) { EXPECT_EQ(p.ColorIntent, 10); }},
        {"colour adjustment off leaves colour fields 0", false, 2,
         [](PrintSettingsBuilderContext& c) {
             // With the switch at 1628 off, the brightness of 5 set below must be dropped.
             c.Set<WORD>(1628, 0);
             c.Set<std::int8_t>(1636, 5);
         },
         [](const _SPrintSettingsParameter& p) {
             EXPECT_EQ(p.ColorIntent, 0);
             EXPECT_EQ(p.Gamma, 0);
             EXPECT_EQ(p.Brightness, 0);
         }},
        {"colour strengths are negated", false, 2,
         [](PrintSettingsBuilderContext& c) {
             c.Set<WORD>(1628, 2);
             c.Set<WORD>(1632, 1);
             c.Set<WORD>(1634, 18);
             c.Set<std::int8_t>(1636, 4);
             // The sign flips on the way into the block: 3 becomes -3 and -2 becomes 2. Gamma and
             // brightness keep theirs.
             c.Set<std::int8_t>(1642, 3);
             c.Set<std::int8_t>(1646, -2);
         },
         [](const _SPrintSettingsParameter& p) {
             EXPECT_EQ(p.ColorIntent, 1);
             EXPECT_EQ(p.Gamma, 18);
             EXPECT_EQ(p.Brightness, 4);
             EXPECT_EQ(p.RedStrength, -3);
             EXPECT_EQ(p.BlueStrength, 2);
         }},
        {"category mode fixed values", true, 2,
         [](PrintSettingsBuilderContext& c) {
             c.Set<WORD>(5116, 7);
             c.Set<std::uint32_t>(5028, (1u << 15) | (1u << 18));
         },
         [](const _SPrintSettingsParameter& p) {
             EXPECT_EQ(p.PrintQuality, 7);
             EXPECT_EQ(p.FaceDown, 1);
             EXPECT_EQ(p.BarcodeMode, 1);
             EXPECT_EQ(p.PaperSaving, 1);
             // Category mode replaces the default margin of 60 and turns off the bidirectional
             // printing that is on outside it.
             EXPECT_EQ(p.PrintMargin, 35);
             EXPECT_EQ(p.Calmox, 1);
             EXPECT_EQ(p.BidirectionPrint, 0);
         }},
        {"finishing codes in and out of range", false, 2,
         [](PrintSettingsBuilderContext& c) {
             c.Set<WORD>(1602, 403);
             // Only the low byte counts as the staple code: 0x0105 gives 5. The punch code 12
             // below is past the last one kept, 9, and gives 0.
             c.Set<WORD>(4660, 0x0105);
             c.Set<WORD>(3626, 12);
             c.Set<WORD>(4922, 3);
             c.Set<std::uint8_t>(2778, 5);
             c.Set<std::uint32_t>(2728, (1u << 16) | (1u << 17));
         },
         [](const _SPrintSettingsParameter& p) {
             EXPECT_EQ(p.OutputUnit, 3);
             EXPECT_EQ(p.Staple, 5);
             EXPECT_EQ(p.Punch, 0);
             EXPECT_EQ(p.Fold, 3);
             EXPECT_EQ(p.FoldNumber, 5);
             EXPECT_EQ(p.Booklet, 2);
         }},
        {"print offsets in dots and as set", false, 2,
         [](PrintSettingsBuilderContext& c) {
             // Each offset reaches the block twice, converted to dots and unchanged in the field
             // ending in UI: 100 becomes 118 and stays 100.
             c.Set<std::int16_t>(5338, 100);
             c.Set<std::int16_t>(5340, -100);
         },
         [](const _SPrintSettingsParameter& p) {
             EXPECT_EQ(p.PrintOffsetTop, 118);
             EXPECT_EQ(p.PrintOffsetTopUI, 100);
             EXPECT_EQ(p.PrintOffsetBackLeft, -118);
             EXPECT_EQ(p.PrintOffsetBackLeftUI, -100);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintSettingsBuilderContext ctx;
        c.setUp(ctx);
        _SPrintSettingsBlock block;
        // Junk in the block shows up any checked field that the builder fails to write; a zeroed
        // block would hide a missing 0.
        std::memset(&block, 0xAB, sizeof(block));
        BuildPrintSettingsBlock(ctx.data(), c.category, c.colourState, nullptr, &block);
        EXPECT_EQ(block.layout, 2u);
        // The assertion stops at the first wrong byte instead of reporting each one.
        for (unsigned char z : block.zero)
            ASSERT_EQ(z, 0);
        c.check(block.parameter);
    }
}

// Each finishing code is kept from the first to the last of its range and
// dropped (0) just outside it.
TEST(PrintSettingsBuilderTest, FinishingCodesAreKeptAtBothEndsOfTheirRange)
{
    // One code goes to the three settings, and each has its own expected result because the ranges
    // differ.
    struct Case {
        WORD code;
        std::uint8_t staple, punch, fold;
    };
    // Staple and fold keep 1 to 7, punch keeps 1 to 9. So 8 and 9 survive only as punch codes, and
    // 10 is dropped by all three.
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 1, 1, 1}, {7, 7, 7, 7}, {8, 0, 8, 0}, {9, 0, 9, 0}, {10, 0, 0, 0}, {0xFFFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PrintSettingsBuilderContext ctx;
        ctx.Set<WORD>(4660, c.code);
        ctx.Set<WORD>(3626, c.code);
        ctx.Set<WORD>(4922, c.code);
        ctx.Set<std::uint8_t>(2778, 4);
        _SPrintSettingsBlock block;
        std::memset(&block, 0xAB, sizeof(block));
        BuildPrintSettingsBlock(ctx.data(), false, 2, nullptr, &block);
        EXPECT_EQ(block.parameter.Staple, c.staple);
        EXPECT_EQ(block.parameter.Punch, c.punch);
        EXPECT_EQ(block.parameter.Fold, c.fold);
        // The fold number of 4 is passed on only with a kept fold code; a dropped code takes it
        // down to 0 as well.
        EXPECT_EQ(block.parameter.FoldNumber, c.fold != 0 ? 4 : 0);
    }
}

} // namespace
