// Security descriptors written as text, and the stored access lists they give
// the files and folders created with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace {

// An access entry in a form that compares by value. The SID is kept as text, since comparing
// pointers into two descriptors would say nothing.
struct Entry {
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
    std::u16string sid;
    bool operator==(const Entry&) const = default;
};

// A null list and an empty one both give an empty vector although they mean opposite things, so a
// test that needs the difference has to look at the pointer itself.
std::vector<Entry> EntriesOf(PACL acl)
{
    std::vector<Entry> entries;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        LPVOID ace = nullptr;
        EXPECT_TRUE(GetAce(acl, i, &ace));
        // Deny and mandatory label entries are read through this type too: all three consist of a
        // header, a mask and then the SID.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        entries.push_back(
            {allowed->Header.AceType, allowed->Header.AceFlags, allowed->Mask, zq::SidToString(&allowed->SidStart)});
    }
    return entries;
}

// A converted descriptor, freed with the object.
class Descriptor {
public:
    // The error is fetched directly after the conversion, before another call can replace it, and
    // is 0 on success.
    explicit Descriptor(const char16_t* text)
    {
        ok_ = ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &sd_, &size_) != FALSE;
        error_ = ok_ ? 0 : GetLastError();
    }
    ~Descriptor()
    {
        // The conversion allocates the descriptor with LocalAlloc, so it has to go back through
        // LocalFree.
        if (sd_)
            LocalFree(sd_);
    }
    bool ok() const { return ok_; }
    DWORD error() const { return error_; }
    ULONG size() const { return size_; }
    PSECURITY_DESCRIPTOR get() const { return sd_; }
    // Pointers into the descriptor are turned into entries here, so the result may outlive this
    // object.
    std::vector<Entry> Dacl() const
    {
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        EXPECT_TRUE(GetSecurityDescriptorDacl(sd_, &present, &acl, &defaulted));
        return EntriesOf(acl);
    }
    std::vector<Entry> Sacl() const
    {
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        EXPECT_TRUE(GetSecurityDescriptorSacl(sd_, &present, &acl, &defaulted));
        return EntriesOf(acl);
    }
    SECURITY_DESCRIPTOR_CONTROL Control() const
    {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        EXPECT_TRUE(GetSecurityDescriptorControl(sd_, &control, &revision));
        return control;
    }

private:
    PSECURITY_DESCRIPTOR sd_ = nullptr;
    ULONG size_ = 0;
    bool ok_ = false;
    DWORD error_ = 0;
};

constexpr char16_t kEveryone[] = u"S-1-1-0";
constexpr ACCESS_MASK kDeleteReadWrite = DELETE | FILE_GENERIC_READ | FILE_GENERIC_WRITE;

TEST(SddlTest, TheSettingsStoreTextsGiveEveryoneEntriesAndALowLabel)
{
    // Rights and flags are two letters each and run together: SDFRFW is SD, FR and FW. The two
    // entries differ only in being inherited by folders (CI) or by files (OI).
    Descriptor file(u"D:(A;CI;SDFRFW;;;WD)(A;OI;SDFRFW;;;WD)S:(ML;;NW;;;LW)");
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_TRUE(IsValidSecurityDescriptor(file.get()));
    EXPECT_EQ(file.Control(), SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_SACL_PRESENT);
    EXPECT_EQ(file.size(), GetSecurityDescriptorLength(file.get()));
    // DELETE 0x10000, read 0x120089 and write 0x120116 combine to 0x13019F; the last two share the
    // bits 0x120000.
    EXPECT_EQ(kDeleteReadWrite, 0x13019Fu);
    EXPECT_EQ(file.Dacl(),
              (std::vector<Entry>{{ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, kDeleteReadWrite, kEveryone},
                                  {ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE, kDeleteReadWrite, kEveryone}}));
    // The label sits in the S: part with an entry type of its own, and LW becomes the low
    // integrity SID.
    EXPECT_EQ(file.Sacl(), (std::vector<Entry>{{SYSTEM_MANDATORY_LABEL_ACE_TYPE, 0, SYSTEM_MANDATORY_LABEL_NO_WRITE_UP,
                                                u"S-1-16-4096"}}));

    Descriptor mutex(u"D:(A;CI;FA;;;WD)(A;OI;FA;;;WD)");
    ASSERT_TRUE(mutex.ok());
    EXPECT_EQ(mutex.Control(), SE_SELF_RELATIVE | SE_DACL_PRESENT);
    EXPECT_EQ(mutex.Dacl(),
              (std::vector<Entry>{{ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, kEveryone},
                                  {ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE, FILE_ALL_ACCESS, kEveryone}}));
    // Without an S: part the control word lacks SE_SACL_PRESENT, the list pointer stays null and
    // the result is empty.
    EXPECT_TRUE(mutex.Sacl().empty());
    EXPECT_EQ(mutex.size(), GetSecurityDescriptorLength(mutex.get()));
}

