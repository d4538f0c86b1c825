/*
 * Gives the caption a copy of the control's current font with the weight changed; a missing
 * attribute or font leaves it as it was and returns 0.
 */
#include "ui/framework/controls/StaticFontWeight.h"

#include "platform/gdi/WinGdi.h"
#include "uires/USTControlInfo.h"

namespace UIProc {

CStaticFontWeight::~CStaticFontWeight()
{
    if (font_)
        DeleteObject(font_);
}

int CStaticFontWeight::OnInit()
{
    DWORD weight = 0;
    if (!GetNode() || !GetNode()->GetAttribute(UIRes::USTAttr::FontWeight, &weight))
        return 0;
    LOGFONTW logFont{};
    auto current = reinterpret_cast<HFONT>(SendMessageW(GetHwnd(), WM_GETFONT, 0, 0));
    if (!current || !GetObjectW(current, sizeof logFont, &logFont))
        return 0;
    logFont.lfWeight = static_cast<LONG>(weight);
    HFONT font = CreateFontIndirectW(&logFont);
    if (!font)
        return 0;
    if (font_)
        DeleteObject(font_);
    // WM_SETFONT does not hand over ownership, so the font must live until it is replaced or the
    // object is destroyed.
    font_ = font;
    SendMessageW(GetHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    return 1;
}

} // namespace UIProc
