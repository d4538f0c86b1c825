/*
 * Turns a fixed GUID into text and back through the COM and RPC functions, which differ in braces,
 * letter case and error codes, and checks the form of newly created ones. Strings allocated by a
 * call go back through the release function that belongs to it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Guid.h"
#include "platform/WinError.h"

namespace {

constexpr GUID kSample = {0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

TEST(Guid, TextFormsOfAKnownValue)
{
    WCHAR text[48];
    // The braced form has 38 characters and the returned count includes the terminator, hence 39;
    // a buffer of 38 falls one short.
    ASSERT_EQ(StringFromGUID2(kSample, text, 48), 39);
    EXPECT_EQ(std::u16string(text), u"{46AC151B-8490-4531-96CC-55BF2BF19E11}");
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0) << "no room for the terminator";

    RPC_WSTR plain = nullptr;
    ASSERT_EQ(UuidToStringW(&kSample, &plain), RPC_S_OK);
    EXPECT_EQ(std::u16string(plain), u"46ac151b-8490-4531-96cc-55bf2bf19e11");
    GUID back{};
    EXPECT_EQ(UuidFromStringW(plain, &back), RPC_S_OK);
    EXPECT_TRUE(back == kSample);
    // Takes the address of the pointer so that it can also reset it to null.
    RpcStringFreeW(&plain);
    EXPECT_EQ(plain, nullptr);
}

TEST(Guid, ParsingAcceptsEitherCaseAndRefusesMalformedText)
{
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(u"{46ac151b-8490-4531-96cc-55bf2bf19e11}", &clsid), S_OK);
    EXPECT_TRUE(clsid == kSample);
    const char16_t* bad[] = {
        u"46AC151B-8490-4531-96CC-55BF2BF19E11",    // no braces
        u"{46AC151B-8490-4531-96CC-55BF2BF19E1}",   // short
        u"{46AC151B-8490-4531-96CC-55BF2BF19E11}x", // trailing
        u"{46AC151B+8490-4531-96CC-55BF2BF19E11}",  // wrong separator
        u"{46AC151G-8490-4531-96CC-55BF2BF19E11}",  // not hex
        u"",
    };
    for (const char16_t* text : bad) {
        // Both parsers refuse the same texts, each with its own error code.
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING);
        IID iid{};
        EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG);
    }
    GUID uuid{};
    // A valid plain form with one digit too many, so a parser that stopped after 36 characters
    // would wrongly accept it.
    std::u16string longer = u"46ac151b-8490-4531-96cc-55bf2bf19e110";
    EXPECT_EQ(UuidFromStringW(longer.data(), &uuid), RPC_S_INVALID_STRING_UUID);
}

TEST(Guid, NewGuidsAreVersionFourAndDistinct)
{
    std::set<std::u16string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top four bits of Data3 hold the version. The top two bits of Data4[0] must be binary
        // 10, which makes the first digit of the fourth group 8, 9, A or B.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        WCHAR text[40];
        ASSERT_EQ(StringFromGUID2(g, text, 40), 39);
        seen.insert(text);
    }
    // A set drops repeats, so a smaller size would reveal a duplicate.
    EXPECT_EQ(seen.size(), 200u);
    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &allocated), S_OK);
    EXPECT_EQ(std::u16string(allocated), u"{46AC151B-8490-4531-96CC-55BF2BF19E11}");
    CoTaskMemFree(allocated);
}

} // namespace
