// The system icons: a red disc with a cross for errors, a blue disc with a
// question mark or an "i", a yellow triangle with an exclamation mark. Each
// glyph is a 5 by 7 pattern drawn three pixels to a cell, so that the
// pictures tell the icons apart in a screenshot as the real ones do.
#include "platform/ui/SystemIcons.h"

#include "platform/ui/WinUser.h"

#include <array>
#include <cstdlib>

namespace zq::ui::detail {
namespace {

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;
constexpr int kGlyphCell = 3;

using Glyph = std::array<const char*, kGlyphRows>;

// clang-format off
constexpr Glyph kCross = {"X...X", ".X.X.", "..X..", "..X..", "..X..", ".X.X.", "X...X"};
constexpr Glyph kQuestion = {".XXX.", "X...X", "....X", "..XX.", "..X..", ".....", "..X.."};
constexpr Glyph kExclamation = {"..X..", "..X..", "..X..", "..X..", "..X..", ".....", "..X.."};
constexpr Glyph kInformation = {"..X..", ".....", ".XX..", "..X..", "..X..", "..X..", ".XXX."};
// clang-format on

enum class Shape { Disc, Triangle };

struct Rgba {
    BYTE r, g, b;
};

struct IconRow {
    WORD id;
    Shape shape;
    Rgba ground;
    Rgba ink;
    const Glyph* glyph;
};

// clang-format off
constexpr IconRow kIcons[] = {
    {32513, Shape::Disc,     {200, 30, 30},  {255, 255, 255}, &kCross},
    {32514, Shape::Disc,     {30, 90, 200},  {255, 255, 255}, &kQuestion},
    {32515, Shape::Triangle, {250, 200, 20}, {0, 0, 0},       &kExclamation},
    {32516, Shape::Disc,     {30, 90, 200},  {255, 255, 255}, &kInformation},
};
// clang-format on

void Put(zq::PixelBuffer& out, int x, int y, Rgba c)
{
    BYTE* p = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
}

bool InShape(Shape shape, int x, int y, int side)
{
    if (shape == Shape::Disc) {
        const int centre2 = side - 1;
        const int dx = 2 * x - centre2, dy = 2 * y - centre2;
        return dx * dx + dy * dy <= side * side;
    }
    // A triangle standing on the bottom row with its point at the top middle.
    const int half = side / 2;
    return y >= 1 && std::abs(2 * x - (side - 1)) <= (y * side) / (side - 1) && std::abs(x - half) <= half;
}

void DrawGlyph(zq::PixelBuffer& out, const Glyph& glyph, Rgba ink, int top)
{
    const int left = (out.width - kGlyphColumns * kGlyphCell) / 2;
    for (int row = 0; row < kGlyphRows; ++row)
        for (int column = 0; column < kGlyphColumns; ++column) {
            if (glyph[row][column] != 'X')
                continue;
            for (int y = 0; y < kGlyphCell; ++y)
                for (int x = 0; x < kGlyphCell; ++x)
                    Put(out, left + column * kGlyphCell + x, top + row * kGlyphCell + y, ink);
        }
}

} // namespace

bool DrawSystemIcon(WORD id, zq::PixelBuffer& out)
{
    for (const IconRow& row : kIcons) {
        if (row.id != id)
            continue;
        out.width = out.height = kSystemIconSide;
        out.rgba.assign(static_cast<std::size_t>(kSystemIconSide) * kSystemIconSide * 4, 0);
        for (int y = 0; y < kSystemIconSide; ++y)
            for (int x = 0; x < kSystemIconSide; ++x)
                if (InShape(row.shape, x, y, kSystemIconSide))
                    Put(out, x, y, row.ground);
        // The triangle's glyph sits lower, where the triangle is wide.
        const int glyphHeight = kGlyphRows * kGlyphCell;
        const int top = row.shape == Shape::Triangle ? kSystemIconSide - glyphHeight - 3
                                                     : (kSystemIconSide - glyphHeight) / 2;
        DrawGlyph(out, *row.glyph, row.ink, top);
        return true;
    }
    return false;
}

} // namespace zq::ui::detail
