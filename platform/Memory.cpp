/*
 * Serves the LocalAlloc, GlobalAlloc and HeapAlloc families from malloc and records each block in
 * a table, keyed by its address, with its size and lock count. The local and global functions
 * share one table, so a block from one can be sized, locked or freed through the other; the
 * HeapAlloc family has a table of its own. Calls that take a block look its pointer up first, so
 * an unknown one ends in an error and does not reach free or realloc. A mutex in each table guards
 * lookups and changes.
 */
#include "platform/Memory.h"
#include "platform/Heap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/LastError.h"
#include "platform/WinError.h"

namespace {

struct Block {
    // The bytes asked for, not the bytes allocated: a zero-byte request records 0 here although
    // malloc was given 1.
    SIZE_T size = 0;
    UINT lockCount = 0;
};

class Heap {
public:
    void* Allocate(UINT flags, SIZE_T bytes)
    {
        // A zero-byte block still gets a distinct address.
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p)
            return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
        if (flags & LMEM_ZEROINIT)
            std::memset(p, 0, bytes ? bytes : 1);
        std::lock_guard lock(mutex_);
        blocks_[p] = Block{bytes, 0};
        return p;
    }

    bool Free(void* p)
    {
        {
            std::lock_guard lock(mutex_);
            // The entry goes before the memory does. Were free called first, another thread could
            // get the same address from malloc and record it, and this erase would then drop the
            // new block.
            if (blocks_.erase(p) == 0)
                return false;
        }
        std::free(p);
        return true;
    }

    void* Reallocate(void* p, SIZE_T bytes, UINT flags)
    {
        // Held across realloc, which may release the old address: another thread that gets it from
        // malloc must not record it until the old entry is gone.
        std::lock_guard lock(mutex_);
        auto it = blocks_.find(p);
        if (it == blocks_.end())
            return zq::platform::FailWith(ERROR_INVALID_HANDLE, nullptr);
        const SIZE_T old = it->second.size;
        void* q = std::realloc(p, bytes ? bytes : 1);
        // A failed realloc leaves the old block valid and its entry in place, so the caller's
        // handle still works.
        if (!q)
            return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
        // Only the grown tail is cleared: from 10 to 16 bytes, bytes 10 to 15 become zero and the
        // first 10 keep their contents.
        if ((flags & LMEM_ZEROINIT) && bytes > old)
            std::memset(static_cast<char*>(q) + old, 0, bytes - old);
        Block block = it->second;
        block.size = bytes;
        blocks_.erase(it);
        blocks_[q] = block;
        return q;
    }

    bool Size(void* p, SIZE_T& size)
    {
        std::lock_guard lock(mutex_);
        auto it = blocks_.find(p);
        if (it == blocks_.end())
            return false;
        size = it->second.size;
        return true;
    }

    bool Lock(void* p)
    {
        std::lock_guard lock(mutex_);
        auto it = blocks_.find(p);
        if (it == blocks_.end())
            return false;
        ++it->second.lockCount;
        return true;
    }

    // -1 unknown block, otherwise the locks left.
    int Unlock(void* p)
    {
        std::lock_guard lock(mutex_);
        auto it = blocks_.find(p);
        if (it == blocks_.end())
            return -1;
        // An extra unlock stays at 0 instead of wrapping the unsigned count.
        if (it->second.lockCount > 0)
            --it->second.lockCount;
        return static_cast<int>(it->second.lockCount);
    }

private:
    std::mutex mutex_;
    std::unordered_map<void*, Block> blocks_;
};

Heap& TheHeap()
{
    static Heap* heap = new Heap; // outlives every static destructor that may free
    return *heap;
}

// Blocks of the process heap are kept apart from the local and global ones,
// so that a block is given back only to the heap that made it.
Heap& TheProcessHeap()
{
    static Heap* heap = new Heap;
    return *heap;
}

// Any non-null value serves: the process has one heap.
HANDLE const kProcessHeapHandle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x50484541));

// Freeing null succeeds and does nothing. The lock count is not consulted, so a block that is
// still locked is freed too.
HANDLE FreeBlock(HANDLE mem)
{
    if (!mem)
        return nullptr;
    if (!TheHeap().Free(mem))
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, mem);
    return nullptr;
}

SIZE_T BlockSize(HANDLE mem)
{
    SIZE_T size = 0;
    if (!mem || !TheHeap().Size(mem, size))
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, SIZE_T{0});
    return size;
}

LPVOID LockBlock(HANDLE mem)
{
    if (!mem || !TheHeap().Lock(mem))
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, nullptr);
    return mem;
}

// After two locks, the first unlock leaves 1 and answers TRUE; the second leaves 0 and answers
// FALSE with NO_ERROR. Only the error code tells that FALSE from a refused handle.
BOOL UnlockBlock(HANDLE mem)
{
    const int left = mem ? TheHeap().Unlock(mem) : -1;
    if (left < 0)
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (left == 0)
        return zq::platform::FailWith(NO_ERROR, FALSE);
    return TRUE;
}

} // namespace

extern "C" {

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return TheHeap().Allocate(flags, bytes); }
HLOCAL LocalFree(HLOCAL mem) { return FreeBlock(mem); }
HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return TheHeap().Reallocate(mem, bytes, flags); }
SIZE_T LocalSize(HLOCAL mem) { return BlockSize(mem); }
LPVOID LocalLock(HLOCAL mem) { return LockBlock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return UnlockBlock(mem); }

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return TheHeap().Allocate(flags, bytes); }
HGLOBAL GlobalFree(HGLOBAL mem) { return FreeBlock(mem); }
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) { return TheHeap().Reallocate(mem, bytes, flags); }
SIZE_T GlobalSize(HGLOBAL mem) { return BlockSize(mem); }
LPVOID GlobalLock(HGLOBAL mem) { return LockBlock(mem); }
BOOL GlobalUnlock(HGLOBAL mem) { return UnlockBlock(mem); }

HANDLE GetProcessHeap() { return kProcessHeapHandle; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (heap != kProcessHeapHandle)
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, nullptr);
    return TheProcessHeap().Allocate((flags & HEAP_ZERO_MEMORY) ? LMEM_ZEROINIT : 0, bytes);
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID memory)
{
    if (heap != kProcessHeapHandle)
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!memory)
        return TRUE;
    return TheProcessHeap().Free(memory) ? TRUE : zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID memory)
{
    SIZE_T size = 0;
    // Failure is -1 because 0 is a real answer for a zero-byte block.
    if (heap != kProcessHeapHandle || !memory || !TheProcessHeap().Size(const_cast<LPVOID>(memory), size))
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, static_cast<SIZE_T>(-1));
    return size;
}

} // extern "C"
