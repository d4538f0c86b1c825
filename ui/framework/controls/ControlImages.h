// Small services on icons and bitmaps that several controls share: the size
// of an icon, and a bitmap turned halfway to white, the greyed form of a
// disabled picture.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/WinUser.h"

namespace UIProc {

// The size of the icon's colour bitmap; false when it cannot be read.
bool MeasureIcon(HICON icon, SIZE* size);
// The scale that makes a picture of the size fill 0.8 of the window's
// client area, never below 1.0; nothing when the window has no client
// rectangle or the picture no area.
bool FitScale(HWND window, int width, int height, double* scale);
// Every channel c of the bitmap becomes (c + 255) / 2; 1 when the bits were
// read and written back.
int GreyBitmapBits(HDC dc, HBITMAP bitmap);

} // namespace UIProc
