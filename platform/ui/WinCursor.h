// Cursors and class cursors of the window layer. The system ones (IDC_*, no
// module) are shared handles that DestroyCursor leaves alone; a module's
// cursor is an RT_GROUP_CURSOR resource of PNG bytes (LoadImageW with
// IMAGE_CURSOR). A class's cursor is what DefWindowProcW sets on WM_SETCURSOR
// over a window's client area.
#pragma once

#include "platform/ui/WinUser.h"

#define IMAGE_CURSOR 2
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define GCLP_HCURSOR (-12)
#define HTCLIENT 1
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyCursor(HCURSOR cursor);
// The previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// GCLP_HCURSOR only; 0 (ERROR_INVALID_INDEX) for other indexes.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
// Changes the cursor of the window's class for every window of it; the
// previous value.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);
