/*
 * Turns text into pages of glyph masks placed in dots. DecodeUtf8 yields the code points that
 * Layout takes; Layout splits them into source lines, wraps each to the columns that fit, and
 * places one glyph per column. Font face, current resolution and glyph cache are shared state:
 * SetResolution opens the face if needed, sizes it and empties the cache, so it has to succeed
 * before a glyph is loaded. Finished pages share ownership of the masks and so do not depend on
 * the cache.
 */
#include "standins/rendercore/TextLayout.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace zq::rendercore {
namespace {

constexpr char kFontFamily[] = "DejaVu Sans Mono";
constexpr char kFallbackFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// FreeType takes sizes in 1/64 point, so 10 points are passed as 640.
constexpr long kPointSize26Dot6 = 10 * 64;
constexpr std::size_t kTabColumns = 8;

// The file of the monospaced family, as fontconfig resolves it.
std::string FontFile()
{
    // The family name goes through the fontconfig substitutions before matching, as FcFontMatch
    // expects. The match is the nearest font fontconfig knows, which need not be of this family.
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily));
    if (pattern != nullptr) {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* path = nullptr;
            // The path belongs to the match, so it is copied into the string before the pattern is
            // destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreadable path also ends at the fallback.
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        file = kFallbackFont;
    return file;
}

// The mask record of a rendered 1-bit glyph: empty flag, byte size, width,
// height, then the rows.
std::shared_ptr<const GlyphMask> MaskOf(const FT_Bitmap& bitmap)
{
    // Null stands for "nothing to draw": Layout keeps the column but places no glyph. A bitmap in
    // another pixel mode is treated the same way.
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return nullptr;
    auto mask = std::make_shared<GlyphMask>();
    mask->width = bitmap.width;
    mask->height = bitmap.rows;
    // The sign of the pitch gives only the row order; its absolute value is the bytes per row,
    // padding included.
    mask->bytesPerRow = static_cast<std::uint32_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    const std::uint32_t byteSize = mask->bytesPerRow * mask->height;
    mask->record.resize(kGlyphHeaderSize + byteSize);
    const std::uint32_t header[4] = {0, byteSize, mask->width, mask->height};
    std::memcpy(mask->record.data(), header, sizeof(header));
    // The record holds rows from the top. With a negative pitch the buffer starts at the bottom
    // row, so of 3 rows, row 0 is copied from buffer row 2.
    for (std::uint32_t row = 0; row < mask->height; ++row) {
        const unsigned char* from = bitmap.pitch < 0
                                        ? bitmap.buffer +
                                              static_cast<std::size_t>(mask->height - 1 - row) * mask->bytesPerRow
                                        : bitmap.buffer + static_cast<std::size_t>(row) * mask->bytesPerRow;
        std::memcpy(mask->record.data() + kGlyphHeaderSize + row * mask->bytesPerRow, from, mask->bytesPerRow);
    }
    return mask;
}

// Splits the text at line feeds (a carriage return before one is dropped);
// a form feed ends the line and the page. Tabs become spaces.
struct SourceLine {
    std::u32string text;
    bool pageBreakAfter = false;
};

// Starts with one open line and adds another at each break, so the result is never empty and
// characters always go to the last entry.
std::vector<SourceLine> SplitLines(std::u32string_view text)
{
    std::vector<SourceLine> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // A carriage return without a line feed is dropped too, by the last test below, and does
        // not end the line.
        if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
            continue;
        if (c == U'\n' || c == U'\f') {
            lines.back().pageBreakAfter = c == U'\f';
            lines.emplace_back();
        } else if (c == U'\t') {
            // Fills up to the next multiple of eight in the unwrapped line: after 3 characters a
            // tab adds 5 spaces, after 8 it adds 8.
            lines.back().text.append(kTabColumns - lines.back().text.size() % kTabColumns, U' ');
        } else if (c >= 0x20 && c != 0x7F) {
            lines.back().text.push_back(c);
        }
    }
    // A text ending in a line feed or form feed has no further empty line.
    if (lines.size() > 1 && lines.back().text.empty())
        lines.pop_back();
    return lines;
}

