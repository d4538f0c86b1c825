/*
 * Checks the steps that turn bytes of text into pages of placed glyphs: strict UTF-8 decoding,
 * wrapping of a line by columns, and layout onto a page. The decoding and wrapping tests call free
 * functions on literal input. The layout tests share a fixture that opens a TextLayout and
 * measures an A5 page at 150 dpi, so expectations follow the measured line height and column count
 * rather than fixed dot positions. Layout results are read back from where the glyph masks were
 * placed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "standins/rendercore/DocumentPages.h"
#include "standins/rendercore/TextLayout.h"

namespace {

using zq::rendercore::DecodeUtf8;
using zq::rendercore::PageContent;
using zq::rendercore::PageGeometry;
using zq::rendercore::TextLayout;

TEST(DecodeUtf8Test, AcceptsWellFormedTextOnly)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::u32string> expected;
    };
    // An empty input is valid and gives an empty string, which differs from nullopt. The refused
    // values follow from the bits: C0 AF and E0 80 AF both spell U+002F in too many bytes, ED A0
    // 80 gives U+D800, and F4 90 80 80 gives U+110000, one past the last code point. In the
    // Latin-1 case E9 is the lead of a three-byte sequence that never gets its other two bytes.
    const std::vector<Case> cases{
        {"ascii", "abc", U"abc"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"empty", "", U""},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"overlong three-byte", "\xE0\x80\xAF", std::nullopt},
        {"surrogate", "\xED\xA0\x80", std::nullopt},
        {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"lone continuation", "a\x80", std::nullopt},
        {"cut sequence", "\xE2\x82", std::nullopt},
        {"invalid lead", "\xFF", std::nullopt},
        {"Latin-1 text", "caf\xE9", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected);
    }
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(layout.Open(error)) << error;
        page = zq::rendercore::GeometryOf(*zq::rendercore::FindPaper("A5"), 150);
        lineHeight = layout.LineHeight(page.dpi);
        // Guards the division below, since a line height of zero would crash the run instead of
        // failing the test.
        ASSERT_GT(lineHeight, 0);
        // Rounds down, so a strip at the foot of the page lower than one line holds no text.
        linesPerPage = (page.height - 2 * page.margin) / lineHeight;
    }
    std::vector<PageContent> Lay(const std::u32string& text)
    {
        std::vector<PageContent> pages;
        std::string error;
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot
        // stand in a function that returns the pages.
        EXPECT_TRUE(layout.Layout(text, page, pages, error)) << error;
        return pages;
    }
    static std::u32string Lines(int n)
    {
        std::u32string text;
        for (int i = 0; i < n; ++i)
            text += U"line\n";
        return text;
    }
    // The x of the first glyph of the text's first page.
    std::int32_t FirstX(const std::u32string& text)
    {
        const auto pages = Lay(text);
        // -1 stands for text that left no glyph.
        return pages.empty() || pages[0].glyphs.empty() ? -1 : pages[0].glyphs[0].x;
    }
    static std::vector<std::set<std::int32_t>> Rows(const PageContent& content);

    TextLayout layout;
    PageGeometry page;
    std::int32_t lineHeight = 0;
    std::int32_t linesPerPage = 0;
};

TEST_F(TextLayoutTest, PagesHoldAsManyLinesAsFitAndFormFeedsStartPages)
{
    struct Case {
        const char* name;
        std::u32string text;
        std::size_t pages;
    };
    // A line end closes its line without opening another, so a page's worth of lines, each with
    // its own line end, still takes one page. A form feed at the end likewise adds no blank page,
    // while two in a row leave an empty page between the texts.
    const std::vector<Case> cases{
        {"empty text", U"", 1},
        {"one line", U"hello", 1},
        {"a full page", Lines(linesPerPage), 1},
        {"one line more than a page", Lines(linesPerPage + 1), 2},
        {"three full pages", Lines(3 * linesPerPage), 3},
        {"form feed between lines", U"one\ftwo", 2},
        {"form feed at the end", U"one\f", 1},
        {"two form feeds", U"one\f\ftwo", 3},
        {"CRLF line ends", U"a\r\nb\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lay(c.text).size(), c.pages);
    }
}

TEST_F(TextLayoutTest, GlyphsStayInsideThePrintableArea)
{
    std::u32string text;
    // There is no line end in this text, so it reaches a second page only by wrapping.
    for (int i = 0; i < 3 * linesPerPage; ++i)
        text += U"The quick brown fox jumps over the lazy dog; \u00E9\u00DF\u20AC. ";
    const auto pages = Lay(text);
    ASSERT_GE(pages.size(), 2u);
    for (const auto& content : pages) {
        ASSERT_FALSE(content.glyphs.empty());
        for (const auto& glyph : content.glyphs) {
            ASSERT_TRUE(glyph.mask);
            // The bounds are loose because a mask may reach past its character cell: a quarter of
            // the line height sideways, a whole line height up and down.
            EXPECT_GE(glyph.x, page.margin - lineHeight / 4);
            EXPECT_LE(glyph.x + static_cast<std::int32_t>(glyph.mask->width),
                      page.width - page.margin + lineHeight / 4);
            EXPECT_GE(glyph.y, page.margin - lineHeight);
            EXPECT_LE(glyph.y + static_cast<std::int32_t>(glyph.mask->height), page.height - page.margin + lineHeight);
        }
    }
}

std::vector<std::set<std::int32_t>> TextLayoutTest::Rows(const PageContent& content)
{
    // Glyphs of one line share a baseline; 'x' masks all start at the same y.
    std::map<std::int32_t, std::set<std::int32_t>> byY;
    for (const auto& glyph : content.glyphs)
        byY[glyph.y].insert(glyph.x);
    std::vector<std::set<std::int32_t>> rows;
    // The map is ordered by y, so rows come out from top to bottom. A row's size counts distinct x
    // positions, which equals its glyphs as long as no two share an x.
    for (auto& [y, xs] : byY)
        rows.push_back(xs);
    return rows;
}

TEST_F(TextLayoutTest, LongLinesWrapAtSpacesAndWordsLongerThanALineAreCut)
{
    const auto columnsOf = [&](const std::u32string& line) { return Rows(Lay(line)[0]).at(0).size(); };
    // The run of 1000 must be longer than a line, or this would give the text's length instead of
    // the column count.
    const std::size_t columns = columnsOf(std::u32string(1000, U'x'));
    ASSERT_GT(columns, 10u);
    // A word longer than three lines fills them and goes on on a fourth.
    const auto cut = Rows(Lay(std::u32string(3 * columns + 2, U'x'))[0]);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0].size(), columns);
    EXPECT_EQ(cut[3].size(), 2u);
    // Seven-letter words are never split: every line holds whole words.
    std::u32string words;
    // Only the first page is read below, so the total also requires all these words to fit on it.
    // With 50 columns, for example, six words fit a line and 100 words take 17 rows.
    for (std::size_t i = 0; i < 2 * columns; ++i)
        words += U"xxxxxxx ";
    const auto wrapped = Rows(Lay(words)[0]);
    ASSERT_GT(wrapped.size(), 2u);
    std::size_t total = 0;
    for (const auto& row : wrapped) {
        EXPECT_EQ(row.size() % 7, 0u);
        EXPECT_LE(row.size(), columns);
        total += row.size();
    }
    EXPECT_EQ(total, 7 * 2 * columns);
    // An indented word longer than a line is cut, not pushed below an empty line.
    const auto indented = Rows(Lay(U"  " + std::u32string(columns + 5, U'x'))[0]);
    ASSERT_EQ(indented.size(), 2u);
    // The two spaces use up columns but leave no glyph: columns - 2 letters fit on the first row,
    // and of columns + 5 letters 7 remain.
    EXPECT_EQ(indented[0].size(), columns - 2);
    EXPECT_EQ(indented[1].size(), 7u);
}

TEST_F(TextLayoutTest, TabsMoveToTheNextMultipleOfEightColumns)
{
    const std::int32_t atStart = FirstX(U"X");
    // Both texts place the same letter, so any offset of its mask within the cell cancels out and
    // one column's width is left.
    const std::int32_t advance = FirstX(U" X") - atStart;
    ASSERT_GT(advance, 0);
    EXPECT_EQ(FirstX(U"\tX"), atStart + 8 * advance);
    // "abc" then a tab: the X is the fourth glyph, at column 8.
    const auto pages = Lay(U"abc\tX");
    ASSERT_EQ(pages[0].glyphs.size(), 4u);
    EXPECT_EQ(pages[0].glyphs[3].x, atStart + 8 * advance);
    // A tab at column 8 still moves, to column 16. It leaves no glyph itself, so the X has index
    // 8.
    EXPECT_EQ(Lay(U"abcdefgh\tX")[0].glyphs[8].x, atStart + 16 * advance);
}

TEST_F(TextLayoutTest, GlyphRecordsDescribeTheirMasks)
{
    const auto pages = Lay(U"Ag\u20AC\x01 \x7F");
    ASSERT_EQ(pages.size(), 1u);
    // Control characters and spaces leave no glyph.
    ASSERT_EQ(pages[0].glyphs.size(), 3u);
    for (const auto& glyph : pages[0].glyphs) {
        const auto& mask = *glyph.mask;
        ASSERT_GE(mask.record.size(), 16u);
        std::uint32_t header[4];
        // The record opens with four 32-bit words: zero, the byte count of the bitmap, its width
        // and its height. The bitmap follows at byte 16.
        std::memcpy(header, mask.record.data(), sizeof(header));
        EXPECT_EQ(header[0], 0u);
        EXPECT_EQ(header[1], mask.bytesPerRow * mask.height);
        EXPECT_EQ(header[2], mask.width);
        EXPECT_EQ(header[3], mask.height);
        EXPECT_GE(mask.bytesPerRow * 8, mask.width);
        EXPECT_EQ(mask.record.size(), 16u + header[1]);
        std::size_t ink = 0;
        for (std::size_t i = 16; i < mask.record.size(); ++i)
            ink += mask.record[i] != 0;
        EXPECT_GT(ink, 0u);
    }
    // The same character shares one mask.
    const auto twice = Lay(U"AA");
    // Compares the mask pointers, not their bits, so equal copies would fail.
    EXPECT_EQ(twice[0].glyphs[0].mask, twice[0].glyphs[1].mask);
}

TEST_F(TextLayoutTest, APageTooSmallForALineIsRefused)
{
    std::vector<PageContent> pages;
    std::string error;
    const PageGeometry tiny{40, 40, 150, 15};
    EXPECT_FALSE(layout.Layout(U"text", tiny, pages, error));
    EXPECT_NE(error.find("too small"), std::string::npos) << error;
}

} // namespace

namespace {

std::vector<std::u32string> Pieces(const std::u32string& line, std::size_t columns)
{
    std::vector<std::u32string> pieces;
    for (std::u32string_view piece : zq::rendercore::WrapLine(line, columns))
        pieces.emplace_back(piece);
    return pieces;
}

TEST(WrapLineTest, BreaksAtTheLastSpaceAfterSomeTextElseCutsTheLine)
{
    struct Case {
        const char32_t* line;
        std::vector<std::u32string> pieces;
    };
    // The width is 4 throughout. A space just past a full piece still counts as a break, and all
    // spaces from the break on are dropped: eight spaces and an x give a piece of four spaces,
    // then "x".
    const Case cases[] = {
        {U"", {U""}},
        {U"abcd", {U"abcd"}},
        {U"abcdefghij", {U"abcd", U"efgh", U"ij"}},
        {U"ab cd ef", {U"ab", U"cd", U"ef"}},
        // A space right after a full piece breaks there and is dropped.
        {U"abcd efgh", {U"abcd", U"efgh"}},
        // A piece keeps the spaces before its break, the next one starts after them.
        {U"ab   cdefgh", {U"ab  ", U"cdef", U"gh"}},
        // Indentation is no break: the indented word is cut.
        {U"   abcdef", {U"   a", U"bcde", U"f"}},
        {U"        x", {U"    ", U"x"}},
    };
    for (const auto& c : cases) {
        // Narrows each character to a char, which suits the table because its lines are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char32_t>::length(c.line)));
        EXPECT_EQ(Pieces(c.line, 4), c.pieces);
    }
}

TEST(WrapLineTest, AnUnbrokenLineOfTenMebibytesWrapsPieceByPiece)
{
    // Searching back to the line's start for every piece made this take hours.
    const std::size_t columns = 80;
    std::u32string line(10u << 20, U'x');
    // The space sits at 5,242,880, a multiple of 80, so it follows a full piece and is dropped
    // there. The 5,242,879 letters after it make 65,535 full pieces and one of 79, which keeps the
    // count at 131,072.
    line[line.size() / 2] = U' ';
    const auto pieces = zq::rendercore::WrapLine(line, columns);
    ASSERT_EQ(pieces.size(), (line.size() + columns - 1) / columns);
    std::size_t total = 0;
    for (const auto piece : pieces) {
        EXPECT_LE(piece.size(), columns);
        total += piece.size();
    }
    // The one space broke its piece and went.
    EXPECT_EQ(total, line.size() - 1);
}

} // namespace
