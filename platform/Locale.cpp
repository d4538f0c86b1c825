/*
 * Answers locale queries and formats dates, times and numbers from a fixed table of locales. A
 * call first resolves its locale argument to a table row, where the default ids lead to the
 * machine locale chosen by the ZQ_LOCALE environment variable. Dates and times are then expanded
 * from a picture string, while numbers are parsed as decimal text, rounded, grouped and signed
 * without any floating point. The text results go through one routine that applies the capacity
 * rules and sets the last error. Character classification at the end works by code ranges and does
 * not depend on the locale.
 */
#include "platform/Locale.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/LastError.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

using zq::platform::FailWith;

namespace {

struct LocaleRow {
    // LanguagePart and CountryPart cut this by position, so it must be two letters, one separator
    // and the country.
    const char* name; // "en-US"
    // FindLocale compares the whole value, so a language with an unlisted country is unknown even
    // when the language itself has a row.
    LANGID lang;
    const char* country;  // LOCALE_ICOUNTRY
    bool metric;          // LOCALE_IMEASURE 0
    int paper;            // LOCALE_IPAPERSIZE: 1 letter, 9 A4
    const char* language; // English language name
    const char* countryName;
    int ansiCodePage;
    int oemCodePage;
    const char* decimal;
    const char* thousand;
    const char* list;
    const char* shortDate;
    const char* longDate;
    const char* timeFormat;
    // May be empty, in which case a t in a time picture expands to nothing.
    const char* am;
    const char* pm;
};

// Texts are ASCII: the platform's pictures give the language's own names
// only for English; other languages use numeric date forms.
constexpr std::array<LocaleRow, 14> kLocales = {{
    {"en-US", 0x0409, "1", false, 1, "English", "United States", 1252, 437, ".", ",", ",", "M/d/yyyy",
     "dddd, MMMM d, yyyy", "h:mm:ss tt", "AM", "PM"},
    {"en-GB", 0x0809, "44", true, 9, "English", "United Kingdom", 1252, 850, ".", ",", ",", "dd/MM/yyyy",
     "dd MMMM yyyy", "HH:mm:ss", "AM", "PM"},
    {"en-CA", 0x1009, "2", true, 1, "English", "Canada", 1252, 850, ".", ",", ",", "yyyy-MM-dd", "MMMM d, yyyy",
     "h:mm:ss tt", "a.m.", "p.m."},
    {"en-AU", 0x0C09, "61", true, 9, "English", "Australia", 1252, 850, ".", ",", ",", "d/MM/yyyy", "dddd, d MMMM yyyy",
     "h:mm:ss tt", "AM", "PM"},
    {"ja-JP", 0x0411, "81", true, 9, "Japanese", "Japan", 932, 932, ".", ",", ",", "yyyy/MM/dd", "yyyy/MM/dd",
     "H:mm:ss", "AM", "PM"},
    {"de-DE", 0x0407, "49", true, 9, "German", "Germany", 1252, 850, ",", ".", ";", "dd.MM.yyyy", "dd.MM.yyyy",
     "HH:mm:ss", "", ""},
    {"fr-FR", 0x040C, "33", true, 9, "French", "France", 1252, 850, ",", " ", ";", "dd/MM/yyyy", "dd/MM/yyyy",
     "HH:mm:ss", "", ""},
    {"it-IT", 0x0410, "39", true, 9, "Italian", "Italy", 1252, 850, ",", ".", ";", "dd/MM/yyyy", "dd/MM/yyyy",
     "HH:mm:ss", "", ""},
    {"es-ES", 0x0C0A, "34", true, 9, "Spanish", "Spain", 1252, 850, ",", ".", ";", "dd/MM/yyyy", "dd/MM/yyyy",
     "H:mm:ss", "", ""},
    {"nl-NL", 0x0413, "31", true, 9, "Dutch", "Netherlands", 1252, 850, ",", ".", ";", "d-M-yyyy", "d-M-yyyy",
     "HH:mm:ss", "", ""},
    {"pt-BR", 0x0416, "55", true, 9, "Portuguese", "Brazil", 1252, 850, ",", ".", ";", "dd/MM/yyyy", "dd/MM/yyyy",
     "HH:mm:ss", "", ""},
    {"zh-CN", 0x0804, "86", true, 9, "Chinese", "China", 936, 936, ".", ",", ",", "yyyy/M/d", "yyyy/M/d", "H:mm:ss",
     "AM", "PM"},
    {"zh-TW", 0x0404, "886", true, 9, "Chinese", "Taiwan", 950, 950, ".", ",", ",", "yyyy/M/d", "yyyy/M/d",
     "tt hh:mm:ss", "AM", "PM"},
    {"ko-KR", 0x0412, "82", true, 9, "Korean", "Korea", 949, 949, ".", ",", ",", "yyyy-MM-dd", "yyyy-MM-dd",
     "tt h:mm:ss", "AM", "PM"},
}};

// Used for the invariant locale and whenever ZQ_LOCALE is unset, empty or names no row, so the
// first row must stay the intended fallback.
constexpr const LocaleRow& kDefaultLocale = kLocales[0];
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
// Indexed by wDayOfWeek, where 0 is Sunday. Short names are the first three letters of these.
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The environment is read again on each call and nothing is cached. The name must match a whole
// row name, though case is ignored: "DE-de" finds de-DE, while "de" alone falls back to en-US.
const LocaleRow& MachineLocale()
{
    const char* env = std::getenv("ZQ_LOCALE");
    if (env && *env) {
        const std::u16string wanted = zq::Utf8ToWide(env);
        for (const auto& row : kLocales)
            if (zq::WideEqualsNoCase(wanted, zq::Utf8ToWide(row.name)))
                return row;
    }
    return kDefaultLocale;
}

// The row a locale argument names; null for an unknown one.
const LocaleRow* FindLocale(LCID locale)
{
    // Only the language half of the id takes part in the search; the sort order bits are dropped.
    const WORD lang = LANGIDFROMLCID(locale);
    switch (lang) {
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT:
    case LOCALE_CUSTOM_DEFAULT:
    case LOCALE_CUSTOM_UI_DEFAULT:
    case LOCALE_NEUTRAL: return &MachineLocale();
    case LOCALE_INVARIANT: return &kDefaultLocale;
    default: break;
    }
    for (const auto& row : kLocales)
        if (row.lang == lang)
            return &row;
    return nullptr;
}

std::string LanguagePart(const LocaleRow& row) { return std::string(row.name, 2); }
std::string CountryPart(const LocaleRow& row) { return std::string(row.name + 3); }

// Lists the items that may be asked for with LOCALE_RETURN_NUMBER; GetLocaleInfoW refuses that
// flag for the others. A new numeric item has to be added both here and in LocaleItem.
bool IsNumericItem(LCTYPE item)
{
    switch (item) {
    case LOCALE_ILANGUAGE:
    case LOCALE_ICOUNTRY:
    case LOCALE_IMEASURE:
    case LOCALE_IPAPERSIZE:
    case LOCALE_IDEFAULTANSICODEPAGE:
    case LOCALE_IDEFAULTCODEPAGE:
    case LOCALE_IDEFAULTCOUNTRY:
    case LOCALE_IDIGITS:
    case LOCALE_ILZERO:
    case LOCALE_INEGNUMBER: return true;
    default: return false;
    }
}

std::string DateSeparator(const LocaleRow& row)
{
    const std::string_view picture(row.shortDate);
    // The separator is the first character of the short date that is not a picture letter:
    // "dd.MM.yyyy" gives "." and "yyyy-MM-dd" gives "-".
    const std::size_t at = picture.find_first_not_of("dMy");
    return at == std::string_view::npos ? std::string("/") : std::string(1, picture[at]);
}

// Pads with zeros to four lower-case digits, so 0x0C0A becomes "0c0a".
std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// The item's text; false for an item the platform does not know.
bool LocaleItem(const LocaleRow& row, LCTYPE item, std::string& text)
{
    switch (item) {
    case LOCALE_ILANGUAGE: text = Hex4(row.lang); return true;
    case LOCALE_SLANGUAGE: text = std::string(row.language) + " (" + row.countryName + ")"; return true;
    case LOCALE_SENGLANGUAGE:
    case LOCALE_SNATIVELANGNAME: text = row.language; return true;
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY: text = row.country; return true;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY: text = row.countryName; return true;
    case LOCALE_IDEFAULTLANGUAGE: text = Hex4(row.lang); return true;
    case LOCALE_IDEFAULTCODEPAGE: text = std::to_string(row.oemCodePage); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: text = std::to_string(row.ansiCodePage); return true;
    case LOCALE_SLIST: text = row.list; return true;
    case LOCALE_IMEASURE: text = row.metric ? "0" : "1"; return true;
    case LOCALE_SDECIMAL: text = row.decimal; return true;
    case LOCALE_STHOUSAND: text = row.thousand; return true;
    // This and the next three items repeat the defaults that GetNumberFormatW uses without a
    // format: groups of 3, two fraction digits, a leading zero and negative order 1. Change them
    // together.
    case LOCALE_SGROUPING: text = "3;0"; return true;
    case LOCALE_IDIGITS: text = "2"; return true;
    case LOCALE_ILZERO: text = "1"; return true;
    case LOCALE_INEGNUMBER: text = "1"; return true;
    case LOCALE_SDATE: text = DateSeparator(row); return true;
    case LOCALE_STIME: text = ":"; return true;
    case LOCALE_SSHORTDATE: text = row.shortDate; return true;
    case LOCALE_SLONGDATE: text = row.longDate; return true;
    case LOCALE_STIMEFORMAT: text = row.timeFormat; return true;
    case LOCALE_S1159: text = row.am; return true;
    case LOCALE_S2359: text = row.pm; return true;
    case LOCALE_IPAPERSIZE: text = std::to_string(row.paper); return true;
    case LOCALE_SISO639LANGNAME: text = LanguagePart(row); return true;
    case LOCALE_SISO3166CTRYNAME: text = CountryPart(row); return true;
    case LOCALE_SNAME: text = row.name; return true;
    default: return false;
    }
}

int ReturnText(const std::u16string& text, LPWSTR data, int capacity)
{
    const int needed = static_cast<int>(text.size()) + 1;
    // A capacity of 0 asks for the size, so it is tested before the pointer, which may then be
    // null. The count includes the terminator: "AM" needs 3.
    if (capacity == 0)
        return needed;
    if (!data || capacity < 0)
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    if (capacity < needed)
        return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    std::copy(text.begin(), text.end(), data);
    data[text.size()] = 0;
    return needed;
}

int ReturnNumber(const std::string& text, LPWSTR data, int capacity)
{
    // LOCALE_ILANGUAGE and LOCALE_IDEFAULTLANGUAGE are hexadecimal texts.
    const DWORD value = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, text.size() == 4 ? 16 : 10));
    // The number is stored in binary over the caller's character buffer, so the result counts
    // characters: 4 bytes take 2 of them, and there is no terminator.
    constexpr int kChars = sizeof(DWORD) / sizeof(WCHAR);
    if (capacity == 0)
        return kChars;
    if (!data || capacity < kChars)
        return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    // Copied as bytes because a character buffer need not be aligned for a DWORD.
    std::memcpy(data, &value, sizeof value);
    return kChars;
}

