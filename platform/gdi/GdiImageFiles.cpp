// PNG encoding and decoding of pixel buffers (libpng) and loading of BMP
// and PNG image files into DIB sections.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/SystemRoot.h"
#include "platform/gdi/GdiObjects.h"

namespace zq {
namespace {

// Largest width or height accepted, for PNG and BMP files alike.
constexpr int kMaxImageSide = 1 << 15;

struct PngError {
    std::string message;
};

// libpng requires that an error handler does not return. The message is saved first, then control
// jumps to the setjmp point in WritePng or DecodePng, which cleans up and reports it.
void OnPngError(png_structp png, png_const_charp message)
{
    if (auto* e = static_cast<PngError*>(png_get_error_ptr(png)))
        e->message = message ? message : "png error";
    png_longjmp(png, 1);
}

// An explicit empty handler keeps libpng from printing warnings through its default one.
void OnPngWarning(png_structp, png_const_charp) {}

void SetError(std::string* error, const std::string& text)
{
    // The error text is optional; callers may pass null.
    if (error)
        *error = text;
}

struct ReadCursor {
    const BYTE* data;
    std::size_t size;
    // Never exceeds size, which keeps the subtraction in ReadFromMemory from wrapping.
    std::size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* c = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to the offset, so a huge length cannot
    // overflow. png_error does not return, so the copy below runs only with enough data.
    if (length > c->size - c->offset)
        png_error(png, "truncated PNG data");
    std::memcpy(out, c->data + c->offset, length);
    c->offset += length;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    // libpng delivers the file in pieces, which are appended in the order they come.
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// False means that the file could not be opened. An empty file succeeds with no bytes and is
// rejected later by the format checks.
bool ReadFile(const std::filesystem::path& path, std::vector<BYTE>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Writes a PNG of `height` rows, `rowAt(y)` giving row y's pixels, into
// `png`. `fast` trades a little size for much less time, as a printed page
// wants; `bgr` takes the pixels in blue, green, red order.
template <typename RowAt>
bool WritePng(std::vector<BYTE>& png, std::string* error, png_uint_32 width, png_uint_32 height, int colorType,
              bool fast, bool bgr, RowAt rowAt)
{
    PngError failure;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!writer || !info) {
        png_destroy_write_struct(&writer, nullptr);
        SetError(error, "cannot create PNG writer");
        return false;
    }
    // An error raised by the libpng calls below resumes here. Partial output is discarded, so a
    // failed encode leaves `png` empty.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        png.clear();
        SetError(error, failure.message);
        return false;
    }
    png_set_write_fn(writer, &png, WriteToVector, FlushNothing);
    if (fast) {
        png_set_compression_level(writer, 1);
        png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_set_IHDR(writer, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    // Row transformations are set after the header has been written and before the first row.
    if (bgr)
        png_set_bgr(writer);
    // Rows are asked for one at a time from the top, so the source can have any row order or
    // stride in memory.
    for (png_uint_32 y = 0; y < height; ++y)
        png_write_row(writer, rowAt(y));
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    return true;
}

} // namespace

bool EncodePng(const PixelBuffer& image, std::vector<BYTE>& png, std::string* error)
{
    png.clear();
    // The row pointers below are computed from width and height, so the buffer must hold exactly
    // four bytes per pixel or they would run past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        SetError(error, "pixel buffer size does not match its dimensions");
        return false;
    }
    return WritePng(png, error, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                    PNG_COLOR_TYPE_RGBA, false, false, [&image](png_uint_32 y) {
                        return const_cast<png_bytep>(image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4);
                    });
}

namespace gdi {

bool EncodeAreaPng(const Bitmap& bitmap, const RECT& area, std::vector<BYTE>& png, std::string& error)
{
    png.clear();
    // The area is half-open and must lie wholly within the bitmap, because the rows are read
    // straight from its memory. The depth must be 24 bits, as the encoder is given three bytes per
    // pixel.
    if (bitmap.bitCount != 24 || !bitmap.bits || area.left < 0 || area.top < 0 || area.right > bitmap.width ||
        area.bottom > bitmap.height || area.right <= area.left || area.bottom <= area.top) {
        error = "the area is not one of a 24-bit bitmap";
        return false;
    }
    // A printed page is large: the fastest compression keeps it small
    // enough, at a fraction of the time. DIB pixels are blue, green, red.
    return WritePng(png, &error, static_cast<png_uint_32>(area.right - area.left),
                    static_cast<png_uint_32>(area.bottom - area.top), PNG_COLOR_TYPE_RGB, true, true,
                    [&bitmap, &area](png_uint_32 y) {
                        // y counts from the top of the area, and left * 3 skips the pixels before
                        // it in the row.
                        return const_cast<png_bytep>(bitmap.row(area.top + static_cast<LONG>(y)) +
                                                     static_cast<std::size_t>(area.left) * 3);
                    });
}

} // namespace gdi

// Decodes a PNG of any colour type into 8-bit RGBA, top row first. The image is emptied at the
// start and again on a decoding error, so a caller does not see half an image.
bool DecodePng(const BYTE* data, std::size_t size, PixelBuffer& image, std::string* error)
{
    image = {};
    // The length is tested first, because the signature check reads eight bytes.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        SetError(error, "not a PNG image");
        return false;
    }
    PngError failure;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    if (!reader || !info) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        SetError(error, "cannot create PNG reader");
        return false;
    }
    ReadCursor cursor{data, size, 0};
    // Declared before setjmp so that a jump back does not leave its scope and skip its destructor;
    // the cursor above must likewise outlive the reading.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(reader))) {
        png_destroy_read_struct(&reader, &info, nullptr);
        image = {};
        SetError(error, failure.message);
        return false;
    }
    png_set_read_fn(reader, &cursor, ReadFromMemory);
    // Larger images are refused by libpng while it reads the header, before any pixel memory is
    // allocated here.
    png_set_user_limits(reader, kMaxImageSide, kMaxImageSide);
    png_read_info(reader, info);
    // These settings bring the various PNG forms to one layout: palettes and low bit depths are
    // expanded, 16-bit channels cut to 8, and grey turned into RGB. They must precede
    // png_read_update_info, which works out the resulting row size.
    png_set_expand(reader);
    png_set_strip_16(reader);
    png_set_gray_to_rgb(reader);
    // Adds an opaque alpha byte only where the image has no alpha of its own.
    png_set_add_alpha(reader, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(reader);
    png_read_update_info(reader, info);
    const int w = static_cast<int>(png_get_image_width(reader, info));
    const int h = static_cast<int>(png_get_image_height(reader, info));
    // The buffer is sized at four bytes per pixel, so any other row size would make libpng write
    // outside it.
    if (png_get_rowbytes(reader, info) != static_cast<std::size_t>(w) * 4)
        png_error(reader, "unexpected PNG row layout");
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    rows.resize(h);
    // png_read_image wants a pointer to each row. They point into image.rgba, which must not be
    // resized until reading ends.
    for (int y = 0; y < h; ++y)
        rows[y] = image.rgba.data() + static_cast<std::size_t>(y) * w * 4;
    png_read_image(reader, rows.data());
    // Reads the chunks after the pixels too, so damage found there by libpng still fails the
    // decode.
    png_read_end(reader, nullptr);
    png_destroy_read_struct(&reader, &info, nullptr);
    return true;
}

