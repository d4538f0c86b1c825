/*
 * Tests the Windows-style security calls on tokens, SIDs, access lists, folder descriptors and
 * movable memory blocks, checking both results and error codes. Token tests create a user's token,
 * put it on the calling thread, look at what the thread may see as that user, and then revert,
 * because the thread's identity is state that later checks also read. Descriptor tests build an
 * access list in a local buffer, attach it to a folder and read it back through a different call
 * or from the state directory. Calls that return a variable amount of data are made twice, first
 * for the size and then for the data.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace {

// The first call has no buffer and must fail, but it still reports the size needed. The SID is
// turned into text before returning because TOKEN_USER only points to it, and the buffer dies with
// this function.
std::u16string TokenUserSid(HANDLE token)
{
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed));
    return zq::SidToString(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

class SecurityTest : public ::testing::Test {
protected:
    zq::test::ScopedSystemRoot root_;
    // The tests expect alice wherever the thread carries no token, so the names used for
    // impersonation, bob and carol, must differ from hers.
    zq::test::ScopedEnv user_{"ZQ_USER", "alice"};
};

TEST_F(SecurityTest, ThreadHasNoTokenUntilItImpersonates)
{
    HANDLE token = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));

    HANDLE bob = zq::CreateUserToken(u"bob", 1, TokenPrimary, SecurityImpersonation);
    // ImpersonateLoggedOnUser accepts a primary token directly, unlike SetThreadToken, which needs
    // an impersonation token.
    ASSERT_TRUE(ImpersonateLoggedOnUser(bob));
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    std::u16string user;
    EXPECT_TRUE(zq::TokenUserName(token, user));
    EXPECT_EQ(user, u"bob");
    // Tests in one process run on the same thread, so a token left on it would change who the next
    // test runs as.
    EXPECT_TRUE(RevertToSelf());
    CloseHandle(token);
    CloseHandle(bob);
}

TEST_F(SecurityTest, ImpersonationSwitchesOnlyTheCallingThreadAndReverts)
{
    HANDLE process = nullptr;
    // Opened before any impersonation, so the handle can show at the end that the process token
    // still names alice.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &process));
    HANDLE console = zq::CreateUserToken(u"carol", 1, TokenPrimary, SecurityImpersonation);
    HANDLE impersonation = nullptr;
    ASSERT_TRUE(
        DuplicateTokenEx(console, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenImpersonation, &impersonation));
    // A primary token cannot be set on a thread.
    EXPECT_FALSE(SetThreadToken(nullptr, console));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_TOKEN_TYPE));

    ASSERT_TRUE(SetThreadToken(nullptr, impersonation));
    EXPECT_EQ(zq::CurrentUserName(), u"carol");
    WCHAR name[64];
    DWORD size = 64;
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(std::u16string(name), u"carol");
    // The returned size counts the terminator: five letters of carol plus one.
    EXPECT_EQ(size, 6u);

    std::u16string other;
    // A new thread starts without the creator's token, so it sees alice while this thread is still
    // carol. The join also makes the write to other complete before it is read.
    std::thread([&other] { other = zq::CurrentUserName(); }).join();
    EXPECT_EQ(other, u"alice");

    ASSERT_TRUE(RevertToSelf());
    EXPECT_EQ(zq::CurrentUserName(), u"alice");
    EXPECT_EQ(TokenUserSid(process), zq::SidToString(zq::UserSid(u"alice").data()));
    for (HANDLE h : {process, console, impersonation})
        CloseHandle(h);
}

TEST_F(SecurityTest, PerUserStateFollowsTheImpersonatedUser)
{
    HANDLE primary = zq::CreateUserToken(u"carol", 1, TokenPrimary, SecurityImpersonation);
    HANDLE token = nullptr;
    ASSERT_TRUE(DuplicateTokenEx(primary, 0, nullptr, SecurityImpersonation, TokenImpersonation, &token));
    ASSERT_TRUE(SetThreadToken(nullptr, token));
    WCHAR temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    EXPECT_NE(std::u16string(temp).find(u"\\carol\\"), std::u16string::npos);
    HKEY key = nullptr;
    // HKEY_CURRENT_USER must resolve to the thread's user at the time of the call. The same path
    // opened after RevertToSelf therefore finds nothing under alice.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\ZqImpersonation", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(RevertToSelf());

    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    EXPECT_NE(std::u16string(temp).find(u"\\alice\\"), std::u16string::npos);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\ZqImpersonation", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
        << "the key was written to carol's hive";
    CloseHandle(token);
    CloseHandle(primary);
}

TEST_F(SecurityTest, IdentificationTokenCannotBeUsedToAct)
{
    HANDLE console = zq::CreateUserToken(u"carol", 1, TokenPrimary, SecurityImpersonation);
    HANDLE ident = nullptr;
    ASSERT_TRUE(DuplicateTokenEx(console, 0, nullptr, SecurityIdentification, TokenImpersonation, &ident));
    EXPECT_FALSE(SetThreadToken(nullptr, ident));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_IMPERSONATION_LEVEL));
    HANDLE escalated = nullptr;
    // Duplication may keep or lower the impersonation level but not raise it; otherwise an
    // identification token could be turned into one that acts.
    EXPECT_FALSE(DuplicateTokenEx(ident, 0, nullptr, SecurityImpersonation, TokenImpersonation, &escalated));
    EXPECT_EQ(zq::CurrentUserName(), u"alice");
    DWORD session = 0, needed = 0;
    EXPECT_TRUE(GetTokenInformation(ident, TokenSessionId, &session, sizeof session, &needed));
    // The session number 1 given to CreateUserToken survives duplication, and an identification
    // token can still be queried.
    EXPECT_EQ(session, 1u);
    CloseHandle(ident);
    CloseHandle(console);
    HANDLE none = nullptr;
    EXPECT_FALSE(DuplicateTokenEx(console, 0, nullptr, SecurityImpersonation, TokenPrimary, &none));
}

TEST_F(SecurityTest, SidsTextAndEquality)
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    // A SID takes 8 bytes plus 4 for each subauthority, so one subauthority gives 12.
    EXPECT_EQ(GetLengthSid(everyone), 12u);
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(everyone, &text));
    EXPECT_EQ(std::u16string(text), u"S-1-1-0");
    LocalFree(text);
    auto bytes = zq::EveryoneSidBytes();
    EXPECT_TRUE(EqualSid(everyone, bytes.data()));
    EXPECT_FALSE(EqualSid(everyone, zq::UsersSidBytes().data()));
    FreeSid(everyone);

    EXPECT_EQ(zq::SidToString(zq::AdministratorsSidBytes().data()), u"S-1-5-32-544");
    EXPECT_EQ(zq::SidToString(zq::SystemSidBytes().data()), u"S-1-5-18");
    // User names are compared without regard to case, so both spellings must give the same SID.
    EXPECT_EQ(zq::UserSid(u"Alice"), zq::UserSid(u"alice"));
    EXPECT_NE(zq::UserSid(u"alice"), zq::UserSid(u"bob"));

    for (const char16_t* good : {u"S-1-5-21-1-2-3-1001", u"S-1-1-0", u"S-1-5-32-544"}) {
        PSID sid = nullptr;
        ASSERT_TRUE(ConvertStringSidToSidW(good, &sid));
        EXPECT_EQ(zq::SidToString(sid), good);
        LocalFree(sid);
    }
    // Each string breaks one rule: no authority, wrong prefix, a part that is not a number, a
    // subauthority one above the 32-bit maximum of 4294967295, and an empty part.
    for (const char16_t* bad : {u"S-1", u"X-1-5-18", u"S-1-5-x", u"S-1-5-4294967296", u"S-1--5"}) {
        PSID sid = nullptr;
        EXPECT_FALSE(ConvertStringSidToSidW(bad, &sid));
    }
}

TEST_F(SecurityTest, AclBuildWalkAndOverflow)
{
    auto everyone = zq::EveryoneSidBytes();
    auto users = zq::UsersSidBytes();
    alignas(4) BYTE buffer[64];
    auto* acl = reinterpret_cast<PACL>(buffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE, 0x12019F, everyone.data()));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ_EXECUTE, users.data()));
    ACL_SIZE_INFORMATION info{};
    ASSERT_TRUE(GetAclInformation(acl, &info, sizeof info, AclSizeInformation));
    EXPECT_EQ(info.AceCount, 2u);
    // The list header takes 8 bytes. An entry is 8 bytes of header and mask plus its SID: 8 + 12 =
    // 20 for Everyone and 8 + 16 = 24 for Users, whose SID has two subauthorities. That leaves 12
    // of the 64 bytes.
    EXPECT_EQ(info.AclBytesInUse, 8u + 20u + 24u);
    EXPECT_EQ(info.AclBytesFree, 64u - 52u);
    // No room for a third 20-byte entry.
    EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, 1, everyone.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED));

    LPVOID ace = nullptr;
    ASSERT_TRUE(GetAce(acl, 1, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Mask, static_cast<DWORD>(FILE_GENERIC_READ_EXECUTE));
    EXPECT_TRUE(EqualSid(&allowed->SidStart, users.data()));
    // Entries count from 0, so index 2 is just past the end; the refused third entry must not have
    // been counted.
    EXPECT_FALSE(GetAce(acl, 2, &ace));

    // Insert the second entry again at the front.
    alignas(4) BYTE bigger[128];
    auto* acl2 = reinterpret_cast<PACL>(bigger);
    ASSERT_TRUE(InitializeAcl(acl2, sizeof bigger, ACL_REVISION));
    // The index 0xFFFFFFFF means append. Skipping the 8-byte list header leaves both entries, 20 +
    // 24 = 44 bytes, which one call copies together.
    ASSERT_TRUE(AddAce(acl2, ACL_REVISION, 0xFFFFFFFFu, buffer + 8, 44));
    ASSERT_TRUE(GetAce(acl, 1, &ace));
    ASSERT_TRUE(AddAce(acl2, ACL_REVISION, 0, ace, static_cast<ACE_HEADER*>(ace)->AceSize));
    ASSERT_TRUE(GetAce(acl2, 0, &ace));
    EXPECT_TRUE(EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, users.data()));
    ASSERT_TRUE(GetAce(acl2, 1, &ace));
    EXPECT_TRUE(EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, everyone.data()));
    EXPECT_EQ(acl2->AceCount, 3);

    // A corrupt size is caught instead of walked.
    static_cast<ACE_HEADER*>(ace)->AceSize = 200;
    // ace still points to entry 1 of acl2, which begins at byte 32, after the 8-byte header and
    // the 24-byte front entry. A size of 200 would run past the 128-byte list.
    EXPECT_FALSE(IsValidAcl(acl2));
}

TEST_F(SecurityTest, FolderDaclIsKeptPerPathAcrossCalls)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Shared", nullptr));
    DWORD needed = 0;
    EXPECT_FALSE(GetFileSecurityW(u"C:\\Shared", DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> sd(needed);
    ASSERT_TRUE(GetFileSecurityW(u"C:\\Shared", DACL_SECURITY_INFORMATION, sd.data(), needed, &needed));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    // dacl points into sd rather than to a copy, so it is valid only while sd lives.
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present);
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 3) << "machine default";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(sd.data(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_AUTO_INHERITED);

    // Replace it with a protected one-entry list.
    alignas(4) BYTE buffer[64];
    auto* acl = reinterpret_cast<PACL>(buffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0, FILE_ALL_ACCESS, zq::EveryoneSidBytes().data()));
    SECURITY_DESCRIPTOR absolute;
    ASSERT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
    // An absolute descriptor keeps a pointer to the list, so buffer must stay alive until
    // SetFileSecurityW has read it.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorControl(&absolute, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
    // The path is spelled in another case on purpose: it must reach the same folder as C:\Shared.
    ASSERT_TRUE(SetFileSecurityW(u"c:\\SHARED", DACL_SECURITY_INFORMATION, &absolute));

    PSECURITY_DESCRIPTOR stored = nullptr;
    PACL storedDacl = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(u"C:\\Shared", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &storedDacl, nullptr, &stored),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(storedDacl, nullptr);
    EXPECT_EQ(storedDacl->AceCount, 1);
    ASSERT_TRUE(GetSecurityDescriptorControl(stored, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    EXPECT_FALSE(control & SE_DACL_AUTO_INHERITED);
    // LocalFree returns null on success. storedDacl points into this block and must not be used
    // afterwards.
    EXPECT_EQ(LocalFree(stored), nullptr);

    // This call returns its error code directly instead of leaving it for GetLastError.
    EXPECT_EQ(GetNamedSecurityInfoW(u"C:\\Missing", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &storedDacl, nullptr, &stored),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A path's access list is stored under the SHA-256 of its canonical host
// path: files stored by earlier runs are found again only under that name.
TEST_F(SecurityTest, StoredAccessListIsNamedByTheSha256OfTheCanonicalPath)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Kept", nullptr));
    alignas(4) BYTE buffer[64];
    auto* acl = reinterpret_cast<PACL>(buffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0, FILE_ALL_ACCESS, zq::EveryoneSidBytes().data()));
    SECURITY_DESCRIPTOR absolute;
    ASSERT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE));
    ASSERT_TRUE(SetFileSecurityW(u"C:\\Kept", DACL_SECURITY_INFORMATION, &absolute));

    const std::string key = std::filesystem::weakly_canonical(zq::MapWindowsPath(u"C:\\Kept")).string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest(key.data(), key.size(), digest, &size, EVP_sha256(), nullptr), 1);
    std::string name;
    // Each byte becomes two lowercase hex digits, high half first, so 0xA7 gives a7 and the
    // 32-byte digest gives a 64-character name.
    for (unsigned int i = 0; i < size; ++i) {
        static const char kHex[] = "0123456789abcdef";
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 15];
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(zq::MachineStatePath("security") / (name + ".sd"))) << key;
}

TEST_F(SecurityTest, HeapRefusesUnknownHandles)
{
    // GHND asks for a movable, zero-filled block, so the handle must be locked to get a pointer,
    // and the last byte must read 0.
    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[15], 0);
    // Dropping the last lock returns FALSE with NO_ERROR, which is success; the error code alone
    // tells it from a failure.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block) << "double free is refused";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int onStack = 0;
    // A refused free returns the pointer it was given, here one the heap never handed out.
    EXPECT_EQ(LocalFree(&onStack), &onStack);
}

} // namespace