// Only fills up and never cuts: 7 at width 2 gives "07", while 12 at width 1 stays "12".
std::string Padded(int value, int width)
{
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width)
        text.insert(text.begin(), '0');
    return text;
}

// Length of the run of one picture letter starting at i.
std::size_t RunLength(std::u16string_view picture, std::size_t i)
{
    // The character at i counts itself, so i must lie inside the picture and the result is at
    // least 1. That is what lets Expand move forward.
    std::size_t n = 1;
    while (i + n < picture.size() && picture[i + n] == picture[i])
        ++n;
    return n;
}

std::string DatePart(char16_t letter, std::size_t run, const SYSTEMTIME& t)
{
    switch (letter) {
    case u'd':
        // Runs of one or two letters give the day number, three the short name, four or more the
        // full name. IsValidDate does not check the weekday, so the remainder keeps the index
        // inside the table.
        if (run >= 4)
            return kDayNames[t.wDayOfWeek % 7];
        if (run == 3)
            return std::string(kDayNames[t.wDayOfWeek % 7], 3);
        return Padded(t.wDay, static_cast<int>(run));
    case u'M':
        // Adding 11 before the remainder turns months 1 to 12 into indexes 0 to 11: 1 gives 12 %
        // 12 = 0 and 12 gives 23 % 12 = 11.
        if (run >= 4)
            return kMonthNames[(t.wMonth + 11) % 12];
        if (run == 3)
            return std::string(kMonthNames[(t.wMonth + 11) % 12], 3);
        return Padded(t.wMonth, static_cast<int>(run));
    case u'y':
        // Up to two letters show the year within its century: 2005 is "5" for y and "05" for yy.
        // Longer runs give at least four digits.
        if (run <= 2)
            return Padded(t.wYear % 100, static_cast<int>(run));
        return Padded(t.wYear, 4);
    case u'g': return "A.D.";
    default: return {};
    }
}

