// Resource texts used as formats: the caller's arguments in order, each as
// its own type, nothing for conversions beyond them, cut at the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "uires/ResourceTextFormat.h"

using UIRes::FormatResourceText;
using UIRes::SFormatArgument;

TEST(ResourceTextFormatTest, ArgumentsAsTheirOwnTypes)
{
    struct Case {
        const char16_t* format;
        std::vector<SFormatArgument> arguments;
        DWORD capacity;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u" (%s)", {u"mm"}, 32, u" (mm)"},
        {u"%s and %s", {u"one"}, 32, u"one and "}, // a conversion beyond the arguments
        {u"%d", {u"text"}, 32, u"text"},           // a text whatever the letter says
        {u"%s of %u", {7, 4294967295u}, 32, u"7 of 4294967295"},
        {u"%x|%08.3ld|%I64d|%ws", {-5, 12, 3, u"w"}, 32, u"-5|12|3|w"},
        {u"%n%p", {u"a", u"b"}, 32, u"ab"}, // no conversion writes or reads memory
        {u"100%% %s", {u"done"}, 32, u"100% done"},
        {u"trailing %", {}, 32, u"trailing %"}, // no letter ends it
        {u"%5", {u"x"}, 32, u"%5"},
        {u"no arguments", {u"unused"}, 32, u"no arguments"},
        {u"", {}, 32, u""},
        {u"(%s)", {u"abcd"}, 7, u"(abcd)"},  // six characters and the terminator
        {u"(%s)", {u"abcde"}, 7, u"(abcde"}, // cut at the buffer
        {u"%s", {u"abc"}, 1, u""},
        {u"%s", {u"abc"}, 0, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatResourceText(c.format, c.arguments, c.capacity), c.expected)
            << zq::WideToUtf8(c.format) << " in " << c.capacity;
    }
}

TEST(ResourceTextFormatTest, BufferIsCutAndTerminated)
{
    WCHAR buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(FormatResourceText(buffer, 4, u"%s-%s", {u"ab", u"cd"}), 3u);
    EXPECT_EQ(std::u16string(buffer), u"ab-");
    EXPECT_EQ(buffer[4], u'#') << "nothing written past the capacity";
    EXPECT_EQ(FormatResourceText(buffer, 0, u"%s", {u"ab"}), 0u);
    EXPECT_EQ(buffer[0], u'a') << "a buffer of no characters is not touched";
    EXPECT_EQ(FormatResourceText(nullptr, 4, u"%s", {u"ab"}), 0u);
}