bool SavePng(const PixelBuffer& image, const std::filesystem::path& path, std::string* error)
{
    std::vector<BYTE> bytes;
    // Encoding happens before the file is opened, so an invalid image does not truncate an
    // existing file.
    if (!EncodePng(image, bytes, error))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Called once the file exists and before any image data is written to it.
    zq::KeepToOwnerBelowRoot(path);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state as well, so this single test reports both
    // cases.
    if (!out) {
        SetError(error, "cannot write " + path.string());
        return false;
    }
    return true;
}

bool LoadPng(const std::filesystem::path& path, PixelBuffer& image, std::string* error)
{
    std::vector<BYTE> bytes;
    if (!ReadFile(path, bytes)) {
        SetError(error, "cannot read " + path.string());
        return false;
    }
    return DecodePng(bytes.data(), bytes.size(), image, error);
}

bool BitmapToPixels(HBITMAP bitmap, PixelBuffer& image)
{
    // Held for the whole copy, so the bitmap's pixels are read under the same lock that the
    // drawing functions take.
    std::lock_guard lock(gdi::GdiLock());
    auto b = gdi::LookupAs<gdi::Bitmap>(bitmap);
    if (!b)
        return false;
    image.width = b->width;
    image.height = b->height;
    image.rgba.resize(static_cast<std::size_t>(b->width) * b->height * 4);
    BYTE* p = image.rgba.data();
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            const COLORREF c = b->readColor(x, y);
            *p++ = GetRValue(c);
            *p++ = GetGValue(c);
            *p++ = GetBValue(c);
            *p++ = 0xFF;
        }
    return true;
}

