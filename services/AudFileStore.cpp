/*
 * Keeps the settings store in one data file that is read whole into a handle when a key is opened
 * and written back whole when it is closed. OpenKey takes a named mutex that stays with the handle
 * until CloseKey, so other openers wait as long as a handle lives. QueryValue and SetValue touch
 * only the copy in memory, and CloseKey writes the file only when that copy was changed. Data that
 * fails the soundness test is replaced from the backup file, or the store is cleaned when the
 * backup is no better. When the data file cannot be opened after all retries, a time stamp in the
 * user's registry blocks further attempts for a day.
 */
#include "services/AudFileStore.h"

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/StoreWriteGate.h"
#include "platform/Synch.h"
#include "platform/Time.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AudSecurityAttributes.h"
#include "services/FileHandle.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace AUDF {
namespace {

constexpr DWORD kMutexWaitMs = 100000;
// The predefined current-configuration root, refused like the other roots.
const HKEY kCurrentConfigRoot = ZQ_PREDEFINED_HKEY(0x80000005);
constexpr int kDataFileAttempts = 20;
constexpr int kBackupFileAttempts = 5;
constexpr int kAttemptsWithoutGuard = 2;
constexpr DWORD kRetryStepMs = 10;
constexpr int kCloseAttempts = 20;
// The union of KEY_READ (0x20019) and KEY_WRITE (0x20006).
constexpr DWORD kAccessReadWriteMask = 0x2001F;
constexpr std::int64_t kGuardSeconds = 86400;
constexpr int kLogRingSize = 10;
// Counts the terminator. A line that does not fit is dropped whole, since WriteStoreLog returns
// when formatting fails.
constexpr std::size_t kLogLineChars = 128;

constexpr WCHAR kGuardValue[] = u"DFOF";
constexpr WCHAR kLogSwitchValue[] = u"LogOutput";
constexpr WCHAR kLogSection[] = u"ZQAUDFLog";
constexpr WCHAR kLogCounterKey[] = u"CurrentNum";

// Serves two checks: which message a refused root gets in OpenKey, and the refusal of a root
// passed where a store handle belongs.
bool IsPredefinedRoot(HKEY root)
{
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_USERS ||
           root == kCurrentConfigRoot;
}

// Checks each field by itself, so 31 February passes; a zeroed structure fails on its year.
bool IsValidTime(const SYSTEMTIME& t)
{
    return t.wYear >= 1900 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 && t.wHour <= 23 &&
           t.wMinute <= 59 && t.wSecond <= 59;
}

// Seconds since 1970 on the local calendar, used only for differences. 2 January 1970, 01:00:00
// gives 86400 + 3600 = 90000. A day past the end of its month runs on into the next one.
std::int64_t CalendarSeconds(const SYSTEMTIME& t)
{
    const std::chrono::year_month_day date{std::chrono::year{t.wYear}, std::chrono::month{t.wMonth},
                                           std::chrono::day{t.wDay}};
    const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
    return days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

// Open means no guard or one that has run out, Blocked one less than a day old, and Unreadable one
// that could not be read or compared. Unreadable still lets OpenDataFile try, but with fewer
// attempts.
enum class GuardState { Open, Blocked, Unreadable };

// Reading has a side effect: a guard that does not block is deleted together with its key.
GuardState ReadDailyGuard()
{
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kAudControlKey, 0, KEY_READ, &key);
    SYSTEMTIME stored{};
    // A missing key and a missing value both mean that no guard was set, which is not a read
    // failure.
    bool missing = rc == ERROR_FILE_NOT_FOUND;
    const bool keyExists = rc == ERROR_SUCCESS;
    if (keyExists) {
        DWORD size = sizeof(stored);
        DWORD type = 0;
        rc = RegQueryValueExW(key, kGuardValue, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size);
        RegCloseKey(key);
        missing = rc == ERROR_FILE_NOT_FOUND;
        // A shorter value would leave part of the structure zero, so only the exact size is
        // accepted.
        if (rc == ERROR_SUCCESS && size != sizeof(stored))
            rc = ERROR_INVALID_DATA;
    }
    GuardState state = GuardState::Open;
    if (!missing) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        if (rc != ERROR_SUCCESS || !IsValidTime(stored) || !IsValidTime(now)) {
            state = GuardState::Unreadable;
        } else {
            const std::int64_t elapsed = CalendarSeconds(now) - CalendarSeconds(stored);
            // An age of 3600 seconds blocks and 86400 no longer does. Zero or a negative age, as
            // after the clock was set back, does not block either, so a stamp from the future
            // cannot lock the store for long.
            if (elapsed > 0 && elapsed < kGuardSeconds)
                state = GuardState::Blocked;
        }
    }
    // Only a guard that exists needs removing; every store open passes here.
    if (state != GuardState::Blocked && keyExists)
        RegDeleteKeyW(HKEY_CURRENT_USER, kAudControlKey);
    return state;
}

