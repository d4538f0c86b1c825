// Base types of the platform layer, with the widths and meanings the driver
// code expects of them. Wide text is UTF-16 in char16_t.
#pragma once

#include <cstddef>
#include <cstdint>

// Keeps a symbol visible to the dynamic linker even when the build hides symbols by default.
#define ZQ_EXPORT __attribute__((visibility("default")))
// Turns off C++ name mangling, so the function can be looked up by its plain name.
#define ZQ_EXTERN_C extern "C"
#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using FLOAT = float;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using HRESULT = std::int32_t;
using LSTATUS = LONG;
using ATOM = WORD;
using COLORREF = DWORD;
using LANGID = WORD;
using LCID = DWORD;
using ACCESS_MASK = DWORD;
using REGSAM = ACCESS_MASK;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;

// BOOL is a 32-bit integer and any nonzero value counts as true, so compare results with FALSE
// rather than TRUE.
#define TRUE 1
#define FALSE 0
// Includes the terminator, which leaves 259 characters for the path.
#define MAX_PATH 260

// Handles are opaque pointer-sized values. Each kind is a distinct type.
#define ZQ_DECLARE_HANDLE(name) \
    struct name##__ {           \
        int unused;             \
    };                          \
    using name = name##__*
using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
// Each use creates its own struct and a pointer to it, so passing an HWND where an HDC is expected
// does not compile. All of them still convert to HANDLE without a cast.
ZQ_DECLARE_HANDLE(HKEY);
ZQ_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
ZQ_DECLARE_HANDLE(HWND);
ZQ_DECLARE_HANDLE(HDC);
ZQ_DECLARE_HANDLE(HGDIOBJ_);
using HGDIOBJ = void*;
// Bitmaps, fonts, brushes and pens pass as HGDIOBJ without a cast because that is void*; the way
// back needs one.
ZQ_DECLARE_HANDLE(HBITMAP);
ZQ_DECLARE_HANDLE(HFONT);
ZQ_DECLARE_HANDLE(HBRUSH);
ZQ_DECLARE_HANDLE(HPEN);
ZQ_DECLARE_HANDLE(HRGN);
ZQ_DECLARE_HANDLE(HPALETTE);
ZQ_DECLARE_HANDLE(HICON);
using HCURSOR = HICON;
ZQ_DECLARE_HANDLE(HMENU);
ZQ_DECLARE_HANDLE(HRSRC);
ZQ_DECLARE_HANDLE(HGLOBAL_);
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
ZQ_DECLARE_HANDLE(HIMAGELIST_);
using PHKEY = HKEY*;

// All bits set, so it differs from null and a null test does not catch it. The integer-to-pointer
// cast cannot be a constant expression, hence an inline const object instead of constexpr.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

using FARPROC = LONG_PTR (*)();

#pragma pack(push, 4)
// Aligned to 4 bytes only; build the 64-bit value from the two halves instead of reading it
// through a QWORD pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct POINTL {
    LONG x;
    LONG y;
};
struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
#pragma pack(pop)
static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(SYSTEMTIME) == 16);
// The fields add up to 4 + 2 + 2 + 8 with no padding between them.
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(RECT) == 16);

using LPFILETIME = FILETIME*;
using LPSYSTEMTIME = SYSTEMTIME*;
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;
using LPRECT = RECT*;
using LPPOINT = POINT*;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// The halves overlay QuadPart in little-endian order: 0x100000002 reads as LowPart 2 and HighPart
// 1. HighPart is signed because it carries the sign, so -1 reads as 0xFFFFFFFF and -1.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits above the lower 32 are ignored: HIWORD(0x12345678) is 0x1234, whatever a 64-bit value holds
// above that.
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// hi is widened before the shift, because a WORD promotes to signed int and 0x8000 << 16 would not
// fit there.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
// Red sits in the lowest byte, so RGB(255, 128, 0) is 0x000080FF, the reverse of the usual RRGGBB
// notation.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<DWORD>(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return LOBYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return LOBYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return LOBYTE(c >> 16); }

// Resource and ordinal names: a small integer in a pointer.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// The number is cut to 16 bits and stored as the pointer value itself, so the result must not be
// dereferenced.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// True for values below 0x10000, null included; test this before reading a name as text.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
