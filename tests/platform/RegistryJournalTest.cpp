// The journal of this process's registry writes: what it puts back, and what
// it leaves because another program changed it since.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Identity.h"
#include "platform/Registry.h"
#include "platform/RegistryJournal.h"
#include "platform/WideString.h"
#include "tests/support/StoreSnapshot.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedSystemRoot;

const std::string kWriter = zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "registry_writer");

std::map<std::string, std::string> Registry()
{
    std::map<std::string, std::string> all;
    zq::test::CollectRegistry(HKEY_LOCAL_MACHINE, "HKLM", all);
    zq::test::CollectRegistry(HKEY_USERS, "HKU", all);
    return all;
}

LSTATUS SetDword(HKEY root, const char16_t* path, const char16_t* name, DWORD value)
{
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return rc;
}

LSTATUS DeleteValue(HKEY root, const char16_t* path, const char16_t* name)
{
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegDeleteValueW(key, name);
    RegCloseKey(key);
    return rc;
}

std::optional<DWORD> Dword(HKEY root, const char16_t* path, const char16_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(root, path, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

class RegistryJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What was there before the run: a value, a leaf key with values, a
        // small tree, and a user's hive.
        ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Changed", 1), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Deleted", 2), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept\\Leaf", u"InLeaf", 3), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\A\\B", u"Deep", 4), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree", u"Top", 5), ERROR_SUCCESS);
        zq::ScopedThreadUser bob(u"bob");
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, u"SOFTWARE\\Own", u"Mine", 6), ERROR_SUCCESS);
    }

    ScopedSystemRoot root;
};

} // namespace

// Every kind of write, in every hive, goes back to what was there; keys the
// run made go, keys it deleted come back with their values.
TEST_F(RegistryJournalTest, EveryWriteOfTheProcessIsPutBack)
{
    const std::map<std::string, std::string> before = Registry();
    zq::RegistryJournal journal;
    ASSERT_TRUE(journal.Recording());
    // A value changed twice keeps what it held before the first change.
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Changed", 10), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Changed", 11), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"New", 12), ERROR_SUCCESS);
    ASSERT_EQ(DeleteValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Deleted"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept\\Leaf"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree"), ERROR_SUCCESS);
    // Keys made, one of them deleted again and made once more.
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Made\\Deeper", u"V", 13), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Made"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Made", u"Again", 14), ERROR_SUCCESS);
    {
        // Another user's hive, made by the write, and the own one changed.
        zq::ScopedThreadUser carol(u"carol");
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, u"SOFTWARE\\ORVIX\\PRINTER\\Driver", u"ZQRFUM", 15), ERROR_SUCCESS);
        zq::ScopedThreadUser bob(u"bob");
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, u"SOFTWARE\\Own", u"Mine", 16), ERROR_SUCCESS);
    }
    ASSERT_NE(Registry(), before);

    std::vector<std::string> left;
    ASSERT_EQ(journal.PutBack(left), ERROR_SUCCESS);
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_EQ(Registry(), before);
    EXPECT_FALSE(journal.Recording());

    // Done once: a write after it stays, and a second call changes nothing.
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Changed", 20), ERROR_SUCCESS);
    ASSERT_EQ(journal.PutBack(left), ERROR_SUCCESS);
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Changed"), 20u);
}

// A value another program changed after the process wrote it is that
// program's now: it stays, and it is named; the rest goes back.
TEST_F(RegistryJournalTest, AValueAnotherProgramChangedSinceStays)
{
    zq::RegistryJournal journal;
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", u"X0", 7), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", u"X1", 9), ERROR_SUCCESS);
    // The helper writes X0 = 0 in a process of its own.
    const zq::test::ProcessResult other = zq::test::RunProgram(kWriter, {"X", "1"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    std::vector<std::string> left;
    ASSERT_EQ(journal.PutBack(left), ERROR_SUCCESS);
    EXPECT_EQ(left, std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Load\\X0"});
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", u"X0"), 0u);
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", u"X1"), std::nullopt);
    // The key the process made holds the other program's value: it stays.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// One journal at a time: a second one records nothing and puts back nothing,
// and the first goes on recording.
TEST_F(RegistryJournalTest, OnlyOneJournalRecordsAtATime)
{
    zq::RegistryJournal first;
    {
        zq::RegistryJournal second;
        EXPECT_FALSE(second.Recording());
        ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Changed", 30), ERROR_SUCCESS);
        std::vector<std::string> left;
        EXPECT_EQ(second.PutBack(left), ERROR_SUCCESS);
        EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Changed"), 30u);
    }
    EXPECT_TRUE(first.Recording());
    std::vector<std::string> left;
    ASSERT_EQ(first.PutBack(left), ERROR_SUCCESS);
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Changed"), 1u);
}