// Failures are ignored: without a guard the next open simply goes through its retries again.
void WriteDailyGuard()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    if (!IsValidTime(now))
        return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kAudControlKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, kGuardValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&now), sizeof(now));
    RegCloseKey(key);
}

// The buffer must hold MAX_PATH characters. On overflow the text is cut and false returned, so
// callers must stop then, or they would use a truncated path.
bool Append(LPWSTR path, LPCWSTR tail) { return SUCCEEDED(StringCchCatW(path, MAX_PATH, tail)); }

// Builds "<common app data>\ORVIX\PRINTER\<file>", making the folders (the
// PRINTER folder with the store's security). Logs the step that failed.
bool BuildStorePath(LPWSTR path, bool backup, LPSECURITY_ATTRIBUTES security)
{
    if (!GetCommonAppDataFolder(path)) {
        WriteStoreLog(u"Error-Fail to create file name 4.");
        return false;
    }
    if (!Append(path, u"\\ORVIX")) {
        WriteStoreLog(u"Error-Fail to create file name 5.");
        return false;
    }
    // This outer folder gets default security; only the PRINTER folder below gets the store's own.
    if (!zq::IsExistingFolder(path) && !CreateDirectoryW(path, nullptr)) {
        WriteStoreLog(u"Error-Fail to create file name 6.");
        return false;
    }
    if (!Append(path, u"\\PRINTER")) {
        WriteStoreLog(u"Error-Fail to create file name 7.");
        return false;
    }
    if (!zq::IsExistingFolder(path)) {
        if (!CreateDirectoryW(path, security)) {
            WriteStoreLog(u"Error-Fail to create file name 8.");
            return false;
        }
        // Set only on a folder just made; the attributes of an existing one are left alone.
        if (!SetFileAttributesW(path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY)) {
            WriteStoreLog(u"Error-Fail to create file name 9.");
            return false;
        }
    }
    if (!Append(path, u"\\")) {
        WriteStoreLog(backup ? u"Error-Fail to create file name 10." : u"Error-Fail to create file name 11.");
        return false;
    }
    if (!Append(path, backup ? kAudBackupFileName : kAudDataFileName)) {
        WriteStoreLog(backup ? u"Error-Fail to create file name 10." : u"Error-Fail to create file name 11.");
        return false;
    }
    return true;
}

// Compares whole masks, not single bits: KEY_SET_VALUE alone does not count as write access.
bool IsReadWriteAccess(REGSAM access)
{
    return access == KEY_WRITE || access == kAccessReadWriteMask || access == KEY_ALL_ACCESS;
}

