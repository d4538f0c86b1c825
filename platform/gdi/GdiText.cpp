// Fonts (FreeType faces chosen by fontconfig) and text output.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/gdi/GdiObjects.h"

namespace zq::gdi {
namespace {

constexpr const char* kDefaultFamily = "DejaVu Sans";
// Also the em size at which EnumFontFamiliesExW probes a family, where it's passed negated.
constexpr LONG kDefaultCellHeight = 16;

// A face of one family, weight and slant, with the metrics the text calls need.
struct Face {
    // The cairo face below refers to this one without owning it, so it must live at least as long;
    // FindFace keeps both for the life of the process.
    FT_Face ft = nullptr;
    cairo_font_face_t* cairo = nullptr;
    std::string family;
    double unitsPerEm = 2048;
    double ascent = 0; // font units, as the platform's cell metrics count them
    double descent = 0;
    double avgWidth = 0;
    double maxAdvance = 0;
    // Counted downwards from the baseline, the opposite sign to FreeType's, so PaintRun can add it
    // to a y that grows down the page.
    double underlinePos = 0;
    double underlineThickness = 0;
    bool fixedPitch = false;
    bool outline = true;
};

FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    return library;
}

// Returns the file of the closest installed font and, in index, the face's number within it, since
// a collection file holds several. The match may belong to another family, so an unknown name
// usually still yields a file. An empty result means no match or no path.
std::string MatchFile(const std::string& family, bool bold, bool italic, int& index)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before FcFontMatch: the first applies the configured aliases
    // and rules, the second fills in what the pattern leaves unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    index = 0;
    if (match) {
        FcChar8* path = nullptr;
        // path points into match, so it's copied before the pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
    }
    return file;
}

// Keeps the values in font units, so that one cached Face serves every size; Resolve scales them.
void ReadMetrics(Face& f)
{
    FT_Face ft = f.ft;
    f.family = ft->family_name ? ft->family_name : "";
    // A bitmap-only face can report 0 here, and Resolve divides by this value.
    f.unitsPerEm = ft->units_per_EM ? ft->units_per_EM : 2048;
    f.outline = FT_IS_SCALABLE(ft);
    f.fixedPitch = FT_IS_FIXED_WIDTH(ft);
    f.ascent = ft->ascender;
    // FreeType gives the depth below the baseline as a negative number; -512 becomes 512, so
    // ascent + descent is the cell height.
    f.descent = -ft->descender;
    f.maxAdvance = ft->max_advance_width;
    f.underlinePos = -ft->underline_position;
    f.underlineThickness = std::max<int>(ft->underline_thickness, 1);
    // The Windows ascent and descent of the OS/2 table win over the general ones. If both are 0
    // the cell would have no height, so the FreeType values stay. The table belongs to the
    // FreeType face and isn't freed here.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            f.ascent = os2->usWinAscent;
            f.descent = os2->usWinDescent;
        }
        f.avgWidth = os2->xAvgCharWidth;
    }
    // Without a usable average, half the widest advance stands in: 2000 gives 1000.
    if (f.avgWidth <= 0)
        f.avgWidth = f.maxAdvance / 2;
}

// Loads a face on first use and returns the cached one afterwards, or null when nothing can be
// opened. Entries aren't removed, so the pointer stays valid and callers don't free it. The static
// map has no lock of its own: callers must hold GdiLock.
const Face* FindFace(const std::string& family, bool bold, bool italic)
{
    static std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<Face>> cache;
    auto key = std::make_tuple(family, bold, italic);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    int index = 0;
    std::string file = MatchFile(family, bold, italic, index);
    // The retry is cached under the default family's key, and the comparison ends the recursion
    // when that family has no file either.
    if (file.empty() && family != kDefaultFamily)
        return FindFace(kDefaultFamily, bold, italic);
    auto face = std::make_unique<Face>();
    if (file.empty() || FT_New_Face(Library(), file.c_str(), index, &face->ft) != 0)
        return nullptr;
    ReadMetrics(*face);
    face->cairo = cairo_ft_font_face_create_for_ft_face(face->ft, 0);
    // The synthetic forms stand in for a family without a bold or italic face.
    unsigned synth = 0;
    // style_flags tells what the matched file really offers: a bold request that got a regular
    // file is emboldened by cairo, while a true bold file is left as it is.
    if (bold && !(face->ft->style_flags & FT_STYLE_FLAG_BOLD))
        synth |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (italic && !(face->ft->style_flags & FT_STYLE_FLAG_ITALIC))
        synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (synth)
        cairo_ft_font_face_set_synthesize(face->cairo, synth);
    // Taken before the move below, which empties face.
    const Face* raw = face.get();
    cache.emplace(key, std::move(face));
    return raw;
}

