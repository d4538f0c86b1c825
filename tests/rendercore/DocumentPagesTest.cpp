/*
 * Checks the steps that turn a file into printable pages: a paper is found by name, its geometry
 * is worked out in dots, images are placed and scaled, and file bytes become image or text pages.
 * Sizes are compared as exact dots, so a change of rounding shows at once. AppendFilePages takes
 * the geometry and a TextLayout from the caller, adds to a list of pages and explains a refusal in
 * an error string.
 */
#include <gtest/gtest.h>

#include "standins/rendercore/DocumentPages.h"
#include "tests/fixtures/PngTestImage.h"

namespace {

using namespace zq::rendercore;
using zq::test::Rgb;

TEST(DocumentPagesTest, PapersAreFoundByNameInAnyCase)
{
    struct Case {
        const char* name;
        WORD code; // 0: unknown
    };
    // Letter case is ignored but blanks are not trimmed, so \"A4 \" is as unknown as the empty
    // name. FindPaper returns null for these, which the check below turns into code 0.
    const Case cases[] = {{"A4", 9},  {"a4", 9},  {"LETTER", 1}, {"Legal", 5}, {"a3", 8},
                          {"A5", 11}, {"b5", 13}, {"A6", 0},     {"", 0},      {"A4 ", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaperSize* paper = FindPaper(c.name);
        EXPECT_EQ(paper ? paper->code : 0, c.code);
    }
}

TEST(DocumentPagesTest, PagesAreThePaperInDotsWithATenMillimetreBorder)
{
    // Dots are millimetres times dpi / 25.4, rounded to the nearest: 210 mm at 300 dpi is 2480.3,
    // so 2480, and 297 mm is 3507.9, so 3508. The 10 mm border is 118.1, so 118.
    const PageGeometry a4 = GeometryOf(*FindPaper("A4"), 300);
    EXPECT_EQ(a4.width, 2480);
    EXPECT_EQ(a4.height, 3508);
    EXPECT_EQ(a4.margin, 118);
    const PageGeometry letter = GeometryOf(*FindPaper("Letter"), 600);
    EXPECT_EQ(letter.width, 5100);
    EXPECT_EQ(letter.height, 6600);
    EXPECT_EQ(letter.margin, 236);
}

TEST(DocumentPagesTest, ImagesFitThePrintableAreaKeepingTheirShape)
{
    const PageGeometry a4 = GeometryOf(*FindPaper("A4"), 300); // printable 2244 x 3272
    struct Case {
        const char* name;
        std::uint32_t width, height;
        std::int32_t left, top, right, bottom;
    };
    // The smaller of the two scale factors wins. 400 x 100 grows to 2244 x 561 and stays at the
    // top, ending at 118 + 561 = 679. 100 x 1000 grows to 327 x 3272; the spare 1917 dots are
    // halved to 958, so left is 118 + 958 = 1076.
    const Case cases[] = {
        {"wide image fills the width", 400, 100, 118, 118, 2362, 679},
        {"tall image fills the height, centred", 100, 1000, 1076, 118, 1403, 3390},
        {"small image is enlarged", 2, 2, 118, 118, 2362, 2362},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = std::make_shared<RgbImage>();
        image->width = c.width;
        image->height = c.height;
        image->pixels.assign(static_cast<std::size_t>(c.width) * c.height * 3, 0);
        const PlacedImage placed = PlaceImage(image, a4);
        EXPECT_EQ(placed.left, c.left);
        EXPECT_EQ(placed.top, c.top);
        EXPECT_EQ(placed.right, c.right);
        EXPECT_EQ(placed.bottom, c.bottom);
        // Compares pointers: the placed image shares the caller's pixels and does not copy them.
        EXPECT_EQ(placed.image, image);
    }
}

TEST(DocumentPagesTest, ScalingTakesThePixelUnderEachCentre)
{
    RgbImage source;
    source.width = 2;
    source.height = 2;
    source.pixels = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    // The source column for dot x is (x + 0.5) * 2 / 4, rounded down: x = 1 gives 0.75, so column
    // 0, and x = 2 gives 1.25, so column 1. Rows use 2 / 6 in the same way and change between y =
    // 2 and y = 3.
    const RgbImage up = ScaleImagePart(source, 4, 6, {0, 0, 4, 6});
    ASSERT_EQ(up.pixels.size(), 4u * 6u * 3u);
    // Reads the first channel alone, which is enough as the three channels of each source pixel
    // are equal.
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return up.pixels[(y * 4 + x) * 3]; };
    const std::uint8_t expected[6][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {1, 1, 2, 2},
                                         {3, 3, 4, 4}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (std::uint32_t y = 0; y < 6; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(at(x, y), expected[y][x]) << x << "," << y;
    // Going down, the centres fall on columns 1 and 3 and rows 1 and 4 of the enlarged image, one
    // in each quarter, so the source comes back exactly.
    const RgbImage down = ScaleImagePart(up, 2, 2, {0, 0, 2, 2});
    EXPECT_EQ(down.pixels, source.pixels);
    EXPECT_TRUE(ScaleImagePart(source, 0, 3, {0, 0, 0, 3}).pixels.empty());

    // A part of the scaled image is that part of the whole, dot for dot.
    const RgbImage part = ScaleImagePart(source, 4, 6, {1, 2, 3, 5});
    ASSERT_EQ(part.width, 2u);
    ASSERT_EQ(part.height, 3u);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 2; ++x)
            EXPECT_EQ(part.pixels[(y * 2 + x) * 3], expected[2 + y][1 + x]) << x << "," << y;
    EXPECT_TRUE(ScaleImagePart(source, 4, 6, {0, 0, 5, 6}).pixels.empty()) << "a part outside the image";
}

TEST(DocumentPagesTest, FilesBecomeImagePagesOrTextPagesOrAreRefused)
{
    const PageGeometry page = GeometryOf(*FindPaper("A5"), 150);
    TextLayout text;
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t images; // pages with an image
        bool textPage;
        const char* error; // empty: accepted
    };
    // The literals are split before the e because a hex escape takes in as many hex digits as
    // follow. The NUL case gives its length, since a plain C string would end at the NUL. The byte
    // FC can't occur in UTF-8, which is why the Latin-1 text is refused.
    const std::vector<Case> cases{
        {"PNG", zq::test::QuadrantPng(4, 4, {Rgb{1, 1, 1}, Rgb{}, Rgb{}, Rgb{}}), 1, false, ""},
        {"UTF-8 text",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n",
         0, true, ""},
        {"Latin-1 text",
         "Gr\xFC\xDF"
         "e\n",
         0, false, "not a PNG or JPEG image nor UTF-8 text"},
        {"binary with NUL bytes", std::string("ab\0cd", 5), 0, false, "not a PNG or JPEG image nor UTF-8 text"},
        {"broken PNG", std::string("\x89PNG\r\n\x1A\n", 8) + "rest", 0, false, "broken PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PageContent> pages;
        std::string error;
        const bool ok = AppendFilePages(c.bytes, page, text, pages, error);
        // An empty expected error means acceptance. The search on the next line then matches
        // trivially, so it tests the refused cases only.
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (!ok) {
            EXPECT_TRUE(pages.empty());
            continue;
        }
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].images.size(), c.images);
        EXPECT_EQ(!pages[0].glyphs.empty(), c.textPage);
        // An image page keeps its file, not its decoded pixels.
        for (const auto& image : pages[0].images) {
            EXPECT_EQ(image.image, nullptr);
            ASSERT_NE(image.encoded, nullptr);
            EXPECT_EQ(*image.encoded, c.bytes);
        }
    }
}