// Makes a 32-bit DIB section from RGBA pixels, or returns null if the buffer does not match its
// dimensions.
HBITMAP PixelsToBitmap(const PixelBuffer& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return nullptr;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = image.width;
    // A negative height makes the section top-down, matching the row order of the pixel buffer.
    bmi.bmiHeader.biHeight = -image.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP hbm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!hbm)
        return nullptr;
    BYTE* out = static_cast<BYTE*>(bits);
    const BYTE* in = image.rgba.data();
    // Rows of 32-bit pixels need no padding, so the image can be walked as one continuous run.
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i, in += 4, out += 4) {
        // Transparent parts show the white of the paper.
        const int a = in[3];
        // Blends with white and rounds to the nearest value: black at alpha 128 gives (0 + 32385 +
        // 127) / 255 = 127, and alpha 0 gives 255.
        auto over = [a](int c) { return static_cast<BYTE>((c * a + 255 * (255 - a) + 127) / 255); };
        // DIB pixels are stored blue first, so red and blue change places.
        out[0] = over(in[2]);
        out[1] = over(in[1]);
        out[2] = over(in[0]);
        out[3] = 0;
    }
    return hbm;
}

bool SaveBitmapAsPng(HBITMAP bitmap, const std::filesystem::path& path, std::string* error)
{
    PixelBuffer image;
    if (!BitmapToPixels(bitmap, image)) {
        SetError(error, "unknown bitmap");
        return false;
    }
    return SavePng(image, path, error);
}

