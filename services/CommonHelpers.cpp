/*
 * Helpers for bounded text, number parsing, code page conversion, the computer name, the Windows
 * version, page units and time stamps. Most int results are 1 for success and 0 for failure, while
 * CompareTextW and the unit conversions have their own meanings. Functions that return a new
 * buffer allocate it zeroed through NewZeroed, and the caller frees it with delete[]; null means
 * failure. The text functions do not throw when memory runs out.
 */
#include "services/CommonHelpers.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/SystemInfo.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

using zq::services::kMaxTextCapacity;
using zq::services::kPathFieldChars;
using zq::services::kTimeStampBytes;

namespace {

bool IsValidCapacity(std::size_t capacity) { return capacity != 0 && capacity <= kMaxTextCapacity; }

// Truncation counts as failure: the StringCch functions then return an error, although the buffer
// holds the shortened, terminated text.
int OneIfOk(HRESULT hr) { return hr == S_OK ? 1 : 0; }

// Returns 0 when no terminator lies within the capacity, so unterminated text looks the same as
// empty text.
template <typename Char>
std::size_t BoundedLength(const Char* text, std::size_t capacity)
{
    if (!text || !IsValidCapacity(capacity))
        return 0;
    for (std::size_t i = 0; i < capacity; ++i)
        if (text[i] == 0)
            return i;
    return 0;
}

// Folds a to z alone; accented letters keep their case and must match exactly.
constexpr WCHAR FoldAsciiLetter(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }

bool CharsMatch(WCHAR a, WCHAR b, bool caseSensitive)
{
    return a == b || (!caseSensitive && FoldAsciiLetter(a) == FoldAsciiLetter(b));
}

int DigitValue(WCHAR c, unsigned base)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    // The base limits the letters too: a has the value 10, which is a digit in base 16 but not in
    // base 10.
    return (v >= 0 && static_cast<unsigned>(v) < base) ? v : -1;
}

// Accumulates digits of one base from text[start] until a non-digit or the
// count is reached; 32-bit wrap-around, as configuration texts never overflow.
std::uint32_t AccumulateDigits(const WCHAR* text, int start, int count, unsigned base)
{
    std::uint32_t value = 0;
    // count is an end index measured from text[0], not from start. For 0x1F with start 2 and count
    // 4, the value goes from 1 to 1 * 16 + 15 = 31.
    for (int i = start; i < count; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            break;
        value = value * base + static_cast<std::uint32_t>(digit);
    }
    return value;
}

struct ParsedInteger {
    std::uint32_t magnitude = 0;
    bool negative = false;
};

