/*
 * Checks a registry wrapper and its impersonating variant against a private registry. The wrapper
 * holds one open key, and value calls work on that key, so Open or Create has to succeed first.
 * Its tree and empty-key deletions take a root and a path instead and need no open key. The
 * impersonating variant acts as the console user for as long as the object lives, which decides
 * whose hive HKEY_CURRENT_USER means.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Identity.h"
#include "platform/Registry.h"
#include "services/ZQRegCtrl.h"
#include "services/ZQRegCtrlImpersonate.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;

// Looks in the default view only, so a key made with KEY_WOW64_32KEY is not looked for in the
// 32-bit view. Any failure to open counts as absent.
bool KeyExists(HKEY root, const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// RegCreateKeyExW also creates missing parent keys, so one call can build a path several levels
// deep. The extra bits select the registry view.
void MakeKey(HKEY root, const std::u16string& path, REGSAM extra = 0)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | extra, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

class ZQRegCtrlTest : public ::testing::Test {
protected:
    ScopedSystemRoot root;
};

TEST_F(ZQRegCtrlTest, OpenFallsBackToThe32BitView)
{
    MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Only32", KEY_WOW64_32KEY);
    CZQRegCtrl reg;
    // The last argument permits a second try in the 32-bit view. The key exists only there, so the
    // same call fails with false and succeeds with true.
    EXPECT_FALSE(reg.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Only32", 0, KEY_READ, false));
    EXPECT_FALSE(reg.IsOpen());
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Only32", 0, KEY_READ, true));
    EXPECT_TRUE(reg.IsOpen());
    EXPECT_EQ(reg.AccessMask(), static_cast<DWORD>(KEY_READ));
    // A failed Open does not keep the earlier key: the object ends up closed and its access mask
    // returns to 0.
    EXPECT_FALSE(reg.Open(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, true));
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_EQ(reg.AccessMask(), 0u);
}

TEST_F(ZQRegCtrlTest, CreateAndValues)
{
    CZQRegCtrl reg;
    DWORD value = 0;
    EXPECT_FALSE(reg.QueryDWORD(u"x", &value));
    EXPECT_FALSE(reg.SetDWORD(u"x", 1));
    DWORD disposition = 0;
    ASSERT_TRUE(reg.Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIX\\Test", &disposition));
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(reg.AccessMask(), 0xF003Fu);

    const char16_t text[] = u"hello";
    // Sizes are in bytes and include the terminator: "hello" takes 6 characters, so 12 bytes go in
    // and 12 are reported back.
    ASSERT_TRUE(reg.SetString(u"S", text, sizeof text));
    ASSERT_TRUE(reg.SetDWORD(u"D", 42));
    const BYTE bytes[3] = {9, 8, 7};
    ASSERT_TRUE(reg.SetBinary(u"B", bytes, 3));
    EXPECT_FALSE(reg.SetString(u"S", nullptr, 4));

    DWORD size = 0;
    // A null buffer asks for the size alone. The size pointer itself is required, and leaving it
    // out fails even with a buffer.
    ASSERT_TRUE(reg.QueryValue(u"S", nullptr, &size));
    EXPECT_EQ(size, sizeof text);
    WCHAR back[8];
    size = sizeof back;
    ASSERT_TRUE(reg.QueryValue(u"S", reinterpret_cast<BYTE*>(back), &size));
    EXPECT_EQ(std::u16string(back), u"hello");
    ASSERT_TRUE(reg.QueryDWORD(u"D", &value));
    EXPECT_EQ(value, 42u);
    BYTE got[3] = {};
    size = 3;
    ASSERT_TRUE(reg.QueryBinary(u"B", got, &size));
    EXPECT_EQ(got[2], 7);
    EXPECT_FALSE(reg.QueryValue(u"S", reinterpret_cast<BYTE*>(back), nullptr));
    EXPECT_FALSE(reg.QueryValue(u"Missing", nullptr, &size));
}

TEST_F(ZQRegCtrlTest, DeleteTreeRemovesThreeLevels)
{
    const std::u16string top = u"SOFTWARE\\Tree";
    // The branches are one to three levels deep and mix short and long names, so the walk meets
    // names of changing length at the same level.
    for (const char16_t* sub : {u"a\\bbbbbbbbbbbb\\c", u"a\\bb", u"longer-name-here\\x\\yyyyyyyyyyyyyyyyyyyy", u"q"})
        MakeKey(HKEY_LOCAL_MACHINE, top + u"\\" + sub);
    // This object still has a key inside the tree open, with a value in it, while the tree is
    // deleted. Neither stops the deletion.
    CZQRegCtrl setter;
    ASSERT_TRUE(setter.Create(HKEY_LOCAL_MACHINE, (top + u"\\a\\bb").c_str(), nullptr));
    ASSERT_TRUE(setter.SetDWORD(u"v", 1));

    CZQRegCtrl reg;
    EXPECT_TRUE(reg.DeleteRegistryKeyTree(HKEY_LOCAL_MACHINE, top.c_str()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, top));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE"));
    EXPECT_FALSE(reg.DeleteRegistryKeyTree(HKEY_LOCAL_MACHINE, top.c_str()));
    EXPECT_FALSE(reg.DeleteRegistryKeyTree(nullptr, top.c_str()));
    EXPECT_FALSE(reg.DeleteRegistryKeyTree(HKEY_LOCAL_MACHINE, nullptr));
}

TEST_F(ZQRegCtrlTest, DeleteTreeNeverFollowsACutPath)
{
    // The child's full path does not fit the 384-character path buffer.
    std::u16string top = u"SOFTWARE\\" + std::u16string(200, u't') + u"\\" + std::u16string(150, u'u');
    std::u16string child = std::u16string(100, u'c');
    MakeKey(HKEY_LOCAL_MACHINE, top + u"\\" + child);
    CZQRegCtrl reg;
    EXPECT_FALSE(reg.DeleteRegistryKeyTree(HKEY_LOCAL_MACHINE, top.c_str()));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, top + u"\\" + child));
}

// Either a value or a subkey is enough to keep a key. A missing key also gives false, so false
// alone does not mean that the key still exists; the second check allows for that.
TEST_F(ZQRegCtrlTest, DeleteIfEmpty)
{
    MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WithValue");
    MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WithChild\\Child");
    MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Empty");
    CZQRegCtrl setter;
    ASSERT_TRUE(setter.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WithValue", 0, KEY_ALL_ACCESS, false));
    ASSERT_TRUE(setter.SetDWORD(u"one", 1));

    struct Case {
        const char16_t* path;
        bool deleted;
    } cases[] = {
        {u"SOFTWARE\\WithValue", false},
        {u"SOFTWARE\\WithChild", false},
        {u"SOFTWARE\\Empty", true},
        {u"SOFTWARE\\Missing", false},
    };
    CZQRegCtrl reg;
    for (const auto& c : cases) {
        EXPECT_EQ(reg.DeleteRegistryKeyIfEmpty(HKEY_LOCAL_MACHINE, c.path), c.deleted);
        EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, c.path), !c.deleted && std::u16string(c.path) != u"SOFTWARE\\Missing");
    }
}

TEST_F(ZQRegCtrlTest, ImpersonatingWritesIntoTheConsoleUsersHive)
{
    ScopedEnv console("ZQ_CONSOLE_USER", "carol");
    // Taken before the object exists, to show that its destructor gives the thread back its former
    // user.
    std::u16string before = zq::CurrentUserName();
    {
        CZQRegCtrlImpersonate reg;
        ASSERT_TRUE(reg.IsImpersonating());
        EXPECT_EQ(zq::CurrentUserName(), u"carol");
        ASSERT_TRUE(reg.Create(HKEY_CURRENT_USER, u"Software\\ORVIX", nullptr));
        ASSERT_TRUE(reg.SetDWORD(u"Data001", 5));
    }
    EXPECT_EQ(zq::CurrentUserName(), before);
    DWORD value = 0, size = sizeof value;
    // HKEY_CURRENT_USER would now mean the original user, so the value is read through HKEY_USERS,
    // where this registry names the hive after the user.
    EXPECT_EQ(RegGetValueW(HKEY_USERS, u"carol\\Software\\ORVIX", u"Data001", RRF_RT_REG_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
}

TEST_F(ZQRegCtrlTest, WithoutTheRightToImpersonateItWorksAsTheCaller)
{
    ScopedEnv console("ZQ_CONSOLE_USER", "carol");
    // The thread already runs as alice, who may not impersonate. The object stays usable, but its
    // writes go to her hive and not to carol's.
    zq::ScopedThreadUser alice(u"alice");
    {
        CZQRegCtrlImpersonate reg;
        EXPECT_FALSE(reg.IsImpersonating());
        ASSERT_TRUE(reg.Create(HKEY_CURRENT_USER, u"Software\\ORVIX", nullptr));
        ASSERT_TRUE(reg.SetDWORD(u"Data001", 6));
    }
    // Nothing was reverted: the thread is still alice.
    EXPECT_EQ(zq::CurrentUserName(), u"alice");
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_USERS, u"alice\\Software\\ORVIX", u"Data001", RRF_RT_REG_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 6u);
}

} // namespace
