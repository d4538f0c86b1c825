/*
 * Checks that handles share ownership of a kernel object, by means of a counter that goes up when
 * the object is built and down when it is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

namespace {
// The counter belongs to the test and has to outlive the object, whose destructor still writes to
// it.
struct HandlesCounted : zq::KernelObject {
    explicit HandlesCounted(int* alive) : alive_(alive) { ++*alive_; }
    ~HandlesCounted() override { --*alive_; }
    int* alive_;
};
} // namespace

TEST(Handles, ObjectLivesUntilItsLastHandleCloses)
{
    int alive = 0;
    // The shared pointer is a temporary, so the test keeps no reference that would hold the object
    // alive.
    HANDLE h = zq::RegisterHandle(std::make_shared<HandlesCounted>(&alive));
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_NE(h, dup);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(alive, 1);
    EXPECT_NE(zq::LookupHandleAs<HandlesCounted>(dup), nullptr);
    EXPECT_TRUE(CloseHandle(dup));
    EXPECT_EQ(alive, 0);
}

TEST(Handles, UnknownHandleFailsWithInvalidHandle)
{
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x7777)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int alive = 0;
    HANDLE h = zq::RegisterHandle(std::make_shared<HandlesCounted>(&alive));
    EXPECT_TRUE(CloseHandle(h));
    // The same value is refused the second time, since closing removed it.
    EXPECT_FALSE(CloseHandle(h));
}
