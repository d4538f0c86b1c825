// Regions of pages: reserved whole, committed piece by piece (zero-filled,
// contents kept when committed again), released once; what the platform does
// not offer is refused rather than half done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/LastError.h"
#include "platform/VirtualMemory.h"
#include "platform/WinError.h"

namespace {

constexpr SIZE_T kRegion = 1024 * 1024;

TEST(VirtualMemoryTest, PagesCommittedInAReservedRegionAreZeroedWritableAndKeptWhenCommittedAgain)
{
    // Reserving only claims the addresses; the pages can't be touched until a commit covers them.
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(region, nullptr);
    // A range that starts inside a page commits from that page's start.
    BYTE* middle = region + 3 * 4096 + 100;
    // With 4096-byte pages the range runs from offset 12388 up to 20580, so it touches pages 3, 4
    // and 5, and the call answers the start of page 3, not the address asked for.
    auto* first = static_cast<BYTE*>(VirtualAlloc(middle, 8192, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_EQ(first, region + 3 * 4096);
    EXPECT_EQ(first[0], 0);
    // The last byte asked for lies in page 5, so reading it shows that the commit was rounded up
    // at its end as well.
    EXPECT_EQ(middle[8191], 0);
    // Filled with a value other than zero so that a second commit that cleared the page would
    // show.
    std::memset(middle, 0xAB, 8192);
    // Sixteen bytes inside page 3, which is committed already: the answer is the same page start
    // as before.
    ASSERT_EQ(VirtualAlloc(middle, 16, MEM_COMMIT, PAGE_READWRITE), first);
    EXPECT_EQ(middle[0], 0xAB) << "committing again keeps the contents";
    EXPECT_EQ(middle[8191], 0xAB);
    // The last page of the region.
    ASSERT_NE(VirtualAlloc(region + kRegion - 1, 1, MEM_COMMIT, PAGE_READWRITE), nullptr);
    // The one-byte commit must have made its whole page writable without needing room past the
    // region's end.
    region[kRegion - 1] = 7;
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST(VirtualMemoryTest, ARegionCommittedWholeIsZeroedAndWritable)
{
    // The size is no multiple of a page, so the last five bytes need a page of their own; index
    // kRegion + 4 is the last byte asked for.
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion + 5, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region[kRegion + 4], 0);
    std::memset(region, 0xCD, kRegion + 5);
    EXPECT_EQ(region[kRegion + 4], 0xCD);
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

// A reset gives back the pages wholly inside its range; the pages at its
// ends hold bytes outside it and keep them, and every page stays usable.
TEST(VirtualMemoryTest, AResetRangeGivesBackItsWholePagesAndKeepsItsNeighboursBytes)
{
    // The page size is asked of the system because a reset works on whole pages, and the offsets
    // below must fall on real page borders.
    const auto kPage = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
    // The test fills and reads eight pages, which must fit in the region: 32768 bytes with
    // 4096-byte pages.
    ASSERT_LE(8 * kPage, kRegion);
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    std::memset(region, 0xEE, 8 * kPage);
    // From the middle of page 1 to the middle of page 5: pages 2 to 4 are
    // wholly inside.
    BYTE* from = region + kPage + 100;
    // A reset rounds inward where a commit rounds outward: the start, kPage + 100, goes up to page
    // 2 and the end, 5 * kPage + 100, down to page 5. The answer is the first page given back.
    // PAGE_NOACCESS does not take effect, as the pages are read and written below.
    ASSERT_EQ(VirtualAlloc(from, 4 * kPage, MEM_RESET, PAGE_NOACCESS), region + 2 * kPage);
    EXPECT_EQ(region[kPage + 99], 0xEE) << "before the range";
    EXPECT_EQ(from[0], 0xEE) << "the range's first page holds bytes before it";
    EXPECT_EQ(region[2 * kPage - 1], 0xEE);
    // Counted so that a failure gives one number, not a message for each byte of three pages.
    std::size_t kept = 0;
    for (SIZE_T i = 2 * kPage; i < 5 * kPage; ++i)
        kept += region[i] == 0xEE ? 1 : 0;
    EXPECT_EQ(kept, 0u) << "what the whole pages held is gone";
    EXPECT_EQ(region[5 * kPage], 0xEE) << "the range's last page holds bytes after it";
    EXPECT_EQ(region[8 * kPage - 1], 0xEE);
    region[3 * kPage] = 0x11;
    EXPECT_EQ(region[3 * kPage], 0x11) << "a reset page is written again";

    // Cleared first so that the code read afterwards must come from this call and not from an
    // earlier one.
    SetLastError(0);
    // Starts at the last page but asks for one byte more than it holds.
    EXPECT_EQ(VirtualAlloc(region + kRegion - kPage, kPage + 1, MEM_RESET, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS)) << "past the region's end";
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(region, kPage, MEM_RESET | MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "a reset goes alone";
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST(VirtualMemoryTest, ACommitOutsideEveryRegionIsRefused)
{
    // Nothing is committed here, so the refusals below can only be about the addresses.
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    // Valid memory of the program, yet not obtained from VirtualAlloc, so it belongs to no region.
    static BYTE elsewhere[64];
    struct Case {
        const char* name;
        LPVOID address;
        SIZE_T size;
    };
    // The first range begins inside the region and ends one byte past it (kRegion - 4096 + 4097);
    // it is refused whole, not cut to fit.
    const Case cases[] = {
        {"past the region's end", region + kRegion - 4096, 4097},
        {"not in a region", elsewhere, 16},
        {"below the region", region - 4096, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(c.address, c.size, MEM_COMMIT, PAGE_READWRITE), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    }
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    SetLastError(0);
    // Once released, the old address counts as one that was never reserved, so a commit can't
    // bring the region back.
    EXPECT_EQ(VirtualAlloc(region, 16, MEM_COMMIT, PAGE_READWRITE), nullptr) << "released already";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(VirtualMemoryTest, ARegionIsReleasedWholeAndOnce)
{
    void* region = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(region, nullptr);
    struct Case {
        const char* name;
        LPVOID address;
        SIZE_T size;
        DWORD type;
        DWORD error;
    };
    // A call of the wrong form gives ERROR_INVALID_PARAMETER; a well-formed release of an address
    // where no region starts gives ERROR_INVALID_ADDRESS.
    const Case refused[] = {
        {"a release names no size", region, 4096, MEM_RELEASE, ERROR_INVALID_PARAMETER},
        {"decommitting is not offered", region, 0, MEM_DECOMMIT, ERROR_INVALID_PARAMETER},
        {"not the region's start", static_cast<BYTE*>(region) + 1, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(VirtualFree(c.address, c.size, c.type));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Succeeds only if the refused calls above left the region standing.
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(region, 0, MEM_RELEASE)) << "released already";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(VirtualMemoryTest, WhatIsNotOfferedIsRefused)
{
    struct Case {
        const char* name;
        SIZE_T size;
        DWORD type;
        DWORD protect;
    };
    // With a null address a commit alone has no region to work in and counts as a wrong parameter,
    // whereas an unknown address given to a commit yields ERROR_INVALID_ADDRESS.
    const Case cases[] = {
        {"no size", 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
        {"committed without a region", 4096, MEM_COMMIT, PAGE_READWRITE},
        {"committed whole but not writable", 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS},
        {"another protection", 4096, MEM_RESERVE, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(nullptr, c.size, c.type, c.protect), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SetLastError(0);
    // Rounded up to 4096-byte pages this is SIZE_MAX - 4095, which does not wrap to a small size.
    // The request is well formed but can't be met, hence another error than in the cases above.
    EXPECT_EQ(VirtualAlloc(nullptr, SIZE_MAX - 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

} // namespace
