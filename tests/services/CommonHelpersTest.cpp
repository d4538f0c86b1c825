/*
 * Checks the shared helpers for bounded strings, formatting, comparison, conversion, number
 * parsing, and system and unit values. Many tests walk a table of cases, call the helper on a
 * fresh buffer or variable, and compare both the returned code and the output. The codes differ by
 * family: 1 or 0 for copies and parsers, HRESULT values for appending and the Hr formatters, and
 * 0, 1 or -1 for text comparison. Arrays that the helpers allocate are held by an owner that frees
 * them with delete[]. The version test changes state outside itself and resets it when it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/SystemInfo.h"
#include "platform/WinError.h"
#include "services/CommonHelpers.h"
#include "tests/support/TestSupport.h"

namespace {

// This is 2^31, one more than the largest 32-bit signed value. The tests expect it to be refused
// both as a capacity and as a character limit.
constexpr std::size_t kTooLarge = 2147483648u;

// The owner is declared for T rather than T[], so the default deleter would call plain delete on
// an array. It also means there is no index operator, which is why the tests index through get().
template <typename T>
struct ArrayDeleter {
    void operator()(T* p) const { delete[] p; }
};
template <typename T>
using Owned = std::unique_ptr<T, ArrayDeleter<T>>;

// --- bounded copies --------------------------------------------------------

struct CopyACase {
    // Counted in characters with the terminator included, and kept below the real 16-character
    // buffer.
    std::size_t capacity;
    const char* text;
    // 1 when the whole text fitted, 0 when it was cut. With capacity 3, "abc" gives 0 and leaves
    // "ab"; with capacity 4 it fits exactly.
    int result;
    const char* expected;
};

TEST(CommonHelpers, CopyStringACutsAndAlwaysTerminates)
{
    const CopyACase cases[] = {
        {8, "abc", 1, "abc"}, {4, "abc", 1, "abc"}, {3, "abc", 0, "ab"}, {1, "abc", 0, ""}, {4, "", 1, ""},
    };
    for (const auto& c : cases) {
        char buffer[16];
        // With no zero left in the buffer, the expected text can only end where the helper wrote a
        // terminator.
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(CopyStringA(buffer, c.capacity, c.text), c.result) << c.capacity << " " << c.text;
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(CommonHelpers, InvalidCapacitiesFailWithoutWriting)
{
    char narrow[4] = {'x', 'x', 'x', 0};
    WCHAR wide[4] = {u'x', u'x', u'x', 0};
    // Zero leaves no room even for a terminator. The other value is far beyond these four-element
    // arrays, so it must be rejected before anything is written.
    for (std::size_t capacity : {std::size_t{0}, kTooLarge}) {
        EXPECT_EQ(CopyStringA(narrow, capacity, "a"), 0);
        EXPECT_EQ(CopyStringNW(wide, capacity, u"a", 1), 0);
        EXPECT_EQ(FormatStringA(narrow, capacity, "%d", 1), 0);
        EXPECT_EQ(FormatStringW(wide, capacity, u"%d", 1), 0);
        EXPECT_EQ(FormatStringAHr(narrow, capacity, "%d", 1), E_INVALIDARG);
        EXPECT_EQ(FormatStringWHr(wide, capacity, u"%d", 1), E_INVALIDARG);
        // The length helpers have no separate error code: an invalid capacity gives 0, just as an
        // empty string does.
        EXPECT_EQ(StringLengthA("abc", capacity), 0u);
        EXPECT_EQ(StringLengthW(u"abc", capacity), 0u);
    }
    // An unchanged first character shows that the refused calls did not even store an empty
    // string.
    EXPECT_STREQ(narrow, "xxx");
    EXPECT_EQ(std::u16string(wide), u"xxx");
}

struct CopyNWCase {
    std::size_t capacity;
    const char16_t* text;
    // Limits the characters taken from the text, not counting the terminator that is added.
    std::size_t maxChars;
    int result;
    const char16_t* expected;
};

// Reaching maxChars is success, running out of capacity is not: "abcdef" with limit 3 and capacity
// 4 gives "abc" and 1, but limit 4 and capacity 3 gives "ab" and 0. A limit of 2147483647 or more
// fails and leaves an empty string, whereas an invalid capacity leaves the buffer untouched.
TEST(CommonHelpers, CopyStringNWStopsAtTerminatorOrLimit)
{
    // clang-format off
    const CopyNWCase cases[] = {
        {8, u"abcdef", 3, 1, u"abc"},
        {8, u"ab", 5, 1, u"ab"},
        {3, u"abcdef", 4, 0, u"ab"},
        {4, u"abcdef", 3, 1, u"abc"},
        {8, u"abc", 2147483647u, 0, u""},
        {8, u"abc", kTooLarge, 0, u""},
    };
    // clang-format on
    for (const auto& c : cases) {
        WCHAR buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'Z');
        EXPECT_EQ(CopyStringNW(buffer, c.capacity, c.text, c.maxChars), c.result) << c.maxChars;
        EXPECT_EQ(std::u16string(buffer), c.expected);
    }
}

// --- formatting ------------------------------------------------------------

TEST(CommonHelpers, FormatStringWFitsExactlyFullAndCutsOneOver)
{
    WCHAR buffer[8];
    // Three characters plus the terminator fill the capacity of 4 exactly. One more character
    // below returns 0 but still leaves the terminated prefix.
    EXPECT_EQ(FormatStringW(buffer, 4, u"%d%s", 12, u"x"), 1);
    EXPECT_EQ(std::u16string(buffer), u"12x");
    EXPECT_EQ(FormatStringW(buffer, 4, u"%d%s", 12, u"xy"), 0);
    EXPECT_EQ(std::u16string(buffer), u"12x");
    EXPECT_EQ(FormatStringWHr(buffer, 4, u"%d%s", 12, u"xy"), STRSAFE_E_INSUFFICIENT_BUFFER);
    // In a wide format, %s takes a wide string and %S a narrow one.
    EXPECT_EQ(FormatStringWHr(buffer, 8, u"%s-%S", u"ab", "cd"), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"ab-cd");
}

TEST(CommonHelpers, FormatStringAFollowsTheSameRules)
{
    char buffer[8];
    EXPECT_EQ(FormatStringA(buffer, 4, "%03d", 7), 1);
    EXPECT_STREQ(buffer, "007");
    // The full result would be "0007", so the cut drops the only significant digit; callers must
    // check the return value.
    EXPECT_EQ(FormatStringA(buffer, 4, "%04d", 7), 0);
    EXPECT_STREQ(buffer, "000");
    EXPECT_EQ(FormatStringAHr(buffer, 4, "%04d", 7), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(FormatStringAHr(buffer, 8, "%s", "ok"), S_OK);
    // A null format fails too, but unlike a bad capacity it empties the buffer.
    EXPECT_EQ(FormatStringA(buffer, 8, nullptr), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(CommonHelpers, AppendStringWWithinAPathBuffer)
{
    WCHAR buffer[260] = u"C:\\Data";
    EXPECT_EQ(AppendStringW(buffer, u"\\file.txt"), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Data\\file.txt");

    // 255 characters and a terminator leave room for four more in 260, so the append keeps "bcde",
    // ends at 259 characters and reports the cut.
    std::u16string almost(255, u'a');
    std::copy(almost.begin(), almost.end(), buffer);
    buffer[255] = 0;
    EXPECT_EQ(AppendStringW(buffer, u"bcdefgh"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer).size(), 259u);
    EXPECT_EQ(std::u16string(buffer).substr(255), u"bcde");

    std::fill(std::begin(buffer), std::end(buffer), u'q'); // no terminator at all
    // With no end to append at, the result is an invalid argument rather than a lack of space.
    EXPECT_EQ(AppendStringW(buffer, u"x"), E_INVALIDARG);
}

// --- lengths, compare, bytes -----------------------------------------------

TEST(CommonHelpers, StringLengthNeedsATerminatorWithinCapacity)
{
    EXPECT_EQ(StringLengthA("abcd", 5), 4u);
    // The terminator lies at index 4, outside the four characters examined, so the result is 0. A
    // caller cannot tell this from the empty string further down.
    EXPECT_EQ(StringLengthA("abcd", 4), 0u);
    EXPECT_EQ(StringLengthA(nullptr, 5), 0u);
    EXPECT_EQ(StringLengthW(u"abcd", 5), 4u);
    EXPECT_EQ(StringLengthW(u"abcd", 4), 0u);
    EXPECT_EQ(StringLengthW(u"", 1), 0u);
    EXPECT_EQ(StringLengthW(nullptr, 5), 0u);
}

struct CompareCase {
    const char16_t* a;
    const char16_t* b;
    bool caseSensitive;
    // The number of characters examined. Both texts must end within it to count as equal: "abc"
    // against itself gives 1 for n = 3 and 0 for n = 4, where the terminator is reached.
    int n;
    // 0 means equal and 1 means different. It is no sort order, since "abc" against "abcd" also
    // gives 1.
    int result;
};

TEST(CommonHelpers, CompareTextWTable)
{
    const CompareCase cases[] = {
        {u"abc", u"ABC", false, 10, 0},
        {u"abc", u"ABC", true, 10, 1},
        {u"abcd", u"abce", false, 3, 1}, // equal within N but longer than N
        {u"abc", u"abc", false, 3, 1},   // terminators lie past N
        {u"abc", u"abc", false, 4, 0},
        {u"abc", u"abcd", false, 10, 1},
        {u"\u00E9", u"\u00C9", false, 5, 1}, // only ASCII letters fold
        {u"a[", u"A{", false, 5, 1},         // '[' and '{' are not letters
        {u"", u"", true, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareTextW(c.a, c.b, c.caseSensitive, c.n), c.result)
            << std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a)) << " n=" << c.n;
    // Null has its own result, so a caller that tests only for nonzero treats it as a difference.
    EXPECT_EQ(CompareTextW(nullptr, u"a", false, 3), -1);
    EXPECT_EQ(CompareTextW(u"a", nullptr, false, 3), -1);
}

TEST(CommonHelpers, CopyBytesCopiesCountOrNothing)
{
    const char source[] = "abcdef";
    // The zero fill supplies the terminator for the string check below; only three bytes are
    // copied.
    char destination[8] = {};
    EXPECT_EQ(CopyBytes(destination, source, 3), 3);
    EXPECT_STREQ(destination, "abc");
    EXPECT_EQ(CopyBytes(destination, source, 0), 0);
    EXPECT_EQ(CopyBytes(destination, source, -4), 0);
    EXPECT_EQ(CopyBytes(nullptr, source, 3), 0);
    EXPECT_EQ(CopyBytes(destination, nullptr, 3), 0);
    // The refused calls in between left the earlier copy in place.
    EXPECT_STREQ(destination, "abc");
}

// --- conversions -----------------------------------------------------------

TEST(CommonHelpers, AnsiToWideAllocConvertsTheWholeField)
{
    char field[260] = {};
    std::strcpy(field, "Caf\xE9");
    // A second string behind the first terminator, which a conversion that stopped at the first
    // zero would lose.
    std::strcpy(field + 10, "tail");
    int count = 0;
    Owned<WCHAR> wide(AnsiToWideAlloc(field, &count));
    ASSERT_TRUE(wide);
    // All 260 bytes of the field plus one added terminator, which sits at index 260.
    EXPECT_EQ(count, 261);
    EXPECT_EQ(std::u16string(wide.get()), u"Caf\u00E9");
    EXPECT_EQ(std::u16string(wide.get() + 10), u"tail");
    EXPECT_EQ(wide.get()[260], 0);
    EXPECT_EQ(AnsiToWideAlloc(nullptr, &count), nullptr);
}

struct NarrowConvCase {
    bool utf8;
    const char16_t* text;
    // Characters to convert, without a terminator; zero or less yields no result.
    int count;
    const char* expected; // null: no result
    // Bytes including the terminator. The accented letter takes one byte in ANSI and two in UTF-8,
    // so the same four characters give 5 and 6.
    int expectedSize;
};

TEST(CommonHelpers, WideToNarrowAllocTable)
{
    // clang-format off
    const NarrowConvCase cases[] = {
        {false, u"Caf\u00E9", 4, "Caf\xE9", 5},
        {true, u"Caf\u00E9", 4, "Caf\xC3\xA9", 6},
        {false, u"abcdef", 3, "abc", 4},   // exactly count characters
        {true, u"\u20AC", 1, "\xE2\x82\xAC", 4},
        {false, u"\u20AC", 1, "\x80", 2},
        {false, u"abc", 0, nullptr, 0},    // empty result
        {true, u"abc", -1, nullptr, 0},    // negative count
    };
    // clang-format on
    for (const auto& c : cases) {
        int size = 0;
        Owned<char> out(c.utf8 ? WideToUtf8Alloc(c.text, &size, c.count) : WideToAnsiAlloc(c.text, &size, c.count));
        if (!c.expected) {
            EXPECT_EQ(out, nullptr) << c.count;
            // Only the null pointer is checked here; the reported size is left open for these
            // rows.
            continue;
        }
        ASSERT_TRUE(out) << c.expected;
        EXPECT_STREQ(out.get(), c.expected);
        EXPECT_EQ(size, c.expectedSize);
    }
    EXPECT_EQ(WideToAnsiAlloc(nullptr, nullptr, 2), nullptr);
}

// --- parsers ---------------------------------------------------------------

struct IntCase {
    const char16_t* text;
    int count; // -1: length + 1
    int result;
    // Compared only when result is 1.
    int value;
};

int CountOf(const char16_t* text, int count)
{
    // A negative count stands for the text with its terminator, so "42" becomes 3.
    return count >= 0 ? count : static_cast<int>(std::char_traits<char16_t>::length(text)) + 1;
}

// Success does not mean that digits were found: "abc" and "0x" return 1 with value 0. A count of 1
// fails even for a digit. The count also cuts hex input, so "0x10" with count 3 is read as "0x1"
// and gives 1, and 4294967297, which is 2^32 + 1, wraps to 1.
TEST(CommonHelpers, ParseIntegerWTable)
{
    const IntCase cases[] =
        {
            {u"0x1F", -1, 1, 31}, {u"0Xff", -1, 1, 255},     {u"-12", -1, 1, -12},
            {u"12ab", -1, 1, 12}, {u"7", 1, 0, 0},           {u"42", -1, 1, 42},
            {u"abc", -1, 1, 0},   {u"0x", -1, 1, 0},         {u"12345", 3, 1, 123}, // stops after count characters
            {u"0x10", 3, 1, 1},   {u"4294967297", -1, 1, 1},                        // 32-bit wrap
            {u"-0x10", -1, 1, 0},                                                   // sign and hex do not combine
        };
    for (const auto& c : cases) {
        // No row expects this value, so an output that was never written shows up.
        int value = -999;
        EXPECT_EQ(ParseIntegerW(&value, c.text, CountOf(c.text, c.count)), c.result)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        if (c.result) {
            EXPECT_EQ(value, c.value) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        }
    }
    int value = 0;
    EXPECT_EQ(ParseIntegerW(&value, nullptr, 5), 0);
}

// The sign is reported apart from the magnitude, so a lone "-" still gives -1 beside a magnitude
// of 0, which a single signed value could not express.
TEST(CommonHelpers, ParseSignedIntegerWReportsMagnitudeAndSign)
{
    struct Case {
        const char16_t* text;
        int magnitude;
        int sign;
    } const cases[] = {{u"-12", 12, -1}, {u"12", 12, 1}, {u"0x1F", 31, 1}, {u"-", 0, -1}};
    for (const auto& c : cases) {
        int magnitude = -1;
        int sign = 0;
        ASSERT_EQ(ParseSignedIntegerW(&magnitude, &sign, c.text, CountOf(c.text, -1)), 1);
        EXPECT_EQ(magnitude, c.magnitude);
        EXPECT_EQ(sign, c.sign);
    }
    int magnitude = 0;
    // The sign output is optional; without it "-5" yields just 5.
    EXPECT_EQ(ParseSignedIntegerW(&magnitude, nullptr, u"-5", 3), 1);
    EXPECT_EQ(magnitude, 5);
    EXPECT_EQ(ParseSignedIntegerW(&magnitude, nullptr, u"5", 1), 0);
}

struct FloatCase {
    const char16_t* text;
    int count;
    int result;
    float value;
};

// Digits may be absent on either side of the point, as in "3." and ".5", and a leading plus is
// accepted. As with the integers, a count of 1 fails.
TEST(CommonHelpers, ParseFloatWTable)
{
    const FloatCase cases[] = {
        {u"-2.25", -1, 1, -2.25f}, {u"3.", -1, 1, 3.0f},  {u"+1.5", -1, 1, 1.5f},
        {u"0.125", -1, 1, 0.125f}, {u"12", -1, 1, 12.0f}, {u"1.75", 3, 1, 1.7f}, // count cuts the fraction after "1.7"
        {u"1.5", 4, 1, 1.5f},      {u"4", 1, 0, 0.0f},    {u".5", -1, 1, 0.5f},
    };
    for (const auto& c : cases) {
        float value = -99.0f;
        EXPECT_EQ(ParseFloatW(&value, c.text, CountOf(c.text, c.count)), c.result);
        if (c.result) {
            // Values such as 1.7 have no exact binary form, so the check allows a few units of
            // rounding.
            EXPECT_FLOAT_EQ(value, c.value) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        }
    }
    float value = 0;
    EXPECT_EQ(ParseFloatW(&value, nullptr, 4), 0);
}

// --- system and units ------------------------------------------------------

TEST(CommonHelpers, ComputerNameShortAndLong)
{
    // The second name has 40 characters, well past the 15 of a NetBIOS name, and must come back
    // uncut.
    for (const char* name : {"PC1", "A-VERY-LONG-COMPUTER-NAME-OF-40-CHARS-XX"}) {
        zq::test::ScopedEnv env("ZQ_COMPUTER_NAME", name);
        Owned<WCHAR> got(GetComputerNameAlloc());
        ASSERT_TRUE(got) << name;
        EXPECT_EQ(std::u16string(got.get()), std::u16string(name, name + std::strlen(name)));
    }
}

TEST(CommonHelpers, VersionTestComparesTheMinorOnlyOnVersionSix)
{
    struct Case {
        // The argument asked is a minor version. It counts only for major 6, where 6.1 passes for
        // 1 and fails for 2; 5.99 always fails and 10.0 passes even for 99.
        DWORD major, minor, asked;
        bool later;
    } const cases[] = {
        {5, 1, 0, false}, {5, 99, 0, false}, {6, 0, 0, true}, {6, 0, 1, false}, {6, 1, 1, true},
        {6, 1, 2, false}, {6, 2, 2, true},   {6, 3, 2, true}, {10, 0, 0, true}, {10, 0, 99, true},
    };
    // The destructor restores the reported version on leaving the test, so later tests do not see
    // the last row's value.
    struct VersionBack {
        ~VersionBack() { zq::platform::ResetReportedWindowsVersion(); }
    } back;
    for (const Case& c : cases) {
        zq::platform::SetReportedWindowsVersion(c.major, c.minor);
        EXPECT_EQ(IsWindowsVersion6OrLater(c.asked), c.later) << c.major << "." << c.minor << " asked " << c.asked;
    }
}

TEST(CommonHelpers, UnitConversionsRoundHalvesAwayFromZero)
{
    // One hundredth of an inch is 2.54 tenths of a millimetre, so 1 rounds to 3 and 2 (5.08) to 5.
    // Negative input mirrors positive.
    struct Case {
        int in;
        int out;
    } const hundredths[] = {{0, 0}, {1, 3}, {-1, -3}, {100, 254}, {2, 5}, {-2, -5}, {850, 2159}, {1100, 2794}};
    for (const auto& c : hundredths)
        EXPECT_EQ(HundredthsInchToTenthsMm(c.in), c.out) << c.in;

    // Dots are value * dpi / 254. One tenth at 127 dpi is exactly half a dot and becomes 1, while
    // 126 dpi stays below half and gives 0. A dpi of 0 yields 0. In the large rows the product is
    // 6000000000, which does not fit 32 bits although the result does.
    struct DotCase {
        int value;
        int dpi;
        int out;
    } const dots[] = {{254, 600, 600},
                      {1, 127, 1},
                      {0, 600, 0},
                      {254, 0, 0},
                      {-254, 600, -600},
                      {2100, 300, 2480},
                      {1, 126, 0},
                      {10000000, 600, 23622047},
                      {-10000000, 600, -23622047}};
    for (const auto& c : dots)
        EXPECT_EQ(TenthsMmToDots(c.value, c.dpi), c.out) << c.value << "@" << c.dpi;
}

TEST(CommonHelpers, TimeStampCarriesTheOppositeSignOfTheBias)
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 7;
    t.wMinute = 8;
    t.wSecond = 9;
    // Two digits, so the expected text also shows the padding to three: "010".
    t.wMilliseconds = 10;
    struct Case {
        // Minutes to add to local time to reach UTC, hence the reversed sign: -540 is nine hours
        // ahead and prints +0900, -330 prints +0530. Zero prints with a minus.
        LONG bias;
        const char* expected;
    } const cases[] = {
        {-540, "20240305070809010+0900"},
        {0, "20240305070809010-0000"},
        {300, "20240305070809010-0500"},
        {-330, "20240305070809010+0530"},
    };
    for (const auto& c : cases) {
        Owned<char> text(FormatTimeStampWithZone(t, c.bias));
        ASSERT_TRUE(text);
        EXPECT_STREQ(text.get(), c.expected);
    }
}

} // namespace
