/*
 * Checks the Reg* calls against a registry of their own for each test: names and limits, access
 * rights, views, deletion, handles, threads and a damaged database. The RegistryTest fixture
 * supplies the fresh system root, and RegistryKey holds the handles a test opens. Who is calling
 * is set either for the thread, with ScopedThreadUser, or for the process, through ZQ_USER, and
 * where both are set the thread's user counts. The hive tests send one read through a table of
 * routes that all end in a HiveRead, so the same expectation applies to each way of reaching the
 * value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Identity.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;

// A key handle closed at the end of the scope.
struct RegistryKey {
    // Tests pass &k.h to the calls that open a key. A test that closes the handle by hand has to
    // set this back to null, or the destructor closes it a second time.
    HKEY h = nullptr;
    ~RegistryKey()
    {
        if (h)
            RegCloseKey(h);
    }
};

// Hands back the status unchecked, so that tests can also expect a refusal from it.
LSTATUS RegistrySetDword(HKEY key, const char16_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The size is in bytes and includes the terminator: u"Zürich" has 6 units, so (6 + 1) * 2 = 14
// bytes are stored. A null name writes the key's default value.
LSTATUS SetString(HKEY key, const char16_t* name, std::u16string value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * 2));
}

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

class RegistryTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test and outlives the locals of the test body, so
    // RegistryKey handles are closed before their root goes away.
    ScopedSystemRoot root;
};

TEST_F(RegistryTest, CreateReportsDispositionAndValuesRoundTrip)
{
    RegistryKey k;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVIX\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &k.h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegistryKey again;
    // The same path in another case must find the existing key. From here on values are written
    // through k and read through this second handle, which shows that both refer to one key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\orvix\\TEST", 0, nullptr, 0, KEY_READ, nullptr, &again.h,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    ASSERT_EQ(RegistrySetDword(k.h, u"Count", 42), ERROR_SUCCESS);
    ASSERT_EQ(SetString(k.h, u"Name", u"Zürich"), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(again.h, u"COUNT", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 42u);

    // Two-call protocol: size query, too small, then exact.
    size = 0;
    // With no buffer the call only reports the size, 14 bytes for six letters and the terminator.
    ASSERT_EQ(RegQueryValueExW(again.h, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 14u);
    // Three units are 6 bytes, fewer than 14. The call must fail and still report the size it
    // needs.
    char16_t small[3];
    DWORD smallSize = sizeof small;
    EXPECT_EQ(RegQueryValueExW(again.h, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &smallSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(smallSize, 14u);
    // Seven units are exactly 14 bytes. size still holds 14 from the first query, because the
    // failed attempt worked on smallSize.
    char16_t text[7];
    ASSERT_EQ(RegQueryValueExW(again.h, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"Zürich");
    EXPECT_EQ(RegQueryValueExW(again.h, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, NamesKeepTheirFirstCase)
{
    RegistryKey k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\MixedCase\\Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &k.h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(k.h, u"ValueOne", 1), ERROR_SUCCESS);
    // A name that differs only in case updates the value already there: index 0 shows the first
    // spelling with the new data, and index 1 is already past the end.
    ASSERT_EQ(RegistrySetDword(k.h, u"VALUEONE", 2), ERROR_SUCCESS);
    WCHAR name[64];
    DWORD length = 64;
    DWORD value = 0, size = sizeof value;
    ASSERT_EQ(RegEnumValueW(k.h, 0, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"ValueOne");
    EXPECT_EQ(value, 2u);
    // The length is the capacity on the way in and the name's length on the way out, so it has to
    // be set again before each enumeration.
    length = 64;
    EXPECT_EQ(RegEnumValueW(k.h, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    RegistryKey parent;
    // This key was never created by name; it came into being as the parent of Child, and it too is
    // found in any case.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\mixedcase", 0, KEY_READ, &parent.h), ERROR_SUCCESS);
    length = 64;
    ASSERT_EQ(RegEnumKeyExW(parent.h, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Child");
    EXPECT_EQ(length, 5u);
    // The capacity counts the terminator and the returned length does not: "Child" returns 5 but
    // needs room for 6.
    length = 5; // no room for the terminator
    EXPECT_EQ(RegEnumKeyExW(parent.h, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

TEST_F(RegistryTest, NameLengthLimits)
{
    struct Case {
        std::u16string keyPart;
        LSTATUS expected;
    } cases[] = {
        {Repeat(u'k', 255), ERROR_SUCCESS},
        {Repeat(u'k', 256), ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        RegistryKey k;
        std::u16string path = u"SOFTWARE\\" + c.keyPart;
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
            c.expected)
            << c.keyPart.size();
    }
    RegistryKey k;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Names", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
        ERROR_SUCCESS);
    // Value names have a limit of their own, 16383 characters. One more is refused as an invalid
    // parameter by the query as well, which does not report the value as merely missing.
    EXPECT_EQ(RegistrySetDword(k.h, Repeat(u'v', 16383).c_str(), 1), ERROR_SUCCESS);
    EXPECT_EQ(RegistrySetDword(k.h, Repeat(u'v', 16384).c_str(), 1), ERROR_INVALID_PARAMETER);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k.h, Repeat(u'v', 16384).c_str(), nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ReadOnlyHandleRefusesWrites)
{
    RegistryKey created;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RO", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created.h,
                              nullptr),
              ERROR_SUCCESS);
    // The same user just created this key with full access, so the refusals below come from the
    // rights of this handle and not from who is calling.
    RegistryKey k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RO", 0, KEY_READ, &k.h), ERROR_SUCCESS);
    EXPECT_EQ(RegistrySetDword(k.h, u"x", 1), ERROR_ACCESS_DENIED);
    // There is no value x, yet the answer is access denied: the right is checked before the name
    // is looked up.
    EXPECT_EQ(RegDeleteValueW(k.h, u"x"), ERROR_ACCESS_DENIED);
    RegistryKey child;
    EXPECT_EQ(RegCreateKeyExW(k.h, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child.h, nullptr),
              ERROR_ACCESS_DENIED);
    DWORD size = 0;
    // Reading is allowed, and finding nothing proves that the refused write left no value behind.
    EXPECT_EQ(RegQueryValueExW(k.h, u"x", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, MachineWritesNeedAnAdministrator)
{
    // Made before the thread becomes alice, who could not create it herself.
    RegistryKey prepared;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &prepared.h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(prepared.h, u"Level", 3), ERROR_SUCCESS);

    // Holds until the end of the test, so every call below is made as alice, who is no
    // administrator.
    zq::ScopedThreadUser user(u"alice");
    RegistryKey k;
    // The key exists already, so this would only open it; asking for full access is enough to be
    // refused.
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
        ERROR_ACCESS_DENIED);
    // The predefined handle is used directly here, so no earlier open could have made the check.
    EXPECT_EQ(RegistrySetDword(HKEY_LOCAL_MACHINE, u"Root", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared"), ERROR_ACCESS_DENIED);
    RegistryKey reader;
    // Machine keys stay readable for ordinary users; only the writing is restricted.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_READ, &reader.h), ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(reader.h, u"Level", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 3u);

    // The user's own hive is writable; another user's is not.
    RegistryKey mine;
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\App", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &mine.h, nullptr),
        ERROR_SUCCESS);
    RegistryKey theirs;
    // The path names another user's hive outright, which must not get round what HKEY_CURRENT_USER
    // would keep apart.
    EXPECT_EQ(RegCreateKeyExW(HKEY_USERS, u"bob\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &theirs.h, nullptr),
              ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, CurrentUserFollowsTheThreadUser)
{
    {
        zq::ScopedThreadUser user(u"alice");
        RegistryKey k;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\App", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(RegistrySetDword(k.h, u"Who", 1), ERROR_SUCCESS);
    }
    {
        // Bob uses the very path alice wrote to and gets "not found" rather than "denied", because
        // HKEY_CURRENT_USER now leads to his own hive.
        zq::ScopedThreadUser user(u"bob");
        RegistryKey k;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\App", 0, KEY_READ, &k.h), ERROR_FILE_NOT_FOUND);
    }
    DWORD value = 0, size = sizeof value;
    // Both scopes have ended, so the thread is back to its starting user and looks for alice's
    // value by the full path below HKEY_USERS.
    EXPECT_EQ(RegGetValueW(HKEY_USERS, u"alice\\Software\\App", u"Who", RRF_RT_REG_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
}

// What a caller reads of a key below HKEY_USERS: the code of the whole read
// and, when it succeeds, the text of the value.
struct HiveRead {
    // The code of the first step that failed, whether that was opening a key, listing names or
    // reading the value.
    LSTATUS rc = ERROR_SUCCESS;
    std::u16string text;
};

// The buffer starts zeroed and the call is told of one unit less than there is, 126 of 128 bytes,
// so the text ends in a terminator even if the stored value has none.
HiveRead ReadThroughKey(HKEY key, const char16_t* value)
{
    WCHAR text[64] = {};
    DWORD size = sizeof text - sizeof(WCHAR);
    HiveRead read;
    read.rc = RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    if (read.rc == ERROR_SUCCESS)
        read.text = text;
    return read;
}

// A failed open is returned as the result of the whole read. Callers need not care whether the
// open or the query was refused.
HiveRead OpenAndRead(HKEY from, const std::u16string& path, REGSAM access)
{
    RegistryKey k;
    if (LSTATUS rc = RegOpenKeyExW(from, path.c_str(), 0, access, &k.h); rc != ERROR_SUCCESS)
        return {rc, {}};
    return ReadThroughKey(k.h, u"ZQRFUM");
}

// The ways of spelling and reaching one user's driver key below HKEY_USERS.
struct HiveRoute {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    HiveRead (*read)(const std::u16string& owner);
};

// Relative to a hive, so the same text serves below HKEY_CURRENT_USER and below a user's name in
// HKEY_USERS.
const std::u16string kDriverKey = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";

// Each route must reach the same value for the same owner and return the first error it meets. A
// new way of opening or spelling a key belongs here, and the access test then runs it for each of
// its callers.
const HiveRoute kHiveRoutes[] = {
    {"as written",
     [](const std::u16string& owner) { return OpenAndRead(HKEY_USERS, owner + u"\\" + kDriverKey, KEY_READ); }},
    {"other case",
     [](const std::u16string& owner) {
         // The hive's name goes to upper case and the rest to lower case, so neither the lookup
         // nor the access check may depend on the spelling.
         return OpenAndRead(HKEY_USERS, zq::WideUpper(owner) + u"\\software\\orvix\\printer\\orvix universal driver",
                            KEY_READ);
     }},
    {"stray backslashes",
     [](const std::u16string& owner) {
         // Has a leading, two doubled and one trailing backslash. Empty components must be skipped
         // by the access check just as by the lookup, or the two could disagree on whose hive is
         // meant.
         return OpenAndRead(HKEY_USERS, u"\\" + owner + u"\\\\SOFTWARE\\ORVIX\\PRINTER\\\\ORVIX Universal Driver\\",
                            KEY_READ);
     }},
    {"maximum allowed",
     [](const std::u16string& owner) { return OpenAndRead(HKEY_USERS, owner + u"\\" + kDriverKey, MAXIMUM_ALLOWED); }},
    {"generic read",
     [](const std::u16string& owner) { return OpenAndRead(HKEY_USERS, owner + u"\\" + kDriverKey, GENERIC_READ); }},
    {"get value",
     [](const std::u16string& owner) {
         // RegGetValueW takes the path itself, so no key handle is opened here and the check has
         // to happen inside that call. It terminates strings, so the whole buffer can be offered.
         WCHAR text[64] = {};
         DWORD size = sizeof text;
         HiveRead read;
         const std::u16string path = owner + u"\\" + kDriverKey;
         read.rc = RegGetValueW(HKEY_USERS, path.c_str(), u"ZQRFUM", RRF_RT_REG_SZ, nullptr, text, &size);
         if (read.rc == ERROR_SUCCESS)
             read.text = text;
         return read;
     }},
    {"step by step from an opened HKEY_USERS",
     [](const std::u16string& owner) {
         // A null subkey opens HKEY_USERS itself as an ordinary handle. The owner's name is then
         // opened from that handle, so the check cannot rely on seeing the predefined root next to
         // the name.
         RegistryKey users, hive;
         if (LSTATUS rc = RegOpenKeyExW(HKEY_USERS, nullptr, 0, KEY_READ, &users.h); rc != ERROR_SUCCESS)
             return HiveRead{rc, {}};
         if (LSTATUS rc = RegOpenKeyExW(users.h, owner.c_str(), 0, KEY_READ, &hive.h); rc != ERROR_SUCCESS)
             return HiveRead{rc, {}};
         return OpenAndRead(hive.h, kDriverKey, KEY_READ);
     }},
    {"by the name HKEY_USERS lists",
     [](const std::u16string& owner) {
         // The hive's name as enumerated (any user may list them), then the
         // hive's own subkeys enumerated down to the value.
         std::u16string listed;
         // A name has at most 255 characters, so 256 leaves room for the terminator.
         WCHAR name[256];
         // The loop has no bound of its own: it stops at the owner's hive, or returns the
         // enumeration's error once the names run out.
         for (DWORD i = 0;; ++i) {
             DWORD length = 256;
             if (LSTATUS rc = RegEnumKeyExW(HKEY_USERS, i, name, &length, nullptr, nullptr, nullptr, nullptr);
                 rc != ERROR_SUCCESS)
                 return HiveRead{rc, {}};
             if (zq::WideEqualsNoCase(std::u16string(name, length), owner)) {
                 listed.assign(name, length);
                 break;
             }
         }
         RegistryKey hive;
         // Asks for nothing but the right to list subkeys, so a check that looks only for the
         // wider read rights would be caught.
         if (LSTATUS rc = RegOpenKeyExW(HKEY_USERS, listed.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &hive.h);
             rc != ERROR_SUCCESS)
             return HiveRead{rc, {}};
         DWORD length = 256;
         // Index 0 is SOFTWARE, the one subkey the test put into the hive, so the route learns its
         // name without spelling it.
         if (LSTATUS rc = RegEnumKeyExW(hive.h, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
             rc != ERROR_SUCCESS)
             return HiveRead{rc, {}};
         return OpenAndRead(hive.h, std::u16string(name, length) + u"\\ORVIX\\PRINTER\\ORVIX Universal Driver",
                            KEY_READ);
     }},
};

// A user's hive is read only by that user, SYSTEM and the administrators,
// however its path is spelt or reached; the names of the hives stay listed
// for everyone.
TEST_F(RegistryTest, AUsersHiveIsReadOnlyByThatUserAndAdministrators)
{
    // Each owner writes through HKEY_CURRENT_USER, which creates that owner's hive. The text
    // carries the owner's name, so a read that lands in the wrong hive fails the comparison below.
    for (const char16_t* owner : {u"root", u"bob"}) {
        zq::ScopedThreadUser user(owner);
        RegistryKey k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kDriverKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetString(k.h, u"ZQRFUM", std::u16string(owner) + u"-user"), ERROR_SUCCESS);
    }
    // Written once the root holds a machine (a root holding anything else is refused).
    zq::test::WriteFileBytes(root.path() / "admins", "ann\n");
    // Bob and carol are refused the hives of others. Root, SYSTEM and ann, who is listed in the
    // admins file, may read them, and bob may read his own. ANN and BOB show that user names are
    // compared without regard to case.
    struct Case {
        const char* caller;
        const char16_t* owner;
        bool reads;
    } cases[] = {
        {"bob", u"root", false}, {"carol", u"bob", false},  {"root", u"bob", true}, {"ann", u"root", true},
        {"ANN", u"bob", true},   {"SYSTEM", u"root", true}, {"bob", u"bob", true},  {"BOB", u"bob", true},
    };
    for (const auto& c : cases) {
        // The caller comes from the environment this time, because the ScopedThreadUser objects
        // above are gone; so the process's user is what gets checked.
        ScopedEnv user("ZQ_USER", c.caller);
        // Eight callers take eight routes, 64 reads in all, and the trace names the pair that
        // failed.
        for (const auto& route : kHiveRoutes) {
            SCOPED_TRACE(std::string(c.caller) + " reading " + zq::WideToUtf8(c.owner) + "'s hive " + route.name);
            const HiveRead read = route.read(c.owner);
            if (c.reads) {
                EXPECT_EQ(read.rc, ERROR_SUCCESS);
                EXPECT_EQ(read.text, std::u16string(c.owner) + u"-user");
            } else {
                // The code must be this one and not "not found", and no text may come back with
                // it.
                EXPECT_EQ(read.rc, ERROR_ACCESS_DENIED);
                EXPECT_TRUE(read.text.empty());
            }
        }
        // Every caller lists the hives' names.
        DWORD hives = 0;
        EXPECT_EQ(RegQueryInfoKeyW(HKEY_USERS, nullptr, nullptr, nullptr, &hives, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        // Only root and bob have written anything. The reads made as carol, ann or SYSTEM must not
        // have created hives for them.
        EXPECT_EQ(hives, 2u);
    }
}

// A thread acts as the user it impersonates: a root process impersonating bob
// reads bob's hive and not root's.
TEST_F(RegistryTest, AnImpersonatingThreadReadsTheImpersonatedUsersHive)
{
    // Root may read any hive, so a check that looked at the process's user would let the forbidden
    // calls at the end of this test through.
    ScopedEnv process("ZQ_USER", "root");
    {
        // Root's value has to be written before bob is impersonated; afterwards the thread may not
        // touch that hive. The inner scope also closes the handle root obtained.
        RegistryKey k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kDriverKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetString(k.h, u"ZQRFUM", u"root-user"), ERROR_SUCCESS);
    }
    // From here to the end of the test the thread is bob, while ZQ_USER still says root.
    zq::ScopedThreadUser bob(u"bob");
    {
        RegistryKey k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kDriverKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetString(k.h, u"ZQRFUM", u"bob-user"), ERROR_SUCCESS);
    }
    EXPECT_EQ(OpenAndRead(HKEY_CURRENT_USER, kDriverKey, KEY_READ).text, u"bob-user");
    // The short and the full path must lead to the same hive, bob's.
    EXPECT_EQ(OpenAndRead(HKEY_USERS, u"bob\\" + kDriverKey, KEY_READ).text, u"bob-user");
    EXPECT_EQ(OpenAndRead(HKEY_USERS, u"root\\" + kDriverKey, KEY_READ).rc, ERROR_ACCESS_DENIED);
    // Deleting is held to the same rule as reading, for a whole tree and for a single key.
    EXPECT_EQ(RegDeleteTreeW(HKEY_USERS, u"root\\SOFTWARE"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, (u"root\\" + kDriverKey).c_str()), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, ClassesRootIsMachineSoftwareClasses)
{
    RegistryKey k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{X}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
              ERROR_SUCCESS);
    // The null name stands for the key's default value; the read below asks for it in the same
    // way.
    ASSERT_EQ(SetString(k.h, nullptr, u"default"), ERROR_SUCCESS);
    WCHAR text[16];
    DWORD size = sizeof text;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\CLSID\\{X}", nullptr, RRF_RT_REG_SZ, nullptr, text,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"default");
}

TEST_F(RegistryTest, ThirtyTwoBitViewIsWow6432Node)
{
    RegistryKey k;
    // With the 32-bit flag, SOFTWARE\Vendor is stored as SOFTWARE\WOW6432Node\Vendor. The path
    // given by the caller does not change, only where it leads.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &k.h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(k.h, u"Bits", 32), ERROR_SUCCESS);
    RegistryKey native;
    // Without the flag the same path finds nothing, so the two views do not mix.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor", 0, KEY_READ, &native.h), ERROR_FILE_NOT_FOUND);
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WOW6432Node\\Vendor", u"Bits", RRF_RT_REG_DWORD, nullptr,
                           &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 32u);
    RegistryKey wowRoot;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &wowRoot.h), ERROR_SUCCESS);
    WCHAR name[32];
    DWORD length = 32;
    // The redirected key is the only thing below SOFTWARE, and index 0 shows it under its real
    // name.
    ASSERT_EQ(RegEnumKeyExW(wowRoot.h, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"WOW6432Node");
}

TEST_F(RegistryTest, GetValueFiltersTypesAndTerminatesStrings)
{
    RegistryKey k;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Types", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(k.h, u"D", 7), ERROR_SUCCESS);
    // Stored without its terminator, as a careless writer might.
    const char16_t raw[] = u"abc";
    // 6 bytes are the three letters alone; the terminator that raw has is left out of the count.
    ASSERT_EQ(RegSetValueExW(k.h, u"S", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 6), ERROR_SUCCESS);
    QWORD q = 0x1122334455667788ULL;
    ASSERT_EQ(RegSetValueExW(k.h, u"Q", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&q), 8), ERROR_SUCCESS);
    BYTE bad[3] = {1, 2, 3};
    // Writing does not compare the size with the type, so three bytes are stored as a REG_DWORD.
    // Only the typed read below objects.
    ASSERT_EQ(RegSetValueExW(k.h, u"BadD", 0, REG_DWORD, bad, 3), ERROR_SUCCESS);

    // S is stored in 6 bytes but reported as 8, because the call adds the missing terminator, even
    // under RRF_RT_ANY. A type outside the filter and a value of the wrong size give different
    // errors.
    struct Case {
        const char16_t* name;
        DWORD flags;
        LSTATUS expected;
        DWORD expectedSize;
    } cases[] = {
        {u"D", RRF_RT_REG_DWORD, ERROR_SUCCESS, 4},
        {u"D", RRF_RT_DWORD, ERROR_SUCCESS, 4},
        {u"D", RRF_RT_REG_SZ, ERROR_UNSUPPORTED_TYPE, 0},
        {u"S", RRF_RT_REG_SZ, ERROR_SUCCESS, 8},
        {u"S", RRF_RT_ANY, ERROR_SUCCESS, 8},
        {u"S", RRF_RT_REG_DWORD, ERROR_UNSUPPORTED_TYPE, 0},
        {u"Q", RRF_RT_QWORD, ERROR_SUCCESS, 8},
        {u"BadD", RRF_RT_REG_DWORD, 1629, 0},
        {u"Nope", RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0},
    };
    for (const auto& c : cases) {
        DWORD size = 0;
        EXPECT_EQ(RegGetValueW(k.h, nullptr, c.name, c.flags, nullptr, nullptr, &size), c.expected)
            << std::string(c.name, c.name + 1);
        // The rows that fail carry 0 only as a filler, so the size is compared on success alone.
        if (c.expected == ERROR_SUCCESS) {
            EXPECT_EQ(size, c.expectedSize);
        }
    }
    // Four units hold "abc" and its terminator exactly. They start as x, so the terminator must
    // come from the call.
    WCHAR text[4] = {u'x', u'x', u'x', u'x'};
    DWORD size = sizeof text;
    ASSERT_EQ(RegGetValueW(k.h, nullptr, u"S", RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"abc");
}

TEST_F(RegistryTest, DeleteKeyRefusesParentsAndTreeRemovesAll)
{
    RegistryKey k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(k.h, u"v", 1), ERROR_SUCCESS);
    // A still has the child B. The refusal is about that child and not about rights, as the tree
    // deletion below succeeds for the same caller.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree"), ERROR_SUCCESS);
    RegistryKey gone;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree", 0, KEY_READ, &gone.h), ERROR_FILE_NOT_FOUND);
    // The handle still open on a deleted key reports it.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k.h, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    // A write must fail as well, or an old handle could bring back a key that was deleted along
    // with its parent.
    EXPECT_EQ(RegistrySetDword(k.h, u"v", 2), ERROR_KEY_DELETED);
}

TEST_F(RegistryTest, DeleteTreeWithoutSubkeyEmptiesTheKey)
{
    RegistryKey k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Empty\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h,
                              nullptr),
              ERROR_SUCCESS);
    RegistryKey top;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Empty", 0, KEY_ALL_ACCESS, &top.h), ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(top.h, u"v", 1), ERROR_SUCCESS);
    // A null subkey removes what is inside the key and keeps the key, so top stays usable for the
    // query that follows.
    ASSERT_EQ(RegDeleteTreeW(top.h, nullptr), ERROR_SUCCESS);
    // Both start at 9, so the zeros have to come from the call.
    DWORD subKeys = 9, values = 9;
    ASSERT_EQ(RegQueryInfoKeyW(top.h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
}

TEST_F(RegistryTest, QueryInfoCountsAndLengths)
{
    RegistryKey k;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Info", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
        ERROR_SUCCESS);
    // The names have 1, 6 and 3 characters with the longest in the middle, so taking just the
    // first or the last would give a wrong maximum.
    for (const char16_t* sub : {u"a", u"abcdef", u"abc"}) {
        RegistryKey child;
        ASSERT_EQ(RegCreateKeyExW(k.h, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child.h, nullptr), ERROR_SUCCESS);
    }
    ASSERT_EQ(SetString(k.h, u"LongerName", u"0123456789"), ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetDword(k.h, u"n", 1), ERROR_SUCCESS);
    // Name lengths are in characters without a terminator: 6 for "abcdef" and 10 for "LongerName".
    // The data length is in bytes with it: (10 + 1) * 2 = 22.
    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxValue = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k.h, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName, &maxValue,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSub, 6u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 10u);
    EXPECT_EQ(maxValue, 22u);
}

TEST_F(RegistryTest, UnknownAndStaleHandlesAreInvalid)
{
    DWORD size = 0;
    // A number that no call ever returned must be reported as an invalid handle.
    EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x12345), u"x", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    RegistryKey k;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Stale", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k.h), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k.h), ERROR_INVALID_HANDLE);
    // The handle is already closed, so the destructor must not see it.
    k.h = nullptr;
}

TEST_F(RegistryTest, ThreadsOfOneProcessWriteTogether)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. Each thread
        // writes to its own key through its own handle, so they share only the store.
        threads.emplace_back([t] {
            RegistryKey k;
            // One digit is enough while kThreads is at most 10; T0 to T3 are used. The check below
            // builds the names in the same way.
            std::u16string path = u"SOFTWARE\\Threads\\T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h,
                                nullptr) != ERROR_SUCCESS)
                return;
            for (int i = 0; i < kEach; ++i) {
                std::string n = "v" + std::to_string(i);
                // The result is not looked at here: a lost write shows below as a count under 150,
                // and a thread that got no key shows as a failed open.
                RegistrySetDword(k.h, std::u16string(n.begin(), n.end()).c_str(), static_cast<DWORD>(i));
            }
        });
    }
    // All threads must be done before anything is counted.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        RegistryKey k;
        std::u16string path = u"SOFTWARE\\Threads\\T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k.h), ERROR_SUCCESS);
        DWORD values = 0;
        ASSERT_EQ(RegQueryInfoKeyW(k.h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                                   nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(values, static_cast<DWORD>(kEach));
    }
}

TEST_F(RegistryTest, CorruptDatabaseIsReportedAndKept)
{
    // Create the database, then overwrite it with something that is not one.
    RegistryKey k;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(k.h);
    k.h = nullptr;
    ScopedSystemRoot other; // a fresh root, so the connection is re-opened
    // Asked for only after the second root is in place, so the path lies in that root. The garbage
    // is written before the first registry call there.
    std::filesystem::path db = zq::MachineStatePath("registry.db");
    std::string garbage(8192, 'Z');
    zq::test::WriteFileBytes(db, garbage);
    RegistryKey broken;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &broken.h), ERROR_REGISTRY_CORRUPT);
    // A write must meet the same error as a read; it may not start a new database over the damaged
    // one.
    EXPECT_EQ(RegistrySetDword(HKEY_LOCAL_MACHINE, u"v", 1), ERROR_REGISTRY_CORRUPT);
    // The file still has its 8192 bytes unchanged, so whatever could be recovered from a real one
    // is not lost.
    EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(db), garbage));
}

TEST_F(RegistryTest, UnreadableDatabaseIsAnError)
{
    // A directory in the database's place makes opening it fail for every user, which file
    // permissions would not do for root.
    std::filesystem::create_directories(zq::MachineStatePath("registry.db"));
    RegistryKey k;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &k.h);
    EXPECT_NE(rc, ERROR_SUCCESS);
    // The exact code is left open, but "not found" is ruled out, because a caller would take it
    // for a key that simply does not exist.
    EXPECT_NE(rc, ERROR_FILE_NOT_FOUND);
    // The obstacle must not be removed to make room for a new database.
    EXPECT_TRUE(std::filesystem::is_directory(zq::MachineStatePath("registry.db")));
}

TEST_F(RegistryTest, SwitchingRootsSwitchesRegistries)
{
    ASSERT_EQ(RegistrySetDword(HKEY_LOCAL_MACHINE, u"First", 1), ERROR_SUCCESS);
    {
        // While this second root exists it takes the place of the fixture's root, so the value
        // just written must be out of sight.
        ScopedSystemRoot second;
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"First", nullptr, nullptr, nullptr, &size),
                  ERROR_FILE_NOT_FOUND);
    }
}

} // namespace
