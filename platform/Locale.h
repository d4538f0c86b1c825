// Locale of the emulated machine: one locale for the user, the system and the
// UI, named by $ZQ_LOCALE ("en-US" form, default en-US). The known locales
// are a fixed table; an unknown $ZQ_LOCALE falls back to en-US.
#pragma once

#include <string>

#include "platform/WinTypes.h"

using LCTYPE = DWORD;

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_INVARIANT 0x007F
#define LOCALE_CUSTOM_DEFAULT 0x0C00
#define LOCALE_CUSTOM_UI_DEFAULT 0x1400
#define LOCALE_NEUTRAL 0x0000

#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_RETURN_NUMBER 0x20000000

#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGLISHLANGUAGENAME 0x00001001
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_SCOUNTRY 0x00000006
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_SENGLISHCOUNTRYNAME 0x00001002
#define LOCALE_IDEFAULTLANGUAGE 0x00000009
#define LOCALE_IDEFAULTCOUNTRY 0x0000000A
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_SLIST 0x0000000C
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SGROUPING 0x00000010
#define LOCALE_IDIGITS 0x00000011
#define LOCALE_ILZERO 0x00000012
#define LOCALE_INEGNUMBER 0x00001010
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_IPAPERSIZE 0x0000100A
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
#define LOCALE_SNAME 0x0000005C

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

constexpr WORD MAKELANGID(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(WORD lang) { return static_cast<WORD>(lang & 0x3FF); }
constexpr WORD SUBLANGID(WORD lang) { return static_cast<WORD>(lang >> 10); }
constexpr DWORD MAKELCID(WORD lang, WORD sort) { return (static_cast<DWORD>(sort) << 16) | lang; }
constexpr WORD LANGIDFROMLCID(DWORD lcid) { return static_cast<WORD>(lcid & 0xFFFF); }

#define CT_CTYPE1 0x00000001
#define CT_CTYPE2 0x00000002
#define C1_UPPER 0x0001
#define C1_LOWER 0x0002
#define C1_DIGIT 0x0004
#define C1_SPACE 0x0008
#define C1_PUNCT 0x0010
#define C1_CNTRL 0x0020
#define C1_BLANK 0x0040
#define C1_XDIGIT 0x0080
#define C1_ALPHA 0x0100
#define C2_LEFTTORIGHT 0x0001
#define C2_RIGHTTOLEFT 0x0002
#define C2_EUROPENUMBER 0x0003
#define C2_EUROPESEPARATOR 0x0004
#define C2_WHITESPACE 0x000A
#define C2_OTHERNEUTRAL 0x000B
#define C2_NOTAPPLICABLE 0x0000

struct NUMBERFMTW {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping;
    LPWSTR lpDecimalSep;
    LPWSTR lpThousandSep;
    UINT NegativeOrder;
};

extern "C" {
// Characters written including the terminator (a size query with capacity 0);
// 0 with ERROR_INSUFFICIENT_BUFFER, or ERROR_INVALID_PARAMETER for an unknown
// locale or item. With LOCALE_RETURN_NUMBER numeric items are written as one
// DWORD (answer 2).
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int capacity);
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LCID GetThreadLocale();
// Formats a date or time of the locale (null time: the current local time).
// A null format uses the locale's short or long date (flags) or its time
// format; pictures follow d dd ddd dddd M MM MMM MMMM y yy yyyy g h hh H HH m
// mm s ss t tt and 'quoted text'. Answer as GetLocaleInfoW.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR data, int capacity);
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR data, int capacity);
// Formats a plain decimal text ("-1234.5") with the given record or, when it
// is null, the locale's numbers (2 decimals, leading zero, groups of 3,
// "-1.1"). Rounds half away from zero. Grouping 3 groups by three, 32 by three
// then two, 0 not at all. Negative orders 0 "(1.1)", 1 "-1.1", 2 "- 1.1",
// 3 "1.1-", 4 "1.1 -". Answer as GetLocaleInfoW.
int GetNumberFormatW(LCID locale, DWORD flags, LPCWSTR value, const NUMBERFMTW* format, LPWSTR data, int capacity);
// Character classes (CT_CTYPE1 or CT_CTYPE2) of count characters (-1: up to
// the terminator). Right-to-left are the Hebrew, Arabic, Syriac and Thaana
// blocks and their presentation forms.
BOOL GetStringTypeExW(LCID locale, DWORD infoType, LPCWSTR text, int count, WORD* types);
}

namespace zq {

// The machine's locale name ("en-US").
std::u16string LocaleName();

} // namespace zq
