/*
 * Checks the Windows-style file calls by return value, last error and the bytes left on disk. The
 * fixture holds a scratch system root for the length of a test and makes C:\work in it before the
 * body runs. Test files are mostly planted and read back on the host through MapWindowsPath, so
 * the file calls are not the only witness of their own work. Last error belongs to the thread and
 * later calls may overwrite it, so it has to be read straight after the call it describes. Several
 * tests run their steps in sequence on one file, where an earlier step's result is the next one's
 * starting point.
 */
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

class FileApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemRoot();
        // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
        ASSERT_TRUE(CreateDirectoryW(u"C:\\work", nullptr));
    }
    // Writes on the host side without CreateFileW, so no handle stays open on the file and no
    // attributes are asked for.
    static void Put(const char16_t* path, const std::string& bytes)
    {
        test::WriteFileBytes(MapWindowsPath(path), bytes);
    }
    static std::string Get(const char16_t* path) { return test::ReadFileBytes(MapWindowsPath(path)); }
    // The caller owns the returned handle and must close it, or its share mode goes on limiting
    // later opens of the same path.
    static HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition,
                       DWORD attrs = FILE_ATTRIBUTE_NORMAL)
    {
        return CreateFileW(path, access, share, nullptr, disposition, attrs, nullptr);
    }
    // As a member it is built before SetUp and destroyed after the test, so C:\work has its root
    // from the first call to the last.
    test::ScopedSystemRoot root_;
};

struct DispositionCase {
    const char* name;
    bool exists;
    DWORD disposition;
    bool opens;
    // Compared on success too: the two "always" dispositions open an existing file and still
    // report ERROR_ALREADY_EXISTS.
    DWORD lastError;
    const char* contentAfter; // null: the file does not exist afterwards
};