// Reads text[0] without a check, so count must be at least 1; the callers demand 2. The hex prefix
// is recognised at the very start, and a minus sign leads to decimal digits.
ParsedInteger ParseIntegerText(const WCHAR* text, int count)
{
    ParsedInteger parsed;
    if (count >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        parsed.magnitude = AccumulateDigits(text, 2, count, 16);
    else if (text[0] == u'-') {
        parsed.negative = true;
        parsed.magnitude = AccumulateDigits(text, 1, count, 10);
    } else
        parsed.magnitude = AccumulateDigits(text, 0, count, 10);
    return parsed;
}

bool IsDecimalDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

template <typename Char>
Char* NewZeroed(std::size_t count)
{
    return new (std::nothrow) Char[count]();
}

// Converts in two passes, first for the size and then for the bytes. The extra zero byte
// terminates the result, and outSize includes it: two ASCII characters give 3. A negative count is
// refused, so -1 cannot be used for terminated text, and a count of 0 gives null.
char* WideToCodePageAlloc(UINT codePage, const WCHAR* text, int* outSize, int count)
{
    if (!text || count < 0)
        return nullptr;
    const int needed = WideCharToMultiByte(codePage, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return nullptr;
    char* buffer = NewZeroed<char>(static_cast<std::size_t>(needed) + 1);
    if (!buffer)
        return nullptr;
    if (WideCharToMultiByte(codePage, 0, text, count, buffer, needed, nullptr, nullptr) != needed) {
        delete[] buffer;
        return nullptr;
    }
    if (outSize)
        *outSize = needed + 1;
    return buffer;
}

int SignOf(int value) { return value < 0 ? -1 : 1; }

std::uint32_t Magnitude(int value)
{
    // Negating in unsigned arithmetic also works for INT_MIN, whose magnitude 2147483648 does not
    // fit in an int.
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

} // namespace

int CopyStringA(char* buffer, std::size_t capacity, const char* text)
{
    if (!buffer || !IsValidCapacity(capacity))
        return 0;
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    return OneIfOk(StringCchCopyA(buffer, capacity, text));
}

int CopyStringNW(WCHAR* buffer, std::size_t capacity, const WCHAR* text, std::size_t maxChars)
{
    if (!buffer || !IsValidCapacity(capacity))
        return 0;
    // Missing text or an excessive maxChars leaves an empty string in the buffer and answers 0.
    if (!text || maxChars >= kMaxTextCapacity) {
        buffer[0] = 0;
        return 0;
    }
    return OneIfOk(StringCchCopyNW(buffer, capacity, text, maxChars));
}

int FormatStringA(char* buffer, std::size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const HRESULT hr = StringCchVPrintfA(buffer, capacity, format, args);
    va_end(args);
    return OneIfOk(hr);
}

int FormatStringW(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const HRESULT hr = StringCchVPrintfW(buffer, capacity, format, args);
    va_end(args);
    return OneIfOk(hr);
}

// Keeps the HRESULT, so a caller can tell truncation from other errors, which FormatStringA folds
// into 0.
HRESULT FormatStringAHr(char* buffer, std::size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const HRESULT hr = StringCchVPrintfA(buffer, capacity, format, args);
    va_end(args);
    return hr;
}

HRESULT FormatStringWHr(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const HRESULT hr = StringCchVPrintfW(buffer, capacity, format, args);
    va_end(args);
    return hr;
}

// The capacity is fixed, so buffer must really hold kPathFieldChars characters and already be
// terminated.
HRESULT AppendStringW(WCHAR* buffer, const WCHAR* text) { return StringCchCatW(buffer, kPathFieldChars, text); }

std::size_t StringLengthA(const char* text, std::size_t capacity) { return BoundedLength(text, capacity); }

std::size_t StringLengthW(const WCHAR* text, std::size_t capacity) { return BoundedLength(text, capacity); }

// Answers 0 for equal, 1 for different and -1 for a null text; it gives no sort order. The
// terminator must lie within maxChars: ab and AB without case give 0 for maxChars 3 but 1 for
// maxChars 2.
int CompareTextW(const WCHAR* a, const WCHAR* b, bool caseSensitive, int maxChars)
{
    if (!a || !b)
        return -1;
    for (int i = 0; i < maxChars; ++i) {
        if (!CharsMatch(a[i], b[i], caseSensitive))
            return 1;
        if (a[i] == 0)
            return 0;
    }
    return 1;
}

int CopyBytes(void* destination, const void* source, int count)
{
    if (!destination || !source || count <= 0)
        return 0;
    // memmove allows the two ranges to overlap.
    std::memmove(destination, source, static_cast<std::size_t>(count));
    return count;
}

// Takes a fixed field, not just a string: all kPathFieldChars bytes are read, including those
// after a terminator. A shorter buffer must not be passed, and outCount covers the whole field,
// not the text length.
WCHAR* AnsiToWideAlloc(const char* field, int* outCount)
{
    if (!field)
        return nullptr;
    const int fieldBytes = static_cast<int>(kPathFieldChars);
    const int converted = MultiByteToWideChar(CP_ACP, 0, field, fieldBytes, nullptr, 0);
    if (converted <= 0)
        return nullptr;
    WCHAR* buffer = NewZeroed<WCHAR>(static_cast<std::size_t>(converted) + 1);
    if (!buffer)
        return nullptr;
    if (MultiByteToWideChar(CP_ACP, 0, field, fieldBytes, buffer, converted) != converted) {
        delete[] buffer;
        return nullptr;
    }
    if (outCount)
        *outCount = converted + 1;
    return buffer;
}

char* WideToAnsiAlloc(const WCHAR* text, int* outSize, int count)
{
    return WideToCodePageAlloc(CP_ACP, text, outSize, count);
}

char* WideToUtf8Alloc(const WCHAR* text, int* outSize, int count)
{
    return WideToCodePageAlloc(CP_UTF8, text, outSize, count);
}

// count must be at least 2, so a single digit is accepted when its terminator is counted.
int ParseIntegerW(int* value, const WCHAR* text, int count)
{
    if (!value || !text || count < 2)
        return 0;
    const ParsedInteger parsed = ParseIntegerText(text, count);
    // The sign is applied in unsigned arithmetic, which is defined for every magnitude; -5 becomes
    // 0 - 5 and converts back to -5.
    const std::uint32_t v = parsed.negative ? 0u - parsed.magnitude : parsed.magnitude;
    *value = static_cast<int>(v);
    return 1;
}

// Keeps sign and magnitude apart, so -0 still reports the sign -1. sign may be null.
int ParseSignedIntegerW(int* magnitude, int* sign, const WCHAR* text, int count)
{
    if (!magnitude || !text || count < 2)
        return 0;
    const ParsedInteger parsed = ParseIntegerText(text, count);
    *magnitude = static_cast<int>(parsed.magnitude);
    if (sign)
        *sign = parsed.negative ? -1 : 1;
    return 1;
}

// Reads an optional sign, digits and a fraction, and stops at the first other character; exponents
// are not read. For -12.75 the fraction goes from 0.5 to (7 + 0.5) / 10 = 0.75, and the sign is
// applied last.
int ParseFloatW(float* value, const WCHAR* text, int count)
{
    if (!value || !text || count < 2)
        return 0;
    int i = 0;
    const bool negative = text[0] == u'-';
    if (text[0] == u'-' || text[0] == u'+')
        ++i;
    float integerPart = 0.0f;
    for (; i < count && IsDecimalDigit(text[i]); ++i)
        integerPart = integerPart * 10.0f + static_cast<float>(text[i] - u'0');
    float fraction = 0.0f;
    if (i < count && text[i] == u'.') {
        const int first = i + 1;
        int end = first;
        while (end < count && IsDecimalDigit(text[end]))
            ++end;
        // From the last digit back, so that each digit is scaled exactly once.
        for (int k = end - 1; k >= first; --k)
            fraction = (static_cast<float>(text[k] - u'0') + fraction) / 10.0f;
    }
    const float result = integerPart + fraction;
    *value = negative ? -result : result;
    return 1;
}

WCHAR* GetComputerNameAlloc()
{
    constexpr DWORD kFirstTry = 16;
    DWORD size = kFirstTry;
    WCHAR* buffer = NewZeroed<WCHAR>(size);
    if (!buffer)
        return nullptr;
    if (GetComputerNameW(buffer, &size))
        return buffer;
    delete[] buffer;
    if (GetLastError() != ERROR_BUFFER_OVERFLOW || size == 0)
        return nullptr;
    // After ERROR_BUFFER_OVERFLOW, size holds the length the name needs, so the second try uses
    // exactly that.
    buffer = NewZeroed<WCHAR>(size);
    if (!buffer)
        return nullptr;
    if (GetComputerNameW(buffer, &size))
        return buffer;
    delete[] buffer;
    return nullptr;
}

bool IsWindowsVersion6OrLater(DWORD minMinor)
{
    OSVERSIONINFOW info{};
    // GetVersionExW requires the structure size to be set before the call.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info))
        return false;
    constexpr DWORD kVistaMajor = 6;
    // minMinor matters for major version 6 alone: version 10.0 passes even when minMinor is 1.
    return info.dwMajorVersion > kVistaMajor || (info.dwMajorVersion == kVistaMajor && info.dwMinorVersion >= minMinor);
}

int HundredthsInchToTenthsMm(int value)
{
    if (value == 0)
        return 0;
    // One hundredth of an inch is 2.54 tenths of a millimetre, and adding 50 rounds to nearest.
    // For 850 this is 215950 / 100 = 2159. The 32-bit product holds magnitudes up to about 16.9
    // million.
    const std::uint32_t tenths = (Magnitude(value) * 254u + 50u) / 100u;
    return SignOf(value) * static_cast<int>(tenths);
}

// An inch has 254 tenths of a millimetre, and adding 127 rounds to nearest: 2970 at 600 dpi gives
// 1782127 / 254 = 7016. The sign comes from value alone, and the result is capped at INT_MAX.
int TenthsMmToDots(int value, int dpi)
{
    if (value == 0 || dpi == 0)
        return 0;
    // Widened: a page length at a high resolution overflows 32 bits before the division.
    const std::uint64_t dots = (std::uint64_t{Magnitude(value)} * Magnitude(dpi) + 127u) / 254u;
    return SignOf(value) * static_cast<int>(std::min<std::uint64_t>(dots, INT_MAX));
}

char* FormatTimeStampWithZone(const SYSTEMTIME& time, LONG biasMinutes)
{
    char* buffer = NewZeroed<char>(kTimeStampBytes);
    if (!buffer)
        return nullptr;
    // A Windows bias is UTC minus local time, so the printed sign is the opposite: -330 gives
    // +0530 and 300 gives -0500. A bias of 0 prints as -0000.
    const char* format = biasMinutes < 0 ? "%04d%02d%02d%02d%02d%02d%03d+%02d%02d"
                                         : "%04d%02d%02d%02d%02d%02d%03d-%02d%02d";
    const std::uint32_t bias = Magnitude(biasMinutes);
    FormatStringA(buffer, kTimeStampBytes, format, time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                  time.wSecond, time.wMilliseconds, static_cast<int>(bias / 60), static_cast<int>(bias % 60));
    return buffer;
}