TEST(SddlTest, OwnerGroupFlagsNumbersAndSidStrings)
{
    // PAI after D: is read as P and AI, which give the protected and auto-inherited control bits.
    // The entries cover three joined flags, a mask in hexadecimal, a SID written out in full, and
    // KR, which comes out as 0x20019.
    Descriptor sd(u"O:BAG:SYD:PAI(D;OICIIO;GW;;;BU)(A;ID;0x1200a9;;;S-1-5-21-1-2-3-1000)(A;NP;KR;;;AU)");
    ASSERT_TRUE(sd.ok()) << sd.error();
    EXPECT_EQ(sd.Control(), SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED);
    PSID owner = nullptr;
    BOOL defaulted = TRUE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(sd.get(), &owner, &defaulted));
    EXPECT_EQ(zq::SidToString(owner), u"S-1-5-32-544");
    EXPECT_EQ(sd.Dacl(), (std::vector<Entry>{
                             {ACCESS_DENIED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE,
                              GENERIC_WRITE, u"S-1-5-32-545"},
                             {ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, 0x1200A9, u"S-1-5-21-1-2-3-1000"},
                             {ACCESS_ALLOWED_ACE_TYPE, NO_PROPAGATE_INHERIT_ACE, 0x20019, u"S-1-5-11"}}));
    EXPECT_EQ(sd.size(), GetSecurityDescriptorLength(sd.get()));

    // An empty DACL is present and grants nothing; NO_ACCESS_CONTROL is present without a list.
    Descriptor empty(u"D:");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.Control(), SE_SELF_RELATIVE | SE_DACL_PRESENT);
    EXPECT_TRUE(empty.Dacl().empty());
    Descriptor open(u"D:NO_ACCESS_CONTROL");
    ASSERT_TRUE(open.ok());
    BOOL present = FALSE;
    // Starts as a pointer that is not null, so the null expected below has to come from the call.
    // Such a missing list grants everyone access, the opposite of the empty list above.
    PACL acl = reinterpret_cast<PACL>(1);
    ASSERT_TRUE(GetSecurityDescriptorDacl(open.get(), &present, &acl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_EQ(acl, nullptr);
}

TEST(SddlTest, TextsOutsideTheSubsetAreRefusedWithTheirReason)
{
    struct Case {
        const char16_t* text;
        DWORD error;
    };
    // Each row breaks one rule: an unknown section, half a right (F), a missing bracket, five
    // fields instead of six, an object GUID, a label among the D: entries, a section given twice,
    // a mask beyond 32 bits. An unknown SID abbreviation and a malformed SID string have error
    // codes of their own.
    const Case cases[] = {
        {u"X:(A;;FA;;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;FA;;;ZZ)", ERROR_NONE_MAPPED},
        {u"D:(A;;QQ;;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;F;;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(A;XX;FA;;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;FA;;;WD", ERROR_INVALID_PARAMETER},
        {u"D:(A;;FA;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;FA;f00d;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(ML;;NW;;;LW)", ERROR_INVALID_PARAMETER},
        {u"S:(A;;FA;;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;FA;;;WD)D:(A;;FA;;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:QQ(A;;FA;;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;0x1FFFFFFFF;;;WD)", ERROR_INVALID_PARAMETER},
        {u"D:(A;;FA;;;S-1-x)", ERROR_INVALID_SID},
        {u"D:NO_ACCESS_CONTROL(A;;FA;;;WD)", ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zq::WideToUtf8(c.text));
        Descriptor sd(c.text);
        EXPECT_FALSE(sd.ok());
        EXPECT_EQ(sd.error(), c.error);
        // A failed conversion leaves no descriptor, so the destructor has nothing to free.
        EXPECT_EQ(sd.get(), nullptr);
    }
    PSECURITY_DESCRIPTOR out = nullptr;
    // Calls the function directly because Descriptor always passes a valid revision and valid
    // pointers. The last argument may be null; the result pointer may not.
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:", 2, &out, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_REVISION));
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(nullptr, SDDL_REVISION_1, &out, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:", SDDL_REVISION_1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Files and folders created with a descriptor keep its list, and the list
// decides who may open them.
class StoredListTest : public ::testing::Test {
protected:
    // Without a text no attributes are passed at all, and the converted empty string goes unused.
    // sd is a local, so the descriptor lives until CreateFileW has returned.
    HANDLE Open(const std::u16string& path, DWORD access, DWORD disposition, const char16_t* text = nullptr)
    {
        Descriptor sd(text ? text : u"");
        SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), sd.get(), FALSE};
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           text ? &attributes : nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Whether the thread's current user may open the file with that access.
    bool MayOpen(const std::u16string& path, DWORD access)
    {
        HANDLE h = Open(path, access, OPEN_EXISTING);
        // Only a refusal counts as "may not". Any other error, such as a missing file, fails the
        // test instead of passing for a denied access.
        if (h == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            return false;
        }
        CloseHandle(h);
        return true;
    }
    std::vector<Entry> ListOf(const std::u16string& path)
    {
        DWORD needed = 0;
        // This first call is meant to fail: with no buffer it only reports how many bytes are
        // needed.
        GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), needed, &needed));
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        EXPECT_TRUE(GetSecurityDescriptorDacl(buffer.data(), &present, &acl, &defaulted));
        return EntriesOf(acl);
    }

    zq::test::ScopedSystemRoot root_;
    // Alice is the process's user throughout; tests put bob over her for the thread with
    // ScopedThreadUser.
    zq::test::ScopedEnv user_{"ZQ_USER", "alice"};
};