// The mask as the data file sees it; 0 for a mask it does not serve.
REGSAM EffectiveAccess(REGSAM access, bool backup)
{
    // The backup is opened for reading whatever the caller asked for.
    if (backup)
        return KEY_READ;
    // Drops extra bits, such as the registry view flags: KEY_READ with 0x100 is 0x20119 and
    // becomes 0x20019, KEY_READ again. KEY_QUERY_VALUE alone stays 1 and is refused below.
    if (access != KEY_ALL_ACCESS)
        access &= kAccessReadWriteMask;
    if (IsReadWriteAccess(access) || access == KEY_READ)
        return access;
    return 0;
}

// The store is the process's to read and write from here until
// ReleaseStoreMutex(): an access under way (see StoreWriteGate.h), begun
// before the wait so that a thread held by stopped stores never holds the
// mutex a put-back needs.
HANDLE AcquireStoreMutex(LPSECURITY_ATTRIBUTES security)
{
    zq::BeginStoreWrite();
    HANDLE mutex = CreateMutexW(security, FALSE, kAudMutexName);
    if (mutex == nullptr) {
        zq::EndStoreWrite();
        WriteStoreLog(u"Error-Fail to create mutex.");
        return nullptr;
    }
    const DWORD wait = WaitForSingleObject(mutex, kMutexWaitMs);
    // An abandoned mutex is owned by this thread all the same; its last holder ended without
    // releasing it. The rename in WriteDataFile and the soundness test in OpenKey cover a write
    // cut short there.
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(mutex);
        zq::EndStoreWrite();
        WriteStoreLog(u"Error-Fail to WaitForSingleObject for a mutex.");
        return nullptr;
    }
    return mutex;
}

HANDLE TryOpenFile(LPCWSTR path, bool readWrite, bool& created, LPSECURITY_ATTRIBUTES security)
{
    // Must be asked before the open, since OPEN_ALWAYS may create the file and hide that it was
    // missing.
    const DWORD existed = GetFileAttributesW(path);
    const DWORD desired = readWrite ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    // Sharing only for reading makes the open fail while another handle can write, which is what
    // the callers' retries wait out. A read-only open does not create the file.
    HANDLE file = CreateFileW(path, desired, FILE_SHARE_READ, security, readWrite ? OPEN_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    created = file != INVALID_HANDLE_VALUE && existed == INVALID_FILE_ATTRIBUTES;
    return file;
}

} // namespace

// The buffer must hold MAX_PATH characters; TRUE asks the shell to create the folder when it is
// missing.
bool GetCommonAppDataFolder(LPWSTR path)
{
    return SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, TRUE) != FALSE;
}

// Undoes one AcquireStoreMutex, ending its store access as well. Null is ignored, so a failed
// acquire is not ended twice. It must run on the thread that acquired the mutex, as Windows lets
// only the owner release it, and so a key must be closed on the thread that opened it.
void ReleaseStoreMutex(HANDLE mutex)
{
    if (mutex == nullptr)
        return;
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    zq::EndStoreWrite();
}

