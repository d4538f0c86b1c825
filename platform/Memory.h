// The local and global heaps of the platform. Both hand out fixed blocks; a
// movable block's handle is its address too, so GlobalLock answers the handle
// itself and only counts locks. Every live block is known to the heap, so a
// handle that was never handed out (or was freed) is refused with
// ERROR_INVALID_HANDLE instead of being touched.
#pragma once

#include "platform/WinTypes.h"

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

extern "C" {
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// NULL on success; the handle itself (ERROR_INVALID_HANDLE) for an unknown one.
HLOCAL LocalFree(HLOCAL mem);
HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);
SIZE_T LocalSize(HLOCAL mem);
LPVOID LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL mem);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
SIZE_T GlobalSize(HGLOBAL mem);
LPVOID GlobalLock(HGLOBAL mem);
// TRUE while locks remain; FALSE with error 0 when the last lock went.
BOOL GlobalUnlock(HGLOBAL mem);
}