TEST_F(StoredListTest, TheCreatorsListDecidesWhoMayOpenTheFile)
{
    const std::u16string alice = zq::SidToString(zq::UserSid(u"alice").data());
    // Alice gets full access by her own SID, and everyone else may only read.
    const std::u16string text = u"D:(A;;FA;;;" + alice + u")(A;;GR;;;WD)";
    const std::u16string path = u"C:\\shared.dat";
    HANDLE created = Open(path, GENERIC_WRITE, CREATE_NEW, text.c_str());
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    EXPECT_EQ(ListOf(path).size(), 2u);

    EXPECT_TRUE(MayOpen(path, GENERIC_READ | GENERIC_WRITE));
    {
        zq::ScopedThreadUser bob(u"bob");
        EXPECT_TRUE(MayOpen(path, GENERIC_READ));
        EXPECT_FALSE(MayOpen(path, GENERIC_WRITE));
        // All requested rights must be granted together, so the permitted read does not help while
        // DELETE is missing.
        EXPECT_FALSE(MayOpen(path, GENERIC_READ | DELETE));
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // Opening an existing file with a descriptor does not change its list.
        EXPECT_EQ(Open(path, GENERIC_WRITE, OPEN_ALWAYS, u"D:(A;;FA;;;WD)"), INVALID_HANDLE_VALUE);
    }

    // A moved file keeps its list; a deleted one takes it along.
    const std::u16string moved = u"C:\\moved.dat";
    // Alice moves the file, as her own entry grants her full access; bob is still refused under
    // the new name, so the list follows the file and not the path.
    ASSERT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0));
    {
        zq::ScopedThreadUser bob(u"bob");
        EXPECT_FALSE(MayOpen(moved, GENERIC_WRITE));
    }
    ASSERT_TRUE(DeleteFileW(moved.c_str()));
    // Created without a descriptor under the name just freed. Bob may write to it below, which
    // shows that the old list did not stay behind with the name.
    HANDLE again = Open(moved, GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    zq::ScopedThreadUser bob(u"bob");
    EXPECT_TRUE(MayOpen(moved, GENERIC_WRITE));
}

TEST_F(StoredListTest, DenyEntriesComeFirstAndAnEmptyListGrantsNothing)
{
    const std::u16string denied = u"C:\\denied.dat";
    // 0x116 is the part of the write rights (0x120116) that reading (0x120089) does not use, so
    // denying it stops writing and leaves reading possible. Alice falls under both entries, and
    // the deny entry wins.
    ASSERT_NE(Open(denied, GENERIC_WRITE, CREATE_NEW, u"D:(D;;0x116;;;BU)(A;;FA;;;WD)"), INVALID_HANDLE_VALUE);
    const std::u16string closed = u"C:\\closed.dat";
    // An empty list shuts out even alice, who created the file. The creation itself still
    // succeeds, since the list counts only for later opens.
    ASSERT_NE(Open(closed, GENERIC_WRITE, CREATE_NEW, u"D:"), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(MayOpen(denied, GENERIC_READ));
    EXPECT_FALSE(MayOpen(denied, GENERIC_WRITE));
    EXPECT_FALSE(MayOpen(closed, GENERIC_READ));
    // Opening for the attributes only asks for no right.
    EXPECT_TRUE(MayOpen(closed, 0));
}

TEST_F(StoredListTest, AFolderCreatedWithADescriptorKeepsItsList)
{
    // ListOf asks for the DACL alone, so the S: label in this text does not show up in the
    // comparison.
    Descriptor sd(u"D:(A;CI;SDFRFW;;;WD)(A;OI;SDFRFW;;;WD)S:(ML;;NW;;;LW)");
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), sd.get(), FALSE};
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Shared", &attributes));
    EXPECT_EQ(ListOf(u"C:\\Shared"),
              (std::vector<Entry>{{ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, kDeleteReadWrite, kEveryone},
                                  {ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE, kDeleteReadWrite, kEveryone}}));
    // A damaged descriptor creates nothing.
    std::vector<BYTE> broken(sizeof(SECURITY_DESCRIPTOR_RELATIVE), 0);
    // The buffer has the size of a header but holds only zeros, which is no valid descriptor.
    SECURITY_ATTRIBUTES bad{sizeof(SECURITY_ATTRIBUTES), broken.data(), FALSE};
    EXPECT_FALSE(CreateDirectoryW(u"C:\\Broken", &bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
    // Looks at the disk itself, since a folder made first and refused afterwards would be left
    // there without its list.
    EXPECT_FALSE(std::filesystem::exists(zq::MapWindowsPath(u"C:\\Broken")));
}

} // namespace
