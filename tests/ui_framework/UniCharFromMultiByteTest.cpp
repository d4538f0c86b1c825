// A wide copy of a narrow text in the ANSI code page.
#include <gtest/gtest.h>

#include <string>

#include "ui/framework/UniCharFromMultiByte.h"

TEST(UniCharFromMultiByteTest, ConvertsAndReplacesItsCopy)
{
    UIProc::CUniCharFromMultiByte text;
    EXPECT_EQ(text.Get(), nullptr);
    LPCWSTR first = text.Convert("Caf\xE9 \x80");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"Caf\u00e9 \u20ac") << "Windows-1252";
    EXPECT_EQ(std::u16string(text.Convert("")), u"");
    EXPECT_EQ(text.Convert(nullptr), nullptr);
    EXPECT_EQ(text.Get(), nullptr) << "the old copy went with the failed conversion";
}
