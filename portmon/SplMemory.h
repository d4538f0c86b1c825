// The monitor's spooler-style memory: fixed, zero-filled blocks of the global
// heap, and UTF-16 string copies in such blocks. The monitor instance, its
// port entries and the strings of a port's job live in them.
#pragma once

#include <new>
#include <utility>

#include "platform/WinTypes.h"

// A zero-filled block; null (with the heap's last error) when none is left.
LPVOID AllocSplMem(DWORD size);
// A copy of the string with its terminator; null for a null string or when no
// memory is left.
LPWSTR AllocSplStr(LPCWSTR text);
// TRUE when the block was freed or is null.
BOOL FreeSplMem(LPVOID block);
BOOL FreeSplStr(LPWSTR text);

namespace zq::portmon {

// An object built in an AllocSplMem block; null when the block cannot be had.
template <typename T, typename... Args>
T* NewInSplMem(Args&&... args)
{
    void* block = AllocSplMem(static_cast<DWORD>(sizeof(T)));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T>
void DeleteInSplMem(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeSplMem(object);
}

} // namespace zq::portmon
