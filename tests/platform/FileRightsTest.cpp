// Who may write where, asked by every file call that changes something: the
// spool's folders, the machine's own records, the list of administrators,
// the driver folders and another user's profile are written only by
// administrators, whatever the call; the user's own places stay the user's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/FileRights.h"
#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/Ini.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/xml/XmlDocument.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPlainUser[] = "dave";
constexpr char kOriginal[] = "[Guarded]\r\nValue=original\r\n";

// A guarded place: an existing file in it, whose folder takes the new names
// unless the place is that one file alone.
struct Place {
    const char* name;
    std::u16string file; // a host path or a Windows path
    zq::GuardedPlace place;
    bool folderIsGuarded = true;
};

// One way to change a place: true when the call said it succeeded.
struct Call {
    const char* name;
    std::function<bool(const std::u16string& file, const std::u16string& newFile, const std::u16string& outside)> run;
    bool makesANewName = false;
};

bool Opened(HANDLE h)
{
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

std::vector<Call> ChangingCalls()
{
    return {
        {"open for writing",
         [](auto& file, auto&, auto&) {
             return Opened(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
         }},
        {"replace (create always)",
         [](auto& file, auto&, auto&) {
             return Opened(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
         }},
        {"empty (truncate existing)",
         [](auto& file, auto&, auto&) {
             return Opened(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr));
         }},
        {"create a new file",
         [](auto&, auto& newFile, auto&) {
             return Opened(CreateFileW(newFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
         },
         true},
        {"delete on close",
         [](auto& file, auto&, auto&) {
             return Opened(CreateFileW(file.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_DELETE_ON_CLOSE, nullptr));
         }},
        {"copy onto", [](auto& file, auto&, auto& outside) { return CopyFileW(outside.c_str(), file.c_str(), FALSE); }},
        {"copy in as new",
         [](auto&, auto& newFile, auto& outside) { return CopyFileW(outside.c_str(), newFile.c_str(), TRUE); }, true},
        {"move onto",
         [](auto& file, auto&, auto& outside) {
             return MoveFileExW(outside.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
         }},
        {"move away", [](auto& file, auto& newFile, auto&) { return MoveFileExW(file.c_str(), newFile.c_str(), 0); }},
        {"delete", [](auto& file, auto&, auto&) { return DeleteFileW(file.c_str()); }},
        {"shell delete",
         [](auto& file, auto&, auto&) {
             std::u16string list = file + u'\0';
             SHFILEOPSTRUCTW op{};
             op.wFunc = FO_DELETE;
             op.pFrom = list.c_str();
             op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
             const int rc = SHFileOperationW(&op);
             SetLastError(static_cast<DWORD>(rc));
             return rc == 0;
         }},
        {"make a folder", [](auto&, auto& newFile, auto&) { return CreateDirectoryW(newFile.c_str(), nullptr); }, true},
        {"set attributes",
         [](auto& file, auto&, auto&) { return SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN); }},
        {"profile writer",
         [](auto& file, auto&, auto&) {
             return WritePrivateProfileStringW(u"Guarded", u"Value", u"changed", file.c_str());
         }},
        {"profile writer, new file",
         [](auto&, auto& newFile, auto&) {
             return WritePrivateProfileStringW(u"Guarded", u"Value", u"changed", newFile.c_str());
         },
         true},
    };
}

class FileRightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine = zq::SystemRoot();
        spoolJob = machine / ".machine" / "spool" / "Page" / "1.spl";
    }

    std::vector<Place> Places() const
    {
        auto host = [](const fs::path& p) { return p.u16string(); };
        return {
            {"a job's spool file", host(spoolJob), zq::GuardedPlace::Spool},
            {"the registry database", host(machine / ".machine" / "registry.db"), zq::GuardedPlace::MachineRecords},
            {"a security record", host(machine / ".machine" / "security" / "guarded.sd"),
             zq::GuardedPlace::MachineRecords},
            {"a lock", host(machine / ".machine" / "locks" / "guarded.lock"), zq::GuardedPlace::MachineRecords},
            {"the pending operations", host(machine / ".machine" / "pending-file-operations"),
             zq::GuardedPlace::MachineRecords},
            {"the list of administrators", host(machine / "admins"), zq::GuardedPlace::AdministratorList, false},
            {"a driver file", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQDRV.INI",
             zq::GuardedPlace::DriverFolder},
            {"a colour profile", u"C:\\Windows\\System32\\spool\\drivers\\color\\guarded.icc",
             zq::GuardedPlace::DriverFolder},
            {"another user's profile", u"C:\\Users\\bob\\AppData\\Roaming\\notes.ini", zq::GuardedPlace::OtherProfile},
        };
    }

    // Puts each place back as it was before a row: its file with the
    // original bytes, no new name beside it, the outside file there.
    void Reset(const Place& place, const std::u16string& newFile)
    {
        std::error_code ec;
        const fs::path file = zq::HostPathOf(place.file.c_str());
        fs::create_directories(file.parent_path(), ec);
        fs::remove_all(zq::HostPathOf(newFile.c_str()), ec);
        fs::remove(file, ec);
        zq::test::WriteFileBytes(file, kOriginal);
        zq::test::WriteFileBytes(zq::HostPathOf(outside.c_str()), "outside\r\n");
    }

    static std::u16string NewFileBeside(const std::u16string& file)
    {
        return file.substr(0, file.find_last_of(u"\\/") + 1) + u"guarded-new.ini";
    }

    zq::test::ScopedSystemRoot root;
    fs::path machine;
    fs::path spoolJob;
    std::u16string outside = u"C:\\Users\\dave\\outside.ini";
};

// A plain user is refused by every call, with ERROR_ACCESS_DENIED, and the
// place is left as it was: the file byte for byte, no new name in its folder,
// what was to be moved onto it still where it was.
TEST_F(FileRightsTest, APlainUserChangesNoGuardedPlaceThroughAnyCall)
{
    const zq::ScopedThreadUser dave(zq::Utf8ToWide(kPlainUser));
    ASSERT_FALSE(zq::IsCurrentUserAdministrator());
    for (const Place& place : Places()) {
        for (const Call& call : ChangingCalls()) {
            if (call.makesANewName && !place.folderIsGuarded)
                continue;
            SCOPED_TRACE(std::string(call.name) + " on " + place.name);
            const std::u16string newFile = NewFileBeside(place.file);
            Reset(place, newFile);
            EXPECT_EQ(zq::GuardedPlaceOf(zq::HostPathOf(place.file.c_str()), zq::WriteReach::Entry), place.place);
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(call.run(place.file, newFile, outside));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            const fs::path file = zq::HostPathOf(place.file.c_str());
            ASSERT_TRUE(fs::is_regular_file(file));
            EXPECT_EQ(zq::test::ReadFileBytes(file), kOriginal);
            EXPECT_EQ(GetFileAttributesW(place.file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
            EXPECT_FALSE(fs::exists(zq::HostPathOf(newFile.c_str())));
            EXPECT_TRUE(fs::exists(zq::HostPathOf(outside.c_str())));
        }
    }
}

// An administrator's calls go through in the same places, the same rows.
TEST_F(FileRightsTest, AnAdministratorChangesEveryGuardedPlace)
{
    for (const char16_t* administrator : {u"root", u"SYSTEM"}) {
        const zq::ScopedThreadUser admin(administrator);
        for (const Place& place : Places()) {
            for (const Call& call : ChangingCalls()) {
                if (call.makesANewName && !place.folderIsGuarded)
                    continue;
                SCOPED_TRACE(std::string(call.name) + " on " + place.name + " as " + zq::WideToUtf8(administrator));
                const std::u16string newFile = NewFileBeside(place.file);
                Reset(place, newFile);
                EXPECT_TRUE(call.run(place.file, newFile, outside)) << GetLastError();
            }
        }
    }
}

// A name the administrators list is an administrator's too: the list itself
// is what gives the right, and only those it names change it. Where there is
// no list, a plain user does not start one.
TEST_F(FileRightsTest, OnlyTheAdministratorsWriteTheListOfAdministrators)
{
    const std::u16string admins = (machine / "admins").u16string();
    {
        const zq::ScopedThreadUser carol(u"carol");
        EXPECT_FALSE(Opened(CreateFileW(admins.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(WritePrivateProfileStringW(u"Guarded", u"Value", u"carol", admins.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        zq::test::WriteFileBytes(zq::MapWindowsPath(u"C:\\Users\\carol\\list.txt"), "carol\n");
        EXPECT_FALSE(CopyFileW(u"C:\\Users\\carol\\list.txt", admins.c_str(), FALSE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(fs::exists(machine / "admins"));
    }
    zq::test::WriteFileBytes(machine / "admins", std::string(kPlainUser) + "\n");
    const zq::ScopedThreadUser dave(zq::Utf8ToWide(kPlainUser));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Guarded", u"Value", u"changed", admins.c_str())) << GetLastError();
    const zq::ScopedThreadUser carol(u"carol");
    EXPECT_FALSE(DeleteFileW(admins.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(fs::exists(machine / "admins"));
}

// A link is no way around the rule: what a call writes through a link is
// where the link leads, and a folder that holds guarded places is not moved
// or removed with them. The user's own link is still the user's to remove.
TEST_F(FileRightsTest, LinksAndFoldersOnTheWayLeadToTheGuardedPlace)
{
    const zq::ScopedThreadUser dave(zq::Utf8ToWide(kPlainUser));
    fs::create_directories(spoolJob.parent_path());
    zq::test::WriteFileBytes(spoolJob, kOriginal);
    const fs::path own = zq::MapWindowsPath(u"C:\\Users\\dave");
    fs::create_directories(own);
    fs::create_symlink(spoolJob, own / "job.spl");
    fs::create_directory_symlink(spoolJob.parent_path(), own / "spool");
    fs::create_symlink(spoolJob.parent_path() / "9.spl", own / "next.spl"); // leads nowhere yet
    zq::test::WriteFileBytes(own / "mine.txt", "mine\r\n");

    const std::u16string job = u"C:\\Users\\dave\\job.spl";
    EXPECT_FALSE(Opened(CreateFileW(job.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
    EXPECT_FALSE(CopyFileW(u"C:\\Users\\dave\\mine.txt", job.c_str(), FALSE));
    EXPECT_FALSE(SetFileAttributesW(job.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(CopyFileW(u"C:\\Users\\dave\\mine.txt", u"C:\\Users\\dave\\next.spl", FALSE));
    EXPECT_FALSE(
        Opened(CreateFileW(u"C:\\Users\\dave\\spool\\2.spl", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
    EXPECT_FALSE(
        MoveFileExW(u"C:\\Users\\dave\\mine.txt", u"C:\\Users\\dave\\spool\\1.spl", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(zq::test::ReadFileBytes(spoolJob), kOriginal);
    EXPECT_FALSE(fs::exists(spoolJob.parent_path() / "2.spl"));
    EXPECT_FALSE(fs::exists(spoolJob.parent_path() / "9.spl"));

    for (const char16_t* holder : {u"C:\\Windows\\System32\\spool", u"C:\\Windows", u"C:\\Users"}) {
        SCOPED_TRACE(zq::WideToUtf8(holder));
        EXPECT_FALSE(MoveFileExW(holder, u"C:\\Users\\dave\\moved", 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_TRUE(zq::IsExistingFolder(holder));
    }
    EXPECT_TRUE(DeleteFileW(job.c_str())) << GetLastError();
    EXPECT_EQ(zq::test::ReadFileBytes(spoolJob), kOriginal);
}

// What is the user's own, or everyone's, stays writable to a plain user:
// the own profile and temporary folder, the shared profile, the common
// application data, the Windows folder's other places and the host outside
// the root.
TEST_F(FileRightsTest, APlainUsersOwnPlacesStayWritable)
{
    const zq::ScopedThreadUser dave(zq::Utf8ToWide(kPlainUser));
    WCHAR temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    zq::test::ScopedTempDir host;
    const std::u16string places[] = {
        std::u16string(temp) + u"own.tmp",
        u"C:\\Users\\dave\\AppData\\Roaming\\own.ini",
        u"C:\\Users\\DAVE\\Documents\\own.txt",
        u"C:\\Users\\Public\\Documents\\shared.txt",
        u"C:\\ProgramData\\ORVIX\\PRINTER\\trace.log",
        u"C:\\Windows\\System32\\spool\\PRINTERS\\page.tmp",
        (host.path() / "out.txt").u16string(),
    };
    for (const std::u16string& file : places) {
        SCOPED_TRACE(zq::WideToUtf8(file));
        fs::create_directories(zq::HostPathOf(file.c_str()).parent_path());
        EXPECT_TRUE(Opened(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)))
            << GetLastError();
        EXPECT_TRUE(WritePrivateProfileStringW(u"Own", u"Value", u"1", file.c_str())) << GetLastError();
        EXPECT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_ARCHIVE)) << GetLastError();
        EXPECT_TRUE(DeleteFileW(file.c_str())) << GetLastError();
    }
}

// A list that grants nobody anything, set on a guarded place, would lock the
// administrators and the spooler out of it as surely as deleting it: a plain
// user sets no list there, by either call, and what the administrators open
// stays open to them. The user's own file takes the user's list.
TEST_F(FileRightsTest, APlainUserSetsNoAccessListOnAGuardedPlace)
{
    PSECURITY_DESCRIPTOR nobody = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:P", SDDL_REVISION_1, &nobody, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL emptyList = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(nobody, &present, &emptyList, &defaulted));
    ASSERT_TRUE(present);
    ASSERT_NE(emptyList, nullptr);
    const std::u16string own = u"C:\\Users\\dave\\own.txt";
    zq::test::WriteFileBytes(zq::MapWindowsPath(own), "mine\r\n");
    {
        const zq::ScopedThreadUser dave(zq::Utf8ToWide(kPlainUser));
        for (const Place& place : Places()) {
            SCOPED_TRACE(place.name);
            Reset(place, NewFileBeside(place.file));
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(SetFileSecurityW(place.file.c_str(), DACL_SECURITY_INFORMATION, nobody));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            std::u16string name = place.file;
            EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, emptyList, nullptr),
                      static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        EXPECT_TRUE(SetFileSecurityW(own.c_str(), DACL_SECURITY_INFORMATION, nobody)) << GetLastError();
    }
    for (const char16_t* administrator : {u"root", u"SYSTEM"}) {
        const zq::ScopedThreadUser admin(administrator);
        for (const Place& place : Places()) {
            SCOPED_TRACE(std::string(place.name) + " as " + zq::WideToUtf8(administrator));
            EXPECT_TRUE(Opened(
                CreateFileW(place.file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)))
                << GetLastError();
        }
    }
    const zq::ScopedThreadUser admin(u"root");
    const std::u16string job = Places().front().file;
    EXPECT_TRUE(SetFileSecurityW(job.c_str(), DACL_SECURITY_INFORMATION, nobody)) << GetLastError();
    LocalFree(nobody);
}

// The document object's save writes its file through a temporary beside it
// renamed into place: a plain user's save neither replaces a guarded file nor
// leaves a new name (the temporary included) in a guarded folder. An
// administrator's save and the user's own go through.
TEST_F(FileRightsTest, APlainUsersXmlSaveWritesNoGuardedPlace)
{
    zq::xml::XmlDocument document;
    ASSERT_TRUE(document.loadXml(u"<settings><value>dave's</value></settings>"));
    const auto namesBeside = [](const std::u16string& file) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(zq::HostPathOf(file.c_str()).parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    {
        const zq::ScopedThreadUser dave(zq::Utf8ToWide(kPlainUser));
        for (const Place& place : Places()) {
            SCOPED_TRACE(place.name);
            const std::u16string newFile = NewFileBeside(place.file);
            Reset(place, newFile);
            const std::vector<std::string> before = namesBeside(place.file);
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(document.save(place.file));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(zq::test::ReadFileBytes(zq::HostPathOf(place.file.c_str())), kOriginal);
            if (place.folderIsGuarded) {
                EXPECT_FALSE(document.save(newFile));
            }
            EXPECT_EQ(namesBeside(place.file), before);
        }
        const std::u16string own = u"C:\\Users\\dave\\settings.xml";
        fs::create_directories(zq::MapWindowsPath(own).parent_path());
        EXPECT_TRUE(document.save(own));
        EXPECT_NE(zq::test::ReadFileBytes(zq::MapWindowsPath(own)).find("dave's"), std::string::npos);
    }
    const zq::ScopedThreadUser admin(u"root");
    for (const Place& place : Places()) {
        SCOPED_TRACE(place.name);
        Reset(place, NewFileBeside(place.file));
        EXPECT_TRUE(document.save(place.file));
        EXPECT_NE(zq::test::ReadFileBytes(zq::HostPathOf(place.file.c_str())).find("dave's"), std::string::npos);
    }
}

// Waiting operations are among the machine's records, carried out as the
// machine itself at its next start: only an administrator leaves one.
TEST_F(FileRightsTest, OnlyAnAdministratorLeavesAnOperationForTheRestart)
{
    zq::test::WriteFileBytes(zq::MapWindowsPath(u"C:\\Users\\dave\\old.txt"), "old\r\n");
    {
        const zq::ScopedThreadUser dave(zq::Utf8ToWide(kPlainUser));
        EXPECT_FALSE(MoveFileExW(u"C:\\Users\\dave\\old.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_TRUE(zq::PendingFileOperations().empty());
    }
    const zq::ScopedThreadUser admin(u"root");
    EXPECT_TRUE(MoveFileExW(u"C:\\Users\\dave\\old.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(zq::PendingFileOperations().size(), 1u);
}

} // namespace
