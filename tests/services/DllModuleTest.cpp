/*
 * Checks that CDllModule owns at most one module reference: a new load drops the old one first,
 * and Free and the destructor drop the last. The tests keep the raw handle and call FreeLibrary on
 * it afterwards, where a failure shows that no reference was left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Module.h"
#include "platform/Synch.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/DllModule.h"
#include "tests/support/TestSupport.h"

using namespace zq;

namespace {

class DllModule : public ::testing::Test {
protected:
    void SetUp() override { SystemRoot(); }
    test::ScopedSystemRoot root_;
};

TEST_F(DllModule, LoadFreeAndBinding)
{
    FileUtil::CDllModule holder;
    EXPECT_FALSE(holder.IsLoaded());
    EXPECT_EQ(holder.GetHandle(), nullptr);
    EXPECT_FALSE(holder.Free()); // nothing held: nothing freed

    ASSERT_TRUE(holder.Load(u"kernel32.dll", false));
    EXPECT_TRUE(holder.IsLoaded());
    // Comparing addresses shows that the handle is the real module, not just a non-null value.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(holder.GetHandle(), "Sleep")), reinterpret_cast<void*>(&Sleep));
    EXPECT_TRUE(holder.Free());
    EXPECT_FALSE(holder.IsLoaded());
    EXPECT_FALSE(holder.Free());
}

TEST_F(DllModule, LoadFreesTheFirstModuleAlsoWhenTheSecondFails)
{
    FileUtil::CDllModule holder;
    ASSERT_TRUE(holder.Load(u"wtsapi32.dll", false));
    // Kept outside the holder, which forgets the handle during the next Load.
    HMODULE first = holder.GetHandle();
    // The old module is freed before the new one is tried, so a failed Load leaves the holder
    // empty.
    EXPECT_FALSE(holder.Load(u"C:\\Drivers\\absent.dll", false));
    EXPECT_FALSE(holder.IsLoaded());
    EXPECT_EQ(holder.GetHandle(), nullptr);
    // The holder's reference is gone: the platform no longer counts a load of it.
    EXPECT_FALSE(FreeLibrary(first));
}

TEST_F(DllModule, DataFileLoadAndRelease)
{
    std::u16string path = Utf8ToWide(PlatformLibraryPath().string());
    HMODULE handle = nullptr;
    {
        FileUtil::CDllModule holder;
        ASSERT_TRUE(holder.Load(path.c_str(), true));
        handle = holder.GetHandle();
        ASSERT_TRUE(holder.Load(path.c_str(), true)); // the first load is freed first
        EXPECT_EQ(holder.GetHandle(), handle);
    }
    // The destructor freed the last load.
    EXPECT_FALSE(FreeLibrary(handle));
}

} // namespace
