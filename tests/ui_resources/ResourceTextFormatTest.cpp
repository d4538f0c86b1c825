// Resource texts used as formats take text arguments only, within a bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/resources/ResourceTextFormat.h"

using UIRes::FormatResourceText;

TEST(ResourceTextFormatTest, TextConversionsOnly)
{
    struct Case {
        const char16_t* format;
        std::vector<std::u16string> arguments;
        DWORD capacity;
        const char16_t* expected; // null: refused
    };
    const Case cases[] = {
        {u" (%s)", {u"mm"}, 32, u" (mm)"},
        {u"%ls of %ws", {u"1", u"2"}, 32, u"1 of 2"},
        {u"100%% %s", {u"done"}, 32, u"100% done"},
        {u"no arguments", {u"unused"}, 32, u"no arguments"},
        {u"%s and %s", {u"one"}, 32, nullptr},    // an argument short
        {u"%d", {u"1"}, 32, nullptr},             // not a text conversion
        {u"%08s", {u"1"}, 32, nullptr},           // no widths either
        {u"%n", {u"1"}, 32, nullptr},
        {u"trailing %", {}, 32, nullptr},
        {u"(%s)", {u"abcd"}, 7, u"(abcd)"},       // six characters and the terminator
        {u"(%s)", {u"abcde"}, 7, nullptr},
        {u"", {}, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::u16string out = u"stale";
        const bool done = FormatResourceText(c.format, c.arguments, c.capacity, out);
        EXPECT_EQ(done, c.expected != nullptr) << std::string(c.format, c.format + std::u16string(c.format).size());
        EXPECT_EQ(out, c.expected ? c.expected : u"");
    }
}