// On success the caller owns both the file and the mutex and must give back each. On null nothing
// stays held. The path buffer must hold MAX_PATH characters.
HANDLE OpenDataFile(REGSAM access, HANDLE* mutex, LPDWORD size, LPWSTR path, bool backup)
{
    if (mutex == nullptr || size == nullptr || path == nullptr)
        return nullptr;
    *mutex = nullptr;
    const REGSAM effective = EffectiveAccess(access, backup);
    if (effective == 0)
        return nullptr;
    CAudSecurityAttributes mutexSecurity(kAudMutexSecurity, kAudMutexSecurityNoLabel);
    CAudSecurityAttributes fileSecurity(kAudFileSecurity, kAudFileSecurityNoLabel);
    if (mutexSecurity.Get() == nullptr || fileSecurity.Get() == nullptr) {
        WriteStoreLog(u"Error-Fail to create security attribute.");
        return nullptr;
    }
    // From here on every return must either release the mutex or hand it to the caller.
    HANDLE held = AcquireStoreMutex(mutexSecurity.Get());
    if (held == nullptr)
        return nullptr;
    path[0] = u'\0';
    if (!BuildStorePath(path, backup, fileSecurity.Get())) {
        ReleaseStoreMutex(held);
        return nullptr;
    }
    const GuardState guard = ReadDailyGuard();
    if (guard == GuardState::Unreadable)
        WriteStoreLog(u"Warning-Fail to read date info from registry.");
    // Refused before touching the file, so the long retry is not repeated at each open during that
    // day.
    if (guard == GuardState::Blocked) {
        WriteStoreLog(u"Warning-Prohibit to access data file in one day.");
        ReleaseStoreMutex(held);
        return nullptr;
    }
    const bool readWrite = IsReadWriteAccess(effective);
    int attempts = backup ? kBackupFileAttempts : kDataFileAttempts;
    // Replaces the count for the backup too: two attempts with one sleep of 10 ms.
    if (guard == GuardState::Unreadable)
        attempts = kAttemptsWithoutGuard;
    bool missing = false;
    for (int attempt = 0; attempt < attempts && !missing; ++attempt) {
        if (attempt > 0)
            Sleep(kRetryStepMs * attempt);
        bool created = false;
        HANDLE file = TryOpenFile(path, readWrite, created, fileSecurity.Get());
        if (file != INVALID_HANDLE_VALUE) {
            const DWORD fileSize = created ? 0 : GetFileSize(file, nullptr);
            // An empty file has nothing to read, so a reader is refused; a writer may start from
            // it with an empty store.
            if (!readWrite && fileSize == 0) {
                WriteStoreLog(u"Error-Fail to get the file size.");
                CloseHandle(file);
                ReleaseStoreMutex(held);
                return nullptr;
            }
            *size = fileSize;
            *mutex = held;
            return file;
        }
        // Waiting does not help a reader when the file is not there, so this ends the loop and
        // also keeps the guard from being set.
        missing = !readWrite && GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // The guard is set only after all 20 attempts on the data file failed; a failed backup, a
    // missing file or an unreadable guard does not set it.
    if (!backup && !missing && guard == GuardState::Open) {
        WriteStoreLog(u"Error-Fail to Open data file even if 20-times retry.");
        WriteDailyGuard();
    }
    ReleaseStoreMutex(held);
    return nullptr;
}

namespace {

// NoFile covers every reason OpenDataFile gave nothing, a blocking guard included; Failed is a
// memory or read error after the open. The mutex is free again after both.
enum class LoadResult { Loaded, NoFile, Failed };

// Reads the whole data (or backup) file into the handle; the mutex stays held
// on success.
LoadResult LoadStore(AudStoreHandle& handle, REGSAM access, bool backup)
{
    WCHAR path[MAX_PATH] = {};
    DWORD size = 0;
    HANDLE mutex = nullptr;
    HANDLE file = OpenDataFile(access, &mutex, &size, path, backup);
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return LoadResult::NoFile;
    // Takes over the file for every return below; the store handle keeps the bytes and the mutex,
    // not the file.
    zq::FileHandle closer;
    closer.Reset(file);
    std::vector<BYTE> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        WriteStoreLog(u"Error-Allocate Memory for pZqAUDF->Data.");
        ReleaseStoreMutex(mutex);
        return LoadResult::Failed;
    }
    DWORD read = 0;
    if (size != 0 && !ReadFile(file, bytes.data(), size, &read, nullptr)) {
        WriteStoreLog(u"Error-Read a data file for Open/CreateKey.");
        ReleaseStoreMutex(mutex);
        return LoadResult::Failed;
    }
    // ReadFile can succeed with fewer bytes than asked, and a partial store must not be taken for
    // the whole one.
    if (read < size) {
        WriteStoreLog(u"Error2-Read a data file for Open/CreateKey.");
        ReleaseStoreMutex(mutex);
        return LoadResult::Failed;
    }
    // The handle is filled only after everything succeeded, so a failed load leaves its mutex as
    // it was. RecoverFromBackup relies on that.
    handle.mutex = mutex;
    handle.data = CAudStoreData(std::move(bytes));
    return LoadResult::Loaded;
}

// Gives the mutex back before a second load, which acquires it anew and would overwrite the old
// handle. The flags are kept.
void EmptyHandle(AudStoreHandle& handle)
{
    ReleaseStoreMutex(handle.mutex);
    handle.mutex = nullptr;
    handle.data.Clear();
    handle.keyOffset = kAudNoKey;
}

// Unlike BuildStorePath this creates no folder and logs nothing; the caller decides what a failure
// means.
bool StorePath(LPWSTR path, LPCWSTR fileName)
{
    return GetCommonAppDataFolder(path) && Append(path, u"\\ORVIX\\PRINTER\\") && Append(path, fileName);
}

// A file that is not there counts as deleted.
void DeleteStoreFile(LPCWSTR fileName, LPCWSTR failureMessage)
{
    WCHAR path[MAX_PATH] = {};
    if (!StorePath(path, fileName) || (!DeleteFileW(path) && GetLastError() != ERROR_FILE_NOT_FOUND))
        WriteStoreLog(failureMessage);
}

// A broken data file is moved out of the way rather than destroyed, so that
// whatever it still holds can be looked at; the store then starts empty.
void SetAsideDataFile()
{
    WCHAR path[MAX_PATH] = {};
    if (!StorePath(path, kAudDataFileName))
        return;
    // An earlier .BAD file is replaced, so only the latest broken one is kept.
    const std::u16string aside = std::u16string(path) + u".BAD";
    if (!MoveFileExW(path, aside.c_str(), MOVEFILE_REPLACE_EXISTING) && GetLastError() != ERROR_FILE_NOT_FOUND)
        WriteStoreLog(u"Waring-Fail to delete the data file.");
}

// The data file failed the soundness test: fall back on a sound backup, or
// start empty when there is none. Returns false when the store was cleaned.
bool RecoverFromBackup(AudStoreHandle& handle)
{
    WriteStoreLog(u"Warning-Data file is broken.Try to read a backup file.");
    EmptyHandle(handle);
    const LoadResult backup = LoadStore(handle, KEY_READ, true);
    // A backup that loaded but is unsound still holds the mutex, while one that did not load holds
    // none; the test below tells the two apart.
    if (backup != LoadResult::Loaded || !handle.data.IsSound()) {
        WriteStoreLog(u"Error-Both data files are broken. Clean all data files.");
        WriteStoreLog(u"Message-Error on reading the backup file.");
        // The mutex must be held for the cleaned handle too, so that nobody
        // rewrites the files while it exists.
        if (handle.mutex == nullptr) {
            CAudSecurityAttributes mutexSecurity(kAudMutexSecurity, kAudMutexSecurityNoLabel);
            handle.mutex = AcquireStoreMutex(mutexSecurity.Get());
        }
        handle.data.Clear();
        // Makes QueryValue fail, SetValue refuse data and CloseKey skip the write, so the emptied
        // handle cannot put the store back on disk. The next open starts from the files as they
        // then are.
        handle.flags |= kAudFlagCleaned;
        SetAsideDataFile();
        DeleteStoreFile(kAudBackupFileName, u"Waring-Fail to delete the backup file.");
        return false;
    }
    WriteStoreLog(u"Message-Restore from a backup file.");
    WCHAR dataPath[MAX_PATH] = {};
    WCHAR backupPath[MAX_PATH] = {};
    const bool copied = StorePath(dataPath, kAudDataFileName) && StorePath(backupPath, kAudBackupFileName) &&
                        (DeleteFileW(dataPath) || GetLastError() == ERROR_FILE_NOT_FOUND) &&
                        CopyFileW(backupPath, dataPath, FALSE);
    // The sound content is in memory anyway, so marking it changed makes CloseKey write the data
    // file instead.
    if (!copied) {
        handle.flags |= kAudFlagChanged;
        WriteStoreLog(u"Warning-Fail to copy a backup file. Try to save file.");
    }
    return true;
}

bool IsUsableHandle(const AudStoreHandle* handle)
{
    return handle != nullptr && !IsPredefinedRoot(reinterpret_cast<HKEY>(const_cast<AudStoreHandle*>(handle)));
}

// Why a write of the data file failed: a full disk is told as such, any
// other cause as a file that cannot be written.
LONG WriteFailure()
{
    const DWORD cause = GetLastError();
    return cause == ERROR_DISK_FULL || cause == ERROR_HANDLE_DISK_FULL ? ERROR_DISK_FULL : ERROR_CANTWRITE;
}

// Writes the data to a fresh file beside the data file and puts it in place in
// one rename, so that a writer killed half-way leaves the old file whole. A
// write that did not reach the disk whole is a failure: the data file keeps
// its earlier content and the caller learns that nothing was stored.
LONG WriteDataFile(const CAudStoreData& data, LPCWSTR dataPath, LPSECURITY_ATTRIBUTES security)
{
    std::u16string tempPath(dataPath);
    tempPath += u".new";
    HANDLE file = INVALID_HANDLE_VALUE;
    // Up to 21 tries; the 20 sleeps between them grow from 10 to 200 ms and add up to 2.1 seconds.
    for (int attempt = 1; attempt <= kCloseAttempts + 1; ++attempt) {
        // CREATE_ALWAYS empties a .new file that an interrupted writer left behind.
        file = CreateFileW(tempPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, security, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE || attempt > kCloseAttempts)
            break;
        Sleep(kRetryStepMs * attempt);
    }
    if (file == INVALID_HANDLE_VALUE) {
        WriteStoreLog(u"Error-Fail to open data file on CloseKey.");
        return WriteFailure();
    }
    DWORD written = 0;
    const BOOL ok = data.Empty() ||
                    WriteFile(file, data.Bytes().data(), static_cast<DWORD>(data.Size()), &written, nullptr);
    // Flushed before the rename, so that the data file's name does not come to stand for content
    // not yet on disk.
    const BOOL flushed = ok && FlushFileBuffers(file);
    // The cause is taken before CloseHandle, the log and DeleteFileW, each of which can change the
    // last error.
    const LONG failure = ok && flushed ? ERROR_SUCCESS : WriteFailure();
    CloseHandle(file);
    if (!ok) {
        WriteStoreLog(u"Error-Fail to write data file on CloseKey.");
        DeleteFileW(tempPath.c_str());
        return failure;
    }
    if (!data.Empty() && (written < data.Size() || !flushed)) {
        // The data file keeps its earlier content; the backup stays the fallback.
        WriteStoreLog(u"Error-Fail to write data file entirely on CloseKey.");
        DeleteFileW(tempPath.c_str());
        // A short write that reported no error has no cause to pass on and is told as a full disk.
        return failure != ERROR_SUCCESS ? failure : ERROR_DISK_FULL;
    }
    zq::StoreWriteTestPoint("store");
    // The temporary file lies in the same folder, so this is a rename within one volume and not a
    // copy.
    if (!MoveFileExW(tempPath.c_str(), dataPath, MOVEFILE_REPLACE_EXISTING)) {
        const LONG moveFailure = WriteFailure();
        WriteStoreLog(u"Error-Fail to open data file on CloseKey.");
        DeleteFileW(tempPath.c_str());
        return moveFailure;
    }
    return ERROR_SUCCESS;
}

// Releases the mutex before the memory that holds its handle goes.
void FreeHandle(AudStoreHandle* handle)
{
    ReleaseStoreMutex(handle->mutex);
    delete handle;
}

} // namespace