// The time flags of GetTimeFormatW in decoded form, read both when the picture is trimmed and when
// its letters are expanded.
struct TimeOptions {
    bool force24 = false;
    bool noMarker = false;
    bool noSeconds = false;
    bool noMinutes = false;
};

std::string TimePart(char16_t letter, std::size_t run, const SYSTEMTIME& t, const LocaleRow& row,
                     const TimeOptions& options)
{
    const int width = run >= 2 ? 2 : 1;
    switch (letter) {
    case u'h':
        if (options.force24)
            return Padded(t.wHour, width);
        // The 12-hour clock has no hour 0: 0 and 12 both show 12, and 13 shows 1.
        return Padded(t.wHour % 12 == 0 ? 12 : t.wHour % 12, width);
    case u'H': return Padded(t.wHour, width);
    case u'm': return options.noMinutes ? std::string() : Padded(t.wMinute, width);
    case u's': return (options.noSeconds || options.noMinutes) ? std::string() : Padded(t.wSecond, width);
    case u't': {
        if (options.noMarker || options.force24)
            return {};
        const std::string marker = t.wHour < 12 ? row.am : row.pm;
        // A single t gives only the first character of the marker, so "PM" becomes "P"; an empty
        // marker stays empty.
        return run == 1 ? marker.substr(0, 1) : marker;
    }
    default: return {};
    }
}

