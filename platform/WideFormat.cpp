/*
 * Formats printf-style text with one template for wide and narrow strings, then copies it into the
 * caller's buffer by the rules of each function family. FormatImpl walks the format, ParseSpec
 * reads one conversion and takes any '*' values from the arguments, and numbers go through
 * snprintf with a rebuilt format, while characters and strings are converted and padded here. The
 * StringCch and StringCb functions cut a text that is too long and report it; vswprintf_s,
 * swprintf_s and sprintf_s leave an empty string instead. RealText stands apart and writes the
 * shortest digits that read back as the same number.
 */
#include "platform/WideFormat.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/WideString.h"
#include "platform/WinError.h"

namespace zq {
namespace {

// Long32 stands for "l", "w" and "I32". Integers with it are read as 32 bits, whatever the size of
// long here; for characters and strings it selects wide text.
enum class Length { None, Short, Char, Long32, LongLong, Size, IntMax, PtrDiff, LongDouble };

// A width or precision of -1 means that none was given, which differs from 0: "%.0s" prints
// nothing, "%s" the whole text.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

template <typename Ch>
bool IsDigit(Ch c)
{
    return c >= '0' && c <= '9';
}

// Parses one conversion after '%'; advances p. Returns false for an unknown one.
template <typename Ch>
bool ParseSpec(const Ch*& p, va_list& args, Spec& spec)
{
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
        spec.flags.push_back(static_cast<char>(*p++));
    if (*p == '*') {
        spec.width = va_arg(args, int);
        // As in C, a negative '*' width means left alignment: -8 becomes the flag '-' and width 8.
        if (spec.width < 0) {
            spec.flags.push_back('-');
            spec.width = -spec.width;
        }
        ++p;
    } else if (IsDigit(*p)) {
        spec.width = 0;
        while (IsDigit(*p))
            spec.width = spec.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
        ++p;
        // A '.' without digits means precision 0.
        spec.precision = 0;
        if (*p == '*') {
            // A negative value is kept as it is; NumberFormat and Pad test for >= 0 and so treat
            // it as not given.
            spec.precision = va_arg(args, int);
            ++p;
        } else {
            while (IsDigit(*p))
                spec.precision = spec.precision * 10 + (*p++ - '0');
        }
    }
    // "I64" and "I32" are tested before the lone "I"; otherwise "%I64d" would take '6' as its
    // conversion. The && chain stops at the first mismatch, so it does not read past the
    // terminator.
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        spec.length = Length::LongLong;
        p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
        spec.length = Length::Long32;
        p += 3;
    } else if (*p == 'I' || *p == 'z') {
        spec.length = Length::Size;
        ++p;
    } else if (*p == 'j') {
        spec.length = Length::IntMax;
        ++p;
    } else if (*p == 't') {
        spec.length = Length::PtrDiff;
        ++p;
    } else if (*p == 'L') {
        spec.length = Length::LongDouble;
        ++p;
    } else if (*p == 'h') {
        ++p;
        spec.length = Length::Short;
        if (*p == 'h') {
            spec.length = Length::Char;
            ++p;
        }
    } else if (*p == 'l') {
        ++p;
        spec.length = Length::Long32;
        if (*p == 'l') {
            spec.length = Length::LongLong;
            ++p;
        }
    } else if (*p == 'w') {
        spec.length = Length::Long32;
        ++p;
    }
    // The text ended inside a conversion. An unknown letter still passes here and is turned away
    // by the switch in FormatImpl.
    if (!*p)
        return false;
    spec.conversion = static_cast<char>(*p++);
    return true;
}

// Rebuilds a format for snprintf with the length that fits the argument as it was read, not the
// one in the text: flags "0", width 8, "ll" and 'x' give "%08llx". A '*' is already replaced by
// its number.
std::string NumberFormat(const Spec& spec, const char* lengthText, char conversion)
{
    std::string f = "%" + spec.flags;
    if (spec.width >= 0)
        f += std::to_string(spec.width);
    if (spec.precision >= 0)
        f += "." + std::to_string(spec.precision);
    f += lengthText;
    f.push_back(conversion);
    return f;
}

std::string FormatInteger(const Spec& spec, va_list& args)
{
    bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    char buf[128];
    switch (spec.length) {
    case Length::LongLong:
    case Length::IntMax: {
        long long v = va_arg(args, long long);
        std::snprintf(buf, sizeof buf, NumberFormat(spec, "ll", spec.conversion).c_str(), v);
        break;
    }
    case Length::Size:
    case Length::PtrDiff: {
        // These are as wide as a pointer, so they are read at that width and then extended to the
        // long long that "ll" expects, by sign or by zeros.
        std::intptr_t v = va_arg(args, std::intptr_t);
        if (isSigned)
            std::snprintf(buf, sizeof buf, NumberFormat(spec, "ll", spec.conversion).c_str(),
                          static_cast<long long>(v));
        else
            std::snprintf(buf, sizeof buf, NumberFormat(spec, "ll", spec.conversion).c_str(),
                          static_cast<unsigned long long>(static_cast<std::uintptr_t>(v)));
        break;
    }
    default: {
        // Short and char arguments arrive promoted to int and are cut back to their own size:
        // "%hu" with 65537 prints 1, "%hhd" with 255 prints -1.
        int v = va_arg(args, int);
        if (spec.length == Length::Short)
            v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
        else if (spec.length == Length::Char)
            v = isSigned ? static_cast<signed char>(v) : static_cast<unsigned char>(v);
        if (isSigned)
            std::snprintf(buf, sizeof buf, NumberFormat(spec, "", spec.conversion).c_str(), v);
        else
            std::snprintf(buf, sizeof buf, NumberFormat(spec, "", spec.conversion).c_str(), static_cast<unsigned>(v));
        break;
    }
    }
    return buf;
}

std::string FormatFloat(const Spec& spec, va_list& args)
{
    // Narrowed to double, so that the format needs no length text.
    double v = spec.length == Length::LongDouble ? static_cast<double>(va_arg(args, long double))
                                                 : va_arg(args, double);
    // The first call measures and the second writes. The value was taken from the arguments
    // beforehand, since reading it again would consume the next one. A failed measurement (n < 0)
    // counts as length 0.
    int n = std::snprintf(nullptr, 0, NumberFormat(spec, "", spec.conversion).c_str(), v);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(out.data(), out.size(), NumberFormat(spec, "", spec.conversion).c_str(), v);
    // Drops the place that snprintf needed for its terminator.
    out.resize(out.size() - 1);
    return out;
}

// Pads a text to the conversion's width (left or right), after the precision cut.
template <typename Str>
Str Pad(Str text, const Spec& spec)
{
    // The cut precedes the padding: "%5.2s" with "abcd" gives "ab", then three spaces in front of
    // it.
    if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision))
        text.resize(spec.precision);
    if (spec.width > 0 && text.size() < static_cast<std::size_t>(spec.width)) {
        typename Str::value_type fill = ' ';
        Str padding(spec.width - text.size(), fill);
        bool left = spec.flags.find('-') != std::string::npos;
        text = left ? text + padding : padding + text;
    }
    return text;
}

