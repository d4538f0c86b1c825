/*
 * Checks text conversion between UTF-8, Windows-1252 and UTF-16, comparison without case,
 * printf-style formatting, bounded string functions and the per-thread error code. The tests are
 * independent and work on literals, comparing exact results, lengths and error codes. Sizes are
 * the recurring theme: whether a terminator is counted depends on the call and on whether the
 * input length was given or left at -1.
 */
#include <gtest/gtest.h>
#include <thread>

#include "platform/LastError.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

using namespace zq;

TEST(WideString, Utf8RoundTripIncludingSurrogatePairs)
{
    // The four characters take 1, 2, 3 and 4 bytes. The last needs a surrogate pair, so the wide
    // text has 5 units.
    std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\xA8"; // A é € 🖨
    std::u16string wide = Utf8ToWide(utf8);
    EXPECT_EQ(wide, std::u16string(u"A\u00E9\u20AC\U0001F5A8"));
    EXPECT_EQ(WideToUtf8(wide), utf8);
}

TEST(WideString, InvalidUtf8BecomesReplacementAndIsReportedWhenAsked)
{
    EXPECT_EQ(Utf8ToWide("a\xC3"), std::u16string(u"a\uFFFD"));
    // A cut-off sequence gives one replacement, but this overlong form gives one for each of its
    // three bytes.
    EXPECT_EQ(Utf8ToWide("\xE0\x80\x80"), std::u16string(u"\uFFFD\uFFFD\uFFFD")); // overlong
    WCHAR buf[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, buf, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(WideString, AnsiIsWindows1252)
{
    EXPECT_EQ(AnsiToWide("\x80\xE9\x9F"), std::u16string(u"\u20AC\u00E9\u0178"));
    // A character that Windows-1252 lacks becomes "?".
    EXPECT_EQ(WideToAnsi(u"\u20AC\u00E9\u4E00"), std::string("\x80\xE9?"));
}

TEST(WideString, TwoCallSizeProtocol)
{
    const char* text = "printer";
    int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    EXPECT_EQ(needed, 8); // terminator included for -1
    WCHAR small[4];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, small, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::u16string out(needed, u'\0');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), needed), needed);
    // The explicit length of 8 takes in the literal's terminator, because the conversion wrote one
    // into out as well.
    EXPECT_EQ(out, std::u16string(u"printer", 8));

    BOOL usedDefault = FALSE;
    char narrow[8];
    // With an explicit length of 2 no terminator is counted, so narrow is read back by length and
    // not as a C string.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u4E00", 2, narrow, 8, nullptr, &usedDefault), 2);
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(std::string(narrow, 2), "a?");
}

TEST(WideString, CaseInsensitiveCompareFoldsAsciiAndLatin1)
{
    EXPECT_EQ(lstrcmpiW(u"Printer\u00E9", u"PRINTER\u00C9"), 0);
    // Case is folded before ordering, so "c" against "D" decides. By raw codes "a" (97) would sort
    // after "A" (65).
    EXPECT_LT(lstrcmpiW(u"abc", u"ABD"), 0);
    EXPECT_NE(lstrcmpW(u"abc", u"ABC"), 0);
    EXPECT_EQ(_wcsnicmp(u"abcX", u"ABCY", 3), 0);
}

TEST(WideFormat, WideFormatsFollowPlatformConventions)
{
    struct Case {
        std::u16string expected;
        std::u16string actual;
    };
    // In wide formats %s takes wide text and %S narrow, while %hs and %ls fix the width. %lu and
    // %ld are 32 bits wide as on Windows, whatever the host's long is, and 1 << 40 needs %I64d.
    const Case cases[] = {
        {u"[wide] [narrow]", FormatWide(u"[%s] [%S]", u"wide", "narrow")},
        {u"[narrow] [wide]", FormatWide(u"[%hs] [%ls]", "narrow", u"wide")},
        {u"  -42|0x00ff|FF", FormatWide(u"%5d|0x%04x|%X", -42, 255, 255)},
        {u"4294967295|-1", FormatWide(u"%lu|%ld", 0xFFFFFFFFu, -1)},
        {u"1099511627776", FormatWide(u"%I64d", static_cast<long long>(1) << 40)},
        {u"ab   |  abc|ab", FormatWide(u"%-5s|%5s|%.2s", u"ab", u"abc", u"abc")},
        {u"3.50|x|%", FormatWide(u"%.2f|%c|%%", 3.5, u'x')},
        {u"(null)", FormatWide(u"%s", static_cast<const char16_t*>(nullptr))},
        {u"Trace ,07::08::09.010,0012", FormatWide(u"%-5s ,%02d::%02d::%02d.%03d,%04d", u"Trace", 7, 8, 9, 10, 12)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(c.actual), WideToUtf8(c.expected));
}

TEST(WideFormat, NarrowFormatsTakeWideTextWithCapitalS)
{
    // In narrow formats the roles of %s and %S are swapped, and %ls stays wide.
    EXPECT_EQ(FormatNarrow("%s/%S/%ls", "a", u"b", u"c"), "a/b/c");
    EXPECT_EQ(FormatNarrow("%-3d|%03u", 7, 7u), "7  |007");
}

TEST(StrSafe, CapacityAndTruncation)
{
    WCHAR buf[4];
    EXPECT_EQ(StringCchPrintfW(buf, 4, u"%s", u"abc"), S_OK);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(StringCchPrintfW(buf, 4, u"%s", u"abcd"), STRSAFE_E_INSUFFICIENT_BUFFER);
    // The capacity of 4 includes the terminator, so "abcd" is cut to "abc" and still terminated,
    // even though the call reports failure.
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(StringCchPrintfW(buf, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(StringCchCopyW(buf, static_cast<size_t>(STRSAFE_MAX_CCH) + 1, u"x"), STRSAFE_E_INVALID_PARAMETER);

    WCHAR cat[6] = u"ab";
    EXPECT_EQ(StringCchCatW(cat, 6, u"cd"), S_OK);
    EXPECT_EQ(StringCchCatW(cat, 6, u"ef"), STRSAFE_E_INSUFFICIENT_BUFFER);
    // "abcd" leaves room for one more character in 6, so "e" is appended before the failure is
    // returned.
    EXPECT_EQ(std::u16string(cat), u"abcde");

    size_t len = 99;
    // No terminator lies within the first 3 characters, so the call fails and sets the length to
    // 0. A limit of 4 reaches it.
    EXPECT_EQ(StringCchLengthW(u"abc", 3, &len), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(StringCchLengthW(u"abc", 4, &len), S_OK);
    EXPECT_EQ(len, 3u);
}

TEST(LastError, IsPerThread)
{
    SetLastError(5);
    // Starts at 1 so that the expected 0 can only come from the other thread.
    DWORD seenInOther = 1;
    std::thread([&] { seenInOther = GetLastError(); }).join();
    EXPECT_EQ(seenInOther, 0u);
    EXPECT_EQ(GetLastError(), 5u);
}
