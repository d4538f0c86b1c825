// The byte comparisons of the test support: what a failure says.
#include "tests/support/ByteCompare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using zq::test::DifferentBytes;
using zq::test::FileHoldsBytes;
using zq::test::SameBytes;
using zq::test::SameFiles;

// A picture-sized buffer whose bytes, printed, would fill a log.
std::string Binary(std::size_t size)
{
    // The fill has no randomness: byte 0 is 11, byte 1 is 48, and the pattern repeats after 256
    // bytes. Two calls with one size therefore agree, and a shorter buffer is a prefix of a longer
    // one.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

TEST(ByteCompare, AFailureNamesTheSizesAndTheFirstDifferenceNotTheBytes)
{
    const std::string a = Binary(100'000);
    std::string b = a;
    // Flipping one bit guarantees a difference. Two places are changed so that the message has to
    // pick the earlier one, 4097, over 90000.
    b[4097] = static_cast<char>(b[4097] ^ 1);
    b[90'000] = static_cast<char>(b[90'000] ^ 1);
    const ::testing::AssertionResult same = SameBytes(a, b);
    ASSERT_FALSE(same);
    const std::string said = same.message();
    EXPECT_NE(said.find("both hold 100000 bytes"), std::string::npos) << said;
    EXPECT_NE(said.find("offset 4097 (0x1001)"), std::string::npos) << said;
    // The limit leaves room for sizes and an offset, but not for a dump of 100000 bytes.
    EXPECT_LT(said.size(), 200u) << said;

    // These ten bytes are a prefix of a, so the first difference is the place where the shorter
    // side ends, offset 10.
    const std::vector<std::uint8_t> shorter(a.begin(), a.begin() + 10);
    const ::testing::AssertionResult cut = SameBytes(shorter, a);
    ASSERT_FALSE(cut);
    EXPECT_NE(std::string(cut.message()).find("10 bytes against 100000"), std::string::npos) << cut.message();
    EXPECT_NE(std::string(cut.message()).find("from offset 10"), std::string::npos) << cut.message();

    const ::testing::AssertionResult alike = DifferentBytes(a, std::string(a));
    ASSERT_FALSE(alike);
    EXPECT_EQ(std::string(alike.message()), "both hold the same 100000 bytes");
}

TEST(ByteCompare, EqualBytesPassWhateverTheirContainer)
{
    // The explicit length matters: without it the string would end at the leading zero byte and be
    // empty.
    const std::string text("\0\1\2", 3);
    EXPECT_TRUE(SameBytes(text, std::vector<unsigned char>{0, 1, 2}));
    // The literal counts as three bytes, without its terminator.
    EXPECT_TRUE(SameBytes(std::string("abc"), "abc"));
    EXPECT_FALSE(SameBytes(std::string("abc"), "abcd"));
    // Only the byte after the embedded zero differs, so a comparison that stopped at zero would
    // miss it.
    EXPECT_TRUE(DifferentBytes(text, std::string("\0\1\3", 3)));
    EXPECT_TRUE(DifferentBytes(std::string(), text));
}

TEST(ByteCompare, FilesAreComparedWholeAndAMissingOneIsNamed)
{
    zq::test::ScopedTempDir dir;
    const auto one = dir.path() / "one.bin";
    const auto two = dir.path() / "two.bin";
    zq::test::WriteFileBytes(one, Binary(5000));
    zq::test::WriteFileBytes(two, Binary(5000));
    EXPECT_TRUE(SameFiles(one, two));
    EXPECT_TRUE(FileHoldsBytes(one, Binary(5000)));

    // The rewritten file is a prefix of the other, one byte short, so only the length tells them
    // apart.
    zq::test::WriteFileBytes(two, Binary(4999));
    const ::testing::AssertionResult differ = SameFiles(one, two);
    ASSERT_FALSE(differ);
    EXPECT_NE(std::string(differ.message()).find("5000 bytes against 4999"), std::string::npos) << differ.message();
    EXPECT_FALSE(FileHoldsBytes(two, Binary(5000)));

    // Nothing creates none.bin, so the failure has to carry its path.
    const ::testing::AssertionResult missing = SameFiles(one, dir.path() / "none.bin");
    ASSERT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("no readable file"), std::string::npos) << missing.message();
    EXPECT_NE(std::string(missing.message()).find("none.bin"), std::string::npos) << missing.message();
}

} // namespace