LONG OpenKey(HKEY root, LPCWSTR subKey, REGSAM access, AudStoreHandle** result)
{
    if (result == nullptr || root == nullptr)
        return ERROR_INVALID_DATA;
    *result = nullptr;
    if (root != HKEY_LOCAL_MACHINE) {
        WriteStoreLog(IsPredefinedRoot(root) ? u"Error-Not specified HKEY_LOCAL_MACHINE on Open/CreateKey."
                                             : u"Error-Specified a child-key on Create/OpenKey.");
        return ERROR_INVALID_DATA;
    }
    // The smart pointer frees the structure; the mutex is released by hand when the search below
    // fails.
    auto handle = std::make_unique<AudStoreHandle>();
    if (subKey == nullptr)
        handle->flags |= kAudFlagNoPath;
    if (LoadStore(*handle, access, false) != LoadResult::Loaded) {
        WriteStoreLog(u"Message-Error on reading the data file.");
        return ERROR_INVALID_DATA;
    }
    // A cleaned store still opens with success and keeps the mutex, so the caller must close this
    // handle like any other.
    if (!handle->data.IsSound() && !RecoverFromBackup(*handle)) {
        *result = handle.release();
        return ERROR_SUCCESS;
    }
    const LONG rc = handle->data.SearchKey(subKey, handle->keyOffset);
    if (rc != ERROR_SUCCESS) {
        if (rc == ERROR_INVALID_DATA)
            WriteStoreLog(u"Error-SerchKey.");
        ReleaseStoreMutex(handle->mutex);
        return rc;
    }
    // An empty store has no key to point at: the open succeeds, QueryValue then answers
    // ERROR_FILE_NOT_FOUND and SetValue ERROR_INVALID_DATA.
    if (handle->data.Empty())
        handle->keyOffset = kAudNoKey;
    *result = handle.release();
    return ERROR_SUCCESS;
}