// The break of the piece that starts at `start`: the last space after some
// text within the next `columns` characters (the character just past them
// included), else `columns` characters on. Looks at no more than the piece,
// so wrapping a line costs time in proportion to its length.
std::size_t BreakOf(std::u32string_view line, std::size_t start, std::size_t columns)
{
    // WrapLine calls this only when more than `columns` characters remain, so `limit` is a valid
    // index. In "ab cd ef" with 5 columns it is the space at index 5, and "ab cd" fills the piece.
    const std::size_t limit = start + columns;
    std::size_t text = start;
    while (text < limit && line[text] == U' ')
        ++text;
    // Only a space after some text breaks the line; indentation does not.
    for (std::size_t at = limit; at > text; --at)
        if (line[at] == U' ')
            return at;
    return limit;
}

} // namespace

// The pieces are views into the caller's text, which has to outlive them. An empty line still
// gives one empty piece, which is how blank lines take up height in Layout.
std::vector<std::u32string_view> WrapLine(std::u32string_view line, std::size_t columns)
{
    std::vector<std::u32string_view> pieces;
    // With zero columns the cut would equal the start, and a line without spaces would loop
    // forever.
    if (columns == 0)
        columns = 1;
    std::size_t start = 0;
    while (line.size() - start > columns) {
        const std::size_t cut = BreakOf(line, start, columns);
        pieces.push_back(line.substr(start, cut - start));
        start = cut;
        while (start < line.size() && line[start] == U' ')
            ++start;
    }
    pieces.push_back(line.substr(start));
    return pieces;
}

std::optional<std::u32string> DecodeUtf8(std::string_view utf8)
{
    std::u32string out;
    // Each code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t c = 0;
        // The smallest value that needs this sequence length; anything below it is an overlong
        // form. C0 80 decodes to 0, under 0x80, and is refused.
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        } else
            return std::nullopt;
        if (i + length > utf8.size())
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        out.push_back(c);
        i += length;
    }
    return out;
}

TextLayout::TextLayout() = default;

TextLayout::~TextLayout()
{
    // The face goes first, because closing the library also releases the faces it still owns.
    if (face_ != nullptr)
        FT_Done_Face(face_);
    if (library_ != nullptr)
        FT_Done_FreeType(library_);
}

bool TextLayout::Open(std::string& error)
{
    if (face_ != nullptr)
        return true;
    // The library stays open when the font fails below, so a later call repeats only the font
    // step.
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        error = "cannot start the font rasteriser";
        return false;
    }
    const std::string file = FontFile();
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
        face_ = nullptr;
        error = "cannot open the font " + file + " (Debian package fonts-dejavu-core)";
        return false;
    }
    return true;
}

bool TextLayout::SetResolution(std::int32_t dpi, std::string& error)
{
    if (face_ == nullptr && !Open(error))
        return false;
    if (dpi == dpi_)
        return true;
    if (dpi <= 0 ||
        FT_Set_Char_Size(face_, 0, kPointSize26Dot6, static_cast<FT_UInt>(dpi), static_cast<FT_UInt>(dpi)) != 0) {
        error = "cannot size the font for " + std::to_string(dpi) + " dpi";
        return false;
    }
    // Recorded only after sizing succeeds. The cached glyphs were rendered at the old size and
    // have to go.
    dpi_ = dpi;
    glyphs_.clear();
    return true;
}

// Makes `dpi` the current resolution, which may empty the glyph cache. Returns 0 on failure and
// drops the error text.
std::int32_t TextLayout::LineHeight(std::int32_t dpi)
{
    std::string error;
    if (!SetResolution(dpi, error))
        return 0;
    return static_cast<std::int32_t>(face_->size->metrics.height >> 6);
}