// Everything a text call needs about the context's font, in device units.
struct ResolvedFont {
    const Face* face = nullptr;
    LOGFONTW log{};
    double em = 0;
    double scale = 0; // device units per font unit
    LONG ascent = 0;
    LONG descent = 0;
};

// Picks the face, then works out its size in device units. Weights from FW_SEMIBOLD (600) up count
// as bold and lower ones as regular; an empty name means the default family. Returns false if no
// face could be loaded.
bool Resolve(const LOGFONTW& log, ResolvedFont& out)
{
    // A name that fills the whole array may have no terminator, so its length is bounded.
    std::string family = WideToUtf8(std::u16string(log.lfFaceName, WideLengthBounded(log.lfFaceName, LF_FACESIZE)));
    if (family.empty())
        family = kDefaultFamily;
    out.face = FindFace(family, log.lfWeight >= FW_SEMIBOLD, log.lfItalic != 0);
    if (!out.face)
        return false;
    out.log = log;
    const Face& f = *out.face;
    const double cell = f.ascent + f.descent;
    // A negative height is the em size itself; a positive one is the whole cell and is converted
    // to an em. With 2048 units per em, ascent 2048 and descent 512, a height of 16 gives 16 *
    // 2048 / 2560 = 12.8, hence ascent 13 and descent 3. A height of -16 gives em 16, ascent 16
    // and descent 4.
    if (log.lfHeight < 0)
        out.em = -static_cast<double>(log.lfHeight);
    else
        out.em = (log.lfHeight ? log.lfHeight : kDefaultCellHeight) * f.unitsPerEm / cell;
    out.scale = out.em / f.unitsPerEm;
    out.ascent = static_cast<LONG>(std::lround(f.ascent * out.scale));
    out.descent = static_cast<LONG>(std::lround(f.descent * out.scale));
    return true;
}

bool ResolveSelected(const DeviceContext& d, ResolvedFont& out)
{
    return d.state.font && Resolve(d.state.font->logFont, out);
}

