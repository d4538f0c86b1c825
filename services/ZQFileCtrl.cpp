/*
 * Implements a disk file as one owned handle paired with a private copy of its path. Open stores
 * the path, closes the old handle and maps the caller's flags to CreateFileW arguments; reading,
 * writing and seeking then go straight to the handle object. Delete and GetInfo work from the
 * stored path.
 */
#include "services/ZQFileCtrl.h"

#include <algorithm>
#include <new>

#include "platform/FileApi.h"
#include "platform/WideString.h"

namespace {

// Longest path SetPath accepts, in characters without the terminator.
constexpr std::size_t kMaxPathLength = 2147483646;

} // namespace

CZQFileCtrl::~CZQFileCtrl() = default;

IFile* CZQFileCtrl::Clone()
{
    auto* clone = new (std::nothrow) CZQFileCtrl;
    if (!clone)
        return nullptr;
    if (path_ && !clone->SetPath(path_.get())) {
        delete clone;
        return nullptr;
    }
    clone->file_.Reset(file_.Duplicate());
    return clone;
}

void CZQFileCtrl::Release(IFile* file) { delete file; }

bool CZQFileCtrl::Open(LPCWSTR path, DWORD flags)
{
    // The stored path changes before the old handle is closed, so a failed copy returns with that
    // handle still open.
    if (!SetPath(path))
        return false;
    file_.Close();
    FileOpenParameters p = MapFileOpenFlags(flags, true);
    file_.Reset(CreateFileW(path_.get(), p.access, p.share, nullptr, p.disposition, p.attributes, nullptr));
    return file_.IsOpen();
}

DWORD CZQFileCtrl::Read(void* buffer, DWORD count) { return file_.Read(buffer, count); }

DWORD CZQFileCtrl::Write(const void* data, DWORD count) { return file_.Write(data, count); }

bool CZQFileCtrl::Close() { return file_.Close(); }

BOOL CZQFileCtrl::Flush() { return file_.Flush(); }

DWORD CZQFileCtrl::GetSize() { return file_.GetSize(); }

DWORD CZQFileCtrl::Seek(LONG distance, DWORD origin) { return file_.Seek(distance, origin); }

DWORD CZQFileCtrl::SeekToBegin() { return Seek(0, FileSeekBegin); }

DWORD CZQFileCtrl::SeekToEnd() { return Seek(0, FileSeekEnd); }

DWORD CZQFileCtrl::GetPosition() { return Seek(0, FileSeekCurrent); }

LPCWSTR CZQFileCtrl::GetPath() { return path_.get(); }

bool CZQFileCtrl::GetInfo(FileInfoRecord& info) { return file_.GetInfo(path_.get(), info); }

// Works on the two given paths and touches neither the stored path nor the held handle.
BOOL CZQFileCtrl::Move(LPCWSTR existingPath, LPCWSTR newPath)
{
    if (!existingPath || !newPath)
        return FALSE;
    return MoveFileExW(existingPath, newPath, MOVEFILE_REPLACE_EXISTING);
}

bool CZQFileCtrl::Delete()
{
    // Closed first, since an open handle without delete sharing would make DeleteFileW fail.
    if (!Close())
        return false;
    return path_ && DeleteFileW(path_.get());
}

bool CZQFileCtrl::SetPath(LPCWSTR path)
{
    if (!path)
        return false;
    // The scan stops one past the limit, so an overlong path gives kMaxPathLength + 1 and gets no
    // buffer.
    std::size_t length = zq::WideLengthBounded(path, kMaxPathLength + 1);
    std::unique_ptr<WCHAR[]> copy;
    if (length <= kMaxPathLength)
        copy.reset(new (std::nothrow) WCHAR[length + 1]);
    if (copy) {
        // Copied before the old buffer goes: the caller may pass GetPath() itself.
        std::copy(path, path + length, copy.get());
        copy[length] = 0;
    }
    // A failed copy leaves no path at all, while a null argument above keeps the old one.
    path_ = std::move(copy);
    return path_ != nullptr;
}