// The face has to be sized already. The pointer stays valid while other glyphs are added, since
// map entries do not move, but not after SetResolution clears the cache.
const TextLayout::Glyph* TextLayout::GlyphOf(char32_t c)
{
    if (auto found = glyphs_.find(c); found != glyphs_.end())
        return &found->second;
    if (FT_Load_Char(face_, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return nullptr;
    // FreeType reuses this slot on the next load, so MaskOf copies the bitmap.
    const FT_GlyphSlot slot = face_->glyph;
    Glyph glyph{slot->bitmap_left, slot->bitmap_top, MaskOf(slot->bitmap)};
    return &glyphs_.emplace(c, std::move(glyph)).first->second;
}

// Appends to `pages` without clearing it. Failures before the first page is opened leave it
// untouched.
bool TextLayout::Layout(std::u32string_view text, const PageGeometry& page, std::vector<PageContent>& pages,
                        std::string& error)
{
    if (!SetResolution(page.dpi, error))
        return false;
    const std::int32_t lineHeight = static_cast<std::int32_t>(face_->size->metrics.height >> 6);
    const std::int32_t ascender = static_cast<std::int32_t>(face_->size->metrics.ascender >> 6);
    if (FT_Load_Char(face_, U'M', FT_LOAD_DEFAULT) != 0) {
        error = "cannot measure the font";
        return false;
    }
    const std::int32_t advance = static_cast<std::int32_t>(face_->glyph->advance.x >> 6);
    const std::int32_t printableWidth = page.width - 2 * page.margin;
    const std::int32_t printableHeight = page.height - 2 * page.margin;
    // Also guards the divisions below and ensures at least one column and one line.
    if (advance <= 0 || lineHeight <= 0 || printableWidth < advance || printableHeight < lineHeight) {
        error = "the page is too small for a line of text";
        return false;
    }
    const auto columns = static_cast<std::size_t>(printableWidth / advance);
    const std::int32_t linesPerPage = printableHeight / lineHeight;

    // A page's glyphs are gathered in one buffer and kept in a block of
    // their exact count: grown by doubling in place, every page of the
    // document would hold up to twice its glyphs for the whole job.
    std::vector<PlacedGlyph> placed;
    // Writes to the last page, so it has to run before the next page is added.
    const auto keepPage = [&pages, &placed] {
        pages.back().glyphs.assign(std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
        placed.clear();
    };
    pages.emplace_back();
    std::int32_t line = 0;
    const std::vector<SourceLine> lines = SplitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        for (const std::u32string_view piece : WrapLine(lines[n].text, columns)) {
            // A new page is opened only when a piece needs it, so text that exactly fills a page
            // leaves no blank one behind.
            if (line == linesPerPage) {
                keepPage();
                pages.emplace_back();
                line = 0;
            }
            const std::int32_t baseline = page.margin + line * lineHeight + ascender;
            for (std::size_t column = 0; column < piece.size(); ++column) {
                if (piece[column] == U' ')
                    continue;
                const Glyph* glyph = GlyphOf(piece[column]);
                if (glyph == nullptr) {
                    char code[16];
                    std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(piece[column]));
                    error = std::string("cannot rasterise character ") + code;
                    // The glyphs gathered so far stay on the page even though the call fails.
                    keepPage();
                    return false;
                }
                if (!glyph->mask)
                    continue;
                const std::int32_t x = page.margin + static_cast<std::int32_t>(column) * advance + glyph->left;
                // FreeType measures `top` upwards from the baseline while page rows count
                // downwards, hence the subtraction.
                placed.push_back({x, baseline - glyph->top, glyph->mask});
            }
            ++line;
        }
        // Marking the page as full makes the next piece open a new one. A form feed after the last
        // line that fits therefore adds no extra page.
        if (lines[n].pageBreakAfter && n + 1 < lines.size())
            line = linesPerPage;
    }
    keepPage();
    return true;
}

} // namespace zq::rendercore
