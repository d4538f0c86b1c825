// The check of the colour dialog's sample resources: only a 40-byte header of
// an uncompressed 24-bit picture whose rows fit in the resource is a sample.
#include "ui/pages/ColorAdjustSample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace UIProc {
namespace {

// The defaults describe a valid picture of 5 by 3 pixels, so a test needs to change just the field
// it is about.
struct Header {
    uint32_t size = 40;
    int32_t width = 5;
    int32_t height = 3;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
};

// The header, then `pixelBytes` bytes of pixels.
std::vector<uint8_t> Resource(const Header& h, size_t pixelBytes)
{
    // The fields are copied one by one to fixed offsets, so padding in Header cannot shift them.
    // Bytes 20 to 39 of the header keep the filler 0x33, which shows that the check does not
    // depend on them.
    std::vector<uint8_t> bytes(40 + pixelBytes, 0x33);
    std::memcpy(bytes.data(), &h.size, 4);
    std::memcpy(bytes.data() + 4, &h.width, 4);
    std::memcpy(bytes.data() + 8, &h.height, 4);
    std::memcpy(bytes.data() + 12, &h.planes, 2);
    std::memcpy(bytes.data() + 14, &h.bits, 2);
    std::memcpy(bytes.data() + 16, &h.compression, 4);
    return bytes;
}

TEST(ColorAdjustSampleTest, AWellFormedResourceGivesTheEnginesDescriptor)
{
    const auto bytes = Resource(Header{}, 48); // 3 rows of 16 (15 rounded up to 4)
    const auto sample = ColorSampleFromResource(bytes.data(), bytes.size());
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->image.width, 5);
    EXPECT_EQ(sample->image.height, 3);
    EXPECT_EQ(sample->image.bits, 24);
    EXPECT_EQ(sample->image.format, 0x80002);
    EXPECT_EQ(sample->image.stride, 16);
    // Header and pixels point into the resource instead of a copy, so the bytes must outlive the
    // sample.
    EXPECT_EQ(sample->header, bytes.data());
    EXPECT_EQ(sample->pixels, bytes.data() + 40);
    EXPECT_EQ(ColorImageBytes(sample->image), 48u);
}

TEST(ColorAdjustSampleTest, DamagedResourcesAreNoSample)
{
    struct Row {
        const char* what;
        Header header;
        size_t pixelBytes;
    };
    // Returns a valid header with one change applied, so each row has a single reason to be
    // refused.
    const auto with = [](auto change) {
        Header h;
        change(h);
        return h;
    };
    // clang-format off
    const Row rows[] = {
        {"rows past the end",    Header{}, 47},
        {"a larger header",      with([](Header& h) { h.size = 124; }), 48},
        {"a smaller header",     with([](Header& h) { h.size = 12; }), 48},
        {"32 bits",              with([](Header& h) { h.bits = 32; }), 64},
        {"8 bits",               with([](Header& h) { h.bits = 8; }), 48},
        {"compressed",           with([](Header& h) { h.compression = 1; }), 48},
        {"two planes",           with([](Header& h) { h.planes = 2; }), 48},
        {"top-down rows",        with([](Header& h) { h.height = -3; }), 48},
        {"no width",             with([](Header& h) { h.width = 0; }), 48},
        {"a width that wraps",   with([](Header& h) { h.width = 0x7fffffff; }), 48},
        {"rows times stride wrap", with([](Header& h) { h.width = 0x10000; h.height = 0x10000; }), 48},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Sizes are chosen to isolate the cause: 47 bytes is one short of 3 * 16, while 64 would
        // hold three 32-bit rows of 20. For 0x10000 by 0x10000 the stride is 0x30000 and the
        // product 0x300000000, whose low 32 bits are 0 and would seem to fit.
        const auto bytes = Resource(row.header, row.pixelBytes);
        EXPECT_FALSE(ColorSampleFromResource(bytes.data(), bytes.size())) << row.what;
    }
    const auto bytes = Resource(Header{}, 48);
    // One byte less than the header itself, so no field may be read; a null pointer is refused
    // whatever size comes with it.
    EXPECT_FALSE(ColorSampleFromResource(bytes.data(), 39));
    EXPECT_FALSE(ColorSampleFromResource(nullptr, 100));
}

} // namespace
} // namespace UIProc