// The three bytes EF BB BF are the UTF-8 form of the mark. It must neither add a glyph nor shift
// the others, so both runs are compared glyph by glyph.
TEST(DocumentPagesTest, AByteOrderMarkBeforeTheTextPrintsNothing)
{
    const PageGeometry page = GeometryOf(*FindPaper("A5"), 150);
    TextLayout text;
    std::vector<PageContent> plain, marked;
    std::string error;
    ASSERT_TRUE(AppendFilePages("Hello", page, text, plain, error)) << error;
    ASSERT_TRUE(AppendFilePages("\xEF\xBB\xBFHello", page, text, marked, error)) << error;
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(marked.size(), 1u);
    ASSERT_EQ(marked[0].glyphs.size(), plain[0].glyphs.size());
    for (std::size_t i = 0; i < plain[0].glyphs.size(); ++i) {
        EXPECT_EQ(marked[0].glyphs[i].x, plain[0].glyphs[i].x);
        EXPECT_EQ(marked[0].glyphs[i].mask, plain[0].glyphs[i].mask);
    }
}

TEST(DocumentPagesTest, FilesOverTheLimitOfTheirKindAreRefusedBeforeAnythingIsLaidOut)
{
    // The kind is told from the leading bytes alone, so a limit can be chosen before the whole
    // file is read. Whatever lacks an image signature, even an empty start, gets the text limit.
    EXPECT_EQ(FileLimitFor("\x89PNG\r\n\x1A\n"), kMaxImageFileBytes);
    EXPECT_EQ(FileLimitFor("\xFF\xD8\xFF\xE0"), kMaxImageFileBytes);
    EXPECT_EQ(FileLimitFor("plain text"), kMaxTextFileBytes);
    EXPECT_EQ(FileLimitFor(""), kMaxTextFileBytes);

    const PageGeometry a4 = GeometryOf(*FindPaper("A4"), 300);
    TextLayout text;
    std::vector<PageContent> pages;
    std::string error;
    // One byte over the limit, in characters that would otherwise be valid text, so size is the
    // sole ground for refusal.
    const std::string tooLong(kMaxTextFileBytes + 1, 'a');
    EXPECT_FALSE(AppendFilePages(tooLong, a4, text, pages, error));
    EXPECT_EQ(error, "a text file of more than 4 MiB is not printed");
    EXPECT_TRUE(pages.empty());
}

} // namespace
