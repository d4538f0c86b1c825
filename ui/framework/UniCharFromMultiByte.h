// A wide copy of a narrow (ANSI code page) string, owned until the next
// conversion or the object's end.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace UIProc {

class CUniCharFromMultiByte {
public:
    CUniCharFromMultiByte() = default;
    virtual ~CUniCharFromMultiByte() = default;
    CUniCharFromMultiByte(const CUniCharFromMultiByte&) = delete;
    CUniCharFromMultiByte& operator=(const CUniCharFromMultiByte&) = delete;

    // Drops the copy held, then converts; the new copy, or null when the
    // text cannot be measured or the copy cannot be allocated.
    LPCWSTR Convert(LPCSTR narrow);
    LPCWSTR Get() const { return wide_.get(); }

private:
    std::unique_ptr<WCHAR[]> wide_;
};

} // namespace UIProc
