/*
 * Makes and takes apart the images the rendering tests compare. PNG data is decoded to RGBA pixels
 * that can be probed by dot, by alpha or by an area's ink, and PNG or JPEG data is encoded from
 * raw pixels. A job stream is split into its records, whose payloads can then go to the PNG
 * decoder.
 */
#include "tests/rendercore/PngTestImage.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zq::test {
namespace {
// The 8-byte signature, the chunk's length and type (8), the width and height (8) and the bit
// depth (1) come before the colour type: 8 + 8 + 8 + 1 = 25.
constexpr std::size_t kColourTypeOffset = 25;
}

// Does no range check: x and y must lie inside the image.
Rgb RgbaImage::At(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

std::uint8_t RgbaImage::AlphaAt(std::uint32_t x, std::uint32_t y) const {
    return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
}

// Right and bottom are exclusive, and an area reaching past the image is cut at its edges.
std::size_t RgbaImage::InkIn(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom) const {
    std::size_t ink = 0;
    for (std::uint32_t y = top; y < bottom && y < height; ++y)
        for (std::uint32_t x = left; x < right && x < width; ++x) {
            const Rgb c = At(x, y);
            // A dot is ink when its mean channel value is below 128. Pure red counts, as 255 is
            // less than 384; alpha is ignored.
            if (c.r + c.g + c.b < 3 * 128) ++ink;
        }
    return ink;
}

bool DecodePng(std::string_view data, RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
}

std::string EncodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels, bool alpha) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first pass only measures, so the buffer can be allocated before the second pass writes.
    if (!png_image_write_get_memory_size(png, size, 0, pixels.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

std::string QuadrantPng(std::uint32_t width, std::uint32_t height, const std::array<Rgb, 4>& fields) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // In a 40 x 40 picture, x = 20 and y = 5 give index 1, top right.
            const Rgb& c = fields[(x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0)];
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
        }
    return EncodePng(width, height, pixels, false);
}

int PngColourType(std::string_view data) {
    return data.size() > kColourTypeOffset ? static_cast<unsigned char>(data[kColourTypeOffset]) : -1;
}

std::vector<JobRecord> JobRecordsOf(std::string_view stream, bool* complete) {
    constexpr std::size_t kHeaderBytes = 16;
    std::vector<JobRecord> records;
    std::size_t at = 0;
    while (at + kHeaderBytes <= stream.size()) {
        std::uint32_t header[4];
        std::memcpy(header, stream.data() + at, sizeof(header));
        // Compares with the bytes left, which the loop condition keeps from going below zero, so a
        // huge length cannot wrap.
        if (header[2] > stream.size() - at - kHeaderBytes) break;
        records.push_back({header[0], header[1], stream.substr(at + kHeaderBytes, header[2])});
        at += kHeaderBytes + header[2];
    }
    // Leftover bytes make the stream incomplete; an empty stream is complete.
    if (complete) *complete = at == stream.size();
    return records;
}

std::string EncodeJpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels, int components) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 4 ? JCS_CMYK : components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so it must be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        auto* row = const_cast<std::uint8_t*>(pixels.data()) + static_cast<std::size_t>(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // The library allocates this buffer but leaves freeing it to the caller, after the copy above.
    std::free(buffer);
    return out;
}

} // namespace zq::test