TEST_F(FileApi, DispositionsOnExistingAndMissingFiles)
{
    const DispositionCase cases[] = {
        {"create-new on missing", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"create-new on existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {"create-always on missing", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {"create-always on existing", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"open-existing on missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open-existing on existing", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {"open-always on missing", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"open-always on existing", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate-existing on missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate-existing on existing", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
        {"unknown disposition", true, 9, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is ignored because the file may not be there; what matters is that a row does
        // not inherit the previous row's file.
        DeleteFileW(u"C:\\work\\f.txt");
        if (c.exists)
            Put(u"C:\\work\\f.txt", "old");
        // A stale value is planted so that the ERROR_SUCCESS rows prove that a successful open
        // resets the last error instead of leaving it alone.
        SetLastError(12345);
        HANDLE h = Open(u"C:\\work\\f.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // Read before the close and the lookups below, which may set an error of their own.
        EXPECT_EQ(GetLastError(), c.lastError);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        bool exists = fs::exists(MapWindowsPath(u"C:\\work\\f.txt"));
        // Fatal, because a file found where contentAfter is null would lead the comparison below
        // to use a null pointer as a string.
        ASSERT_EQ(exists, c.contentAfter != nullptr);
        if (exists) {
            EXPECT_EQ(Get(u"C:\\work\\f.txt"), c.contentAfter);
        }
    }
}

// Opening always and creating always take a file that another opener made
// or removed between the look and the open: every opener of a missing file
// started at once gets a handle, none sees "the file exists".
TEST_F(FileApi, OpenersRacingOverAMissingFileAllOpenIt)
{
    constexpr int kOpeners = 8;
    // The outcome depends on timing, so the race is repeated: 2 dispositions, 150 rounds and 8
    // openers make 2400 opens.
    constexpr int kRounds = 150;
    for (const DWORD disposition : {DWORD{OPEN_ALWAYS}, DWORD{CREATE_ALWAYS}}) {
        SCOPED_TRACE(disposition == OPEN_ALWAYS ? "open-always" : "create-always");
        for (int round = 0; round < kRounds; ++round) {
            DeleteFileW(u"C:\\work\\race.txt");
            // A latch counts down once and cannot be reset, so a round needs a new one.
            std::latch start(kOpeners);
            // A thread writes only the element of its own index, so the vector needs no lock; it
            // is read after the joins.
            std::vector<DWORD> errors(kOpeners, ERROR_SUCCESS);
            std::vector<std::thread> openers;
            for (int i = 0; i < kOpeners; ++i) {
                // The index is copied because the loop goes on changing it; the rest is taken by
                // reference, which holds because the joins come before those variables leave
                // scope.
                openers.emplace_back([&, i] {
                    start.arrive_and_wait();
                    // Everything is shared so that overlapping handles cannot fail with a sharing
                    // violation, which would hide the race under test.
                    HANDLE h = Open(u"C:\\work\\race.txt", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition);
                    // The last error must be fetched on the thread that made the call; the main
                    // thread would see its own.
                    if (h == INVALID_HANDLE_VALUE)
                        errors[i] = GetLastError();
                    else
                        CloseHandle(h);
                });
            }
            for (auto& opener : openers)
                opener.join();
            for (int i = 0; i < kOpeners; ++i)
                ASSERT_EQ(errors[i], static_cast<DWORD>(ERROR_SUCCESS)) << "round " << round << ", opener " << i;
        }
    }
}

// A missing parent folder gives ERROR_PATH_NOT_FOUND, unlike a missing file in an existing folder,
// which gives ERROR_FILE_NOT_FOUND.
TEST_F(FileApi, MissingFolderIsPathNotFoundAndTruncateNeedsWriteAccess)
{
    SetLastError(0);
    EXPECT_EQ(Open(u"C:\\nowhere\\f.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    Put(u"C:\\work\\t.txt", "keep");
    // The refusal has to come before the file is touched, so its content is compared afterwards.
    EXPECT_EQ(Open(u"C:\\work\\t.txt", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Get(u"C:\\work\\t.txt"), "keep");
    EXPECT_EQ(Open(u"", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    // An ordinary open of a folder is denied; Windows asks for FILE_FLAG_BACKUP_SEMANTICS to open
    // one.
    EXPECT_EQ(Open(u"C:\\work", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The check runs both ways: the second access must be allowed by the first handle's share mode,
// and the first access by the second's. In the second row the first opener shares only reading, so
// the second's GENERIC_WRITE fails.
struct ShareCase {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
};

TEST_F(FileApi, ShareModesBetweenHandles)
{
    const ShareCase cases[] = {
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false}, // the second must share write
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {0, 0, GENERIC_READ, FILE_SHARE_READ, true}, // a handle without data access blocks no one
    };
    Put(u"C:\\work\\s.txt", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then "
                                        << c.secondAccess << "/" << c.secondShare);
        HANDLE first = Open(u"C:\\work\\s.txt", c.firstAccess, c.firstShare, OPEN_EXISTING);
        // Fatal, since without a first handle the second open would have nothing to conflict with.
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(u"C:\\work\\s.txt", c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second == INVALID_HANDLE_VALUE)
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        else
            CloseHandle(second);
        // Must happen before the next row, whose first open would otherwise be measured against
        // this handle as well.
        CloseHandle(first);
    }
    // Once the handle is closed, the file is free again.
    HANDLE h = Open(u"C:\\work\\s.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
    // Asking to write while sharing nothing conflicts with any data handle still open, so success
    // shows that the rows left none behind.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// Deleting and renaming count as delete access, so an open handle blocks both unless it was opened
// with FILE_SHARE_DELETE.
TEST_F(FileApi, DeleteAndMoveRespectShareDelete)
{
    Put(u"C:\\work\\d.txt", "x");
    HANDLE h = Open(u"C:\\work\\d.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(DeleteFileW(u"C:\\work\\d.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExW(u"C:\\work\\d.txt", u"C:\\work\\e.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    h = Open(u"C:\\work\\d.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    // The delete succeeds while the handle is open; the file is looked for only after the close,
    // since Windows may keep the name until the last handle goes.
    EXPECT_TRUE(DeleteFileW(u"C:\\work\\d.txt"));
    CloseHandle(h);
    EXPECT_FALSE(fs::exists(MapWindowsPath(u"C:\\work\\d.txt")));
}

TEST_F(FileApi, ReadWriteSeekAndSize)
{
    HANDLE h = Open(u"C:\\work\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);
    // Five back from the end of 11 bytes is offset 6, where "world" starts.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    char buf[16] = {};
    // Asks for 16 bytes with 5 left: a short read is a success, and n tells how much of buf is
    // valid.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)); // end of file: success, nothing read
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
    // Cuts the file at the current position, which the seek above put at 5, so "hello" remains.
    EXPECT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 5);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(Get(u"C:\\work\\rw.bin"), "hello");

    h = Open(u"C:\\work\\rw.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // Access is fixed when the handle is opened: this one was opened for reading only, so the
    // write is refused although the file itself is writable.
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);
    // A made-up handle value, expected to match no open handle.
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7770), buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Both handles refer to one open file with one position. Reading 'a' through the original moves it
// to 1, so the duplicate reads 'b'; with a position of its own it would read 'a'.
TEST_F(FileApi, DuplicatedHandleSharesThePositionAndOutlivesTheOriginal)
{
    Put(u"C:\\work\\dup.txt", "abcdef");
    HANDLE h = Open(u"C:\\work\\dup.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    HANDLE dup = nullptr;
    // With DUPLICATE_SAME_ACCESS the access argument is ignored, hence the 0.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS));
    char c = 0;
    DWORD n = 0;
    ReadFile(h, &c, 1, &n, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(ReadFile(dup, &c, 1, &n, nullptr));
    EXPECT_EQ(c, 'b');
    CloseHandle(dup);
}

TEST_F(FileApi, AttributesAreKeptOnTheFileAndGuardReadOnlyFiles)
{
    HANDLE h = Open(u"C:\\work\\a.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Creating a file adds the archive attribute to those asked for.
    EXPECT_EQ(GetFileAttributesW(u"C:\\work\\a.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    // A hidden file is not replaced by a create-always that does not ask for hidden.
    EXPECT_EQ(Open(u"C:\\work\\a.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Setting attributes replaces the whole set: hidden and archive are gone afterwards, and only
    // read-only is left.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\a.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\work\\a.txt"), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Open(u"C:\\work\\a.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileW(u"C:\\work\\a.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Read-only has to be lifted first, or the delete below would be refused like the one above.
    // FILE_ATTRIBUTE_NORMAL stands for no other attribute being set.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\work\\a.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"C:\\work\\a.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(u"C:\\work\\a.txt"));

    EXPECT_EQ(GetFileAttributesW(u"C:\\work"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"C:\\work\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(u"C:\\none\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileApi, DeleteOnCloseRemovesTheFileWithTheLastHandle)
{
    HANDLE h = Open(u"C:\\work\\tmp.txt", GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(PathFileExistsW(u"C:\\work\\tmp.txt"));
    CloseHandle(h);
    EXPECT_FALSE(PathFileExistsW(u"C:\\work\\tmp.txt"));
}

TEST_F(FileApi, FileTimesRoundTrip)
{
    HANDLE h = Open(u"C:\\work\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    // The four halves all differ, so swapped halves or swapped times would show up in the
    // comparisons.
    FILETIME created{0x11112222, 0x01D00000}, written{0x33334444, 0x01D10000};
    // A null pointer leaves that time as it is; the access time is therefore read back but not
    // compared.
    ASSERT_TRUE(SetFileTime(h, &created, nullptr, &written));
    FILETIME c{}, a{}, w{};
    ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
    CloseHandle(h);
    EXPECT_EQ(c.dwHighDateTime, created.dwHighDateTime);
    EXPECT_EQ(c.dwLowDateTime, created.dwLowDateTime);
    EXPECT_EQ(w.dwHighDateTime, written.dwHighDateTime);
    EXPECT_EQ(w.dwLowDateTime, written.dwLowDateTime);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Asked by path after the close, which shows that the time was stored with the file and not
    // just with the handle.
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\work\\t.txt", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(data.nFileSizeLow, 0u);
}

TEST_F(FileApi, MoveCopyAndReplace)
{
    Put(u"C:\\work\\a.txt", "A");
    Put(u"C:\\work\\b.txt", "B");
    // Without the replace flag an existing target stops the move with ERROR_ALREADY_EXISTS,
    // whereas the copy further down reports ERROR_FILE_EXISTS for the same situation.
    EXPECT_FALSE(MoveFileExW(u"C:\\work\\a.txt", u"C:\\work\\b.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(
        MoveFileExW(u"C:\\work\\a.txt", u"C:\\work\\b.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Get(u"C:\\work\\b.txt"), "A");
    EXPECT_FALSE(PathFileExistsW(u"C:\\work\\a.txt"));
    EXPECT_FALSE(MoveFileW(u"C:\\work\\missing", u"C:\\work\\x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The last argument means "fail if the target exists", so TRUE works once and is refused the
    // second time.
    EXPECT_TRUE(CopyFileW(u"C:\\work\\b.txt", u"C:\\work\\c.txt", TRUE));
    EXPECT_FALSE(CopyFileW(u"C:\\work\\b.txt", u"C:\\work\\c.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // c.txt still holds "A" from the first copy, so new bytes in the source are what prove that
    // the overwrite took place.
    Put(u"C:\\work\\b.txt", "B2");
    EXPECT_TRUE(CopyFileW(u"C:\\work\\b.txt", u"C:\\work\\c.txt", FALSE));
    EXPECT_EQ(Get(u"C:\\work\\c.txt"), "B2");
}

TEST_F(FileApi, DelayUntilRebootIsRecordedNotPerformed)
{
    Put(u"C:\\work\\old.txt", "x");
    // A null target asks for a deletion at the next start, and is recorded with an empty target
    // string.
    ASSERT_TRUE(MoveFileExW(u"C:\\work\\old.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExW(u"C:\\work\\old.txt", u"C:\\work\\new.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(Get(u"C:\\work\\old.txt"), "x");
    EXPECT_FALSE(PathFileExistsW(u"C:\\work\\new.txt"));
    auto ops = PendingFileOperations();
    // Fatal, because the entries are indexed below; they are expected in the order they were asked
    // for.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].source, u"C:\\work\\old.txt");
    EXPECT_EQ(ops[0].target, u"");
    EXPECT_EQ(ops[1].target, u"C:\\work\\new.txt");
    // Delaying cannot be combined with permission to copy; the refused call must not add an entry,
    // so the count stays at 2.
    EXPECT_FALSE(MoveFileExW(u"C:\\work\\old.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(PendingFileOperations().size(), 2u);
}

TEST_F(FileApi, DirectoriesCreateAndRemove)
{
    EXPECT_FALSE(CreateDirectoryW(u"C:\\work", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last level is created: x does not exist yet, so asking for x\y fails.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\work\\x\\y", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(CreateDirectoryW(u"C:\\work\\x", nullptr));
    Put(u"C:\\work\\x\\f", "1");
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\work\\x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // Removing a file as if it were a folder gives ERROR_DIRECTORY and leaves the file, which the
    // DeleteFileW below relies on.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\work\\x\\f"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFileW(u"C:\\work\\x\\f"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\work\\x"));
}

// Returns the matching names in the order the search gives them, or an empty list if it cannot
// start. The error is written only in that second case, so a caller's variable otherwise keeps its
// value.
std::vector<std::u16string> FindAll(const char16_t* pattern, DWORD* error = nullptr)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return names;
    }
    // FindFirstFileW has already filled data with the first match, so it is stored before asking
    // for the next.
    do
        names.push_back(data.cFileName);
    while (FindNextFileW(h, &data));
    // Tells a search that ran to its end from one that broke off, and must be read before
    // FindClose. EXPECT is used because gtest's ASSERT macros do not compile in a function that
    // returns a value.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(FileApi, FindMatchesWildcardsCaseInsensitively)
{
    Put(u"C:\\work\\Alpha.TXT", "1");
    Put(u"C:\\work\\beta.txt", "22");
    Put(u"C:\\work\\gamma", "333");
    CreateDirectoryW(u"C:\\work\\sub", nullptr);
    using V = std::vector<std::u16string>;
    // The pattern *.* also takes names without a dot, such as gamma and sub. The comparison fixes
    // the order too: the two dot entries, then the names sorted.
    EXPECT_EQ(FindAll(u"C:\\work\\*.*"), (V{u".", u"..", u"Alpha.TXT", u"beta.txt", u"gamma", u"sub"}));
    EXPECT_EQ(FindAll(u"C:\\work\\*.txt"), (V{u"Alpha.TXT", u"beta.txt"}));
    EXPECT_EQ(FindAll(u"C:\\work\\?eta.*"), (V{u"beta.txt"}));
    // Folder and file are matched whatever their case, but the name comes back as it is stored on
    // disk.
    EXPECT_EQ(FindAll(u"c:\\WORK\\GAMMA"), (V{u"gamma"}));
    DWORD error = 0;
    EXPECT_TRUE(FindAll(u"C:\\work\\*.doc", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(FindAll(u"C:\\nowhere\\*", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(u"C:\\work\\beta.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    // The file was planted on the host, so it lacks the archive attribute that CreateFileW gives a
    // new file.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    FindClose(h);
}

TEST_F(FileApi, TempPathFollowsTheThreadUserAndIsCreated)
{
    WCHAR buf[MAX_PATH] = {};
    {
        // The thread acts as alice only inside this block; buf lives on, and the calls below use
        // her folder as a plain path.
        ScopedThreadUser user(u"alice");
        DWORD n = GetTempPathW(MAX_PATH, buf);
        EXPECT_EQ(std::u16string(buf, n), u"C:\\Users\\alice\\AppData\\Local\\Temp\\");
        EXPECT_TRUE(fs::is_directory(MapWindowsPath(buf)));
        WCHAR small[5] = {};
        // A buffer that is too small yields the size needed with the terminator, n + 1, whereas
        // success yields the length without it.
        EXPECT_EQ(GetTempPathW(5, small), n + 1);
    }
    WCHAR name[MAX_PATH] = {};
    // Only the first three characters of the prefix are used, so ZQXYZ becomes ZQX. A zero number
    // lets the call choose one and create the file.
    UINT unique = GetTempFileNameW(buf, u"ZQXYZ", 0, name);
    ASSERT_NE(unique, 0u);
    std::u16string made(name);
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test.
    EXPECT_EQ(made.rfind(std::u16string(buf) + u"ZQX", 0), 0u);
    EXPECT_EQ(made.substr(made.size() - 4), u".TMP");
    EXPECT_TRUE(PathFileExistsW(name));
    WCHAR second[MAX_PATH] = {};
    EXPECT_NE(GetTempFileNameW(buf, u"ZQX", 0, second), 0u);
    EXPECT_NE(std::u16string(second), made);
    // A number given by the caller is written into the name in hexadecimal and returned as it is;
    // no file is created or looked for.
    EXPECT_EQ(GetTempFileNameW(buf, u"ab", 0x1A2B, second), 0x1A2Bu);
    EXPECT_EQ(std::u16string(second), std::u16string(buf) + u"ab1A2B.TMP");
    EXPECT_FALSE(PathFileExistsW(second));
    EXPECT_EQ(GetTempFileNameW(u"C:\\nowhere", u"ab", 0, second), 0u);
}

TEST_F(FileApi, FullPathNameResolvesDots)
{
    WCHAR buf[MAX_PATH];
    LPWSTR part = nullptr;
    // The single dot drops out and ".." cancels b, leaving C:\a\c.txt; part points at the file
    // name inside buf.
    DWORD n = GetFullPathNameW(u"C:\\a\\.\\b\\..\\c.txt", MAX_PATH, buf, &part);
    EXPECT_EQ(std::u16string(buf, n), u"C:\\a\\c.txt");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::u16string(part), u"c.txt");
    WCHAR small[4];
    // The path has 10 characters, and with the terminator 11 are needed, which is what a buffer of
    // 4 gets as its answer.
    EXPECT_EQ(GetFullPathNameW(u"C:\\a\\c.txt", 4, small, nullptr), 11u);
}

TEST_F(FileApi, ShellDeleteWithoutRecursionRefusesFullFolders)
{
    CreateDirectoryW(u"C:\\work\\full", nullptr);
    Put(u"C:\\work\\full\\f", "1");
    CreateDirectoryW(u"C:\\work\\empty", nullptr);
    // pFrom is a list of paths ended by an extra null, hence the two added here. The outcome is
    // the returned code, 0 for success, not the last error.
    auto shellDelete = [](const std::u16string& path, FILEOP_FLAGS flags) {
        std::u16string list = path + u'\0' + u'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = list.c_str();
        op.fFlags = flags;
        return SHFileOperationW(&op);
    };
    const FILEOP_FLAGS quiet = FOF_NORECURSION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION | FOF_SILENT;
    // Without recursion a folder that has content is refused as a whole, so the file in it must
    // survive.
    EXPECT_NE(shellDelete(u"C:\\work\\full", quiet), 0);
    EXPECT_TRUE(PathFileExistsW(u"C:\\work\\full\\f"));
    EXPECT_EQ(shellDelete(u"C:\\work\\empty", quiet), 0);
    EXPECT_FALSE(PathFileExistsW(u"C:\\work\\empty"));
    // The flag limits only the descent into folders; a file named directly is still deleted.
    EXPECT_EQ(shellDelete(u"C:\\work\\full\\f", quiet), 0);
    EXPECT_NE(shellDelete(u"C:\\work\\gone", quiet), 0);
    // Fills the folder again, so that the last delete, made without FOF_NORECURSION, has content
    // to remove.
    Put(u"C:\\work\\full\\g", "1");
    EXPECT_EQ(shellDelete(u"C:\\work\\full", FOF_NOCONFIRMATION | FOF_SILENT), 0);
    EXPECT_FALSE(PathFileExistsW(u"C:\\work\\full"));
}

} // namespace