// The caller owns the result and must destroy it. Metric hinting rounds advances to whole device
// units.
cairo_font_options_t* Options(bool antialias)
{
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_antialias(o, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    return o;
}

// Glyphs of a text laid out on the baseline from x = 0, unrotated.
struct GlyphRun {
    // Each glyph holds its offset from the start of the run, not its advance. The width below is
    // the total advance, which overhanging ink can exceed.
    std::vector<cairo_glyph_t> glyphs;
    double width = 0;
};

// Measuring and drawing both go through here, so a width used to place a line is the width that
// gets painted. Empty text succeeds with width 0, and a failure leaves the run empty.
bool Shape(const ResolvedFont& font, std::u16string_view text, const INT* dx, GlyphRun& run)
{
    run = {};
    if (text.empty())
        return true;
    cairo_matrix_t fm, ctm;
    cairo_matrix_init_scale(&fm, font.em, font.em);
    cairo_matrix_init_identity(&ctm);
    // PaintRun may switch antialiasing off, but it draws at the positions found here, so the
    // spacing doesn't change.
    cairo_font_options_t* opts = Options(true);
    cairo_scaled_font_t* sf = cairo_scaled_font_create(font.face->cairo, &fm, &ctm, opts);
    cairo_font_options_destroy(opts);
    const std::string utf8 = WideToUtf8(text);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // On failure cairo_scaled_font_create returns an error object rather than null, so the status
    // is tested before use; that object may still be passed to destroy below.
    const bool ok = cairo_scaled_font_status(sf) == CAIRO_STATUS_SUCCESS &&
                    cairo_scaled_font_text_to_glyphs(sf, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
                                                     &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_text_extents_t ext;
        cairo_scaled_font_glyph_extents(sf, glyphs, count, &ext);
        run.glyphs.assign(glyphs, glyphs + count);
        run.width = ext.x_advance;
        // dx holds one advance per UTF-16 unit, so it's applied only when the glyph count agrees;
        // a surrogate pair, for instance, can make fewer glyphs, and then cairo's spacing stays.
        // Advances of 10, 12 and 8 put the glyphs at 0, 10 and 22 and make the width 30.
        if (dx && static_cast<std::size_t>(count) == text.size()) {
            double x = 0;
            for (int i = 0; i < count; ++i) {
                run.glyphs[i].x = x;
                x += dx[i];
            }
            run.width = x;
        }
        cairo_glyph_free(glyphs);
    }
    cairo_scaled_font_destroy(sf);
    return ok;
}

// Uses the ascent and descent already rounded by Resolve, so tmHeight equals the line step in
// DrawTextW.
void FillMetrics(const ResolvedFont& font, TEXTMETRICW& tm)
{
    const Face& f = *font.face;
    tm = {};
    tm.tmAscent = font.ascent;
    tm.tmDescent = font.descent;
    tm.tmHeight = font.ascent + font.descent;
    // The part of the cell beyond the em: a height of 16 with em 12.8 leaves 16 - 13 = 3. A cell
    // smaller than the em gives 0.
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(font.em)));
    tm.tmAveCharWidth = static_cast<LONG>(std::lround(f.avgWidth * font.scale));
    tm.tmMaxCharWidth = static_cast<LONG>(std::lround(f.maxAdvance * font.scale));
    tm.tmWeight = font.log.lfWeight ? font.log.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = font.log.lfItalic ? 0xFF : 0;
    tm.tmUnderlined = font.log.lfUnderline ? 0xFF : 0;
    tm.tmStruckOut = font.log.lfStrikeOut ? 0xFF : 0;
    // The fixed-pitch bit set means a variable pitch font, as on the platform.
    tm.tmPitchAndFamily = static_cast<BYTE>((f.fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                                            (f.outline ? (TMPF_VECTOR | TMPF_TRUETYPE) : 0) | FF_SWISS);
    tm.tmCharSet = font.log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font.log.lfCharSet;
}

