// Thread message hooks and the messages of a window being placed: what a
// modeless window beside another one needs to follow it and to take the
// keyboard of its thread.
#pragma once

#include "platform/ui/WinUser.h"

ZQ_DECLARE_HANDLE(HHOOK);
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// A WH_GETMESSAGE hook sees every message GetMessageW or PeekMessageW of its
// thread retrieves, before the caller does: wParam is PM_REMOVE or
// PM_NOREMOVE, lParam the MSG, which the hook may change. Hooks run last
// installed first; each passes on with CallNextHookEx. Only thread hooks
// (a thread id, or 0 for the calling thread) exist here.
#define WH_GETMESSAGE 3
#define HC_ACTION 0
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hook);

// WM_WINDOWPOSCHANGED follows every SetWindowPos and MoveWindow that moves
// or sizes a window (lParam: the WINDOWPOS of its new place), before WM_MOVE
// and WM_SIZE, and every ShowWindow that shows or hides it. WM_MOVING comes while the user drags a window by its
// caption (lParam: the proposed window rectangle in screen coordinates, which the window may change before the move).
#define WM_MOVING 0x0216
#define WM_UNICHAR 0x0109
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

// The width of the padding of a window's border; 0 here, as on a system
// whose frames have none.
#define SM_CXPADDEDBORDER 92
