/*
 * Checks the locale calls against fixed expectations: the machine locale taken from ZQ_LOCALE,
 * locale facts as text or number, dates, times, numbers and character classes. Small helpers wrap
 * the Windows-style calls, supply the buffer and turn a failed call into the text "<error>", so a
 * table row can compare plain strings. Where a test needs the return count or the last error, it
 * calls the API directly, because the helpers drop both. Locales are passed as numeric identifiers
 * such as 0x0409, except where the user or system default is under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/LastError.h"
#include "platform/Locale.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace {

// Asks for the size first and then fetches the text with a buffer of just that size. The count
// includes the terminating null, so "ja-JP" needs 6 and the string is cut back to 5 characters
// before it is returned.
std::u16string Info(LCID locale, LCTYPE type)
{
    const int needed = GetLocaleInfoW(locale, type, nullptr, 0);
    if (needed <= 0)
        return u"<error>";
    std::u16string text(static_cast<std::size_t>(needed), u'\0');
    EXPECT_EQ(GetLocaleInfoW(locale, type, text.data(), needed), needed);
    text.resize(static_cast<std::size_t>(needed - 1));
    return text;
}

// One environment value and the facts expected under it. The same lang value is compared with
// LANGID and LCID results, which works because these locales use the default sort order, leaving
// the upper bits of the LCID zero.
struct LocaleCase {
    const char* env;
    LANGID lang;
    const char16_t* measure;
    const char16_t* country;
    const char16_t* iso639;
    const char16_t* iso3166;
};

TEST(Locale, MachineLocaleComesFromTheEnvironment)
{
    // The tag is matched without regard to case (de-de gives 0x0407), and an unknown one such as
    // xx-YY falls back to the en-US facts.
    const LocaleCase cases[] = {
        {"en-US", 0x0409, u"1", u"1", u"en", u"US"},  {"ja-JP", 0x0411, u"0", u"81", u"ja", u"JP"},
        {"de-de", 0x0407, u"0", u"49", u"de", u"DE"}, {"en-GB", 0x0809, u"0", u"44", u"en", u"GB"},
        {"xx-YY", 0x0409, u"1", u"1", u"en", u"US"},  {"", 0x0409, u"1", u"1", u"en", u"US"},
    };
    for (const auto& c : cases) {
        // Set anew for each row, so the locale calls must notice a change of the variable within
        // one process; a value cached from the first row would fail the second.
        zq::test::ScopedEnv env("ZQ_LOCALE", c.env);
        EXPECT_EQ(GetUserDefaultLangID(), c.lang) << c.env;
        EXPECT_EQ(GetUserDefaultLCID(), c.lang);
        EXPECT_EQ(GetUserDefaultUILanguage(), c.lang);
        EXPECT_EQ(GetSystemDefaultLangID(), c.lang);
        EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), c.measure) << c.env;
        EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), c.country);
        EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME), c.iso639);
        // LOCALE_NOUSEROVERRIDE is a flag combined with the type, so it has to be masked off
        // before the type is looked up.
        EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT | LOCALE_NOUSEROVERRIDE, LOCALE_SISO3166CTRYNAME), c.iso3166);
    }
}

TEST(Locale, ExplicitLocalesBuffersAndNumbers)
{
    zq::test::ScopedEnv env("ZQ_LOCALE", "en-US");
    EXPECT_EQ(Info(0x0411, LOCALE_SNAME), u"ja-JP");
    EXPECT_EQ(Info(0x0407, LOCALE_SDECIMAL), u",");
    EXPECT_EQ(Info(0x0407, LOCALE_SDATE), u".");

    // Room for one character and the null, while "en-US" needs 6, so the first call fails on size.
    // The later calls fail on the locale or the type instead.
    WCHAR small[2];
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNAME, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_SNAME, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x7FFF, small, 2), 0);

    // With LOCALE_RETURN_NUMBER the buffer receives a DWORD, yet its size is still counted in
    // WCHARs: 4 bytes are 2 units, hence the 2 passed and returned.
    DWORD number = 0;
    ASSERT_EQ(GetLocaleInfoW(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 2), 2);
    EXPECT_EQ(number, 81u);
    // The language is written in hexadecimal digits, so "0411" must become 0x0411 (1041) and not
    // decimal 411.
    ASSERT_EQ(GetLocaleInfoW(0x0411, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 2), 2);
    EXPECT_EQ(number, 0x0411u);
    // A locale name has no numeric form, so asking for one fails.
    EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_SNAME | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 2), 0);
}

std::u16string Date(LCID locale, DWORD flags, const SYSTEMTIME& t, const char16_t* format = nullptr)
{
    WCHAR buffer[80];
    const int n = GetDateFormatW(locale, flags, &t, format, buffer, 80);
    return n > 0 ? std::u16string(buffer) : u"<error>";
}

std::u16string LocaleTime(LCID locale, DWORD flags, const SYSTEMTIME& t, const char16_t* format = nullptr)
{
    WCHAR buffer[80];
    const int n = GetTimeFormatW(locale, flags, &t, format, buffer, 80);
    return n > 0 ? std::u16string(buffer) : u"<error>";
}

TEST(Locale, DateAndTimeFormatsOfTheLocales)
{
    // SYSTEMTIME puts the day of the week before the day of the month: the 2 is Tuesday, the 5 is
    // the date.
    const SYSTEMTIME t{2024, 3, 2, 5, 17, 8, 9, 10}; // Tuesday 5 March 2024, 17:08:09
    struct Case {
        LCID locale;
        DWORD flags;
        const char16_t* date;
        // clang-format off
    } const dates[] = {
        {0x0409, DATE_SHORTDATE, u"3/5/2024"},
        {0x0409, DATE_LONGDATE, u"Tuesday, March 5, 2024"},
        {0x0411, DATE_SHORTDATE, u"2024/03/05"},
        {0x0407, DATE_SHORTDATE, u"05.03.2024"},
        {0x0809, DATE_LONGDATE, u"05 March 2024"},
    };
    // clang-format on
    for (const auto& c : dates)
        EXPECT_EQ(Date(c.locale, c.flags, t), c.date) << c.locale;
    // Quoted text is copied without its quotes, so the letters of 'day' are not read as a pattern.
    // dd pads to 05 while d gives 5.
    EXPECT_EQ(Date(0x0409, 0, t, u"yy-MMM-dd 'day' d"), u"24-Mar-05 day 5");

    struct TimeCase {
        LCID locale;
        DWORD flags;
        const char16_t* time;
    } const times[] = {
        {0x0409, 0, u"5:08:09 PM"},
        {0x0409, TIME_NOSECONDS, u"5:08 PM"},
        {0x0409, TIME_FORCE24HOURFORMAT, u"17:08:09"},
        {0x0409, TIME_NOTIMEMARKER, u"5:08:09"},
        {0x0409, TIME_NOMINUTESORSECONDS, u"5 PM"},
        {0x0411, 0, u"17:08:09"},
        {0x0407, TIME_NOSECONDS, u"17:08"},
    };
    for (const auto& c : times)
        EXPECT_EQ(LocaleTime(c.locale, c.flags, t), c.time) << c.locale << " flags " << c.flags;

    // Hour 0 must show as 12 AM on a twelve-hour clock.
    const SYSTEMTIME midnight{2024, 1, 1, 1, 0, 5, 0, 0};
    EXPECT_EQ(LocaleTime(0x0409, 0, midnight), u"12:05:00 AM");
    // Month 13 is refused rather than carried into the next year.
    const SYSTEMTIME bad{2024, 13, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(Date(0x0409, 0, bad), u"<error>");
    // "3/5/2024" takes 8 characters and a null. Three units are therefore too few, and the size
    // query below returns 9.
    WCHAR tiny[3];
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &t, nullptr, tiny, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &t, nullptr, nullptr, 0), 9);
}

} // namespace

namespace {

// Takes the number as text; a null format leaves decimals, separators and grouping to the locale.
std::u16string LocaleNumber(LCID locale, const char16_t* value, const NUMBERFMTW* format = nullptr)
{
    WCHAR buffer[64];
    const int n = GetNumberFormatW(locale, 0, value, format, buffer, 64);
    return n > 0 ? std::u16string(buffer) : u"<error>";
}

TEST(Locale, NumberFormatsWithRecordsAndLocales)
{
    // NUMBERFMTW holds pointers to writable text, so the separators are local arrays that must
    // outlive the table.
    WCHAR dot[] = u".";
    WCHAR comma[] = u",";
    // The format fields are decimals, leading zero, grouping, decimal separator, thousands
    // separator and negative order. Grouping 32 means a group of three and then groups of two, so
    // 12345678 splits into 678, 45, 23 and 1; grouping 0 means none. A negative value that rounds
    // to zero loses its sign: -0.001 becomes 0.00.
    struct Case {
        const char16_t* value;
        NUMBERFMTW format;
        const char16_t* expected;
    } const cases[] = {
        {u"1234567.891", {2, 1, 3, dot, comma, 1}, u"1,234,567.89"},
        {u"29.7", {1, 1, 3, dot, comma, 1}, u"29.7"},
        {u"0.25", {1, 1, 3, dot, comma, 1}, u"0.3"}, // half away from zero
        {u"-0.25", {1, 1, 3, dot, comma, 1}, u"-0.3"},
        {u"0.5", {2, 0, 3, dot, comma, 1}, u".50"},     // no leading zero
        {u"9.999", {2, 1, 3, dot, comma, 1}, u"10.00"}, // carry into the integer part
        {u"-12", {0, 1, 3, dot, comma, 0}, u"(12)"},
        {u"-12", {0, 1, 3, dot, comma, 2}, u"- 12"},
        {u"-12", {0, 1, 3, dot, comma, 3}, u"12-"},
        {u"-12", {0, 1, 3, dot, comma, 4}, u"12 -"},
        {u"12345678", {0, 1, 32, dot, comma, 1}, u"1,23,45,678"},
        {u"12345678", {0, 1, 0, dot, comma, 1}, u"12345678"},
        {u"-0.001", {2, 1, 3, dot, comma, 1}, u"0.00"},
    };
    // The failure message copies four units of the value, so a row needs at least three characters
    // before its null.
    for (const auto& c : cases)
        EXPECT_EQ(LocaleNumber(0x0409, c.value, &c.format), c.expected) << std::string(c.value, c.value + 4);

    EXPECT_EQ(LocaleNumber(0x0409, u"21000.5"), u"21,000.50");
    EXPECT_EQ(LocaleNumber(0x0407, u"21000.5"), u"21.000,50");
    // Accepted input is digits with an optional leading minus and at most one point; a plus sign,
    // a blank or a letter makes the call fail.
    for (const char16_t* bad : {u"", u"1.2.3", u"12a", u"+5", u"-", u" 1"})
        EXPECT_EQ(LocaleNumber(0x0409, bad), u"<error>");
}

TEST(Locale, CharacterClasses)
{
    // Seven characters are classified: two Latin letters, a digit, a space, a Hebrew letter, an
    // Arabic letter and a hyphen.
    const char16_t text[] = u"Ab1 \u05D0\u0627-";
    WORD types[8] = {};
    ASSERT_TRUE(GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, CT_CTYPE2, text, 7, types));
    const WORD expected2[] = {C2_LEFTTORIGHT, C2_LEFTTORIGHT, C2_EUROPENUMBER,   C2_WHITESPACE,
                              C2_RIGHTTOLEFT, C2_RIGHTTOLEFT, C2_EUROPESEPARATOR};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(types[i], expected2[i]) << i;
    // CT_CTYPE1 results are bit sets, unlike the single direction class above: A and b also count
    // as hexadecimal digits.
    ASSERT_TRUE(GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, text, 4, types));
    EXPECT_EQ(types[0], C1_ALPHA | C1_UPPER | C1_XDIGIT);
    EXPECT_EQ(types[1], C1_ALPHA | C1_LOWER | C1_XDIGIT);
    EXPECT_EQ(types[2], C1_DIGIT | C1_XDIGIT);
    EXPECT_EQ(types[3], C1_SPACE | C1_BLANK);
    EXPECT_FALSE(GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, 4, text, 3, types));
    EXPECT_FALSE(GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, CT_CTYPE2, nullptr, 3, types));
}

} // namespace
