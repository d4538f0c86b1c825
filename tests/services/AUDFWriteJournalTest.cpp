// The journal of this process's settings-store writes: what it puts back
// through the store library, and what it leaves because another program
// changed it since.
#include "services/AUDFWriteJournal.h"

#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AUDFController.h"
#include "tests/support/StoreSnapshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using AUDF::CAUDFController;
using AUDF::CStoreWriteJournal;

namespace {

constexpr WCHAR kRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";

std::u16string LibraryPath() { return zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so"); }

class AUDFWriteJournalTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, store_.Initialize(kAUDFModeLibrary, nullptr, LibraryPath().c_str()));
        ASSERT_TRUE(store_.SetDWORDAt(u"SOFTWARE\\ORVIX\\PRINTER", u"TraceMode", 0));
        ASSERT_TRUE(store_.SetStringAt(u"SOFTWARE\\ORVIX\\PRINTER\\Kept", u"Text", u"before", 7));
        ASSERT_TRUE(store_.SetDWORDAt(u"SOFTWARE\\ORVIX\\PRINTER\\Kept\\Leaf", u"InLeaf", 3));
    }
    std::map<std::string, std::string> Store()
    {
        std::map<std::string, std::string> all;
        zq::test::CollectStore(store_, u"SOFTWARE", all);
        return all;
    }

    zq::test::ScopedSystemRoot root_;
    CAUDFController store_;
};

} // namespace

// Values changed, made and deleted, keys made and deleted: all as before.
TEST_F(AUDFWriteJournalTest, EveryWriteOfTheProcessIsPutBack)
{
    const std::map<std::string, std::string> before = Store();
    CStoreWriteJournal journal;
    // Through the path forms the dialogs use and through an open key.
    ASSERT_TRUE(store_.SetDWORDAtPath(kRoot, u"TraceMode", 19));
    ASSERT_TRUE(store_.SetDWORDAtPath(kRoot, u"TraceMode", 3));
    ASSERT_TRUE(store_.SetDWORDAtPath(u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE", u"ZQCLUE", 1));
    ASSERT_TRUE(store_.SetStringAtPath(u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE", u"ZQCLUEFILE", u"C:\\x.rsn", 9));
    ASSERT_TRUE(store_.SetStringValue(kRoot, u"Ink", u"Deep", u"TempFilePathManual", u"C:\\t", 5));
    ASSERT_TRUE(store_.DeleteValueOf(kRoot, u"Kept", nullptr, u"Text"));
    ASSERT_TRUE(store_.DeleteKeyTree(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIX\\PRINTER\\Kept\\Leaf"));
    HKEY key = nullptr;
    ASSERT_EQ(store_.OpenKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIX", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(store_.SetValue(key, u"Raw", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
              ERROR_SUCCESS);
    store_.CloseKey(key);
    ASSERT_NE(Store(), before);

    std::vector<std::string> left;
    journal.PutBack(left);
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_EQ(Store(), before);

    // Once: what is written afterwards stays.
    ASSERT_TRUE(store_.SetDWORDAtPath(kRoot, u"TraceMode", 1));
    journal.PutBack(left);
    DWORD mode = 0;
    ASSERT_TRUE(store_.QueryDWORDAtPath(kRoot, u"TraceMode", &mode));
    EXPECT_EQ(mode, 1u);
}

// A value another program set after this process wrote it stays that
// program's, and is named; the rest goes back.
TEST_F(AUDFWriteJournalTest, AValueAnotherProgramChangedSinceStays)
{
    CStoreWriteJournal journal;
    ASSERT_TRUE(store_.SetDWORDAtPath(kRoot, u"Counter", 19));
    ASSERT_TRUE(store_.SetDWORDAtPath(u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE", u"ZQCLUE", 3));
    // The helper adds one to Counter in a process of its own.
    const zq::test::ProcessResult other = zq::test::RunProgram(zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "storeclient"),
                                                               {"increment", "1"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    std::vector<std::string> left;
    journal.PutBack(left);
    EXPECT_EQ(left, std::vector<std::string>{"SOFTWARE\\ORVIX\\PRINTER\\Counter"});
    DWORD value = 0;
    ASSERT_TRUE(store_.QueryDWORDAtPath(kRoot, u"Counter", &value));
    EXPECT_EQ(value, 20u);
    EXPECT_FALSE(store_.QueryDWORDAtPath(u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE", u"ZQCLUE", &value));
}