LONG QueryValue(AudStoreHandle* handle, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (!IsUsableHandle(handle) || valueName == nullptr || (handle->flags & kAudFlagCleaned) != 0)
        return ERROR_INVALID_DATA;
    if (handle->keyOffset == kAudNoKey)
        return ERROR_FILE_NOT_FOUND;
    return handle->data.QueryValue(handle->keyOffset, valueName, type, data, size);
}

LONG SetValue(AudStoreHandle* handle, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (!IsUsableHandle(handle) || valueName == nullptr || data == nullptr)
        return ERROR_INVALID_DATA;
    // Stores nothing and answers success, so a size of zero neither creates a value nor empties
    // one.
    if (size == 0)
        return ERROR_SUCCESS;
    if ((handle->flags & kAudFlagCleaned) != 0)
        return ERROR_INVALID_DATA;
    if (handle->keyOffset == kAudNoKey)
        return handle->data.Empty() ? ERROR_INVALID_DATA : ERROR_SUCCESS;
    const LONG rc = handle->data.SetValue(handle->keyOffset, valueName, type, data, size);
    // So far only the copy in memory has changed; the flag is what makes CloseKey write it. A
    // refused value leaves the flag alone.
    if (rc == ERROR_SUCCESS)
        handle->flags |= kAudFlagChanged;
    return rc;
}

