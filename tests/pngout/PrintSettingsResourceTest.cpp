// The print-settings fields that come from the driver's resource tables.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "SettingsContext.h"
#include "formats/JobRecords.h"
#include "pngout/DsplContext.h"
#include "pngout/PrintSettingsBuilder.h"
#include "pngout/ResourceFile.h"
#include "tests/fixtures/DriverFixture.h"

using namespace zq::pngout;
using namespace zq::pngout::test;

namespace {

// Byte offsets into the settings context. The cases write WORD values at them, except for the
// layout flags, which take 32 bits.
constexpr std::size_t kPrintSettingsResourceMediaType = 1584;
// Looked up when the id at kPrintSettingsResourcePaperSource has no record.
constexpr std::size_t kFallbackSource = 1308;
constexpr std::size_t kPrintSettingsResourcePaperSource = 1600;
constexpr std::size_t kPrintSettingsResourcePaperSize = 1606;
constexpr std::size_t kUserWidth = 1608;
constexpr std::size_t kUserHeight = 1610;
constexpr std::size_t kLayoutFlags = 2728;
constexpr std::size_t kScalePercent = 2736;
constexpr std::size_t kOutputWidth = 2740;
constexpr std::size_t kOutputHeight = 2742;
constexpr std::size_t kOutputPaper = 2752;
// When set in the layout flags, the output paper is looked up by its own id at kOutputPaper
// instead of repeating the source paper.
constexpr std::uint32_t kScaleToOutput = 1u << 6;

// Builds the tables used by the lookup cases. Paper and media records hold an id, a text and a
// number: category mode reads the text, other modes the number. The texts cover the parsing: 0x1B
// is 27, 0X10 is 16, +7 is 7, -5 stays negative and A4 gives 0. Paper 256 stands for user-defined
// sizes.
ResourceFile SampleResources()
{
    ResourceFile file;
    // An EXPECT is used because an ASSERT returns without a value, which does not compile in a
    // function that returns a ResourceFile.
    EXPECT_TRUE(file.LoadBytes(BuildResourceFile({
        {kResPaperSizes,
         128,
         {PaperRecord(9, "0x1B", 26), PaperRecord(256, "+7", 77), PaperRecord(11, "A4", 12), PaperRecord(13, "-5", 0)}},
        {kResMediaTypes, 62, {MediaTypeRecord(3, "-12", 40), MediaTypeRecord(4, "0X10", 41)}},
        {kResPaperSources, 32, {PaperSourceRecord(7, 4), PaperSourceRecord(1, 2)}},
    })));
    return file;
}

// The conversions of user-defined sizes below are worked out at 600 dpi.
struct PrintSettingsResourceContext : SettingsContext {
    PrintSettingsResourceContext() : SettingsContext(600) {}
};

struct PrintSettingsResourceExpected {
    std::int32_t mediaSize;
    std::int32_t mediaType;
    std::int32_t paperSource;
    std::int32_t outputMediaSize;
    // The defaults let cases without a user-defined size leave out the last two values and still
    // check that both fields are 0.
    std::int32_t userWidth = 0;
    std::int32_t userHeight = 0;
};

struct PrintSettingsResourceCase {
    const char* name;
    bool category;
    std::function<void(PrintSettingsResourceContext&)> setUp;
    PrintSettingsResourceExpected expected;
};

TEST(PrintSettingsResourceTest, FieldsFromTheTables)
{
    // Expected values are in the order of the fields above: media size, media type, paper source,
    // output media size, then the user-defined width and height. A setting that a case leaves
    // alone finds no record and gives 0, or 511 for the paper source.
    const std::vector<PrintSettingsResourceCase> cases{
        {"numbers outside category mode",
         false,
         [](PrintSettingsResourceContext& c) {
             // Outside category mode the numbers of the records are used, 26 and 40, and the paper
             // source has 256 added: 4 becomes 260. Without scaling, the output size repeats the
             // media size.
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 9);
             c.Set<WORD>(kPrintSettingsResourceMediaType, 3);
             c.Set<WORD>(kPrintSettingsResourcePaperSource, 7);
         },
         {26, 40, 4 + 256, 26}},
        {"texts in category mode",
         true,
         [](PrintSettingsResourceContext& c) {
             // The same ids as above, now read as text: 0x1B gives 27 and -12 stays -12. The paper
             // source is used as it is, without the 256.
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 9);
             c.Set<WORD>(kPrintSettingsResourceMediaType, 3);
             c.Set<WORD>(kPrintSettingsResourcePaperSource, 7);
         },
         {27, -12, 4, 27}},
        {"hexadecimal media type text",
         true,
         [](PrintSettingsResourceContext& c) { c.Set<WORD>(kPrintSettingsResourceMediaType, 4); },
         {0, 16, 511, 0}},
        {"text starting with a letter",
         true,
         [](PrintSettingsResourceContext& c) { c.Set<WORD>(kPrintSettingsResourcePaperSize, 11); },
         {0, 0, 511, 0}},
        {"negative text",
         true,
         [](PrintSettingsResourceContext& c) { c.Set<WORD>(kPrintSettingsResourcePaperSize, 13); },
         {-5, 0, 511, -5}},
        {"absent records keep their defaults",
         false,
         [](PrintSettingsResourceContext& c) {
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 50);
             c.Set<WORD>(kPrintSettingsResourceMediaType, 50);
             c.Set<WORD>(kPrintSettingsResourcePaperSource, 50);
             // The fallback id has no record either, so the source ends at its default of 511.
             c.Set<WORD>(kFallbackSource, 51);
         },
         {0, 0, 511, 0}},
        {"fallback paper source",
         false,
         [](PrintSettingsResourceContext& c) {
             // Id 50 has no record, so the fallback id 1 is tried and its number 2 becomes 258.
             c.Set<WORD>(kPrintSettingsResourcePaperSource, 50);
             c.Set<WORD>(kFallbackSource, 1);
         },
         {0, 0, 2 + 256, 0}},
        {"paper source found first wins over the fallback",
         true,
         [](PrintSettingsResourceContext& c) {
             // Both ids have records. Source 7 gives 4; taking the fallback would give 2.
             c.Set<WORD>(kPrintSettingsResourcePaperSource, 7);
             c.Set<WORD>(kFallbackSource, 1);
         },
         {0, 0, 4, 0}},
        {"custom paper id is looked up as user-defined",
         false,
         [](PrintSettingsResourceContext& c) {
             // An id from 10000 up is replaced by 256 for the lookup, which finds number 77. At
             // 600 dpi the sizes become 4961 and 7016 dots.
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 10003);
             c.Set<WORD>(kUserWidth, 2100);
             c.Set<WORD>(kUserHeight, 2970);
         },
         {77, 0, 511, 77, (600 * 2100 + 127) / 254, (600 * 2970 + 127) / 254}},
        {"custom paper in category mode",
         true,
         [](PrintSettingsResourceContext& c) {
             // 10000 itself already counts as user-defined. Category mode converts at 300 dpi and
             // doubles, so 2100 tenths give 4960 here and not 4961; the height is not set and
             // gives 0.
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 10000);
             c.Set<WORD>(kUserWidth, 2100);
         },
         {7, 0, 511, 7, 4960, 0}},
        {"user size is ignored for a listed paper",
         false,
         [](PrintSettingsResourceContext& c) {
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 9);
             c.Set<WORD>(kUserWidth, 2100);
             c.Set<WORD>(kUserHeight, 2970);
         },
         {26, 0, 511, 26}},
        {"scaled to a listed output paper",
         false,
         [](PrintSettingsResourceContext& c) {
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 9);
             c.Set<std::uint32_t>(kLayoutFlags, kScaleToOutput);
             c.Set<WORD>(kScalePercent, 71);
             // The output size now comes from paper 13, whose number is 0, and no longer repeats
             // the 26 of the source paper.
             c.Set<WORD>(kOutputPaper, 13);
         },
         {26, 0, 511, 0}},
        {"scaled to a custom output paper",
         true,
         [](PrintSettingsResourceContext& c) {
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 9);
             c.Set<std::uint32_t>(kLayoutFlags, kScaleToOutput);
             // A user-defined output paper is looked up as 256 too, giving 7 from its text. The
             // user sizes then come from the output width and height: 1000 tenths are 1181 dots at
             // 300 dpi, doubled to 2362.
             c.Set<WORD>(kOutputPaper, 12000);
             c.Set<WORD>(kOutputWidth, 2100);
             c.Set<WORD>(kOutputHeight, 1000);
         },
         {27, 0, 511, 7, 4960, 2 * (300 * 1000 / 254)}},
        {"scaled to an unknown output paper",
         false,
         [](PrintSettingsResourceContext& c) {
             c.Set<WORD>(kPrintSettingsResourcePaperSize, 9);
             c.Set<std::uint32_t>(kLayoutFlags, kScaleToOutput);
             // An output paper without a record gives 0; it does not fall back on the source
             // paper's 26.
             c.Set<WORD>(kOutputPaper, 99);
         },
         {26, 0, 511, 0}},
    };
    // Shared by the cases, which only read it; what changes from case to case is the context.
    const ResourceFile resources = SampleResources();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintSettingsResourceContext ctx;
        c.setUp(ctx);
        _SPrintSettingsBlock block{};
        BuildPrintSettingsBlock(ctx.data(), c.category, 2, &resources, &block);
        const auto& p = block.parameter;
        EXPECT_EQ(p.MediaSizeId, c.expected.mediaSize);
        EXPECT_EQ(p.MediaTypeId, c.expected.mediaType);
        EXPECT_EQ(p.PaperSource, c.expected.paperSource);
        EXPECT_EQ(p.OutputMediaSizeId, c.expected.outputMediaSize);
        EXPECT_EQ(p.UserDefineSizeWidth, c.expected.userWidth);
        EXPECT_EQ(p.UserDefineSizeHeight, c.expected.userHeight);
    }
}

