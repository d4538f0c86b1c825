// Passwords, user names and job names pass through short-lived buffers on
// their way between a caller's record and the settings items; each is wiped
// when it goes, so that no copy outlives the call in freed memory.
#pragma once

#include <cstddef>
#include <string.h>

namespace UIExpFunc {

// A wipe the compiler may not drop as a dead store.
inline void WipeSecret(void* data, std::size_t size)
{
    if (data != nullptr && size != 0)
        explicit_bzero(data, size);
}

// Wipes a buffer of the scope when the scope ends, on every path out.
class CSecretWipe {
public:
    CSecretWipe(void* data, std::size_t size) : data_(data), size_(size) {}
    ~CSecretWipe() { WipeSecret(data_, size_); }
    CSecretWipe(const CSecretWipe&) = delete;
    CSecretWipe& operator=(const CSecretWipe&) = delete;

private:
    void* data_;
    std::size_t size_;
};

} // namespace UIExpFunc
