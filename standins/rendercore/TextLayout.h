// Lays UTF-8 text out on pages the way the rendering core prints a plain text
// file: a monospaced 10-point font, the lines of the file wrapped at the
// printable width (at a space when the line has one), tabs every eight
// columns, a form feed starting a new page. Glyphs are rasterised with
// FreeType into the 1-bit masks the module's glyph entry takes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standins/rendercore/RenderCore.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace zq::rendercore {

// A page in dots and the blank border kept around what is printed on it.
struct PageGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dpi = 0;
    std::int32_t margin = 0;
};

// The code points of a UTF-8 text; nothing when it is not well-formed UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);

// A line broken into pieces of at most `columns` characters, at the last space
// of a piece when it has one (the spaces at a break are dropped). Takes time
// in proportion to the line's length, however long and unbroken it is.
std::vector<std::u32string_view> WrapLine(std::u32string_view line, std::size_t columns);

class TextLayout {
public:
    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Opens the font; false with `error` set when it cannot be used.
    bool Open(std::string& error);
    // The text's pages (at least one; an empty text gives one empty page).
    // False with `error` set when a glyph cannot be rasterised.
    bool Layout(std::u32string_view text, const PageGeometry& page, std::vector<PageContent>& pages,
                std::string& error);
    // Dots from one line's baseline to the next at the resolution.
    std::int32_t LineHeight(std::int32_t dpi);

private:
    struct Glyph {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::shared_ptr<const GlyphMask> mask; // null for a glyph without ink
    };
    bool SetResolution(std::int32_t dpi, std::string& error);
    const Glyph* GlyphOf(char32_t c);

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    std::int32_t dpi_ = 0;
    std::map<char32_t, Glyph> glyphs_;
};

} // namespace zq::rendercore