// Formats into a wide or narrow string. wideIsDefault: %s means wide text.
template <typename Ch>
std::basic_string<Ch> FormatImpl(const Ch* format, va_list args)
{
    // Tells the two instances apart by character size. The lambdas below bring numbers and texts
    // of either kind into the output's own type.
    constexpr bool kWide = sizeof(Ch) == 2;
    using Str = std::basic_string<Ch>;
    auto fromNarrow = [](const std::string& s) {
        if constexpr (kWide)
            return Utf8ToWide(s);
        else
            return s;
    };
    auto fromWideText = [](const char16_t* w) {
        if constexpr (kWide)
            return Str(w);
        else
            return WideToAnsi(w);
    };
    auto fromNarrowText = [](const char* s) {
        if constexpr (kWide)
            return AnsiToWide(s);
        else
            return std::string(s);
    };

    Str out;
    va_list ap;
    // The helpers take this copy by reference, so that each reads on where the one before stopped.
    // Each way out must pass va_end.
    va_copy(ap, args);
    // A null format yields an empty text.
    for (const Ch* p = format; p && *p;) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.push_back('%');
            ++p;
            continue;
        }
        Spec spec;
        // What was formatted before the incomplete conversion is still returned.
        if (!ParseSpec(p, ap, spec))
            break;
        switch (spec.conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': out += fromNarrow(FormatInteger(spec, ap)); break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': out += fromNarrow(FormatFloat(spec, ap)); break;
        case 'p': {
            char buf[32];
            // Two uppercase digits for each byte of a pointer, zero-filled and without "0x": with
            // 8-byte pointers, 0x1A2B prints as 0000000000001A2B. Flags and width of the
            // conversion are not applied.
            std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(ap, void*))));
            out += fromNarrow(buf);
            break;
        }
        case 'c':
        case 'C': {
            int v = va_arg(ap, int);
            // 'c' means the character kind of the format itself and 'C' the other kind; "h" then
            // forces narrow and "l" or "w" wide.
            bool wideChar = (spec.conversion == 'c') == kWide;
            if (spec.length == Length::Short)
                wideChar = false;
            else if (spec.length == Length::Long32)
                wideChar = true;
            Str one;
            // Passing through c_str() makes a zero character an empty text, so it adds its padding
            // at most and puts no terminator into the output.
            if (wideChar)
                one = fromWideText(std::u16string(1, static_cast<char16_t>(v)).c_str());
            else
                one = fromNarrowText(std::string(1, static_cast<char>(v)).c_str());
            // The precision is replaced by -1, otherwise "%.0c" would cut the character away.
            out += Pad(one, Spec{spec.flags, spec.width, -1, spec.length, 'c'});
            break;
        }
        case 's':
        case 'S': {
            // The same rule as for characters: in a wide format "%s" takes wide text, "%S" and
            // "%hs" narrow text, and "%ls" wide text. A caller that passes the other kind has its
            // pointer read as the wrong type.
            bool wideText = (spec.conversion == 's') == kWide;
            if (spec.length == Length::Short)
                wideText = false;
            else if (spec.length == Length::Long32)
                wideText = true;
            Str text;
            if (wideText) {
                auto* w = va_arg(ap, const char16_t*);
                text = w ? fromWideText(w) : fromNarrowText("(null)");
            } else {
                auto* s = va_arg(ap, const char*);
                text = fromNarrowText(s ? s : "(null)");
            }
            // The "(null)" that replaces a null pointer is cut and padded like any other text.
            out += Pad(text, spec);
            break;
        }
        // The argument is still consumed, so that the conversions after it read their own.
        case 'n':
            (void)va_arg(ap, int*); // never written: a format text must not write memory
            break;
        // The type of an unknown conversion's argument is not known, so the arguments after it
        // could not be found; the text so far is returned.
        default: va_end(ap); return out;
        }
    }
    va_end(ap);
    return out;
}