LONG CloseKey(AudStoreHandle* handle)
{
    if (handle == nullptr)
        return ERROR_INVALID_DATA;
    // Frees the handle and releases the mutex on every return, after the write has finished. The
    // handle is gone even when an error is returned, so it must not be closed again.
    std::unique_ptr<AudStoreHandle, void (*)(AudStoreHandle*)> owned(handle, FreeHandle);
    // A handle that was only read ends here without touching the disk.
    if ((handle->flags & (kAudFlagChanged | kAudFlagCleaned)) == 0 || handle->mutex == nullptr)
        return ERROR_SUCCESS;
    WCHAR path[MAX_PATH] = {};
    if (!GetCommonAppDataFolder(path)) {
        WriteStoreLog(u"Error-Fail to create directory name on CloseKey.");
        return ERROR_DIRECTORY;
    }
    if (!Append(path, u"\\ORVIX\\PRINTER\\") || !Append(path, kAudDataFileName)) {
        WriteStoreLog(u"Error2-Fail to create directory name on CloseKey.");
        return ERROR_INVALID_DATA;
    }
    CAudSecurityAttributes fileSecurity(kAudFileSecurity, kAudFileSecurityNoLabel);
    if (fileSecurity.Get() == nullptr) {
        WriteStoreLog(u"Error-Fail to create security attribute on CloseKey.");
        return ERROR_INVALID_DATA;
    }
    // Neither a cleaned store nor unsound data may replace the file on disk.
    if ((handle->flags & kAudFlagCleaned) != 0 || !handle->data.IsSound())
        return ERROR_SUCCESS;
    return WriteDataFile(handle->data, path, fileSecurity.Get());
}