// Draws a shaped run at a device reference point, in the context's colours,
// aligned and turned as the context and the font say.
bool PaintRun(DeviceContext& d, const ResolvedFont& font, const GlyphRun& run, POINT ref, bool opaque,
              const RECT* opaqueRect)
{
    const UINT align = d.state.textAlign;
    double ox = 0;
    // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so the wider values
    // are compared in full and tested first. For a width of 100, the run starts at -50 when
    // centred and at -100 when right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -run.width / 2;
    else if (align & TA_RIGHT)
        ox = -run.width;
    // Distance from the reference point down to the baseline. With ascent 13 and descent 3 it's 13
    // for top alignment, 0 for baseline and -3 for bottom, which puts the cell's lower edge on the
    // point.
    double baseline = font.ascent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = 0;
    else if (align & TA_BOTTOM)
        baseline = -font.descent;
    // lfEscapement counts tenths of a degree: 900 becomes pi / 2, text running up the page.
    const double angle = font.log.lfEscapement * M_PI / 1800.0; // counter-clockwise on the page
    const double c = std::cos(angle), s = std::sin(angle);
    // Corners of the text cell, for the mask box and the opaque background.
    const double top = baseline - font.ascent, bottom = baseline + font.descent;
    const double margin = font.em / 4 + 2; // room for overhanging glyphs (italics, accents)
    double xs[4] = {ox - margin, ox + run.width + margin, ox + run.width + margin, ox - margin};
    double ys[4] = {top - margin, top - margin, bottom + margin, bottom + margin};
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (int i = 0; i < 4; ++i) {
        // Must match the rotation in frame below, or the box would miss part of the turned text.
        // At 90 degrees the corner (10, 0) lands at (ref.x, ref.y - 10).
        const double px = ref.x + xs[i] * c + ys[i] * s;
        const double py = ref.y - xs[i] * s + ys[i] * c;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    // Rounded outwards, so that partly covered pixels at the edges stay inside the box.
    const RECT box{static_cast<LONG>(std::floor(minX)), static_cast<LONG>(std::floor(minY)),
                   static_cast<LONG>(std::ceil(maxX)) + 1, static_cast<LONG>(std::ceil(maxY)) + 1};
    // Translating first makes the text turn about the reference point. The angle is negated
    // because positive cairo angles turn clockwise when y points down.
    auto frame = [&](cairo_t* cr) {
        cairo_translate(cr, ref.x, ref.y);
        cairo_rotate(cr, -angle);
    };
    // The caller's rectangle is filled upright whatever the escapement, and replaces the cell
    // background. Either fill must precede the glyphs, which would otherwise be covered.
    if (opaqueRect) {
        const POINT a = d.toDevice(opaqueRect->left, opaqueRect->top);
        const POINT b = d.toDevice(opaqueRect->right, opaqueRect->bottom);
        PaintCoverage(d, {a.x, a.y, b.x, b.y}, d.state.bkColor, [&](cairo_t* cr) {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_rectangle(cr, a.x, a.y, b.x - a.x, b.y - a.y);
            cairo_fill(cr);
        });
    } else if (opaque) {
        PaintCoverage(d, box, d.state.bkColor, [&](cairo_t* cr) {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            frame(cr);
            cairo_rectangle(cr, ox, top, run.width, bottom - top);
            cairo_fill(cr);
        });
    }
    // Antialiased edges need in-between shades that a colour table may not hold, so text on such a
    // surface gets hard edges.
    const bool antialias = d.hasSurface() && !d.surface()->hasColorTable() &&
                           font.log.lfQuality != NONANTIALIASED_QUALITY;
    const Face& f = *font.face;
    return PaintCoverage(d, box, d.state.textColor, [&](cairo_t* cr) {
        frame(cr);
        cairo_font_options_t* opts = Options(antialias);
        cairo_set_font_options(cr, opts);
        cairo_font_options_destroy(opts);
        cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_set_font_face(cr, f.cairo);
        cairo_set_font_size(cr, font.em);
        // The run is const and starts at the origin, so the alignment offsets go into a copy.
        std::vector<cairo_glyph_t> glyphs = run.glyphs;
        for (auto& g : glyphs) {
            g.x += ox;
            g.y += baseline;
        }
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        // At least one device unit, so the line doesn't vanish in small fonts, where the scaled
        // thickness can round to 0.
        const double thickness = std::max(1.0, std::round(f.underlineThickness * font.scale));
        if (font.log.lfUnderline) {
            cairo_rectangle(cr, ox, baseline + std::round(f.underlinePos * font.scale), run.width, thickness);
            cairo_fill(cr);
        }
        // A third of the ascent above the baseline: an ascent of 13 gives round(4.33) = 4.
        if (font.log.lfStrikeOut) {
            cairo_rectangle(cr, ox, baseline - std::round(font.ascent / 3.0), run.width, thickness);
            cairo_fill(cr);
        }
    });
}

// A negative count means the text runs up to its terminator. The view borrows the caller's memory
// and must not outlive it.
std::u16string_view TextOf(LPCWSTR text, int count)
{
    if (!text)
        return {};
    return count < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<std::size_t>(count));
}