// Terminates the buffer whenever its arguments are valid, also when the text is cut. With cch 5,
// "abcd" fits and gives S_OK; "abcdef" leaves "abcd" and gives STRSAFE_E_INSUFFICIENT_BUFFER.
template <typename Ch>
HRESULT CopyResult(Ch* dest, std::size_t cch, const std::basic_string<Ch>& text)
{
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    std::size_t n = text.size() < cch ? text.size() : cch - 1;
    std::memcpy(dest, text.data(), n * sizeof(Ch));
    dest[n] = 0;
    return n == text.size() ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

// Returns max when no terminator comes within max characters, and reads no further; the callers
// use that to detect an unterminated text.
template <typename Ch>
std::size_t LengthBounded(const Ch* s, std::size_t max)
{
    std::size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}

template <typename Ch>
HRESULT CatBounded(Ch* dest, std::size_t cch, const Ch* src)
{
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    const std::size_t used = LengthBounded(dest, cch);
    // No terminator within the buffer, so there is no end to append to; the buffer stays as it is.
    if (used == cch)
        return STRSAFE_E_INVALID_PARAMETER;
    static constexpr Ch kEmpty[1] = {};
    // The source is copied into a string first, so it may overlap the destination. With cch 5 and
    // "ab" in the buffer, 3 places are left: appending "xyz" gives "abxy" and the
    // insufficient-buffer result.
    return CopyResult(dest + used, cch - used, std::basic_string<Ch>(src ? src : kEmpty));
}

template <typename Ch>
HRESULT LengthChecked(const Ch* s, std::size_t cchMax, std::size_t* length)
{
    // A null text or too large a limit sets n to cchMax, which the test n < cchMax then refuses. A
    // limit of 0 fails the same way.
    const std::size_t n = s && cchMax <= STRSAFE_MAX_CCH ? LengthBounded(s, cchMax) : cchMax;
    const bool valid = s && cchMax <= STRSAFE_MAX_CCH && n < cchMax;
    if (length)
        *length = valid ? n : 0;
    return valid ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}

} // namespace

