// Stateless helpers used throughout the driver services: bounded strings,
// character-set conversions, number parsers for configuration texts, the
// computer name, a version test, unit conversions and a time-stamp text.
//
// Conventions:
//  - Capacities are in characters (bytes for narrow text); 0 or more than
//    2,147,483,647 is invalid. With a valid capacity the destination is always
//    terminated, also when the text was cut.
//  - The 1/0 helpers answer 1 when the whole result fitted, 0 otherwise.
//  - Every buffer an ...Alloc helper returns is allocated with new[] and is
//    freed by the caller with delete[].
//  - No helper throws or keeps state.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

namespace zq::services {

inline constexpr std::size_t kMaxTextCapacity = 2147483647;
// Fixed buffer sizes of the helpers that work on path-sized fields.
inline constexpr std::size_t kPathFieldChars = 260;
inline constexpr std::size_t kTimeStampBytes = 260;

} // namespace zq::services

// --- bounded strings and bytes ---------------------------------------------

int CopyStringA(char* buffer, std::size_t capacity, const char* text);
// Copies up to the terminator or maxChars characters. A maxChars of
// 2,147,483,647 or more empties the buffer and answers 0.
int CopyStringNW(WCHAR* buffer, std::size_t capacity, const WCHAR* text, std::size_t maxChars);

int FormatStringA(char* buffer, std::size_t capacity, const char* format, ...);
int FormatStringW(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...);
// Same as above with S_OK, E_INVALIDARG or STRSAFE_E_INSUFFICIENT_BUFFER.
HRESULT FormatStringAHr(char* buffer, std::size_t capacity, const char* format, ...);
HRESULT FormatStringWHr(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...);

// Appends to a buffer of kPathFieldChars characters: E_INVALIDARG when it holds
// no terminator within that, STRSAFE_E_INSUFFICIENT_BUFFER when cut, else S_OK.
HRESULT AppendStringW(WCHAR* buffer, const WCHAR* text);

// Characters before the terminator; 0 for a null text, an invalid capacity or
// no terminator within the capacity.
std::size_t StringLengthA(const char* text, std::size_t capacity);
std::size_t StringLengthW(const WCHAR* text, std::size_t capacity);

// Compares at most maxChars characters: 0 equal (both end at the same place
// within maxChars), 1 different (also when both go on past maxChars), -1 when
// either text is null. Without caseSensitive only A-Z/a-z fold.
int CompareTextW(const WCHAR* a, const WCHAR* b, bool caseSensitive, int maxChars);

// Copies count bytes and answers count; 0 for a null pointer or count <= 0.
int CopyBytes(void* destination, const void* source, int count);

// --- conversions and parsers -----------------------------------------------

// Converts all kPathFieldChars bytes of a narrow field from the ANSI code page
// (text after the first terminator too). outCount = converted length + 1.
WCHAR* AnsiToWideAlloc(const char* field, int* outCount);
// Converts exactly count characters. outSize = converted size + 1. Null for a
// negative count, an empty result or a failed conversion.
char* WideToAnsiAlloc(const WCHAR* text, int* outSize, int count);
char* WideToUtf8Alloc(const WCHAR* text, int* outSize, int count);

// count = characters that may be read, terminator included (text length + 1).
// Decimal, "-" decimal, or "0x" hexadecimal; stops at the first non-digit; no
// overflow check. 0 for a null text or count < 2.
int ParseIntegerW(int* value, const WCHAR* text, int count);
int ParseSignedIntegerW(int* magnitude, int* sign, const WCHAR* text, int count);
// [+|-] digits [. digits] in single precision.
int ParseFloatW(float* value, const WCHAR* text, int count);

// --- system and units ------------------------------------------------------

WCHAR* GetComputerNameAlloc();
// True when the major version is above 6, or 6 with at least minMinor.
bool IsWindowsVersion6OrLater(DWORD minMinor);
// Halves round away from zero.
int HundredthsInchToTenthsMm(int value);
int TenthsMmToDots(int value, int dpi);
// "YYYYMMDDhhmmssmmm" + zone "+hhmm"/"-hhmm" in a new kTimeStampBytes buffer.
// The bias is minutes to add to local time for UTC, so a zone east of UTC
// (negative bias) shows '+'.
char* FormatTimeStampWithZone(const SYSTEMTIME& time, LONG biasMinutes);
