// printf with the platform's conventions, for wide and narrow text:
//   wide formats:   %s %ls %ws = wide text, %S %hs = narrow text, %c = wide char
//   narrow formats: %s %hs = narrow text, %S %ls %ws = wide text, %c = narrow char
//   %d %i %u %x %X %o with h, hh, l (32-bit), ll, I64, I32, I, z, j, t;
//   %f %e %E %g %G %a with L ignored; %p; %%; flags "-+ #0", width and precision,
//   '*' for either. Null texts print "(null)".
// The StringCch and StringCb routines follow the bounded-string contract: the
// capacity must be 1..STRSAFE_MAX_CCH, the destination is always terminated,
// and a cut result answers STRSAFE_E_INSUFFICIENT_BUFFER.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/WinTypes.h"

#define STRSAFE_MAX_CCH 2147483647

namespace zq {

std::u16string FormatWideV(const WCHAR* format, va_list args);
std::u16string FormatWide(const WCHAR* format, ...);
std::string FormatNarrowV(const char* format, va_list args);
std::string FormatNarrow(const char* format, ...);

// The shortest text that reads back as the same value ("2.5", "3.14159265358979",
// "1e-300"), a whole number with a fraction ("10.0") so that it reads back as a
// real: a real shown or written by the driver keeps every digit it has, where
// a fixed six decimals would round 1e-300 to "0.000000".
std::string RealText(double value);
std::u16string RealTextWide(double value);
// The same for a single-precision value (what reads back as the same float).
std::string RealText(float value);

} // namespace zq

HRESULT StringCchVPrintfW(LPWSTR dest, std::size_t cch, LPCWSTR format, va_list args);
HRESULT StringCchPrintfW(LPWSTR dest, std::size_t cch, LPCWSTR format, ...);
HRESULT StringCchVPrintfA(LPSTR dest, std::size_t cch, LPCSTR format, va_list args);
HRESULT StringCchPrintfA(LPSTR dest, std::size_t cch, LPCSTR format, ...);
HRESULT StringCbPrintfW(LPWSTR dest, std::size_t cb, LPCWSTR format, ...);
HRESULT StringCchCopyW(LPWSTR dest, std::size_t cch, LPCWSTR src);
HRESULT StringCchCopyA(LPSTR dest, std::size_t cch, LPCSTR src);
HRESULT StringCchCopyNW(LPWSTR dest, std::size_t cch, LPCWSTR src, std::size_t maxSrc);
HRESULT StringCbCopyW(LPWSTR dest, std::size_t cb, LPCWSTR src);
HRESULT StringCchCatW(LPWSTR dest, std::size_t cch, LPCWSTR src);
HRESULT StringCchCatA(LPSTR dest, std::size_t cch, LPCSTR src);
HRESULT StringCbCatW(LPWSTR dest, std::size_t cb, LPCWSTR src);
HRESULT StringCchLengthW(LPCWSTR s, std::size_t cchMax, std::size_t* length);
HRESULT StringCchLengthA(LPCSTR s, std::size_t cchMax, std::size_t* length);
HRESULT StringCbLengthW(LPCWSTR s, std::size_t cbMax, std::size_t* lengthBytes);

// C runtime forms: answer the number of characters written (without the
// terminator), or -1 when the result did not fit (the buffer is then
// terminated and, for _snwprintf, filled up to the capacity as the CRT does).
int swprintf_s(LPWSTR dest, std::size_t cch, LPCWSTR format, ...);
int vswprintf_s(LPWSTR dest, std::size_t cch, LPCWSTR format, va_list args);
int _snwprintf(LPWSTR dest, std::size_t count, LPCWSTR format, ...);
int sprintf_s(LPSTR dest, std::size_t cch, LPCSTR format, ...);
int wsprintfW(LPWSTR dest, LPCWSTR format, ...);
