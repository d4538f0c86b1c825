// The installed font face to use for a wanted one, chosen for the display's
// character set.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace UIExpFunc {

// True and the chosen face; false (face = the wanted one, or empty) when the
// display's device context or its text metrics cannot be had. The face may be
// as long as the font system's face field (32 characters, unterminated).
bool ResolveFontFaceName(std::u16string& face, const WCHAR* wanted);

// How code 70 resolves its face; tests put their own resolver here, null
// puts ResolveFontFaceName back.
using FontFaceResolver = bool (*)(std::u16string& face, const WCHAR* wanted);
void SetFontFaceResolver(FontFaceResolver resolver);
FontFaceResolver GetFontFaceResolver();

} // namespace UIExpFunc
