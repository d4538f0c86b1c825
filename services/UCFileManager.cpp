/*
 * Puts one file-like interface over two kinds of storage, chosen by SetLocalFile: a disk file
 * reached through file_, or a single value in a printer's data. Read, Write, GetSize and Delete
 * branch on IsShared, while the position calls, Flush, Close and GetInfo work on the disk handle
 * in both modes. SetLocalFile settles the mode and the path but keeps no handle, so disk storage
 * needs Open before data can be read or written. The printer handle is borrowed and is never
 * closed here.
 */
#include "services/UCFileManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

namespace FileUtil {
namespace {

constexpr std::size_t kMaxOpenPath = 520; // characters, terminator included
constexpr WCHAR kSharedValueName[] = u"UCFShareData";

// Shared by all instances in the process and read at each SetLocalFile in disk mode, so it must be
// set before that call to have an effect.
std::atomic<bool> gLeaveMissingFile{false};

// The value name as the printer-data calls take it (a mutable text).
struct SharedValueName {
    // The array's size counts the terminator, so the constructor's copy is already terminated.
    WCHAR text[sizeof kSharedValueName / sizeof(WCHAR)];
    SharedValueName() { std::copy(std::begin(kSharedValueName), std::end(kSharedValueName), text); }
};

// A copy of the path in a new buffer of capacity characters; null when it
// does not fit or memory runs out.
std::unique_ptr<WCHAR[]> CopyPath(LPCWSTR path, std::size_t length, std::size_t capacity)
{
    if (length + 1 > capacity)
        return nullptr;
    std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[capacity]);
    if (!copy)
        return nullptr;
    std::copy(path, path + length, copy.get());
    copy[length] = 0;
    return copy;
}

} // namespace

