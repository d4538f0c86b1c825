// OLE initialisation: a single-threaded apartment with its own count.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Com.h"
#include "platform/Ole.h"
#include "platform/WinError.h"

// COM state belongs to a thread, so a new thread starts without any. The second OleInitialize
// returns S_FALSE but still counts, hence two calls to undo it. The S_OK from CoInitializeEx later
// shows that the apartment had really ended.
TEST(OleTest, InitialisesAnApartmentAndBalancesItsOwnCalls)
{
    std::thread([] {
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        EXPECT_TRUE(zq::IsComInitialized());
        EXPECT_EQ(zq::ComThreadMode(), static_cast<DWORD>(COINIT_APARTMENTTHREADED));
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        EXPECT_EQ(zq::OleInitializeCount(), 2);
        OleUninitialize();
        OleUninitialize();
        EXPECT_FALSE(zq::IsComInitialized());
        OleUninitialize(); // unbalanced: leaves COM alone
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        OleUninitialize();
        EXPECT_TRUE(zq::IsComInitialized()) << "COM's own initialisation is not OLE's to undo";
        CoUninitialize();
    }).join();
}

// A refused OleInitialize adds nothing to the count, so the single CoUninitialize balances the
// thread.
TEST(OleTest, RefusedOnAMultithreadedThread)
{
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(OleInitialize(nullptr), RPC_E_CHANGED_MODE);
        EXPECT_EQ(zq::OleInitializeCount(), 0);
        CoUninitialize();
    }).join();
}