// Shared by TextOutW, ExtTextOutW and DrawTextW, which hold GdiLock. Empty text still reaches
// PaintRun, so ETO_OPAQUE with a rectangle and no characters fills the rectangle.
bool OutputText(DeviceContext& d, int x, int y, UINT options, const RECT* rect, std::u16string_view text, const INT* dx)
{
    ResolvedFont font;
    if (!ResolveSelected(d, font))
        return false;
    GlyphRun run;
    if (!Shape(font, text, dx, run))
        return false;
    const bool updateCp = d.state.textAlign & TA_UPDATECP;
    // TA_UPDATECP replaces x and y with the current position, which moves on by the run's width
    // after painting, so successive calls continue the line.
    const POINT logical = updateCp ? d.state.position : POINT{x, y};
    const POINT ref = d.toDevice(logical.x, logical.y);
    // The clip is narrowed for this call alone. Intersecting with an existing clip keeps the
    // rectangle from widening it, and the saved value goes back even if painting fails.
    std::optional<RECT> savedClip = d.state.clip;
    if ((options & ETO_CLIPPED) && rect) {
        const POINT a = d.toDevice(rect->left, rect->top);
        const POINT b = d.toDevice(rect->right, rect->bottom);
        const RECT r{a.x, a.y, b.x, b.y};
        d.state.clip = d.state.clip ? IntersectBox(*d.state.clip, r) : r;
    }
    const bool ok = PaintRun(d, font, run, ref, d.state.bkMode == OPAQUE && !(options & ETO_OPAQUE),
                             (options & ETO_OPAQUE) ? rect : nullptr);
    d.state.clip = savedClip;
    if (updateCp)
        d.state.position.x += static_cast<LONG>(std::lround(run.width));
    return ok;
}

} // namespace
} // namespace zq::gdi

using namespace zq::gdi;
using zq::platform::FailWith;

// Stores the description only. The face is looked up when text is measured or drawn, so a name
// that isn't installed doesn't fail here.
HFONT CreateFontIndirectW(const LOGFONTW* logFont)
{
    std::lock_guard lock(GdiLock());
    if (!logFont)
        return FailWith<HFONT>(ERROR_INVALID_PARAMETER, nullptr);
    auto f = std::make_shared<Font>();
    f->logFont = *logFont;
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(RegisterObject(std::move(f)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName)
{
    // Starts zeroed, so a null faceName leaves an empty name, which Resolve takes as the default
    // family.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName)
        zq::WideCopyBounded(lf.lfFaceName, LF_FACESIZE, faceName);
    return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    ResolvedFont font;
    if (!d || !metrics || !ResolveSelected(*d, font))
        return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    FillMetrics(font, *metrics);
    return TRUE;
}

// Measures along the baseline, ignoring any escapement. Empty text gives cx 0 but still the full
// cell height in cy.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    ResolvedFont font;
    if (!d || !size || count < 0 || (count > 0 && !text) || !ResolveSelected(*d, font))
        return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    GlyphRun run;
    if (!Shape(font, TextOf(text, count), nullptr, run))
        return FALSE;
    size->cx = static_cast<LONG>(std::lround(run.width));
    size->cy = font.ascent + font.descent;
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d || count < 0 || (count > 0 && !text))
        return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    return OutputText(*d, x, y, 0, nullptr, TextOf(text, count), nullptr) ? TRUE : FALSE;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d || (count > 0 && !text))
        return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    return OutputText(*d, x, y, options, rect, TextOf(text, static_cast<int>(count)), dx) ? TRUE : FALSE;
}

int GetTextFaceW(HDC dc, int count, LPWSTR face)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    ResolvedFont font;
    if (!d || !ResolveSelected(*d, font))
        return 0;
    // The name comes from the loaded face, so after a substitution it differs from the one in the
    // LOGFONTW.
    const std::u16string name = zq::Utf8ToWide(font.face->family);
    // The size needed includes the terminator, while the count returned after a copy doesn't.
    // "Arial" gives 6 for a null buffer, 5 for a large one and 3 when count is 4.
    if (!face)
        return static_cast<int>(name.size() + 1);
    if (count <= 0)
        return 0;
    zq::WideCopyBounded(face, static_cast<std::size_t>(count), name);
    return static_cast<int>(std::min<std::size_t>(name.size(), count - 1));
}

// ---- DrawTextW ------------------------------------------------------------------

