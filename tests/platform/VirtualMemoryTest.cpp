// Regions of pages: reserved whole, committed piece by piece (zero-filled,
// contents kept when committed again), released once; what the platform does
// not offer is refused rather than half done.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/LastError.h"
#include "platform/VirtualMemory.h"
#include "platform/WinError.h"

namespace {

constexpr SIZE_T kRegion = 1024 * 1024;

TEST(VirtualMemoryTest, PagesCommittedInAReservedRegionAreZeroedWritableAndKeptWhenCommittedAgain)
{
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(region, nullptr);
    // A range that starts inside a page commits from that page's start.
    BYTE* middle = region + 3 * 4096 + 100;
    auto* first = static_cast<BYTE*>(VirtualAlloc(middle, 8192, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_EQ(first, region + 3 * 4096);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(middle[8191], 0);
    std::memset(middle, 0xAB, 8192);
    ASSERT_EQ(VirtualAlloc(middle, 16, MEM_COMMIT, PAGE_READWRITE), first);
    EXPECT_EQ(middle[0], 0xAB) << "committing again keeps the contents";
    EXPECT_EQ(middle[8191], 0xAB);
    // The last page of the region.
    ASSERT_NE(VirtualAlloc(region + kRegion - 1, 1, MEM_COMMIT, PAGE_READWRITE), nullptr);
    region[kRegion - 1] = 7;
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST(VirtualMemoryTest, ARegionCommittedWholeIsZeroedAndWritable)
{
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion + 5, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region[kRegion + 4], 0);
    std::memset(region, 0xCD, kRegion + 5);
    EXPECT_EQ(region[kRegion + 4], 0xCD);
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST(VirtualMemoryTest, ACommitOutsideEveryRegionIsRefused)
{
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    static BYTE elsewhere[64];
    struct Case {
        const char* name;
        LPVOID address;
        SIZE_T size;
    };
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
    EXPECT_EQ(VirtualAlloc(nullptr, SIZE_MAX - 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

} // namespace