// Case matters in both letter sets: M is the month and m the minute, so a date picture leaves m
// untouched and a time picture leaves M.
bool IsDateLetter(char16_t c) { return c == u'd' || c == u'M' || c == u'y' || c == u'g'; }
bool IsTimeLetter(char16_t c) { return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't'; }

// Expands a picture; letters of the other kind are copied as they stand.
template <typename Part>
std::u16string Expand(std::u16string_view picture, bool dateLetters, Part&& part)
{
    std::u16string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            // Text between quotes is copied without the quotes and its letters are not expanded.
            // If the closing quote is absent, the rest of the picture counts as quoted, and the
            // index set below then lies past the end and stops the loop.
            std::size_t end = picture.find(u'\'', i + 1);
            if (end == std::u16string_view::npos)
                end = picture.size();
            out.append(picture.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // The part function receives a whole run at once, since the length of the run selects the
        // form, as in d, dd, ddd and dddd.
        if (dateLetters ? IsDateLetter(c) : IsTimeLetter(c)) {
            const std::size_t run = RunLength(picture, i);
            out += zq::Utf8ToWide(part(c, run));
            i += run;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Drops the separators that followed minutes or seconds left out of a time.
std::u16string TrimTimePicture(std::u16string picture, const TimeOptions& options)
{
    auto cut = [&picture](char16_t letter) {
        const std::size_t at = picture.find(letter);
        if (at == std::u16string::npos)
            return;
        // Widens the cut to the left over everything that is not a time letter, so the separator
        // goes together with its part. Without seconds, "h:mm:ss tt" loses ":ss" and becomes "h:mm
        // tt".
        std::size_t start = at;
        while (start > 0 && !IsTimeLetter(picture[start - 1]))
            --start;
        std::size_t end = at;
        while (end < picture.size() && picture[end] == letter)
            ++end;
        picture.erase(start, end - start);
    };
    // Leaving out minutes implies leaving out seconds: "h:mm:ss tt" shrinks to "h:mm tt" and then
    // to "h tt".
    if (options.noMinutes) {
        cut(u's');
        cut(u'm');
    } else if (options.noSeconds) {
        cut(u's');
    }
    if (options.noMarker || options.force24) {
        const std::size_t at = picture.find(u't');
        if (at != std::u16string::npos) {
            std::size_t end = at;
            while (end < picture.size() && picture[end] == u't')
                ++end;
            // Spaces on both sides go with the marker, because it can stand at either end: "tt
            // h:mm:ss" and "h:mm:ss tt" both become "h:mm:ss".
            while (end < picture.size() && picture[end] == u' ')
                ++end;
            std::size_t start = at;
            while (start > 0 && picture[start - 1] == u' ')
                --start;
            picture.erase(start, end - start);
        }
    }
    if (options.force24)
        for (auto& c : picture)
            if (c == u'h')
                c = u'H';
    return picture;
}

SYSTEMTIME CurrentLocalTime()
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return t;
}

bool IsValidDate(const SYSTEMTIME& t) { return t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31; }

bool IsValidTime(const SYSTEMTIME& t) { return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60; }

// A number as digit strings with the sign kept apart, so length and precision are not bound to a
// numeric type.
struct DecimalText {
    bool negative = false;
    std::string integer;  // digits, no leading zeros ("" for zero)
    std::string fraction; // digits
};

// Accepts an optional minus, digits and at most one point, which is "." in every locale. ".5" and
// "5." pass; an empty text, a lone "-" or ".", spaces and a plus sign fail. The output may be
// partly filled after a failure, so use it only when the result is true.
bool ParseDecimal(std::u16string_view text, DecimalText& out)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == u'-') {
        out.negative = true;
        ++i;
    }
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
        out.integer += static_cast<char>(text[i]);
    if (i < text.size() && text[i] == u'.') {
        for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
            out.fraction += static_cast<char>(text[i]);
    }
    if (i != text.size() || digits == 0)
        return false;
    // For an integer part of zeros alone the search finds nothing, and the minimum then erases the
    // whole string: "007" becomes "7" and "000" becomes "".
    out.integer.erase(0, std::min(out.integer.find_first_not_of('0'), out.integer.size()));
    return true;
}

