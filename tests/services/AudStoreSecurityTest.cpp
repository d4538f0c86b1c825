// The settings store is shared by every user of the machine: its folder and
// data file carry a list that lets every user read, write and replace them.
#include "services/AudFileStore.h"
#include "services/AudSecurityAttributes.h"

#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/Memory.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr WCHAR kAudStoreSecurityPrinterKey[] = u"SOFTWARE\\ORVIX\\PRINTER";
constexpr WCHAR kStoreFolder[] = u"C:\\ProgramData\\ORVIX\\PRINTER";
constexpr WCHAR kDataFile[] = u"C:\\ProgramData\\ORVIX\\PRINTER\\ZQAUDL02.AUD";
// DELETE is part of the mask because replacing a file means removing the old one. The right to
// change the list itself is not included.
constexpr ACCESS_MASK kDeleteReadWrite = DELETE | FILE_GENERIC_READ | FILE_GENERIC_WRITE;

struct AudStoreSecurityEntry {
    BYTE flags;
    ACCESS_MASK mask;
    std::u16string sid;
    // Compares flags, mask and SID, so two vectors of entries are equal only if their order agrees
    // as well.
    bool operator==(const AudStoreSecurityEntry&) const = default;
};

std::vector<AudStoreSecurityEntry> AllowedEntriesOf(const WCHAR* path)
{
    DWORD needed = 0;
    // The first call passes no buffer and serves to learn the size; the second one reads the
    // descriptor. A file without a list yields an empty vector.
    GetFileSecurityW(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetFileSecurityW(path, DACL_SECURITY_INFORMATION, buffer.data(), needed, &needed));
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    EXPECT_TRUE(GetSecurityDescriptorDacl(buffer.data(), &present, &acl, &defaulted));
    std::vector<AudStoreSecurityEntry> entries;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        LPVOID ace = nullptr;
        EXPECT_TRUE(GetAce(acl, i, &ace));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        // SidStart is the first word of a SID that lies inside the entry, so its address is the
        // address of the whole SID.
        entries.push_back({allowed->Header.AceFlags, allowed->Mask, zq::SidToString(&allowed->SidStart)});
    }
    return entries;
}

LONG WriteTraceMode(DWORD value)
{
    AUDF::AudStoreHandle* handle = nullptr;
    LONG rc = AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudStoreSecurityPrinterKey, KEY_WRITE, &handle);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = AUDF::SetValue(handle, u"TraceMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    // The handle is closed even if the write failed. A write error is reported first; otherwise
    // the result of the close counts, so a failure there is not lost.
    const LONG closed = AUDF::CloseKey(handle);
    return rc != ERROR_SUCCESS ? rc : closed;
}

// Failures come back as numbers the tests do not store: 0xFFFFFFFF if the key does not open,
// 0xFFFFFFFE if it opens but the value cannot be read.
DWORD AudStoreSecurityReadTraceMode()
{
    AUDF::AudStoreHandle* handle = nullptr;
    if (AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudStoreSecurityPrinterKey, KEY_READ, &handle) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG rc = AUDF::QueryValue(handle, u"TraceMode", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    AUDF::CloseKey(handle);
    return rc == ERROR_SUCCESS ? value : 0xFFFFFFFE;
}

// Tests start out as alice; a ScopedThreadUser changes that until the end of its scope.
class AudStoreSecurityTest : public ::testing::Test {
protected:
    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv user_{"ZQ_USER", "alice"};
};

TEST_F(AudStoreSecurityTest, TheFolderAndDataFileCarryTheSharedList)
{
    AUDF::AudStoreHandle* handle = nullptr;
    // A missing data file opened for writing is created (empty, so no key is found).
    EXPECT_EQ(AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudStoreSecurityPrinterKey, KEY_WRITE, &handle), ERROR_FILE_NOT_FOUND);
    // S-1-1-0 is the well-known SID for everyone. One entry is inherited by subfolders and the
    // other by files. Neither is marked as inherit-only, so both also apply to the object that
    // carries them.
    const std::vector<AudStoreSecurityEntry> shared = {{CONTAINER_INHERIT_ACE, kDeleteReadWrite, u"S-1-1-0"},
                                                       {OBJECT_INHERIT_ACE, kDeleteReadWrite, u"S-1-1-0"}};
    EXPECT_EQ(AllowedEntriesOf(kStoreFolder), shared);
    EXPECT_EQ(AllowedEntriesOf(kDataFile), shared);
}

