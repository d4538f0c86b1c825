// A string field of a port entry: an AllocSplStr copy, freed with FreeSplStr
// when it is replaced, reset or destroyed. Reads give the text as a string.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace zq::portmon {

class SplString {
public:
    SplString() = default;
    ~SplString();
    SplString(SplString&& other) noexcept;
    SplString& operator=(SplString&& other) noexcept;
    SplString(const SplString&) = delete;
    SplString& operator=(const SplString&) = delete;

    // Throws std::bad_alloc when the copy cannot be made.
    SplString& operator=(const std::u16string& text);
    SplString& operator=(LPCWSTR text);
    void reset();

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // The text; empty when none is held.
    std::u16string operator*() const;
    std::u16string value_or(const std::u16string& fallback) const;
    LPCWSTR get() const { return text_; }

private:
    LPWSTR text_ = nullptr;
};

} // namespace zq::portmon
