// A device bitmap made from a device-independent one: the size from the
// header, the pixels (with CBM_INIT) from the bits in the info's format.
#pragma once

#include "platform/gdi/WinGdi.h"

#define CBM_INIT 0x04L

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