namespace {

// Removes mnemonic markers: "&&" is an ampersand, "&x" is x.
std::u16string StripPrefixes(std::u16string_view text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Stepping past the marker before the push takes the next character literally, so the
        // second half of "&&" can't start a marker. One at the very end is dropped: "A&&B &C&"
        // becomes "A&B C".
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

// Text that can't be shaped counts as 0 wide.
double Width(const ResolvedFont& font, std::u16string_view text)
{
    GlyphRun run;
    return Shape(font, text, nullptr, run) ? run.width : 0;
}

std::vector<std::u16string> SplitLines(std::u16string_view text)
{
    // Starts with one line, so even empty text yields one. "a\r\nb\n" gives "a", "b" and an empty
    // line: in a pair the \r is skipped and the \n breaks, while a lone \r breaks by itself.
    std::vector<std::u16string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (text[i] == u'\n' || text[i] == u'\r')
            lines.emplace_back();
        else
            lines.back().push_back(text[i]);
    }
    return lines;
}

// Breaks a line at spaces so that each piece fits the width; a single word
// wider than the width stays whole.
std::vector<std::u16string> WrapLine(const ResolvedFont& font, const std::u16string& line, double width)
{
    std::vector<std::u16string> out;
    std::u16string current;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t end = line.find(u' ', i);
        if (end == std::u16string::npos)
            end = line.size();
        const std::u16string word = line.substr(i, end - i);
        const std::u16string candidate = current.empty() ? word : current + u' ' + word;
        // Measures the joined text, so the space between words counts too. If "one two" fits and
        // "one two six" doesn't, "one two" is put out and "six" starts the next piece. With
        // current empty the word is taken untested, which avoids putting out an empty piece before
        // it.
        if (!current.empty() && Width(font, candidate) > width) {
            out.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
        i = end + 1;
    }
    // Reached for an empty line as well, so a blank line keeps its place in the wrapped text.
    out.push_back(current);
    return out;
}

// Shortens from the end, measuring with the dots attached each time. A width too small even for
// the dots leaves "..." alone.
std::u16string Ellipsize(const ResolvedFont& font, std::u16string line, double width)
{
    if (Width(font, line) <= width)
        return line;
    while (!line.empty() && Width(font, line + u"...") > width)
        line.pop_back();
    return line + u"...";
}

} // namespace

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    ResolvedFont font;
    if (!d || !rect || !text || !ResolveSelected(*d, font))
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    std::u16string content(TextOf(text, count));
    // Markers are removed before any measuring, so they don't add to the widths used for wrapping
    // and alignment.
    if (!(format & DT_NOPREFIX))
        content = StripPrefixes(content);
    const double boxWidth = rect->right - rect->left;
    std::vector<std::u16string> lines;
    if (format & DT_SINGLELINE) {
        for (WCHAR& ch : content)
            if (ch == u'\r' || ch == u'\n')
                ch = u' ';
        lines.push_back(content);
    } else {
        for (const auto& line : SplitLines(content)) {
            if (format & DT_WORDBREAK) {
                for (auto& piece : WrapLine(font, line, boxWidth))
                    lines.push_back(std::move(piece));
            } else {
                lines.push_back(line);
            }
        }
    }
    // Comes after wrapping, so each line is shortened separately, including a single word too wide
    // to wrap.
    if (format & DT_END_ELLIPSIS)
        for (auto& line : lines)
            line = Ellipsize(font, line, boxWidth);
    const LONG lineHeight = font.ascent + font.descent;
    const LONG height = lineHeight * static_cast<LONG>(lines.size());
    // Only measures: the size goes back through rect and nothing is drawn. It needs the finished
    // lines, since their number sets the height: three lines of 16 give 48.
    if (format & DT_CALCRECT) {
        double widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, Width(font, line));
        rect->right = rect->left + static_cast<LONG>(std::lround(widest));
        rect->bottom = rect->top + height;
        return height;
    }
    LONG y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    const UINT savedAlign = d->state.textAlign;
    const std::optional<RECT> savedClip = d->state.clip;
    // Both flags are 0, so this also clears TA_UPDATECP, and OutputText takes x and y as each
    // line's upper left corner. The context's own alignment goes back after the loop.
    d->state.textAlign = TA_LEFT | TA_TOP;
    if (!(format & DT_NOCLIP)) {
        const POINT a = d->toDevice(rect->left, rect->top);
        const POINT b = d->toDevice(rect->right, rect->bottom);
        const RECT r{a.x, a.y, b.x, b.y};
        d->state.clip = d->state.clip ? IntersectBox(*d->state.clip, r) : r;
    }
    bool ok = true;
    for (const auto& line : lines) {
        const double w = Width(font, line);
        LONG x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + static_cast<LONG>(std::lround((boxWidth - w) / 2));
        else if (format & DT_RIGHT)
            x = rect->right - static_cast<LONG>(std::lround(w));
        // The call stands before && so that later lines are still drawn after one fails.
        ok = OutputText(*d, x, y, 0, nullptr, line, nullptr) && ok;
        y += lineHeight;
    }
    d->state.textAlign = savedAlign;
    d->state.clip = savedClip;
    return ok ? height : 0;
}