std::u16string FormatWideV(const WCHAR* format, va_list args) { return FormatImpl(format, args); }
std::string FormatNarrowV(const char* format, va_list args) { return FormatImpl(format, args); }

std::u16string FormatWide(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    auto s = FormatWideV(format, args);
    va_end(args);
    return s;
}

std::string FormatNarrow(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    auto s = FormatNarrowV(format, args);
    va_end(args);
    return s;
}

namespace {

template <typename Real>
std::string ShortestText(Real value)
{
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same value of
    // this type.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return {};
    std::string text(buffer, end);
    // A whole number keeps a fraction, so that it reads back as a real, not
    // as an integer ("inf" and "nan" stay as they are).
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::string RealText(double value) { return ShortestText(value); }
// Kept apart from the double version: 0.1f gives "0.1" here, but widened to double it would show
// the digits of its rounding error.
std::string RealText(float value) { return ShortestText(value); }
std::u16string RealTextWide(double value) { return Utf8ToWide(ShortestText(value)); }

} // namespace zq

using zq::CopyResult;
using zq::LengthBounded;

HRESULT StringCchVPrintfW(LPWSTR dest, std::size_t cch, LPCWSTR format, va_list args)
{
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    // The buffer is valid, so it is left as an empty string rather than with its old contents.
    if (!format) {
        dest[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    return CopyResult(dest, cch, zq::FormatWideV(format, args));
}

HRESULT StringCchPrintfW(LPWSTR dest, std::size_t cch, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT hr = StringCchVPrintfW(dest, cch, format, args);
    va_end(args);
    return hr;
}

HRESULT StringCchVPrintfA(LPSTR dest, std::size_t cch, LPCSTR format, va_list args)
{
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    if (!format) {
        dest[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    return CopyResult(dest, cch, zq::FormatNarrowV(format, args));
}

HRESULT StringCchPrintfA(LPSTR dest, std::size_t cch, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT hr = StringCchVPrintfA(dest, cch, format, args);
    va_end(args);
    return hr;
}

HRESULT StringCbPrintfW(LPWSTR dest, std::size_t cb, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    // The size is in bytes and an odd one is rounded down: 7 bytes hold 3 characters. A size of 1
    // becomes 0 and is refused.
    HRESULT hr = StringCchVPrintfW(dest, cb / sizeof(WCHAR), format, args);
    va_end(args);
    return hr;
}

HRESULT StringCchCopyW(LPWSTR dest, std::size_t cch, LPCWSTR src)
{
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    return CopyResult(dest, cch, std::u16string(src ? src : u""));
}

HRESULT StringCchCopyA(LPSTR dest, std::size_t cch, LPCSTR src)
{
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    return CopyResult(dest, cch, std::string(src ? src : ""));
}

HRESULT StringCchCopyNW(LPWSTR dest, std::size_t cch, LPCWSTR src, std::size_t maxSrc)
{
    if (!dest || cch == 0 || cch > STRSAFE_MAX_CCH || maxSrc > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    if (!src)
        src = u"";
    // Reads at most maxSrc characters, so a source of that length needs no terminator.
    return CopyResult(dest, cch, std::u16string(src, LengthBounded(src, maxSrc)));
}

HRESULT StringCbCopyW(LPWSTR dest, std::size_t cb, LPCWSTR src)
{
    return StringCchCopyW(dest, cb / sizeof(WCHAR), src);
}

HRESULT StringCchCatW(LPWSTR dest, std::size_t cch, LPCWSTR src) { return zq::CatBounded(dest, cch, src); }

HRESULT StringCchCatA(LPSTR dest, std::size_t cch, LPCSTR src) { return zq::CatBounded(dest, cch, src); }

HRESULT StringCbCatW(LPWSTR dest, std::size_t cb, LPCWSTR src) { return StringCchCatW(dest, cb / sizeof(WCHAR), src); }

HRESULT StringCchLengthW(LPCWSTR s, std::size_t cchMax, std::size_t* length)
{
    return zq::LengthChecked(s, cchMax, length);
}

HRESULT StringCchLengthA(LPCSTR s, std::size_t cchMax, std::size_t* length)
{
    return zq::LengthChecked(s, cchMax, length);
}

HRESULT StringCbLengthW(LPCWSTR s, std::size_t cbMax, std::size_t* lengthBytes)
{
    // Stays 0 when the check fails, and so does the result. On success the terminator is not
    // counted: "abc" gives 6 bytes.
    std::size_t n = 0;
    HRESULT hr = StringCchLengthW(s, cbMax / sizeof(WCHAR), &n);
    if (lengthBytes)
        *lengthBytes = n * sizeof(WCHAR);
    return hr;
}

int vswprintf_s(LPWSTR dest, std::size_t cch, LPCWSTR format, va_list args)
{
    if (!dest || cch == 0 || !format)
        return -1;
    auto text = zq::FormatWideV(format, args);
    // The terminator needs a place too: with cch 4, "abc" fits, while "abcd" empties the buffer
    // and returns -1.
    if (text.size() >= cch) {
        dest[0] = 0;
        return -1;
    }
    std::memcpy(dest, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return static_cast<int>(text.size());
}

int swprintf_s(LPWSTR dest, std::size_t cch, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(dest, cch, format, args);
    va_end(args);
    return n;
}

int _snwprintf(LPWSTR dest, std::size_t count, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    auto text = zq::FormatWideV(format, args);
    va_end(args);
    if (!dest)
        return -1;
    // The terminator is written only if there is room left. With count 3, "ab" is terminated and
    // returns 2, "abc" fills the buffer without a terminator and returns 3, and "abcd" leaves
    // "abc" without one and returns -1.
    std::size_t n = text.size() < count ? text.size() : count;
    std::memcpy(dest, text.data(), n * sizeof(WCHAR));
    if (text.size() < count)
        dest[n] = 0;
    return text.size() <= count ? static_cast<int>(text.size()) : -1;
}

int sprintf_s(LPSTR dest, std::size_t cch, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    auto text = zq::FormatNarrowV(format, args);
    va_end(args);
    if (!dest || cch == 0)
        return -1;
    // Too long a text is dropped whole, as in vswprintf_s, not cut.
    if (text.size() >= cch) {
        dest[0] = 0;
        return -1;
    }
    std::memcpy(dest, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int wsprintfW(LPWSTR dest, LPCWSTR format, ...)
{
    // The platform's wsprintf writes at most 1024 characters.
    va_list args;
    va_start(args, format);
    auto text = zq::FormatWideV(format, args);
    va_end(args);
    if (!dest)
        return 0;
    // 1023 characters and the terminator make up the 1024. No buffer size is passed, so the caller
    // must provide room for the result up to that limit.
    if (text.size() > 1023)
        text.resize(1023);
    std::memcpy(dest, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return static_cast<int>(text.size());
}
