/*
 * Converts text between UTF-16, UTF-8 and Windows-1252, and supplies the length, copy, case and
 * compare routines that work on UTF-16 units. UTF-8 is handled one code point at a time through
 * AppendUtf16 and AppendUtf8, with an optional flag that reports replaced input. Utf8ToWide and
 * WideToUtf8 drop that flag, while the two Win32 conversions turn it into an error when the
 * caller's flags ask for it. Those two build the whole result in a string before looking at the
 * destination, so a size query and the real conversion give the same count.
 */
#include "platform/WideString.h"

#include <algorithm>
#include <cstring>

#include "platform/LastError.h"
#include "platform/WinError.h"

namespace zq {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes, which map
// to the C1 control of the same value as the platform does.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80..0x9F a 1252 byte equals its Unicode value, so the table needs only 32 entries.
// Byte 0x80 gives U+20AC; byte 0x81 has a 0 entry and gives U+0081.
char16_t AnsiByteToWide(unsigned char b)
{
    if (b < 0x80 || b >= 0xA0)
        return b;
    char16_t c = kCp1252High[b - 0x80];
    return c ? c : b;
}

// Returns the 1252 byte of c, or -1 when it has none.
int WideToAnsiByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // Inverse of AnsiByteToWide: U+20AC is found at index 0 and gives 0x80, and U+0081 matches the
    // 0 entry at index 1 and gives 0x81. U+0080 has no byte, because slot 0 belongs to U+20AC. A
    // NUL character cannot match a 0 entry, since it has already returned above.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c || (kCp1252High[i] == 0 && c == 0x80 + i))
            return 0x80 + i;
    return -1;
}

// Writes cp as it is, without a range or surrogate check; EncodeUtf8 replaces lone surrogates
// before calling. U+00E9 takes the two-byte branch and becomes C3 A9, U+20AC the three-byte branch
// and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // Removing 0x10000 leaves a 20-bit value, split into two halves of 10 bits. U+1F600 leaves
        // 0xF600, which gives 0xD83D and 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes UTF-8; sets *invalid when a sequence was replaced.
std::u16string DecodeUtf8(std::string_view s, bool* invalid)
{
    std::u16string out;
    // Enough for any input: a byte yields at most one unit, and a four-byte sequence yields two.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
        char32_t cp = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : (b & 0x1F);
        bool ok = extra > 0;
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 2 to 0x82 to 0x20AC. A
        // sequence cut off by the end of the input fails here instead of reading past it.
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= s.size()) {
                ok = false;
                break;
            }
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        if (ok) {
            // Rejects code points written with more bytes than they need, such as E0 80 80 for
            // zero. Two-byte forms need no test here, because the lead bytes C0 and C1 were
            // already refused.
            bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
            bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
            if (overlong || surrogate || cp > 0x10FFFF)
                ok = false;
        }
        if (!ok) {
            if (invalid)
                *invalid = true;
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so decoding resumes at the very next byte and valid
            // text after a broken sequence survives. A trailing E2 82 therefore gives two U+FFFD,
            // one for each byte.
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += extra + 1;
    }
    return out;
}

