// File URLs to paths of the emulated machine, in their Windows forms:
//   file:///C:/Colors/photo.icm       -> C:\Colors\photo.icm
//   file://localhost/C|/x%20y.icm     -> C:\x y.icm
//   file://server/share/photo.icm     -> \\server\share\photo.icm
// Percent escapes are decoded (UTF-8 sequences included).
#pragma once

#include "platform/WinTypes.h"

// path holds *pathLength characters; on success *pathLength is the length of
// the path without terminator. E_INVALIDARG for a missing argument, a URL that
// is not a file URL or a malformed escape; E_POINTER when the buffer is too
// small (*pathLength then holds the size needed, terminator included). flags
// must be 0.
HRESULT PathCreateFromUrlW(LPCWSTR url, LPWSTR path, LPDWORD pathLength, DWORD flags);