bool IsUserDataFileUsable(LPCWSTR path)
{
    struct stat status {};
    const std::filesystem::path host = zq::HostPathOf(path);
    // stat follows links, so the target is what gets judged. Only ENOENT counts as missing; other
    // errors, such as a denied folder, make the path unusable.
    if (::stat(host.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

void CUCFileManager::LeaveMissingFile(bool leave) { gLeaveMissingFile = leave; }

CUCFileManager::~CUCFileManager()
{
    file_.Close();
    printer_ = nullptr;
    shared_ = 0;
}

// The clone gets its own path buffer and a duplicated file handle but borrows the same printer
// handle. The caller owns the result and gives it back through Release. It returns null when
// memory for the object or its path runs out.
IFile* CUCFileManager::Clone()
{
    auto* clone = new (std::nothrow) CUCFileManager;
    if (!clone)
        return nullptr;
    clone->printer_ = printer_;
    clone->shared_ = shared_;
    clone->capacity_ = capacity_;
    if (path_) {
        std::size_t length = zq::WideLength(path_.get());
        clone->path_ = CopyPath(path_.get(), length, std::max<std::size_t>(capacity_, length + 1));
        if (!clone->path_) {
            delete clone;
            return nullptr;
        }
    }
    clone->file_.Reset(file_.Duplicate());
    return clone;
}

void CUCFileManager::Release(IFile* file) { delete file; }

bool CUCFileManager::Open(LPCWSTR path, DWORD flags)
{
    if (!path)
        return false;
    // The bounded length stops at the limit, so reaching it means too long: 519 characters pass,
    // 520 are refused.
    std::size_t length = zq::WideLengthBounded(path, kMaxOpenPath);
    if (length == 0 || length >= kMaxOpenPath)
        return false;
    auto copy = CopyPath(path, length, length + 1);
    if (!copy)
        return false;
    // The new path replaces the old one before anything is opened, so it stays in place even when
    // the open then fails.
    path_ = std::move(copy);
    capacity_ = static_cast<DWORD>(length + 1);
    if (IsShared()) {
        // Without OpenExisting, shared mode succeeds without looking at the printer; with it, the
        // value must already exist and hold at least one byte.
        if (!(flags & FileOpenFlags::OpenExisting))
            return true;
        return printer_ && SharedSize() != 0;
    }
    file_.Close();
    FileOpenParameters p = MapFileOpenFlags(flags, false);
    file_.Reset(CreateFileW(path_.get(), p.access, p.share, nullptr, p.disposition, p.attributes, nullptr));
    return file_.IsOpen();
}

DWORD CUCFileManager::SharedSize()
{
    if (!printer_)
        return 0;
    SharedValueName name;
    DWORD type = 0, needed = 0;
    // A query without a buffer only asks for the size; ERROR_MORE_DATA is the normal answer for a
    // value that has content. Any other failure, such as a missing value, reads as size 0.
    DWORD rc = GetPrinterDataW(printer_, name.text, &type, nullptr, 0, &needed);
    return (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) ? needed : 0;
}

DWORD CUCFileManager::Read(void* buffer, DWORD count)
{
    if (!IsShared())
        return file_.Read(buffer, count);
    DWORD size = SharedSize();
    // Shared reads are all or nothing: from a 100-byte value, asking for 40 gives the first 40
    // bytes and asking for 120 gives 0. They start at the beginning each time, whatever Seek did.
    if (size == 0 || size < count || !buffer)
        return 0;
    std::vector<BYTE> value(size);
    SharedValueName name;
    DWORD type = 0, needed = 0;
    // The whole value is fetched even for a short read. If it grew since the size was taken, this
    // call fails and the read returns 0.
    if (GetPrinterDataW(printer_, name.text, &type, value.data(), size, &needed) != ERROR_SUCCESS)
        return 0;
    std::copy(value.begin(), value.begin() + count, static_cast<BYTE*>(buffer));
    return count;
}

DWORD CUCFileManager::Write(const void* data, DWORD count)
{
    if (!IsShared())
        return file_.Write(data, count);
    if (!printer_)
        return 0;
    SharedValueName name;
    auto* bytes = static_cast<LPBYTE>(const_cast<void*>(data));
    // Replaces the whole value rather than writing at a position, so a shorter write also shrinks
    // the stored data.
    return SetPrinterDataW(printer_, name.text, REG_BINARY, bytes, count) == ERROR_SUCCESS ? count : 0;
}

bool CUCFileManager::Close() { return file_.Close(); }

BOOL CUCFileManager::Flush() { return file_.Flush(); }

DWORD CUCFileManager::GetSize() { return IsShared() ? SharedSize() : file_.GetSize(); }

DWORD CUCFileManager::Seek(LONG distance, DWORD origin) { return file_.Seek(distance, origin); }

DWORD CUCFileManager::SeekToBegin() { return Seek(0, FileSeekBegin); }

DWORD CUCFileManager::SeekToEnd() { return Seek(0, FileSeekEnd); }

DWORD CUCFileManager::GetPosition() { return Seek(0, FileSeekCurrent); }

LPCWSTR CUCFileManager::GetPath() { return path_.get(); }

bool CUCFileManager::GetInfo(FileInfoRecord& info) { return file_.GetInfo(path_.get(), info); }

// Works on the two given paths only; the path and handle held by this object stay as they are. An
// existing target file is replaced.
BOOL CUCFileManager::Move(LPCWSTR existingPath, LPCWSTR newPath)
{
    return MoveFileExW(existingPath, newPath, MOVEFILE_REPLACE_EXISTING);
}

bool CUCFileManager::Delete()
{
    if (IsShared()) {
        if (!printer_)
            return false;
        SharedValueName name;
        BYTE zero = 0;
        // The value is not removed but overwritten with a single zero byte, so GetSize answers 1
        // afterwards.
        return SetPrinterDataW(printer_, name.text, REG_BINARY, &zero, 1) == ERROR_SUCCESS;
    }
    // The handle is closed before the file is deleted, and a failed close leaves the file in
    // place.
    if (!Close() || !path_)
        return false;
    return DeleteFileW(path_.get());
}

bool CUCFileManager::SetLocalFile(DWORD shared, HANDLE printer, LPCWSTR path, DWORD capacity)
{
    if (shared != 0) {
        if (!printer)
            return false;
        shared_ = shared;
        printer_ = printer;
        return true;
    }
    if (!path)
        return false;
    // The terminator must fit too: with capacity 10, a path of 9 characters is kept and one of 10
    // is refused.
    auto copy = CopyPath(path, zq::WideLengthBounded(path, capacity), capacity);
    if (!copy)
        return false;
    // The user data is a file of its own: a pipe, a device or a folder in its
    // place (also behind a link) would hang or feed every read and take every
    // write, so the storage is refused and nothing is read or written there.
    if (!IsUserDataFileUsable(copy.get()))
        return false;
    if (!gLeaveMissingFile) {
        // OPEN_ALWAYS creates a missing file and leaves the content of an existing one alone. It
        // also proves that the file can be opened for reading before the path is accepted.
        HANDLE file = CreateFileW(copy.get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
    }
    // Members change only after every check has passed, so a refused path leaves the earlier
    // storage settings intact.
    path_ = std::move(copy);
    capacity_ = capacity;
    shared_ = 0;
    printer_ = printer;
    return true;
}

} // namespace FileUtil
