// UTF-16 text helpers and the code-page conversions of the platform
// (the ANSI code page is Windows-1252; UTF-8 is 65001).
#pragma once

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define CP_1252 1252
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

namespace zq {

// Lossless conversions between UTF-8 and UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// Windows-1252 (the ANSI code page); characters with no 1252 form become '?'.
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);

// Length of a terminated wide text (0 for null).
std::size_t WideLength(const WCHAR* text);
// Length up to the terminator or max characters, whichever comes first.
std::size_t WideLengthBounded(const WCHAR* text, std::size_t max);

// Case folding of the platform: ASCII and Latin-1 letters fold; compare is ordinal
// on the folded characters.
WCHAR WideToUpper(WCHAR c);
WCHAR WideToLower(WCHAR c);
std::u16string WideUpper(std::u16string_view text);
std::u16string WideLower(std::u16string_view text);
int WideCompareNoCase(std::u16string_view a, std::u16string_view b);
bool WideEqualsNoCase(std::u16string_view a, std::u16string_view b);

// Copies text into a bounded buffer of capacity characters, always terminated
// when capacity > 0. Returns true when the whole text fitted.
bool WideCopyBounded(WCHAR* dest, std::size_t capacity, std::u16string_view text);

} // namespace zq

// Win32 conversion calls with their two-call size protocol. Code pages:
// CP_ACP/CP_THREAD_ACP/CP_OEMCP/1252 are Windows-1252, CP_UTF8 is UTF-8.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar);
UINT GetACP();

int lstrlenW(LPCWSTR s);
int lstrlenA(LPCSTR s);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, std::size_t n);
int wcscmp16(const WCHAR* a, const WCHAR* b);
int wcsncmp16(const WCHAR* a, const WCHAR* b, std::size_t n);
std::size_t wcslen16(const WCHAR* s);
const WCHAR* wcschr16(const WCHAR* s, WCHAR c);
const WCHAR* wcsrchr16(const WCHAR* s, WCHAR c);
const WCHAR* wcsstr16(const WCHAR* s, const WCHAR* sub);