namespace {

// Copies a value out of the file after checking that it fits. The offset is tested first so that
// the subtraction cannot wrap, and memcpy avoids any alignment requirement on the file data.
template <typename T>
bool ReadAt(const std::vector<BYTE>& bytes, std::size_t offset, T& value)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

// Builds the BITMAPINFO of a core (12-byte) header, its three-byte colour
// entries widened to RGBQUAD.
bool CoreToInfo(const std::vector<BYTE>& bytes, std::vector<BYTE>& infoBytes)
{
    BITMAPCOREHEADER core{};
    if (!ReadAt(bytes, sizeof(BITMAPFILEHEADER), core))
        return false;
    // A core header has no colour count, so the table is taken as full: 16 entries at 4 bits, 256
    // at 8.
    const int colors = core.bcBitCount <= 8 ? 1 << core.bcBitCount : 0;
    infoBytes.assign(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * std::max(colors, 1), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(infoBytes.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = core.bcWidth;
    info->bmiHeader.biHeight = core.bcHeight;
    info->bmiHeader.biPlanes = core.bcPlanes;
    info->bmiHeader.biBitCount = core.bcBitCount;
    const std::size_t table = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPCOREHEADER);
    for (int i = 0; i < colors; ++i) {
        RGBTRIPLE t{};
        if (!ReadAt(bytes, table + 3 * i, t))
            return false;
        info->bmiColors[i] = RGBQUAD{t.rgbtBlue, t.rgbtGreen, t.rgbtRed, 0};
    }
    return true;
}

// Builds a BITMAPINFO with a plain BITMAPINFOHEADER whichever header the file has, followed by its
// colour table or its bit masks.
bool InfoFromFile(const std::vector<BYTE>& bytes, std::vector<BYTE>& infoBytes)
{
    DWORD headerSize = 0;
    if (!ReadAt(bytes, sizeof(BITMAPFILEHEADER), headerSize))
        return false;
    if (headerSize == sizeof(BITMAPCOREHEADER))
        return CoreToInfo(bytes, infoBytes);
    BITMAPINFOHEADER h{};
    if (headerSize < sizeof(BITMAPINFOHEADER) || !ReadAt(bytes, sizeof(BITMAPFILEHEADER), h))
        return false;
    // A colour count of 0 stands for the full table, so 4 bits give 16 entries. A count above that
    // is rejected below.
    std::size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
    if (h.biBitCount <= 8 && colors > (1u << h.biBitCount))
        return false;
    const std::size_t masks = h.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
    const std::size_t tableOffset = sizeof(BITMAPFILEHEADER) + headerSize;
    const std::size_t tableBytes = colors * sizeof(RGBQUAD);
    if (tableOffset + tableBytes > bytes.size())
        return false;
    infoBytes.assign(sizeof(BITMAPINFOHEADER) + std::max(tableBytes, masks) + sizeof(RGBQUAD), 0);
    std::memcpy(infoBytes.data(), &h, sizeof(h));
    // Only the first part of a longer header is copied, so its size field has to be set to match.
    reinterpret_cast<BITMAPINFOHEADER*>(infoBytes.data())->biSize = sizeof(BITMAPINFOHEADER);
    const std::size_t extra = masks ? masks : tableBytes;
    // After a plain header the three masks follow it in the file; in a longer header they lie
    // inside it, directly behind the part that matches BITMAPINFOHEADER.
    const std::size_t from = masks && headerSize == sizeof(BITMAPINFOHEADER) ? tableOffset
                             : masks ? sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)
                                     : tableOffset;
    if (from + extra > bytes.size())
        return false;
    std::memcpy(infoBytes.data() + sizeof(BITMAPINFOHEADER), bytes.data() + from, extra);
    return true;
}

HBITMAP LoadBmp(const std::vector<BYTE>& bytes)
{
    BITMAPFILEHEADER file{};
    if (!ReadAt(bytes, 0, file) || file.bfType != 0x4D42)
        return nullptr;
    std::vector<BYTE> infoBytes;
    if (!InfoFromFile(bytes, infoBytes))
        return nullptr;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(infoBytes.data());
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Limiting the sides first keeps the size calculation small and makes it valid to negate the
    // height below.
    if (h.biWidth <= 0 || h.biWidth > kMaxImageSide || h.biHeight == 0 || h.biHeight < -kMaxImageSide ||
        h.biHeight > kMaxImageSide)
        return nullptr;
    const std::size_t stride = DibStride(h.biBitCount, static_cast<std::size_t>(h.biWidth));
    const std::size_t needed = stride * static_cast<std::size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // The pixel data must be present in full, because the copy below takes `needed` bytes from the
    // file without further checks.
    if (file.bfOffBits > bytes.size() || bytes.size() - file.bfOffBits < needed)
        return nullptr;
    void* bits = nullptr;
    HBITMAP hbm = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!hbm)
        return nullptr;
    // The section was created from the file's own size, depth and row order, so the rows can be
    // copied as they are.
    std::memcpy(bits, bytes.data() + file.bfOffBits, needed);
    return hbm;
}

} // namespace

HBITMAP LoadImageFileAsBitmap(const std::filesystem::path& path)
{
    std::vector<BYTE> bytes;
    if (!ReadFile(path, bytes))
        return nullptr;
    // The content and not the file name decides the format: a PNG signature selects the PNG
    // decoder, and anything else is tried as BMP.
    if (bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0) {
        PixelBuffer image;
        if (!DecodePng(bytes.data(), bytes.size(), image))
            return nullptr;
        return PixelsToBitmap(image);
    }
    return LoadBmp(bytes);
}

} // namespace zq
