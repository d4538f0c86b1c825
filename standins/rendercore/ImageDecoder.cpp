/*
 * Recognises PNG and JPEG data by its first bytes and decodes it into tightly packed RGB rows,
 * three bytes a pixel, using libpng's simplified API and libjpeg. DecodeImage clears the result
 * and picks the decoder; both decoders read the dimensions first and refuse too many pixels before
 * allocating the buffer. JPEG errors travel from libjpeg's callbacks through JpegErrors, which the
 * callbacks, ReadJpegRows and DecodeJpeg share. The image is meant for use only when true is
 * returned, as a failure can leave it partly filled.
 */
#include "standins/rendercore/ImageDecoder.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zq::rendercore {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kJpegStart[3] = {0xFF, 0xD8, 0xFF};

bool StartsWith(std::string_view bytes, const unsigned char* prefix, std::size_t length)
{
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

bool TooLarge(std::uint64_t width, std::uint64_t height, std::string& error)
{
    if (width * height <= kMaxImagePixels)
        return false;
    // The 8192 x 8192 is fixed text and has to change together with kMaxImagePixels.
    error = "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large: it has " +
            std::to_string(width * height) + " pixels, and an image may have at most " +
            std::to_string(kMaxImagePixels) + " (as many as 8192 x 8192)";
    return true;
}

bool DecodePng(std::string_view bytes, RgbImage& image, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = std::string("broken PNG: ") + png.message;
        return false;
    }
    if (TooLarge(png.width, png.height, error)) {
        // Needed only on this path: libpng frees its state itself when begin fails and when finish
        // returns, either way.
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    image.width = png.width;
    image.height = png.height;
    // PNG_IMAGE_SIZE depends on the format, so that is set first; 100 x 50 pixels in RGB take
    // 15000 bytes.
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    const png_color paper{255, 255, 255};
    // Transparent pixels are blended onto white; the row stride of 0 stands for rows without
    // padding.
    if (!png_image_finish_read(&png, &paper, image.pixels.data(), 0, nullptr)) {
        error = std::string("broken PNG: ") + png.message;
        return false;
    }
    return true;
}

// libjpeg reports fatal errors through a callback that must not return.
struct JpegErrors {
    // Has to stay the first member: libjpeg hands back a pointer to it, which the callbacks cast
    // to JpegErrors.
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
    char message[JMSG_LENGTH_MAX] = {};
    char warning[JMSG_LENGTH_MAX] = {};
};

void OnJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    // Lands at the setjmp in ReadJpegRows, which must still be running.
    std::longjmp(errors->back, 1);
}

// Level -1 is libjpeg's warning about damaged or missing data, after which it
// goes on decoding; the first one is kept. Other levels are trace output.
void OnJpegMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level < 0 && errors->warning[0] == '\0')
        info->err->format_message(info, errors->warning);
}

// Kept free of objects with destructors: a decoding error jumps out of it.
bool ReadJpegRows(jpeg_decompress_struct* info, JpegErrors* errors, std::string_view bytes, RgbImage* image,
                  std::string* error)
{
    if (setjmp(errors->back) != 0)
        return false;
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(info, TRUE);
    if (TooLarge(info->image_width, info->image_height, *error))
        return false;
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    // CMYK and YCCK files are both requested as CMYK and converted by hand below. The choice has
    // to fall between reading the header and starting decompression.
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(info);
    image->width = info->output_width;
    image->height = info->output_height;
    image->pixels.resize(static_cast<std::size_t>(image->width) * image->height * 3);
    const bool direct = info->output_components == 3;
    // CMYK rows are read into a row of libjpeg's own memory, freed with the decoder.
    JSAMPARRAY cmykRow = direct ? nullptr
                                : (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                             info->output_width * 4, 1);
    // jpeg_read_scanlines advances output_scanline, which ends the loop and picks the target row.
    while (info->output_scanline < info->output_height) {
        unsigned char* target = image->pixels.data() +
                                static_cast<std::size_t>(info->output_scanline) * image->width * 3;
        if (direct) {
            jpeg_read_scanlines(info, &target, 1);
            continue;
        }
        jpeg_read_scanlines(info, cmykRow, 1);
        const unsigned char* source = cmykRow[0];
        for (std::size_t x = 0; x < image->width; ++x) {
            // Adobe's CMYK JPEGs store the inks inverted, so each value is what is left of white.
            const unsigned k = source[x * 4 + 3];
            // Each colour is scaled by k: 200 with k 128 gives 200 * 128 / 255 = 100, while k 0
            // gives black.
            for (int c = 0; c < 3; ++c)
                target[x * 3 + c] = static_cast<unsigned char>(source[x * 4 + c] * k / 255);
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

bool DecodeJpeg(std::string_view bytes, RgbImage& image, std::string& error, std::string* warning)
{
    jpeg_decompress_struct info{};
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.emit_message = OnJpegMessage;
    jpeg_create_decompress(&info);
    const bool ok = ReadJpegRows(&info, &errors, bytes, &image, &error);
    // Runs after success and failure alike, and also releases the CMYK row; the messages live on
    // in errors.
    jpeg_destroy_decompress(&info);
    // An empty error means the failure came through OnJpegError; a refusal by TooLarge has already
    // written its own text.
    if (!ok && error.empty())
        error = std::string("broken JPEG: ") + errors.message;
    if (ok && warning != nullptr && errors.warning[0] != '\0')
        *warning = std::string("the JPEG data is damaged or incomplete (") + errors.warning +
                   "); the picture prints with what could be decoded";
    return ok;
}

} // namespace

bool IsPngData(std::string_view bytes) { return StartsWith(bytes, kPngSignature, sizeof(kPngSignature)); }
bool IsJpegData(std::string_view bytes) { return StartsWith(bytes, kJpegStart, sizeof(kJpegStart)); }

bool DecodeImage(std::string_view bytes, RgbImage& image, std::string& error, std::string* warning)
{
    image = RgbImage{};
    if (IsPngData(bytes))
        return DecodePng(bytes, image, error);
    if (IsJpegData(bytes))
        return DecodeJpeg(bytes, image, error, warning);
    error = "not a PNG or JPEG image";
    return false;
}

} // namespace zq::rendercore
