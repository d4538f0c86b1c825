// The process heap. Every live block is known to the heap, so freeing a
// pointer that it never handed out (or freed already) is refused instead of
// corrupting memory.
#pragma once

#include "platform/WinTypes.h"

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008

extern "C" {
HANDLE GetProcessHeap();
// Null with ERROR_INVALID_HANDLE for another heap, ERROR_NOT_ENOUGH_MEMORY
// when the block cannot be had.
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// TRUE for a null block; FALSE with ERROR_INVALID_PARAMETER for a block the
// heap does not hold.
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
// (SIZE_T)-1 for a block the heap does not hold.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID memory);
}