// Deletes the redirected copies of both files below the user's internet cache folder. It takes no
// mutex, since the shared files are not touched.
void CleanVirtualStore()
{
    WCHAR path[MAX_PATH] = {};
    WCHAR appData[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_INTERNET_CACHE, FALSE) || !GetCommonAppDataFolder(appData))
        return;
    const WCHAR* colon = wcschr16(appData, u':');
    if (colon == nullptr || !Append(path, u"\\virtualized\\"))
        return;
    // Turns the drive into a folder name: C:\ProgramData is split into C and \ProgramData, giving
    // virtualized\C\ProgramData below the cache folder. A path without a colon was given up above.
    const std::u16string drive(static_cast<const WCHAR*>(appData), colon);
    if (!Append(path, drive.c_str()) || !Append(path, colon + 1))
        return;
    // Copied before either path is extended, as Append changes its buffer in place.
    WCHAR backup[MAX_PATH] = {};
    StringCchCopyW(backup, MAX_PATH, path);
    if (Append(backup, u"\\ORVIX\\PRINTER\\") && Append(backup, kAudBackupFileName))
        DeleteFileW(backup);
    if (Append(path, u"\\ORVIX\\PRINTER\\") && Append(path, kAudDataFileName))
        DeleteFileW(path);
}

void WriteStoreLog(LPCWSTR message)
{
    if (message == nullptr)
        return;
    DWORD enabled = 0;
    DWORD size = sizeof(enabled);
    // Logging is off unless this machine-wide DWORD exists and is not zero, so a missing key or a
    // value of another type keeps it off.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kAudControlKey, kLogSwitchValue, RRF_RT_REG_DWORD, nullptr, &enabled, &size) !=
            ERROR_SUCCESS ||
        enabled == 0)
        return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    WCHAR line[kLogLineChars] = {};
    if (FAILED(StringCchPrintfW(line, kLogLineChars, u"%d/%d/%d %d:%d:%d %s", now.wYear, now.wMonth, now.wDay,
                                now.wHour, now.wMinute, now.wSecond, message)))
        return;
    WCHAR logPath[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, logPath);
    if (length == 0 || length >= MAX_PATH || !Append(logPath, kAudLogFileName))
        return;
    // The file stores the slot last used. Without a counter the first message goes to Log1; after
    // slot 9 the next would be 10 and wraps to Log0, so the newest ten lines remain.
    int next = static_cast<int>(GetPrivateProfileIntW(kLogSection, kLogCounterKey, 0, logPath)) + 1;
    if (next >= kLogRingSize)
        next = 0;
    WCHAR number[16] = {};
    StringCchPrintfW(number, 16, u"%d", next);
    WritePrivateProfileStringW(kLogSection, kLogCounterKey, number, logPath);
    WCHAR key[16] = {};
    StringCchPrintfW(key, 16, u"Log%d", next);
    WritePrivateProfileStringW(kLogSection, key, line, logPath);
}

} // namespace AUDF
