// An owned file handle with the file-interface operations that need nothing
// but the handle; the disk-file class and the user-data storage keep one each.
#pragma once

#include "platform/FileApi.h"
#include "services/File.h"

namespace zq {

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes the handle held so far and keeps the given one.
    void Reset(HANDLE handle);
    // False when no handle is open.
    bool Close();
    // A duplicate in this process (same access, inheritable), or
    // INVALID_HANDLE_VALUE when none is open or duplication fails.
    HANDLE Duplicate() const;

    DWORD Read(void* buffer, DWORD count);
    DWORD Write(const void* data, DWORD count);
    BOOL Flush();
    DWORD GetSize();
    DWORD Seek(LONG distance, DWORD origin);
    // The handle's times and size and the attributes of the path.
    bool GetInfo(LPCWSTR path, FileInfoRecord& info);

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace zq
