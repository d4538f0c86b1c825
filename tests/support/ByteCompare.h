// Comparisons of files and byte buffers whose failure says where they part:
// both sizes and the first offset that differs, never the bytes themselves (a
// PNG printed escaped fills the log and shows nothing a reader can use).
//
//   EXPECT_TRUE(zq::test::SameBytes(got, want));
//   EXPECT_TRUE(zq::test::DifferentBytes(before, after)) << "the status replaced the reading texts";
//   EXPECT_TRUE(zq::test::SameFiles(written, expected));
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace zq::test {

namespace bytecompare {

// Any contiguous range of one-byte elements (std::string, std::vector<BYTE>,
// std::array<std::uint8_t, N>...), seen as its bytes.
template <typename Range>
std::string_view View(const Range& range)
{
    if constexpr (std::is_array_v<Range> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<Range>>, char>)
        return std::string_view(range); // a literal, up to its terminator
    using Element = std::remove_cv_t<std::remove_reference_t<decltype(*std::data(range))>>;
    static_assert(sizeof(Element) == 1 && std::is_trivially_copyable_v<Element>, "a range of bytes");
    return std::string_view(reinterpret_cast<const char*>(std::data(range)), std::size(range));
}

inline std::string_view View(std::string_view bytes) { return bytes; }

inline std::optional<std::string> ReadWhole(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Where two byte strings first part, as words: the sizes and the offset.
inline std::string Difference(std::string_view a, std::string_view b)
{
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const auto offset = static_cast<std::size_t>(left - a.begin());
    std::ostringstream out;
    if (a.size() == b.size())
        out << "both hold " << a.size() << " bytes";
    else
        out << a.size() << " bytes against " << b.size();
    if (left == a.end() || right == b.end())
        out << "; the shorter is where the longer starts, which goes on from offset " << offset;
    else
        out << "; the first difference is at offset " << offset << " (0x" << std::hex << offset << ")";
    return out.str();
}

} // namespace bytecompare

// Passes when both hold the same bytes.
template <typename A, typename B>
::testing::AssertionResult SameBytes(const A& a, const B& b)
{
    const std::string_view left = bytecompare::View(a);
    const std::string_view right = bytecompare::View(b);
    if (left == right)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the bytes differ: " << bytecompare::Difference(left, right);
}

// Passes when the two differ in any byte or in size.
template <typename A, typename B>
::testing::AssertionResult DifferentBytes(const A& a, const B& b)
{
    const std::string_view left = bytecompare::View(a);
    const std::string_view right = bytecompare::View(b);
    if (left != right)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "both hold the same " << left.size() << " bytes";
}

// Passes when both files exist and hold the same bytes.
inline ::testing::AssertionResult SameFiles(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const std::optional<std::string> left = bytecompare::ReadWhole(a);
    const std::optional<std::string> right = bytecompare::ReadWhole(b);
    if (!left || !right)
        return ::testing::AssertionFailure() << "no readable file " << (left ? b : a).string();
    if (*left == *right)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.string() << " and " << b.string()
                                         << " differ: " << bytecompare::Difference(*left, *right);
}

// Passes when the file exists and holds exactly the given bytes.
template <typename B>
::testing::AssertionResult FileHoldsBytes(const std::filesystem::path& file, const B& expected)
{
    const std::optional<std::string> held = bytecompare::ReadWhole(file);
    if (!held)
        return ::testing::AssertionFailure() << "no readable file " << file.string();
    const std::string_view want = bytecompare::View(expected);
    if (*held == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file.string() << " holds other bytes than expected: "
                                         << bytecompare::Difference(*held, want);
}

} // namespace zq::test
