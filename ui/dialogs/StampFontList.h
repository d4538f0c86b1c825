// The font list of the stamp and the header-and-footer font combos: every
// face the combo's device context offers in any character set, raster fonts
// left out, each face once.
#pragma once

#include "platform/ui/WinUser.h"

namespace UIProc {

// Adds the faces to the combo box window; the number of items it then holds.
int FillFontList(HWND combo);

} // namespace UIProc
