/*
 * Owns one heap string or none; each way of replacing the text ends in reset, which frees the old
 * block.
 */
#include "portmon/SplString.h"

#include <new>
#include <utility>

#include "portmon/SplMemory.h"

namespace zq::portmon {

SplString::~SplString() { reset(); }

SplString::SplString(SplString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}

SplString& SplString::operator=(SplString&& other) noexcept
{
    // Without this test a self-move would free the text and leave null.
    if (this != &other) {
        reset();
        text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
}

// c_str is never null, so an empty string still counts as a held value.
SplString& SplString::operator=(const std::u16string& text) { return *this = text.c_str(); }

SplString& SplString::operator=(LPCWSTR text)
{
    if (!text) {
        reset();
        return *this;
    }
    // Copied before the old text is freed: a failed copy keeps the old value, and `text` may point
    // into it.
    LPWSTR copy = AllocSplStr(text);
    if (!copy)
        throw std::bad_alloc();
    reset();
    text_ = copy;
    return *this;
}

void SplString::reset()
{
    FreeSplStr(text_);
    text_ = nullptr;
}

std::u16string SplString::operator*() const { return text_ ? std::u16string(text_) : std::u16string(); }

std::u16string SplString::value_or(const std::u16string& fallback) const
{
    return text_ ? std::u16string(text_) : fallback;
}

} // namespace zq::portmon