TEST_F(AudStoreSecurityTest, ASecondUserWritesTheStoreTheFirstUserCreated)
{
    AUDF::AudStoreHandle* handle = nullptr;
    ASSERT_EQ(AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudStoreSecurityPrinterKey, KEY_WRITE, &handle), ERROR_FILE_NOT_FOUND);
    // The store creates no keys: the key path is put into alice's file in place,
    // so the file keeps the list it was created with.
    zq::test::WriteFileBytes(zq::MapWindowsPath(kDataFile),
                             zq::test::ReadFileBytes(fs::path(ZQ_TEST_DATA_DIR) / "store" / "tracemode1.aud"));
    ASSERT_EQ(AudStoreSecurityReadTraceMode(), 1u);
    {
        zq::ScopedThreadUser bob(u"bob");
        // An administrator might get in without the help of the list, so bob's write proves
        // something only if he is not one.
        ASSERT_FALSE(zq::IsCurrentUserAdministrator());
        EXPECT_EQ(WriteTraceMode(5), ERROR_SUCCESS);
        EXPECT_EQ(AudStoreSecurityReadTraceMode(), 5u);
    }
    // The scope has ended and this is alice again, reading what bob wrote.
    EXPECT_EQ(AudStoreSecurityReadTraceMode(), 5u);
    // The rewritten file kept the shared list, so alice writes after bob.
    EXPECT_EQ(AllowedEntriesOf(kDataFile).size(), 2u);
    EXPECT_EQ(WriteTraceMode(7), ERROR_SUCCESS);
    zq::ScopedThreadUser carol(u"carol");
    EXPECT_EQ(AudStoreSecurityReadTraceMode(), 7u);
}

TEST_F(AudStoreSecurityTest, AFileWhoseListLeavesOthersOutCannotBeWrittenByThem)
{
    // What default security would give the file: its creator alone may write.
    const std::u16string alice = zq::SidToString(zq::UserSid(u"alice").data());
    // Gives alice full access (FA) and everyone else (WD) just read access (FR).
    const std::u16string own = u"D:(A;;FA;;;" + alice + u")(A;;FR;;;WD)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(own.c_str(), SDDL_REVISION_1, &sd, nullptr));
    // Folder and file are made directly here, because opening the store for writing would create
    // them with the shared list.
    fs::create_directories(zq::MapWindowsPath(kStoreFolder));
    zq::test::WriteFileBytes(zq::MapWindowsPath(kDataFile),
                             zq::test::ReadFileBytes(fs::path(ZQ_TEST_DATA_DIR) / "store" / "tracemode1.aud"));
    ASSERT_TRUE(SetFileSecurityW(kDataFile, DACL_SECURITY_INFORMATION, sd));
    // The conversion allocated the descriptor, and the caller has to free it with LocalFree once
    // the list has been set.
    LocalFree(sd);
    zq::ScopedThreadUser bob(u"bob");
    EXPECT_EQ(AudStoreSecurityReadTraceMode(), 1u);
    AUDF::AudStoreHandle* handle = nullptr;
    // Reading still works for bob, but opening for writing fails as a whole, and with
    // ERROR_INVALID_DATA, not with an access error.
    EXPECT_EQ(AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudStoreSecurityPrinterKey, KEY_WRITE, &handle), ERROR_INVALID_DATA);
}

TEST(AudSecurityAttributesTest, FallsBackToTheTextWithoutLabelAndFailsWhenNeitherConverts)
{
    AUDF::CAudSecurityAttributes both(AUDF::kAudFileSecurity, AUDF::kAudFileSecurityNoLabel);
    ASSERT_NE(both.Get(), nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(both.Get()->lpSecurityDescriptor, &control, &revision));
    // The integrity label is stored in the SACL, so this bit shows that the first text was used
    // and not the one without a label.
    EXPECT_TRUE(control & SE_SACL_PRESENT);

    // XX names no integrity level, so the first text does not convert and the second is taken. The
    // result then has a DACL but no SACL.
    AUDF::CAudSecurityAttributes fallback(u"S:(ML;;NW;;;XX)", AUDF::kAudMutexSecurityNoLabel);
    ASSERT_NE(fallback.Get(), nullptr);
    ASSERT_TRUE(GetSecurityDescriptorControl(fallback.Get()->lpSecurityDescriptor, &control, &revision));
    EXPECT_EQ(control & (SE_SACL_PRESENT | SE_DACL_PRESENT), SE_DACL_PRESENT);
    EXPECT_EQ(fallback.Get()->nLength, sizeof(SECURITY_ATTRIBUTES));

    // With both texts unusable, Get returns null, so a caller has to be ready for that.
    AUDF::CAudSecurityAttributes neither(u"S:(ML;;NW;;;XX)", u"D:(Q;;FA;;;WD)");
    EXPECT_EQ(neither.Get(), nullptr);
}

} // namespace