// Rounds to the given number of fraction digits, half away from zero.
void RoundDecimal(DecimalText& d, std::size_t digits)
{
    if (d.fraction.size() <= digits) {
        d.fraction.append(digits - d.fraction.size(), '0');
        return;
    }
    // The first dropped digit alone decides, since the sign is stored separately and a half always
    // moves away from zero.
    const bool up = d.fraction[digits] >= '5';
    d.fraction.resize(digits);
    if (!up)
        return;
    // Both parts are joined so that a carry can cross the point. For 9.96 at one digit, "99" turns
    // to "00", a "1" goes in front, and "100" splits into "10" and "0". An empty string, from 0.5
    // at no digits, becomes "1" the same way.
    std::string all = d.integer + d.fraction;
    int k = static_cast<int>(all.size()) - 1;
    for (; k >= 0 && all[k] == '9'; --k)
        all[k] = '0';
    if (k >= 0)
        ++all[k];
    else
        all.insert(all.begin(), '1');
    d.integer = all.substr(0, all.size() - digits);
    d.fraction = all.substr(all.size() - digits);
}

std::u16string GroupDigits(const std::string& integer, UINT grouping, std::u16string_view separator)
{
    if (grouping == 0 || integer.size() <= 3)
        return zq::Utf8ToWide(integer);
    // 32 means the last group has 3 digits and every other group 2.
    const std::size_t first = grouping >= 10 ? grouping / 10 : grouping;
    // With a single digit the same size repeats: 3 makes 1234567 into 1,234,567. With 32 the
    // result is 12,34,567.
    const std::size_t rest = grouping >= 10 ? grouping % 10 : grouping;
    std::vector<std::string> groups;
    std::size_t end = integer.size();
    std::size_t size = first;
    while (end > 0) {
        // A size of 0 puts all remaining digits into one group, so 30 gives 1234,567. Without this
        // case nothing would be taken and the loop would not end.
        const std::size_t take = (size == 0) ? end : std::min(size, end);
        groups.push_back(integer.substr(end - take, take));
        end -= take;
        size = rest;
    }
    std::u16string out;
    // The groups were collected from the right, so they are joined in reverse.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        if (!out.empty())
            out += separator;
        out += zq::Utf8ToWide(*it);
    }
    return out;
}

