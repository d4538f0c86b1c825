// Storage of the settings engine's user data: a disk file (the mode the data
// manager selects), or the printer-data value "UCFShareData" of a printer (the
// shared mode), behind the IFile interface.
#pragma once

#include <memory>

#include "services/File.h"
#include "services/FileHandle.h"

namespace FileUtil {

// True when the user data file at the path is a regular file (a link to one
// included) or missing: a pipe, device or folder in its place is not storage
// (reading it would hang or never end). SetLocalFile refuses such a path.
bool IsUserDataFileUsable(LPCWSTR path);

class CUCFileManager : public IFile {
public:
    CUCFileManager() = default;
    ~CUCFileManager() override;
    CUCFileManager(const CUCFileManager&) = delete;
    CUCFileManager& operator=(const CUCFileManager&) = delete;

    IFile* Clone() override;
    void Release(IFile* file) override;
    // Paths of 520 characters or more, and empty ones, are refused. In the
    // shared mode nothing is opened. Opening again closes the handle held so far.
    bool Open(LPCWSTR path, DWORD flags) override;
    DWORD Read(void* buffer, DWORD count) override;
    DWORD Write(const void* data, DWORD count) override;
    bool Close() override;
    BOOL Flush() override;
    DWORD GetSize() override;
    DWORD Seek(LONG distance, DWORD origin) override;
    DWORD SeekToBegin() override;
    DWORD SeekToEnd() override;
    DWORD GetPosition() override;
    LPCWSTR GetPath() override;
    bool GetInfo(FileInfoRecord& info) override;
    BOOL Move(LPCWSTR existingPath, LPCWSTR newPath) override;
    bool Delete() override;

    // shared 0: keeps a copy of the path (capacity in characters, the path
    // must fit) and creates the file when missing, leaving no handle open; a
    // path where something other than a regular file stands fails.
    // shared nonzero: needs a printer handle; the path stays as it was. The
    // printer handle is lent and must outlive this object.
    bool SetLocalFile(DWORD shared, HANDLE printer, LPCWSTR path, DWORD capacity);
    // A program that only reads the user data (a listing) has SetLocalFile
    // leave a missing file missing, so that it changes nothing on disk; the
    // storage then reads as empty.
    static void LeaveMissingFile(bool leave);

private:
    bool IsShared() const { return shared_ != 0; }
    DWORD SharedSize();

    zq::FileHandle file_;
    HANDLE printer_ = nullptr;
    DWORD shared_ = 0;
    std::unique_ptr<WCHAR[]> path_;
    DWORD capacity_ = 0;
};

} // namespace FileUtil
