// PNG (and JPEG) images made and read by the print-path tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq::test {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    Rgb At(std::uint32_t x, std::uint32_t y) const;
    std::uint8_t AlphaAt(std::uint32_t x, std::uint32_t y) const;
    // Pixels of the rectangle (right and bottom exclusive) darker than mid grey.
    std::size_t InkIn(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom) const;
};

// Decodes any PNG to 8-bit RGBA; false when it is no PNG.
bool DecodePng(std::string_view data, RgbaImage& image);

// An 8-bit RGB PNG (alpha=false) or RGBA PNG (alpha=true) of the pixels.
std::string EncodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels, bool alpha);

// An RGB PNG of four equal fields: top left, top right, bottom left, bottom right.
std::string QuadrantPng(std::uint32_t width, std::uint32_t height, const std::array<Rgb, 4>& fields);

// A baseline JPEG of the pixels (3 components RGB, 1 grey, 4 CMYK).
std::string EncodeJpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels, int components);

// The PNG colour type byte of the header (0 grey, 2 RGB, 4 grey+alpha, 6 RGBA).
int PngColourType(std::string_view data);

// One record of a job record stream: the 16-byte header (version, type,
// payload size, reserved) and the payload.
struct JobRecord {
    std::uint32_t version = 0;
    std::uint32_t type = 0;
    std::string_view payload;
};
inline constexpr std::uint32_t kPngDataRecord = 2;

// The records of a job record stream in order, up to a record cut short;
// `complete` (when given) tells whether the stream ends right after a record.
std::vector<JobRecord> JobRecordsOf(std::string_view stream, bool* complete = nullptr);

} // namespace zq::test