// Wraps a number that has no sign yet. For 1.1 the orders 0 to 4 give (1.1), -1.1, - 1.1, 1.1- and
// 1.1 -; order 1 is the default branch.
std::u16string WithSign(const std::u16string& number, UINT order)
{
    switch (order) {
    case 0: return u"(" + number + u")";
    case 2: return u"- " + number;
    case 3: return number + u"-";
    case 4: return number + u" -";
    default: return u"-" + number;
    }
}

bool IsRightToLeft(WCHAR c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool IsLatinLetter(WCHAR c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// Builds a set of flags, so one character can have several: "A" is a hexadecimal digit, a letter
// and upper case, and a tab is control, space and blank.
WORD Type1(WCHAR c)
{
    WORD t = 0;
    if (c < 0x20 || c == 0x7F)
        t |= C1_CNTRL;
    if (c == u' ' || c == u'\t' || c == 0xA0 || c == 0x3000)
        t |= C1_SPACE | C1_BLANK;
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f')
        t |= C1_SPACE;
    if (c >= u'0' && c <= u'9')
        t |= C1_DIGIT | C1_XDIGIT;
    if ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
        t |= C1_XDIGIT;
    if (IsLatinLetter(c) || IsRightToLeft(c) || c >= 0x3040) {
        t |= C1_ALPHA;
        // Case is found by trying the conversions: a character that lowering changes is upper
        // case, one that raising changes is lower case, and a letter without case gets neither
        // flag.
        if (zq::WideToLower(c) != c)
            t |= C1_UPPER;
        else if (zq::WideToUpper(c) != c)
            t |= C1_LOWER;
    }
    // Punctuation is what remains, so this test must follow all the others.
    if (t == 0 && c > 0x20 && c < 0x3040)
        t |= C1_PUNCT;
    return t;
}

// Gives exactly one class, so the order of the tests decides. Right-to-left characters come first
// because Type1 also calls them letters, which would make them left-to-right; whitespace comes
// before the control range so that a tab counts as whitespace.
WORD Type2(WCHAR c)
{
    if (IsRightToLeft(c))
        return C2_RIGHTTOLEFT;
    if (c >= u'0' && c <= u'9')
        return C2_EUROPENUMBER;
    if (c == u'+' || c == u'-')
        return C2_EUROPESEPARATOR;
    if (c == u' ' || c == u'\t' || c == 0xA0 || c == 0x3000)
        return C2_WHITESPACE;
    if (Type1(c) & C1_ALPHA)
        return C2_LEFTTORIGHT;
    return c < 0x20 ? C2_NOTAPPLICABLE : C2_OTHERNEUTRAL;
}

} // namespace

namespace zq {

std::u16string LocaleName() { return Utf8ToWide(MachineLocale().name); }

} // namespace zq

extern "C" {

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int capacity)
{
    const LocaleRow* row = FindLocale(locale);
    // The modifier flags are removed for the lookup but stay in type, which is tested for
    // LOCALE_RETURN_NUMBER below.
    const LCTYPE item = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
    std::string text;
    if (!row || !LocaleItem(*row, item, text))
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    if (type & LOCALE_RETURN_NUMBER) {
        if (!IsNumericItem(item))
            return FailWith(ERROR_INVALID_FLAGS, 0);
        return ReturnNumber(text, data, capacity);
    }
    return ReturnText(zq::Utf8ToWide(text), data, capacity);
}

// This and the six functions below return the language of the same row, so the user, system,
// interface and thread defaults agree. A language id serves directly as a locale id because its
// sort order part is zero.
LANGID GetUserDefaultLangID() { return MachineLocale().lang; }
LANGID GetSystemDefaultLangID() { return MachineLocale().lang; }
LANGID GetUserDefaultUILanguage() { return MachineLocale().lang; }
LANGID GetSystemDefaultUILanguage() { return MachineLocale().lang; }
LCID GetUserDefaultLCID() { return MachineLocale().lang; }
LCID GetSystemDefaultLCID() { return MachineLocale().lang; }
LCID GetThreadLocale() { return MachineLocale().lang; }

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR data, int capacity)
{
    const LocaleRow* row = FindLocale(locale);
    if (!row)
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    const SYSTEMTIME t = date ? *date : CurrentLocalTime();
    if (!IsValidDate(t))
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    // A picture from the caller takes precedence, and DATE_LONGDATE matters only without one.
    const std::u16string picture = format ? std::u16string(format)
                                          : zq::Utf8ToWide((flags & DATE_LONGDATE) ? row->longDate : row->shortDate);
    const std::u16string text = Expand(picture, true,
                                       [&t](char16_t letter, std::size_t run) { return DatePart(letter, run, t); });
    return ReturnText(text, data, capacity);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR data, int capacity)
{
    const LocaleRow* row = FindLocale(locale);
    if (!row)
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    // One copy of the time serves the check and every part of the text, so hour, minute and second
    // belong to the same moment.
    const SYSTEMTIME t = time ? *time : CurrentLocalTime();
    if (!IsValidTime(t))
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    TimeOptions options;
    options.force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
    options.noMarker = (flags & TIME_NOTIMEMARKER) != 0;
    options.noSeconds = (flags & TIME_NOSECONDS) != 0;
    options.noMinutes = (flags & TIME_NOMINUTESORSECONDS) != 0;
    // Trimming has to come before expansion. TimePart alone would only blank the omitted letters,
    // and 9:05 without seconds would end as "9:05:".
    const std::u16string picture = TrimTimePicture(format ? std::u16string(format) : zq::Utf8ToWide(row->timeFormat),
                                                   options);
    const std::u16string text = Expand(
        picture, false, [&](char16_t letter, std::size_t run) { return TimePart(letter, run, t, *row, options); });
    return ReturnText(text, data, capacity);
}