std::string EncodeUtf8(std::u16string_view w, bool* invalid)
{
    std::string out;
    // Only a starting size: a single unit can need three bytes, so the string may still grow.
    out.reserve(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        char32_t c = w[i];
        // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600, and the extra increment keeps the low half from being read
        // again. A surrogate without its partner is replaced by U+FFFD, which takes three bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (invalid)
                *invalid = true;
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool IsUtf8CodePage(UINT cp) { return cp == CP_UTF8; }
bool IsAnsiCodePage(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_1252; }

} // namespace

std::u16string Utf8ToWide(std::string_view utf8) { return DecodeUtf8(utf8, nullptr); }
std::string WideToUtf8(std::u16string_view wide) { return EncodeUtf8(wide, nullptr); }

std::u16string AnsiToWide(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    for (char ch : ansi)
        out.push_back(AnsiByteToWide(static_cast<unsigned char>(ch)));
    return out;
}

std::string WideToAnsi(std::u16string_view wide)
{
    std::string out;
    out.reserve(wide.size());
    // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    for (char16_t c : wide) {
        int b = WideToAnsiByte(c);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::size_t WideLength(const WCHAR* text)
{
    if (!text)
        return 0;
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

std::size_t WideLengthBounded(const WCHAR* text, std::size_t max)
{
    if (!text)
        return 0;
    std::size_t n = 0;
    while (n < max && text[n])
        ++n;
    return n;
}

WCHAR WideToUpper(WCHAR c)
{
    if (c >= u'a' && c <= u'z')
        return c - 32;
    // The Latin-1 small letters lie 32 above their capitals, except that 0xF7 is the division
    // sign. 0xDF (sharp s) is below the range and stays as it is.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 32;
    // The capital of 0xFF lies outside Latin-1; subtracting 32 would wrongly give 0xDF.
    if (c == 0xFF)
        return 0x178;
    return c;
}

WCHAR WideToLower(WCHAR c)
{
    if (c >= u'A' && c <= u'Z')
        return c + 32;
    // Mirror of WideToUpper; 0xD7 is the multiplication sign and must not turn into 0xF7.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    if (c == 0x178)
        return 0xFF;
    return c;
}

std::u16string WideUpper(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = WideToUpper(c);
    return out;
}

std::u16string WideLower(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = WideToLower(c);
    return out;
}

// Folding to upper case also fixes the order of the signs between the two alphabets: "a" sorts
// before "_" because 0x41 is less than 0x5F. When one text is a prefix of the other, the shorter
// comes first.
int WideCompareNoCase(std::u16string_view a, std::u16string_view b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        WCHAR x = WideToUpper(a[i]);
        WCHAR y = WideToUpper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool WideEqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && WideCompareNoCase(a, b) == 0;
}

// Capacity counts the terminator: "hello" into 4 characters stores "hel" plus the terminator and
// returns false. The cut is made by units and can split a surrogate pair. The source must not
// overlap dest, because memcpy is used.
bool WideCopyBounded(WCHAR* dest, std::size_t capacity, std::u16string_view text)
{
    if (!dest || capacity == 0)
        return false;
    std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(dest, text.data(), n * sizeof(WCHAR));
    dest[n] = 0;
    return n == text.size();
}

} // namespace zq

using namespace zq;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen)
{
    // An empty source is an error, so a successful call yields at least one unit and a result of 0
    // can only mean failure.
    if (!src || srcLen == 0 || dstLen < 0 || (dst == nullptr && dstLen != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsUtf8CodePage(codePage) && !IsAnsiCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means terminated text, and the terminator is then converted and counted
    // too. With an explicit length the output is terminated only if the input included a
    // terminator.
    std::size_t n = srcLen < 0 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcLen);
    std::string_view in(src, n);
    std::u16string out;
    if (IsUtf8CodePage(codePage)) {
        bool invalid = false;
        out = DecodeUtf8(in, &invalid);
        if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        out = AnsiToWide(in);
    }
    // Size query: nothing is written, and the count returned is what dstLen must be on the second
    // call.
    if (dstLen == 0)
        return static_cast<int>(out.size());
    // On a short buffer nothing is copied, so dst keeps its old content.
    if (out.size() > static_cast<std::size_t>(dstLen)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar)
{
    if (!src || srcLen == 0 || dstLen < 0 || (dst == nullptr && dstLen != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsUtf8CodePage(codePage) && !IsAnsiCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The replacement arguments apply only to the 1252 path; EncodeUtf8 has its own fixed
    // replacement.
    if (IsUtf8CodePage(codePage) && (defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = srcLen < 0 ? WideLength(src) + 1 : static_cast<std::size_t>(srcLen);
    std::u16string_view in(src, n);
    std::string out;
    // Cleared before converting, so the caller's flag does not keep an old TRUE. It is also set
    // during a size query or when the buffer proves too small.
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    if (IsUtf8CodePage(codePage)) {
        bool invalid = false;
        out = EncodeUtf8(in, &invalid);
        if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        // Only the first byte of defaultChar is used.
        char fallback = defaultChar ? *defaultChar : '?';
        out.reserve(n);
        for (char16_t c : in) {
            int b = WideToAnsiByte(c);
            if (b < 0) {
                out.push_back(fallback);
                if (usedDefaultChar)
                    *usedDefaultChar = TRUE;
            } else {
                out.push_back(static_cast<char>(b));
            }
        }
    }
    if (dstLen == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(dstLen)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

UINT GetACP() { return CP_1252; }

int lstrlenW(LPCWSTR s) { return static_cast<int>(WideLength(s)); }
int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

// Null compares as empty text here and in lstrcmpiW; wcscmp16 itself dereferences both pointers.
int lstrcmpW(LPCWSTR a, LPCWSTR b) { return wcscmp16(a ? a : u"", b ? b : u""); }

int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return WideCompareNoCase(a ? a : u"", b ? b : u""); }

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max)
{
    if (!dst || max <= 0)
        return dst;
    // The source is scanned for at most max units, so it need not be terminated beyond that. With
    // max 4, "hello" is measured as 4 and stored as "hel" plus the terminator. A null source
    // stores an empty text.
    WideCopyBounded(dst, static_cast<std::size_t>(max),
                    std::u16string_view(src ? src : u"", WideLengthBounded(src, max)));
    return dst;
}

// Both pointers must be non-null and terminated, since each is turned into a view by looking for
// its terminator.
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return WideCompareNoCase(a, b); }

int _wcsnicmp(const WCHAR* a, const WCHAR* b, std::size_t n)
{
    return WideCompareNoCase(std::u16string_view(a, WideLengthBounded(a, n)),
                             std::u16string_view(b, WideLengthBounded(b, n)));
}

int wcscmp16(const WCHAR* a, const WCHAR* b)
{
    // Testing *a alone is enough: if b ends first, its terminator differs from *a and stops the
    // loop. Units are unsigned, so 0x8000 sorts after 0x7FFF.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b ? 0 : (*a < *b ? -1 : 1);
}

int wcsncmp16(const WCHAR* a, const WCHAR* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        // Both texts ended together, so nothing behind the terminators may be read.
        if (!a[i])
            return 0;
    }
    return 0;
}

std::size_t wcslen16(const WCHAR* s) { return WideLength(s); }

const WCHAR* wcschr16(const WCHAR* s, WCHAR c)
{
    for (;; ++s) {
        // Compared before the end test, so searching for 0 returns the terminator's position
        // instead of null. wcsrchr16 keeps the same order for the same reason.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}

const WCHAR* wcsrchr16(const WCHAR* s, WCHAR c)
{
    const WCHAR* last = nullptr;
    for (;; ++s) {
        if (*s == c)
            last = s;
        if (!*s)
            return last;
    }
}

const WCHAR* wcsstr16(const WCHAR* s, const WCHAR* sub)
{
    std::u16string_view hay(s), needle(sub);
    // An empty needle is found at position 0, so s itself is returned.
    auto pos = hay.find(needle);
    return pos == std::u16string_view::npos ? nullptr : s + pos;
}
