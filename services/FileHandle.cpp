/*
 * Wraps one Win32 file handle and closes it when replaced or destroyed. INVALID_HANDLE_VALUE is
 * the single mark for "nothing open"; Reset converts null to it so that IsOpen needs only one
 * comparison. Read and Write report a failed call as 0 bytes.
 */
#include "services/FileHandle.h"

#include "platform/Handles.h"

namespace zq {

void FileHandle::Reset(HANDLE handle)
{
    // The old handle is closed before the new one is stored, so the argument must not be the
    // handle already held.
    Close();
    handle_ = handle ? handle : INVALID_HANDLE_VALUE;
}

bool FileHandle::Close()
{
    if (!IsOpen())
        return false;
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return true;
}

HANDLE FileHandle::Duplicate() const
{
    HANDLE duplicate = nullptr;
    if (!IsOpen() ||
        !DuplicateHandle(GetCurrentProcess(), handle_, GetCurrentProcess(), &duplicate, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return INVALID_HANDLE_VALUE;
    return duplicate;
}

DWORD FileHandle::Read(void* buffer, DWORD count)
{
    DWORD done = 0;
    return ReadFile(handle_, buffer, count, &done, nullptr) ? done : 0;
}

DWORD FileHandle::Write(const void* data, DWORD count)
{
    DWORD done = 0;
    return WriteFile(handle_, data, count, &done, nullptr) ? done : 0;
}

BOOL FileHandle::Flush() { return FlushFileBuffers(handle_); }

DWORD FileHandle::GetSize() { return GetFileSize(handle_, nullptr); }

DWORD FileHandle::Seek(LONG distance, DWORD origin) { return SetFilePointer(handle_, distance, nullptr, origin); }

bool FileHandle::GetInfo(LPCWSTR path, FileInfoRecord& info)
{
    if (!GetFileTime(handle_, &info.creationTime, &info.lastAccessTime, &info.lastWriteTime))
        return false;
    info.size = GetFileSize(handle_, nullptr);
    // Attributes are looked up by name, not through the handle, so path must name the file that is
    // open here.
    info.attributes = GetFileAttributesW(path);
    return true;
}

} // namespace zq