// With the en-US defaults, "-1234.567" is rounded to 1234 and 57, grouped to "1,234", joined to
// "1,234.57" and signed as "-1,234.57". The de-DE row gives "-1.234,57" from the same input.
int GetNumberFormatW(LCID locale, DWORD, LPCWSTR value, const NUMBERFMTW* format, LPWSTR data, int capacity)
{
    const LocaleRow* row = FindLocale(locale);
    DecimalText number;
    if (!row || !value || !ParseDecimal(value, number))
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    // The default format below points into this string and the next one, so both must live until
    // the text is built.
    const std::u16string localeDecimal = zq::Utf8ToWide(row->decimal);
    const std::u16string localeThousand = zq::Utf8ToWide(row->thousand);
    NUMBERFMTW fmt =
        format ? *format
               : NUMBERFMTW{
                     2, 1, 3, const_cast<LPWSTR>(localeDecimal.c_str()), const_cast<LPWSTR>(localeThousand.c_str()), 1};
    if (!fmt.lpDecimalSep || !fmt.lpThousandSep || fmt.NumDigits > 9 || fmt.NegativeOrder > 4)
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    RoundDecimal(number, fmt.NumDigits);
    std::u16string text = GroupDigits(number.integer, fmt.Grouping, fmt.lpThousandSep);
    // Parsing leaves the integer part of a value below 1 empty. A "0" is put in when the format
    // wants it, or when no fraction follows and the text would otherwise be empty: 0.5 without a
    // leading zero is ".50".
    if (text.empty() && (fmt.LeadingZero || fmt.NumDigits == 0))
        text = u"0";
    if (fmt.NumDigits > 0)
        text += std::u16string(fmt.lpDecimalSep) + zq::Utf8ToWide(number.fraction);
    // Tested after rounding, so that "-0.001" at two digits gives "0.00" without a sign.
    const bool isZero = number.integer.empty() && number.fraction.find_first_not_of('0') == std::string::npos;
    if (number.negative && !isZero)
        text = WithSign(text, fmt.NegativeOrder);
    return ReturnText(text, data, capacity);
}

BOOL GetStringTypeExW(LCID, DWORD infoType, LPCWSTR text, int count, WORD* types)
{
    if (!text || !types || count == 0 || count < -1 || (infoType != CT_CTYPE1 && infoType != CT_CTYPE2))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // A count of -1 classifies the terminator too, so for "ab" the caller's array needs three
    // entries.
    const std::size_t length = count == -1 ? zq::WideLength(text) + 1 : static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < length; ++i)
        types[i] = infoType == CT_CTYPE1 ? Type1(text[i]) : Type2(text[i]);
    return TRUE;
}

} // extern "C"
