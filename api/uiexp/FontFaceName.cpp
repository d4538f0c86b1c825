/*
 * Picks an installed font face by enumerating the display's fonts into a search record, and keeps
 * in one atomic pointer the function callers should use for this, with null standing for the
 * built-in one.
 */
#include "api/uiexp/FontFaceName.h"

#include <atomic>

#include "platform/WideString.h"
#include "platform/gdi/WinGdi.h"
#include "stamp/StampFont.h"

namespace UIExpFunc {

namespace {

std::atomic<FontFaceResolver> g_resolver{nullptr};

struct SDisplayDc {
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ~SDisplayDc()
    {
        if (dc != nullptr)
            DeleteDC(dc);
    }
};

} // namespace

bool ResolveFontFaceName(std::u16string& face, const WCHAR* wanted)
{
    face = wanted != nullptr ? std::u16string(wanted) : std::u16string();
    SDisplayDc display;
    TEXTMETRICW metrics{};
    if (display.dc == nullptr || !GetTextMetricsW(display.dc, &metrics))
        return false;
    Stamp::StampFontSearch search{};
    if (wanted != nullptr)
        zq::WideCopyBounded(search.wanted, LF_FACESIZE, face);
    search.charSet = metrics.tmCharSet;
    // DEFAULT_CHARSET with an empty face name makes the enumeration cover the faces of every
    // character set; search carries the display's own set to the callback.
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(display.dc, &all, Stamp::StampFontEnumProc, reinterpret_cast<LPARAM>(&search), 0);
    face.assign(search.found, zq::WideLengthBounded(search.found, LF_FACESIZE));
    return true;
}

void SetFontFaceResolver(FontFaceResolver resolver) { g_resolver = resolver; }

FontFaceResolver GetFontFaceResolver()
{
    // Read once, so the test and the returned pointer agree even if another thread sets a new
    // resolver in between.
    const FontFaceResolver resolver = g_resolver;
    return resolver != nullptr ? resolver : &ResolveFontFaceName;
}

} // namespace UIExpFunc
