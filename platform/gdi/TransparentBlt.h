// The colour-keyed copy of the image library (Msimg32): the source rectangle
// is stretched onto the destination rectangle and every pixel whose source
// colour is the key leaves the destination as it was. It is exported by the
// name the image library gives it, so that a module that loads "msimg32.dll"
// finds it through GetProcAddress.
#pragma once

#include "platform/gdi/WinGdi.h"

extern "C" {
// Sizes must be positive; a context that is not one fails with
// ERROR_INVALID_HANDLE, a size that is not positive with ERROR_INVALID_PARAMETER.
BOOL TransparentBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, UINT transparent);
}
