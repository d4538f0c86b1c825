// A seekable stream over a growable block of memory: what SHCreateMemStream
// hands out, and what a DOM document yields as its text.
#pragma once

#include <vector>

#include "platform/Stream.h"
#include "platform/UnknownImpl.h"

namespace zq {

// The stream owns its bytes, so no outside buffer has to outlive it. Its methods take no lock, so
// threads that share one stream must order their calls themselves.
class CMemoryStream final : public CUnknownImpl<IStream, IID_ISequentialStream, IID_IStream> {
public:
    // Taking the vector by value lets a caller move its bytes in without a copy. Clone passes its
    // own position so that the new stream continues from the same place.
    explicit CMemoryStream(std::vector<BYTE> data, ULONGLONG position = 0);

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override;

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override;

private:
    // On false the bytes are unchanged; the position is not touched either way.
    bool Resize(ULONGLONG size);

    std::vector<BYTE> data_;
    ULONGLONG position_;
};

} // namespace zq
