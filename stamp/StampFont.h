// The font of an ordinary text stamp, the measurement of its text box and
// the drawing of the turned text with its box and circle frames.
#pragma once

#include <string>

#include "platform/gdi/WinGdi.h"
#include "stamp/StampGeometry.h"
#include "stamp/StampWrapper.h"

namespace Stamp {

inline constexpr LONG kStampFontBaseSize = 1500;

// The record handed to the font enumeration.
struct StampFontSearch {
    WCHAR wanted[LF_FACESIZE];
    WCHAR found[LF_FACESIZE];
    BYTE charSet;
    WORD quality; // 0 nothing of the character set, 1 first face of it, 2 first outline face, 3 fallback face
};

// The installed face to draw with when the wanted one may be missing.
void ResolveStampFontFace(std::u16string& face, const WCHAR* wanted);
int CALLBACK StampFontEnumProc(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD fontType, LPARAM search);

struct StampTextMeasure {
    SIZE extent{0, 0};
    SIZE box{0, 0};
    LONG diagonal = 0; // side of the square around the box's diagonal
};

class CStampFont : public CStampWrapper {
public:
    explicit CStampFont(const SStampSet& record);
    CStampFont(const CStampFont&) = delete;
    CStampFont& operator=(const CStampFont&) = delete;

    int Measure(SIZE& content, SIZE& frame, const std::u16string& text, HDC dc);
    int Draw(const std::u16string& text, HDC dc);

    void BuildLogFont(LOGFONTW& logFont) const;
    int MeasureText(StampTextMeasure& measure, const std::u16string& text, HDC dc, LOGFONTW* logFont);
    LONG GetDescentGrowth(const LOGFONTW& logFont, HDC dc) const;
    static void GetFrameQuads(StampQuad& outer, StampQuad& inner, SIZE box, LONG tenths, LONG penWidth);
    static POINT GetCenterOffset(const StampQuad& a, const StampQuad& b);
    void SetBaseSize(LONG size) { baseSize_ = size; }

private:
    int DrawFrame(const StampQuad& inner, LONG diagonal, const StampQuad& reference, LONG penWidth, HDC dc) const;

    SStampSet record_;
    LONG baseSize_ = kStampFontBaseSize;
};

} // namespace Stamp
