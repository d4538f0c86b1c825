/*
 * Maps anonymous pages and records the base and size of each region in one table for the whole
 * process. Committing and resetting first check that their range lies inside a recorded region,
 * then change the pages through the system; releasing takes the region out of the table and unmaps
 * it. VirtualAlloc picks the operation from the address and the flags, and turns down combinations
 * it does not list.
 */
#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/LastError.h"
#include "platform/WinError.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

std::uintptr_t PageSize()
{
    // Asked of the system once. The rounding masks below rely on the size being a power of two.
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

class Regions {
public:
    void* Reserve(std::size_t size, bool commit)
    {
        // Without commit the pages get PROT_NONE, so touching them faults until Commit opens them.
        void* base = mmap(nullptr, size, commit ? PROT_READ | PROT_WRITE : PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED)
            return nullptr;
        std::lock_guard lock(mutex_);
        regions_[reinterpret_cast<std::uintptr_t>(base)] = size;
        return base;
    }

    // The first page of the committed range; null with the error set.
    void* Commit(std::uintptr_t address, std::size_t size)
    {
        if (!Holds(address, size))
            return zq::platform::FailWith(ERROR_INVALID_ADDRESS, nullptr);
        // Rounded down to a page start, as mprotect demands. With 4096-byte pages, address 0x5010
        // and size 0x2000 give first 0x5000, end 0x7010 and length 0x2010; the system extends that
        // to the end of the last page.
        const std::uintptr_t first = address & ~(PageSize() - 1);
        const std::uintptr_t end = address + size;
        auto* pages = reinterpret_cast<void*>(first);
        const std::size_t length = end - first;
        if (mprotect(pages, length, PROT_READ | PROT_WRITE) != 0)
            return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
        // Backed now, in one call; where the system cannot, the pages are
        // backed as they are touched.
        madvise(pages, length, MADV_POPULATE_WRITE);
        return pages;
    }

    // The first page wholly inside the range, whose memory is given back;
    // null with the error set.
    void* Reset(std::uintptr_t address, std::size_t size)
    {
        if (!Holds(address, size))
            return zq::platform::FailWith(ERROR_INVALID_ADDRESS, nullptr);
        // Rounds inward, the opposite of Commit: address 0x5010 and size 0x2000 give first 0x6000
        // and end 0x7000, so one page is reset. A range without a whole page leaves first at or
        // past end; nothing is given back, yet the call succeeds.
        const std::uintptr_t first = (address + PageSize() - 1) & ~(PageSize() - 1);
        const std::uintptr_t end = (address + size) & ~(PageSize() - 1);
        // The pages at the range's ends hold bytes of their neighbours too,
        // which stay as they are.
        if (first < end)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
        return reinterpret_cast<void*>(first);
    }

    bool Release(std::uintptr_t base)
    {
        std::size_t size = 0;
        {
            // The entry goes before the pages do. Once unmapped, the address may be handed to
            // another thread's Reserve, and a later erase would remove that new region's entry.
            std::lock_guard lock(mutex_);
            const auto found = regions_.find(base);
            if (found == regions_.end())
                return false;
            size = found->second;
            regions_.erase(found);
        }
        munmap(reinterpret_cast<void*>(base), size);
        return true;
    }

private:
    // Whether [address, address + size) lies inside one region.
    bool Holds(std::uintptr_t address, std::size_t size)
    {
        // Keeps address + size from wrapping round to a small number that would pass the test
        // below.
        if (size > UINTPTR_MAX - address)
            return false;
        std::lock_guard lock(mutex_);
        // Finds the first region that starts above the address; the one before it is the only one
        // that can hold the range. With bases 0x10000 and 0x50000, address 0x50000 gives the end
        // of the map, and one step back the second region.
        auto region = regions_.upper_bound(address);
        if (region == regions_.begin())
            return false;
        --region;
        return address + size <= region->first + region->second;
    }

    // Guards the table alone; the system calls on the pages run outside it.
    std::mutex mutex_;
    std::map<std::uintptr_t, std::size_t> regions_; // by base address
};

Regions& TheRegions()
{
    static Regions* regions = new Regions; // outlives every static of the process
    return *regions;
}

} // namespace

extern "C" {

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect)
{
    if (size == 0)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, nullptr);
    if (address == nullptr) {
        // PAGE_READWRITE is accepted here, but the pages stay closed until they are committed.
        const bool reserveOnly = allocationType == MEM_RESERVE &&
                                 (protect == PAGE_READWRITE || protect == PAGE_NOACCESS);
        const bool whole = allocationType == (MEM_RESERVE | MEM_COMMIT) && protect == PAGE_READWRITE;
        if (!reserveOnly && !whole)
            return zq::platform::FailWith(ERROR_INVALID_PARAMETER, nullptr);
        void* region = TheRegions().Reserve(size, whole);
        return region ? region : zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    if (allocationType == MEM_RESET && (protect == PAGE_READWRITE || protect == PAGE_NOACCESS))
        return TheRegions().Reset(reinterpret_cast<std::uintptr_t>(address), size);
    if (allocationType != MEM_COMMIT || protect != PAGE_READWRITE)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, nullptr);
    return TheRegions().Commit(reinterpret_cast<std::uintptr_t>(address), size);
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType)
{
    if (size != 0 || freeType != MEM_RELEASE)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return TheRegions().Release(reinterpret_cast<std::uintptr_t>(address))
               ? TRUE
               : zq::platform::FailWith(ERROR_INVALID_ADDRESS, FALSE);
}
}
