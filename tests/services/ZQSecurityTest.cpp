/*
 * Checks how an access entry for Everyone is added to a folder's access list. GetEveryoneSid
 * supplies the SID, GrantEveryoneAccess puts the entry into the list, and ReadAces reads the
 * stored list back for comparison. The order of entries matters throughout: explicit ones come
 * first, then the new one, then the inherited ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/FileApi.h"
#include "platform/Memory.h"
#include "platform/Security.h"
#include "platform/WinError.h"
#include "services/ZQSecurity.h"
#include "tests/support/TestSupport.h"

namespace {

// Holds copies, so a list stays usable after the security descriptor it was read from has been
// freed.
struct AceView {
    BYTE flags;
    DWORD mask;
    std::u16string sid;
};

// Reads every entry as an access-allowed one, so it suits only lists made of that kind. A null
// list gives an empty vector. EXPECT is used because ASSERT cannot appear in a function that
// returns a value.
std::vector<AceView> ReadAces(LPCWSTR folder, SECURITY_DESCRIPTOR_CONTROL* control = nullptr)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    EXPECT_EQ(
        GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
        static_cast<DWORD>(ERROR_SUCCESS));
    std::vector<AceView> aces;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        LPVOID ace = nullptr;
        EXPECT_TRUE(GetAce(dacl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // The SID is stored inside the entry and begins at SidStart, so the address of that field
        // is the address of the SID.
        aces.push_back({allowed->Header.AceFlags, allowed->Mask, zq::SidToString(&allowed->SidStart)});
    }
    if (control) {
        DWORD revision = 0;
        GetSecurityDescriptorControl(sd, control, &revision);
    }
    // dacl points into this block and is not freed separately. The control bits and the entries
    // must be taken out before this call.
    LocalFree(sd);
    return aces;
}

class ZQSecurityTest : public ::testing::Test {
protected:
    // CreateDirectoryW creates just the last level, so C:\ProgramData must already exist in the
    // private root.
    void SetUp() override { ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr)); }
    static constexpr const char16_t* kFolder = u"C:\\ProgramData\\Shared";
    zq::test::ScopedSystemRoot root_;
    CZQSecurity security_;
};

TEST_F(ZQSecurityTest, EveryoneSidIsWorldAuthorityRidZero)
{
    PSID sid = nullptr;
    ASSERT_TRUE(security_.GetEveryoneSid(&sid));
    EXPECT_EQ(zq::SidToString(sid), u"S-1-1-0");
    // A SID has 8 fixed bytes plus 4 for each sub-authority; this one has a single sub-authority,
    // hence 12. The caller owns it and releases it with FreeSid.
    EXPECT_EQ(GetLengthSid(sid), 12u);
    FreeSid(sid);
    EXPECT_FALSE(security_.GetEveryoneSid(nullptr));
}

TEST_F(ZQSecurityTest, EntryGoesAheadOfInheritedEntriesAndKeepsAutoInheritance)
{
    PSID everyone = nullptr;
    ASSERT_TRUE(security_.GetEveryoneSid(&everyone));
    const auto before = ReadAces(kFolder);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(security_.GrantEveryoneAccess(kFolder, everyone));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    const auto after = ReadAces(kFolder, &control);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0].sid, u"S-1-1-0");
    EXPECT_EQ(after[0].mask, 0x12019Fu);
    // The flags match exactly, so INHERITED_ACE is not set and the entry counts as explicit. It
    // passes on to files and subfolders.
    EXPECT_EQ(after[0].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The new entry shifts the old ones down by one place, so old entry i is now at i + 1,
        // with its SID and flags unchanged.
        EXPECT_EQ(after[i + 1].sid, before[i].sid);
        EXPECT_EQ(after[i + 1].flags, before[i].flags);
    }
    EXPECT_TRUE(control & SE_DACL_AUTO_INHERITED);
    FreeSid(everyone);
}

// An existing entry for the same SID is neither reused nor merged, so each further grant makes the
// list longer.
TEST_F(ZQSecurityTest, TwoGrantsLeaveTwoEntriesForEveryone)
{
    PSID everyone = nullptr;
    ASSERT_TRUE(security_.GetEveryoneSid(&everyone));
    ASSERT_TRUE(security_.GrantEveryoneAccess(kFolder, everyone));
    ASSERT_TRUE(security_.GrantEveryoneAccess(kFolder, everyone));
    int count = 0;
    for (const auto& ace : ReadAces(kFolder))
        count += ace.sid == u"S-1-1-0";
    EXPECT_EQ(count, 2);
    FreeSid(everyone);
}

TEST_F(ZQSecurityTest, ExplicitEntriesStayInFrontAndProtectionIsKept)
{
    // A protected list with one explicit entry and one inherited entry.
    auto users = zq::UsersSidBytes();
    auto admins = zq::AdministratorsSidBytes();
    // An ACL needs DWORD alignment. The space is ample: 8 bytes of header and two entries of 24
    // bytes make 56.
    alignas(4) BYTE buffer[128];
    auto* acl = reinterpret_cast<PACL>(buffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, 0, 0x1F01FF, admins.data()));
    // INHERITED_ACE alone marks this entry as inherited, and it decides the place of the new one:
    // behind the administrators' entry and ahead of this one.
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, INHERITED_ACE, 0x1200A9, users.data()));
    std::u16string path(kFolder);
    ASSERT_EQ(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));

    PSID everyone = nullptr;
    ASSERT_TRUE(security_.GetEveryoneSid(&everyone));
    ASSERT_TRUE(security_.GrantEveryoneAccess(kFolder, everyone));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    const auto aces = ReadAces(kFolder, &control);
    ASSERT_EQ(aces.size(), 3u);
    EXPECT_EQ(aces[0].sid, u"S-1-5-32-544");
    EXPECT_EQ(aces[1].sid, u"S-1-1-0");
    EXPECT_EQ(aces[2].sid, u"S-1-5-32-545");
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    FreeSid(everyone);
}

TEST_F(ZQSecurityTest, MissingFolderOrBadSidFails)
{
    PSID everyone = nullptr;
    ASSERT_TRUE(security_.GetEveryoneSid(&everyone));
    EXPECT_FALSE(security_.GrantEveryoneAccess(u"C:\\NoSuchFolder", everyone));
    EXPECT_FALSE(security_.GrantEveryoneAccess(nullptr, everyone));
    // The first byte of a SID is its revision, which must be 1, so this one is invalid. The three
    // entries counted afterwards show that a failed grant leaves the list as it was.
    BYTE bogus[12] = {9};
    EXPECT_FALSE(security_.GrantEveryoneAccess(kFolder, bogus));
    EXPECT_EQ(ReadAces(kFolder).size(), 3u);
    FreeSid(everyone);
}

} // namespace
