#include "services/ZQFileCtrl.h"

#include <algorithm>
#include <new>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/WideString.h"

namespace {

// Longest path SetPath accepts, in characters without the terminator.
constexpr std::size_t kMaxPathLength = 2147483646;

} // namespace

CZQFileCtrl::~CZQFileCtrl() { Close(); }

IFile* CZQFileCtrl::Clone()
{
    auto* clone = new (std::nothrow) CZQFileCtrl;
    if (!clone)
        return nullptr;
    if (path_ && !clone->SetPath(path_.get())) {
        delete clone;
        return nullptr;
    }
    if (file_ != INVALID_HANDLE_VALUE) {
        HANDLE duplicate = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), file_, GetCurrentProcess(), &duplicate, 0, TRUE,
                            DUPLICATE_SAME_ACCESS))
            clone->file_ = duplicate;
    }
    return clone;
}

void CZQFileCtrl::Release(IFile* file) { delete file; }

bool CZQFileCtrl::Open(LPCWSTR path, DWORD flags)
{
    if (!SetPath(path))
        return false;
    Close();
    FileOpenParameters p = MapFileOpenFlags(flags, true);
    file_ = CreateFileW(path_.get(), p.access, p.share, nullptr, p.disposition, p.attributes, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

DWORD CZQFileCtrl::Read(void* buffer, DWORD count)
{
    DWORD done = 0;
    return ReadFile(file_, buffer, count, &done, nullptr) ? done : 0;
}

DWORD CZQFileCtrl::Write(const void* data, DWORD count)
{
    DWORD done = 0;
    return WriteFile(file_, data, count, &done, nullptr) ? done : 0;
}

bool CZQFileCtrl::Close()
{
    if (file_ == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return true;
}

BOOL CZQFileCtrl::Flush() { return FlushFileBuffers(file_); }

DWORD CZQFileCtrl::GetSize() { return GetFileSize(file_, nullptr); }

DWORD CZQFileCtrl::Seek(LONG distance, DWORD origin) { return SetFilePointer(file_, distance, nullptr, origin); }

DWORD CZQFileCtrl::SeekToBegin() { return Seek(0, FileSeekBegin); }

DWORD CZQFileCtrl::SeekToEnd() { return Seek(0, FileSeekEnd); }

DWORD CZQFileCtrl::GetPosition() { return Seek(0, FileSeekCurrent); }

LPCWSTR CZQFileCtrl::GetPath() { return path_.get(); }

bool CZQFileCtrl::GetInfo(FileInfoRecord& info)
{
    if (!GetFileTime(file_, &info.creationTime, &info.lastAccessTime, &info.lastWriteTime))
        return false;
    info.size = GetFileSize(file_, nullptr);
    info.attributes = GetFileAttributesW(path_.get());
    return true;
}

BOOL CZQFileCtrl::Move(LPCWSTR existingPath, LPCWSTR newPath)
{
    if (!existingPath || !newPath)
        return FALSE;
    return MoveFileExW(existingPath, newPath, MOVEFILE_REPLACE_EXISTING);
}

bool CZQFileCtrl::Delete()
{
    if (!Close())
        return false;
    return path_ && DeleteFileW(path_.get());
}

bool CZQFileCtrl::SetPath(LPCWSTR path)
{
    if (!path)
        return false;
    std::size_t length = zq::WideLengthBounded(path, kMaxPathLength + 1);
    std::unique_ptr<WCHAR[]> copy;
    if (length <= kMaxPathLength)
        copy.reset(new (std::nothrow) WCHAR[length + 1]);
    if (copy) {
        // Copied before the old buffer goes: the caller may pass GetPath() itself.
        std::copy(path, path + length, copy.get());
        copy[length] = 0;
    }
    path_ = std::move(copy);
    return path_ != nullptr;
}
