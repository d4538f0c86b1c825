/*
 * Enumerates the fonts of the combo's device context, with the combo's handle passed through to
 * AddFace as its parameter.
 */
#include "ui/dialogs/StampFontList.h"

#include "platform/gdi/WinGdi.h"

namespace UIProc {
namespace {

int CALLBACK AddFace(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD fontType, LPARAM param)
{
    HWND combo = reinterpret_cast<HWND>(param);
    // Nonzero keeps the enumeration going, so a skipped font does not end it.
    if (!logFont || (fontType & RASTER_FONTTYPE))
        return 1;
    const auto face = reinterpret_cast<LPARAM>(logFont->lfFaceName);
    // A face can be reported once for each character set, and this search keeps the repeats out.
    if (SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), face) == CB_ERR)
        SendMessageW(combo, CB_ADDSTRING, 0, face);
    return 1;
}

} // namespace

int FillFontList(HWND combo)
{
    if (!combo)
        return 0;
    HDC dc = GetDC(combo);
    if (!dc)
        return 0;
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &all, AddFace, reinterpret_cast<LPARAM>(combo), 0);
    ReleaseDC(combo, dc);
    return static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
}

} // namespace UIProc
