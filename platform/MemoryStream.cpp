/*
 * Keeps a stream's bytes in a vector and moves one position through them, shared by reading,
 * writing, seeking and copying. The position may lie past the end: reading there yields nothing,
 * while writing there first grows the vector. Growth goes through Resize, which turns the size
 * limit and a failed allocation into false, so that callers of the stream get an error code
 * instead of an exception. SHCreateMemStream starts a stream at position 0 on a copy of the
 * caller's bytes.
 */
#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace zq {

namespace {

// A stream of memory stays within what a vector of bytes can hold.
constexpr ULONGLONG kMaxStreamSize = std::numeric_limits<std::ptrdiff_t>::max() / 2;

} // namespace

CMemoryStream::CMemoryStream(std::vector<BYTE> data, ULONGLONG position) : data_(std::move(data)), position_(position)
{
}

HRESULT STDMETHODCALLTYPE CMemoryStream::Read(void* buffer, ULONG size, ULONG* read)
{
    if (read)
        *read = 0;
    if (!buffer && size > 0)
        return STG_E_INVALIDPOINTER;
    const ULONGLONG available = position_ < data_.size() ? data_.size() - position_ : 0;
    const ULONG count = static_cast<ULONG>(std::min<ULONGLONG>(available, size));
    if (count > 0)
        std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    if (read)
        *read = count;
    // With 10 bytes and the position at 8, a read of 4 copies 2, moves to 10 and answers S_FALSE.
    // A read of 0 bytes answers S_OK even at the end.
    return count < size ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryStream::Write(const void* buffer, ULONG size, ULONG* written)
{
    if (written)
        *written = 0;
    if (!buffer && size > 0)
        return STG_E_INVALIDPOINTER;
    const ULONGLONG end = position_ + size;
    // The vector fills new bytes with zeros, so a gap reads as zeros: with 10 bytes and the
    // position at 12, writing 4 grows to 16 and leaves bytes 10 and 11 zero.
    if (end > data_.size() && !Resize(end))
        return STG_E_MEDIUMFULL;
    if (size > 0)
        std::memcpy(data_.data() + position_, buffer, size);
    position_ = end;
    if (written)
        *written = size;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position)
{
    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
    case STREAM_SEEK_END: base = static_cast<LONGLONG>(data_.size()); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + move.QuadPart;
    // A target past the end is allowed and does not grow the data. From the end of 10 bytes, a
    // move of -3 gives 7; a move of -11 is refused and leaves the position as it was.
    if (target < 0 || static_cast<ULONGLONG>(target) > kMaxStreamSize)
        return STG_E_SEEKERROR;
    position_ = static_cast<ULONGLONG>(target);
    if (position)
        position->QuadPart = position_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryStream::SetSize(ULARGE_INTEGER size)
{
    // The position stays put, so after a shrink it may lie past the new end.
    return Resize(size.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT STDMETHODCALLTYPE CMemoryStream::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                                ULARGE_INTEGER* written)
{
    if (!target)
        return STG_E_INVALIDPOINTER;
    const ULONGLONG available = position_ < data_.size() ? data_.size() - position_ : 0;
    ULONGLONG left = std::min(available, size.QuadPart);
    ULONGLONG copied = 0;
    HRESULT result = S_OK;
    while (left > 0) {
        const ULONG chunk = static_cast<ULONG>(std::min<ULONGLONG>(left, 0x10000000));
        ULONG done = 0;
        result = target->Write(data_.data() + position_, chunk, &done);
        position_ += done;
        copied += done;
        left -= done;
        // A short write ends the loop even without an error; a target that kept taking 0 bytes
        // would otherwise be asked forever.
        if (FAILED(result) || done < chunk)
            break;
    }
    if (read)
        read->QuadPart = copied;
    if (written)
        written->QuadPart = copied;
    return FAILED(result) ? result : S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryStream::Commit(DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE CMemoryStream::Revert() { return S_OK; }

HRESULT STDMETHODCALLTYPE CMemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE CMemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE CMemoryStream::Stat(STATSTG* stat, DWORD)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = data_.size();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryStream::Clone(IStream** copy)
{
    if (!copy)
        return STG_E_INVALIDPOINTER;
    *copy = nullptr;
    // The clone owns a copy of the bytes, so later writes to either stream do not show in the
    // other.
    try {
        *copy = new CMemoryStream(data_, position_);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

bool CMemoryStream::Resize(ULONGLONG size)
{
    // Checked before the resize so that the vector does not throw length_error, which the catch
    // below does not cover.
    if (size > kMaxStreamSize)
        return false;
    try {
        data_.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace zq

extern "C" IStream* SHCreateMemStream(const BYTE* data, UINT size)
{
    try {
        std::vector<BYTE> bytes;
        if (data && size > 0)
            bytes.assign(data, data + size);
        return new zq::CMemoryStream(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