TEST(PrintSettingsResourceTest, EmptyOrMissingResourcesGiveTheDefaults)
{
    PrintSettingsResourceContext ctx;
    ctx.Set<WORD>(kPrintSettingsResourcePaperSize, 9);
    ctx.Set<WORD>(kPrintSettingsResourceMediaType, 3);
    ctx.Set<WORD>(kPrintSettingsResourcePaperSource, 7);
    const ResourceFile empty;
    // The cast gives both list elements the same type, which the range-for needs to deduce its
    // list. A null pointer and a file with nothing loaded must behave alike.
    for (const ResourceFile* resources : {static_cast<const ResourceFile*>(nullptr), &empty}) {
        _SPrintSettingsBlock block{};
        BuildPrintSettingsBlock(ctx.data(), false, 2, resources, &block);
        EXPECT_EQ(block.parameter.MediaSizeId, 0);
        EXPECT_EQ(block.parameter.MediaTypeId, 0);
        EXPECT_EQ(block.parameter.PaperSource, 511);
        EXPECT_EQ(block.parameter.OutputMediaSizeId, 0);
    }
}

TEST(PrintSettingsResourceTest, ShortRecordsReadAsZero)
{
    // Records too short for the fields the block reads.
    ResourceFile file;
    // The record sizes are cut from 128, 62 and 32 bytes to 80, 21 and 15. The records are still
    // found by id, but the fields past their end read as 0. The media type text still fits, so
    // category mode keeps its 5.
    ASSERT_TRUE(file.LoadBytes(BuildResourceFile({
        {kResPaperSizes, 80, {PaperRecord(9, "", 26)}},
        {kResMediaTypes, 21, {MediaTypeRecord(3, "5", 40)}},
        {kResPaperSources, 15, {PaperSourceRecord(7, 4)}},
    })));
    PrintSettingsResourceContext ctx;
    ctx.Set<WORD>(kPrintSettingsResourcePaperSize, 9);
    ctx.Set<WORD>(kPrintSettingsResourceMediaType, 3);
    ctx.Set<WORD>(kPrintSettingsResourcePaperSource, 7);
    for (bool category : {false, true}) {
        _SPrintSettingsBlock block{};
        BuildPrintSettingsBlock(ctx.data(), category, 2, &file, &block);
        EXPECT_EQ(block.parameter.MediaSizeId, 0) << category;
        EXPECT_EQ(block.parameter.MediaTypeId, category ? 5 : 0) << category;
        // The record exists, so this is not the default 511: the missing number reads as 0, and
        // outside category mode 256 is still added.
        EXPECT_EQ(block.parameter.PaperSource, category ? 0 : 256) << category;
    }
}

} // namespace
