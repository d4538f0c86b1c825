// A BSTR owned by its holder and freed when the holder goes.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/Com.h"

namespace zq {

class BstrString {
public:
    BstrString() = default;
    // Null when the text cannot be copied (memory).
    explicit BstrString(std::u16string_view text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    BstrString(const BstrString&) = delete;
    BstrString& operator=(const BstrString&) = delete;
    BstrString(BstrString&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
    BstrString& operator=(BstrString&& other) noexcept
    {
        std::swap(b_, other.b_);
        return *this;
    }
    ~BstrString() { SysFreeString(b_); }

    BSTR get() const { return b_; }
    explicit operator bool() const { return b_ != nullptr; }
    BSTR* put()
    {
        SysFreeString(std::exchange(b_, nullptr));
        return &b_;
    }
    BSTR detach() { return std::exchange(b_, nullptr); }
    std::u16string str() const { return b_ ? std::u16string(b_, SysStringLen(b_)) : std::u16string(); }

private:
    BSTR b_ = nullptr;
};

} // namespace zq
