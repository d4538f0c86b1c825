// TEMPORARY: private copies of the driver services' number parsers, used until
// services/CommonHelpers.h lands on this branch; then every caller switches to
// those and this file goes away.
#pragma once

#include <cstdint>

#include "platform/WinError.h"
#include "platform/WinTypes.h"

namespace UICore::pending {

// "0x"/"0X" hexadecimal, a leading '-' negated decimal, else decimal; stops at
// the first other character or after count characters; 32-bit wrap-around. No
// digit at all is the value 0. Fails (0) for a null text or count < 2.
inline int ParseSignedIntegerW(DWORD* magnitude, LONG* sign, LPCWSTR text, int count)
{
    if (magnitude == nullptr || text == nullptr || count < 2)
        return 0;
    uint32_t value = 0;
    LONG valueSign = 1;
    int i = 0;
    if (count >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        for (i = 2; i < count && text[i] != 0; ++i) {
            WCHAR c = text[i];
            uint32_t digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                break;
            value = value * 16 + digit;
        }
    } else {
        if (text[0] == u'-') {
            valueSign = -1;
            i = 1;
        }
        for (; i < count && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = value * 10 + static_cast<uint32_t>(text[i] - u'0');
    }
    *magnitude = value;
    if (sign)
        *sign = valueSign;
    return 1;
}

inline int ParseIntegerW(LONG* out, LPCWSTR text, int count)
{
    DWORD magnitude = 0;
    LONG sign = 1;
    if (out == nullptr || !ParseSignedIntegerW(&magnitude, &sign, text, count))
        return 0;
    *out = static_cast<LONG>(sign < 0 ? 0u - magnitude : magnitude);
    return 1;
}

inline int ParseFloatW(float* out, LPCWSTR text, int count)
{
    if (out == nullptr || text == nullptr || count < 2)
        return 0;
    int i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        i = 1;
    }
    float value = 0.0f;
    for (; i < count && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10.0f + static_cast<float>(text[i] - u'0');
    float fraction = 0.0f;
    if (i < count && text[i] == u'.') {
        int end = i + 1;
        while (end < count && text[end] != 0)
            ++end;
        for (int k = end - 1; k > i; --k) {
            if (text[k] < u'0' || text[k] > u'9') {
                fraction = 0.0f;  // digits after a non-digit are not part of the fraction
                continue;
            }
            fraction = (static_cast<float>(text[k] - u'0') + fraction) / 10.0f;
        }
    }
    value += fraction;
    *out = negative ? -value : value;
    return 1;
}

} // namespace UICore::pending

namespace UICore::pending {

// TEMPORARY: per-thread COM initialisation count until platform/Com.h lands.
// The DOM of this platform needs no apartment; the count keeps the callers'
// initialise/balance pairing observable.
inline int& ComInitCount()
{
    thread_local int count = 0;
    return count;
}

inline HRESULT CoInitialize(void*)
{
    return ComInitCount()++ == 0 ? S_OK : S_FALSE;
}

inline void CoUninitialize()
{
    if (ComInitCount() > 0)
        --ComInitCount();
}

} // namespace UICore::pending

namespace UICore::pending {

// COM on the calling thread for one reader's life: initialised on first use,
// balanced at the end when this object initialised it. A thread already in
// another apartment model is accepted as it is.
class ThreadComInit {
public:
    ThreadComInit() = default;
    ThreadComInit(const ThreadComInit&) = delete;
    ThreadComInit& operator=(const ThreadComInit&) = delete;
    ~ThreadComInit()
    {
        if (initialised_)
            CoUninitialize();
    }

    bool Initialise()
    {
        if (initialised_)
            return true;
        HRESULT hr = CoInitialize(nullptr);
        initialised_ = SUCCEEDED(hr);
        return initialised_ || hr == RPC_E_CHANGED_MODE;
    }

private:
    bool initialised_ = false;
};

} // namespace UICore::pending
