// The disk-file implementation of IFile: one file handle and the path it was
// opened with.
#pragma once

#include <memory>

#include "services/File.h"
#include "services/FileHandle.h"

class CZQFileCtrl : public IFile {
public:
    CZQFileCtrl() = default;
    ~CZQFileCtrl() override;
    CZQFileCtrl(const CZQFileCtrl&) = delete;
    CZQFileCtrl& operator=(const CZQFileCtrl&) = delete;

    // A new object on the same path with a duplicate of the open handle (none
    // when this one has none or duplication fails); null when out of memory.
    IFile* Clone() override;
    void Release(IFile* file) override;
    // Opening again closes the handle held so far.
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
    virtual bool SetPath(LPCWSTR path);

private:
    zq::FileHandle file_;
    std::unique_ptr<WCHAR[]> path_;
};
