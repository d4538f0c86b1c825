/*
 * Exercises Base64 in both directions, from bytes to UTF-16 text and back, along with the
 * rejection of bad characters and the size computed from a text length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printticket/Base64.h"

using namespace PTProvider;

namespace {

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

TEST(Base64Test, Rfc4648Vectors)
{
    const std::pair<std::string, std::u16string> vectors[] = {
        {"", u""},
        {"f", u"Zg=="},
        {"fo", u"Zm8="},
        {"foo", u"Zm9v"},
        {"foob", u"Zm9vYg=="},
        {"fooba", u"Zm9vYmE="},
        {"foobar", u"Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        const std::vector<BYTE> bytes = Bytes(plain);
        EXPECT_EQ(Base64Encode(bytes.data(), bytes.size()), encoded) << plain;
        // Starts with stale bytes, so the comparison also shows that decoding replaces old
        // content; the empty text has to leave an empty vector.
        std::vector<BYTE> decoded{1, 2, 3};
        ASSERT_TRUE(Base64Decode(encoded, decoded)) << plain;
        EXPECT_EQ(decoded, bytes) << plain;
    }
    // 256 bytes are 85 groups of three and one byte over, so this round trip also ends in padding.
    const std::vector<BYTE> all = [] {
        std::vector<BYTE> b;
        for (int i = 0; i < 256; ++i)
            b.push_back(static_cast<BYTE>(i));
        return b;
    }();
    std::vector<BYTE> back;
    ASSERT_TRUE(Base64Decode(Base64Encode(all.data(), all.size()), back));
    EXPECT_EQ(back, all);
}

TEST(Base64Test, DecodingStopsAtPaddingAndRefusesOtherCharacters)
{
    std::vector<BYTE> data;
    ASSERT_TRUE(Base64Decode(u"Zm8=garbage!", data));
    EXPECT_EQ(data, Bytes("fo"));
    // The last two end in U+0176 and U+0141, whose low bytes are 'v' and 'A'; a decoder that
    // narrowed to a byte first would accept them.
    for (const std::u16string text : {u"Zm9 v", u"Zm9v\nYmFy", u"Zm9-", u"Zm9\u0176", u"Zm9\u0141"}) {
        EXPECT_FALSE(Base64Decode(text, data)) << "a blank, a line break, an unknown or a non-ASCII character";
    }
    ASSERT_TRUE(Base64Decode(u"Zm9v\r\nYmFy", data, true));
    EXPECT_EQ(data, Bytes("foobar"));
}

TEST(Base64Test, CapacityIsThreeQuartersOfTheLength)
{
    // Rounds down: 7 * 3 / 4 is 5.
    EXPECT_EQ(Base64DecodedCapacity(5440), 4080u);
    EXPECT_EQ(Base64DecodedCapacity(1), 0u);
    EXPECT_EQ(Base64DecodedCapacity(2), 1u);
    EXPECT_EQ(Base64DecodedCapacity(7), 5u);
}

} // namespace