// ---- font enumeration -----------------------------------------------------------

namespace {

struct FamilyInfo {
    std::string name;
    bool outline = true;
};

// Installed families, the default family first and the others by name.
std::vector<FamilyInfo> InstalledFamilies()
{
    FcPattern* pattern = FcPatternCreate();
    // The pattern is empty and so matches every installed font; the object set names the
    // properties to return, and the null ends its list.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::map<std::string, bool> families;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        FcBool outline = FcTrue;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline);
        // Fonts of one family share an entry, which starts at false and turns true once one of
        // them has outlines. The key is a copy, so it survives the destruction of the set.
        families[reinterpret_cast<const char*>(family)] |= outline == FcTrue;
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::vector<FamilyInfo> out;
    // Taken out of the map once listed, so the loop below doesn't add it again.
    if (auto it = families.find(kDefaultFamily); it != families.end()) {
        out.push_back({it->first, it->second});
        families.erase(it);
    }
    for (auto& [name, outline] : families)
        out.push_back({name, outline});
    return out;
}

} // namespace

// Reports each matching family once, in a regular style. Returns the callback's last result, or 1
// if no family matched.
int EnumFontFamiliesExW(HDC dc, LPLOGFONTW logFont, FONTENUMPROCW proc, LPARAM lParam, DWORD)
{
    // Filled under the lock as a private copy, so the loop can go on while callbacks run without
    // it.
    std::vector<FamilyInfo> families;
    {
        std::lock_guard lock(GdiLock());
        if (!LookupDc(dc) || !logFont || !proc)
            return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
        families = InstalledFamilies();
    }
    const std::u16string wanted(logFont->lfFaceName, zq::WideLengthBounded(logFont->lfFaceName, LF_FACESIZE));
    // Other character sets match no family. An empty face name matches all of them.
    const bool anyCharset = logFont->lfCharSet == DEFAULT_CHARSET || logFont->lfCharSet == ANSI_CHARSET;
    int result = 1;
    for (const auto& family : families) {
        const std::u16string name = zq::Utf8ToWide(family.name);
        if (!anyCharset || (!wanted.empty() && !zq::WideEqualsNoCase(name, wanted)))
            continue;
        ENUMLOGFONTEXW elf{};
        NEWTEXTMETRICEXW ntm{};
        LOGFONTW probe{};
        probe.lfHeight = -static_cast<LONG>(kDefaultCellHeight);
        zq::WideCopyBounded(probe.lfFaceName, LF_FACESIZE, name);
        {
            std::lock_guard lock(GdiLock());
            ResolvedFont font;
            // If the face can't be loaded, the metrics stay 0 and the family is still reported.
            if (Resolve(probe, font))
                FillMetrics(font, ntm.ntmTm.tm);
        }
        elf.elfLogFont = probe;
        elf.elfLogFont.lfCharSet = ANSI_CHARSET;
        elf.elfLogFont.lfOutPrecision = family.outline ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS;
        zq::WideCopyBounded(elf.elfFullName, LF_FULLFACESIZE, name);
        zq::WideCopyBounded(elf.elfStyle, LF_FACESIZE, u"Regular");
        zq::WideCopyBounded(elf.elfScript, LF_FACESIZE, u"Western");
        const DWORD type = family.outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
        // The callback runs without the lock: it may draw or enumerate again.
        result = proc(&elf.elfLogFont, &ntm.ntmTm.tm, type, lParam);
        if (result == 0)
            break;
    }
    return result;
}
