// Bitmaps, DIB sections and the conversions between DIB formats.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/GdiObjects.h"

namespace zq::gdi {
namespace {

// Masks are held in the order red, green, blue. The 5-5-5 layout leaves the top bit of the 16
// unused.
constexpr std::array<DWORD, 3> kMasks555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<DWORD, 3> kMasks888{0xFF0000, 0x00FF00, 0x0000FF};
constexpr int kMaxDimension = zq::kMaxBitmapSide;
constexpr std::size_t kMaxImageBytes = std::size_t{1} << 31;

// The number of bits of a channel mask. Masks are runs of ones, counted with
// one bit scan; any other mask a caller passes is counted bit by bit.
int MaskWidth(DWORD mask, int shift)
{
    // The mask must not be zero: its shift would then be 32, which is undefined for a DWORD, so
    // both callers return early in that case. For 0x7C00 the shift is 10 and the run 0x1F; adding
    // 1 gives 0x20, which shares no bit with it, so the width is 5.
    const DWORD run = mask >> shift;
    return (run & (run + 1)) == 0 ? std::countr_one(run) : std::popcount(mask);
}

// Extracts one channel and scales it to 8 bits by shifting alone. A narrow channel leaves its low
// bits zero, so a full 5-bit value of 31 reads as 31 << 3 = 248; a channel wider than 8 bits keeps
// its top 8.
BYTE Channel(DWORD value, DWORD mask)
{
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = MaskWidth(mask, shift);
    const DWORD c = (value & mask) >> shift;
    return static_cast<BYTE>(width >= 8 ? c >> (width - 8) : c << (8 - width));
}

// The inverse of Channel, dropping the low bits that do not fit. With the red mask 0x7C00, 203
// becomes 203 >> 3 = 25 and is stored as 25 << 10; Channel then reads it back as 200.
DWORD Pack(BYTE c, DWORD mask)
{
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = MaskWidth(mask, shift);
    const DWORD v = width >= 8 ? static_cast<DWORD>(c) << (width - 8) : static_cast<DWORD>(c) >> (8 - width);
    return (v << shift) & mask;
}

// The layout every window and page is drawn in, pixel by pixel: its 8-bit
// channels are taken as they stand, not through the masks' shifts and widths.
bool IsLayout888(const std::array<DWORD, 3>& masks)
{
    return masks[0] == kMasks888[0] && masks[1] == kMasks888[1] && masks[2] == kMasks888[2];
}

bool IsSupportedDepth(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

} // namespace

COLORREF RgbOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// RGBQUAD lies in memory as blue, green, red, reserved, whereas a COLORREF keeps red in its lowest
// byte, hence the reversed order.
RGBQUAD QuadOf(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

// Gives the table a bitmap starts with when none is supplied. Depths above 8 get an empty one,
// because their pixels hold colors and not indexes.
std::vector<RGBQUAD> DefaultColorTable(int bitCount)
{
    std::vector<RGBQUAD> table;
    if (bitCount == 1) {
        table = {QuadOf(RGB(0, 0, 0)), QuadOf(RGB(255, 255, 255))};
    } else if (bitCount == 4) {
        static const COLORREF vga[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                         RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                                         RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                         RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
        for (COLORREF c : vga)
            table.push_back(QuadOf(c));
    } else if (bitCount == 8) {
        // A 6 x 6 x 6 color cube fills the first 216 entries, with levels 0, 51, up to 255, so a
        // cube color sits at r * 36 + g * 6 + b.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    table.push_back(QuadOf(RGB(r * 51, g * 51, b * 51)));
        // The remaining 40 entries are a gray ramp from i = 0 to 39; dividing by 39 makes the last
        // one exactly 255.
        for (int i = 0; table.size() < 256; ++i) {
            const BYTE v = static_cast<BYTE>(i * 255 / 39);
            table.push_back(QuadOf(RGB(v, v, v)));
        }
    }
    return table;
}

// Returns nullptr both for a size or depth it does not accept and for a failed pixel allocation,
// so callers that need different errors must tell the cases apart themselves.
std::shared_ptr<Bitmap> MakeBitmap(int width, int height, int bitCount, bool topDown, BYTE fill)
{
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || !IsSupportedDepth(bitCount))
        return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->bitCount = bitCount;
    b->topDown = topDown;
    // The size comes from the object's own fields, so they have to be set before this test, and
    // the test has to precede the allocation.
    if (b->imageSize() > kMaxImageBytes)
        return nullptr;
    if (bitCount == 16)
        b->masks = kMasks555;
    else if (bitCount == 32)
        b->masks = kMasks888;
    b->colors = DefaultColorTable(bitCount);
    // The nothrow form makes a failed allocation of a large image a null pointer, which is
    // reported like the other failures.
    b->bits.reset(new (std::nothrow) BYTE[b->imageSize()]);
    if (!b->bits)
        return nullptr;
    std::memset(b->bits.get(), fill, b->imageSize());
    return b;
}

// Reads a palette index; depths above 8 have none and give 0. The leftmost pixel is in the highest
// bits of its byte: at 1 bit, x = 10 is byte 1 shifted right by 5, and at 4 bits, x = 3 is the low
// half of byte 1. Coordinates are not checked here.
int Bitmap::readIndex(int x, int y) const
{
    const BYTE* r = row(y);
    switch (bitCount) {
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return r[x];
    default: return 0;
    }
}

void Bitmap::writeIndex(int x, int y, int index)
{
    BYTE* r = row(y);
    switch (bitCount) {
    case 1: {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        // Only the lowest bit of the index counts, and the other seven pixels in the byte keep
        // their values.
        r[x >> 3] = index & 1 ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit);
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        // The pixel's half of the byte is cleared before the new index goes in, so its neighbor
        // survives.
        r[x >> 1] = static_cast<BYTE>((r[x >> 1] & ~(0xF << shift)) | ((index & 0xF) << shift));
        break;
    }
    case 8: r[x] = static_cast<BYTE>(index); break;
    default: break;
    }
}

COLORREF Bitmap::readColor(int x, int y) const
{
    const BYTE* r = row(y);
    switch (bitCount) {
    case 1:
    case 4:
    case 8: {
        const int i = readIndex(x, y);
        // A color table can be shorter than the depth allows, since biClrUsed may limit it.
        // Indexes past its end read as black.
        return i < static_cast<int>(colors.size()) ? RgbOf(colors[i]) : RGB(0, 0, 0);
    }
    case 16: {
        const DWORD v = r[2 * x] | (r[2 * x + 1] << 8);
        return RGB(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
    }
    case 24: return RGB(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
    case 32: {
        DWORD v;
        // Copying the four bytes avoids reading a DWORD through a pointer to bytes.
        std::memcpy(&v, r + 4 * x, 4);
        if (IsLayout888(masks))
            return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        return RGB(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
    }
    default: return 0;
    }
}

// Packs a color so that its lowest byte is the first one in memory, the order in which fillColor
// writes it. Pure red becomes 0x7C00 in 5-5-5 and 0xFF0000 at 24 bits. Bitmaps with a color table
// get 0 and must go through nearestIndex instead.
DWORD Bitmap::packColor(COLORREF c) const
{
    if (bitCount == 32 && IsLayout888(masks))
        return DWORD{GetRValue(c)} << 16 | DWORD{GetGValue(c)} << 8 | GetBValue(c);
    switch (bitCount) {
    case 16:
    case 32: return Pack(GetRValue(c), masks[0]) | Pack(GetGValue(c), masks[1]) | Pack(GetBValue(c), masks[2]);
    case 24: return static_cast<DWORD>(GetBValue(c)) | GetGValue(c) << 8 | static_cast<DWORD>(GetRValue(c)) << 16;
    default: return 0;
    }
}

void Bitmap::writeColor(int x, int y, COLORREF c)
{
    if (hasColorTable())
        writeIndex(x, y, nearestIndex(c));
    else
        fillColor(y, x, x + 1, c);
}

// Fills the pixels from left up to but not including right on one row. An empty or reversed run
// does nothing, but the coordinates are not clipped to the bitmap, so callers must pass a run that
// lies inside it.
void Bitmap::fillColor(int y, int left, int right, COLORREF c)
{
    if (left >= right)
        return;
    if (hasColorTable()) {
        // The table search is done once for the run, not once per pixel.
        const int index = nearestIndex(c);
        for (int x = left; x < right; ++x)
            writeIndex(x, y, index);
        return;
    }
    // The pixel is packed once, and the run is then doubled by copies of
    // what is written already.
    const DWORD v = packColor(c);
    const std::size_t bytes = static_cast<std::size_t>(bitCount / 8);
    BYTE* out = row(y) + static_cast<std::size_t>(left) * bytes;
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<BYTE>(v >> (8 * i));
    const std::size_t total = static_cast<std::size_t>(right - left) * bytes;
    // Ten pixels at 24 bits make 30 bytes: after the first 3, the copies are 3, 6, 12 and finally
    // 6 bytes. A copy is never longer than what is already done, so source and target do not
    // overlap, as memcpy requires.
    for (std::size_t done = bytes; done < total; done *= 2)
        std::memcpy(out + done, out, std::min(done, total - done));
}

// Picks the entry with the smallest squared distance over the three channels. Mid gray 128 against
// black and white gives 49152 and 48387, so white wins. On a tie the lower index stays, an exact
// match ends the search, and an empty table gives 0.
int Bitmap::nearestIndex(COLORREF c) const
{
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const long dr = colors[i].rgbRed - GetRValue(c);
        const long dg = colors[i].rgbGreen - GetGValue(c);
        const long db = colors[i].rgbBlue - GetBValue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

// A parsed BITMAPINFO: what DIB functions need to know about caller memory.
struct DibFormat {
    int width = 0;
    // Always positive after a successful parse; the sign of biHeight survives only in topDown.
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    DWORD compression = BI_RGB;
    std::array<DWORD, 3> masks{};
    std::vector<RGBQUAD> colors;
};

// Checks a caller's header and copies out what is needed. On false, f may be partly filled and
// must not be used.
bool ParseDibFormat(const BITMAPINFO* info, DibFormat& f)
{
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The smallest LONG is refused because it has no positive counterpart, so negating it below
    // would overflow.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min() || h.biPlanes != 1 ||
        !IsSupportedDepth(h.biBitCount))
        return false;
    f.width = h.biWidth;
    f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    f.topDown = h.biHeight < 0;
    f.bitCount = h.biBitCount;
    f.compression = h.biCompression;
    if (f.compression == BI_BITFIELDS) {
        if (f.bitCount != 16 && f.bitCount != 32)
            return false;
        // With BI_BITFIELDS the three masks follow the header, so the caller's memory must extend
        // 12 bytes past biSize.
        std::memcpy(f.masks.data(), reinterpret_cast<const BYTE*>(info) + h.biSize, sizeof(DWORD) * 3);
    } else if (f.compression != BI_RGB) {
        return false;
    } else if (f.bitCount == 16) {
        f.masks = kMasks555;
    } else if (f.bitCount == 32) {
        f.masks = kMasks888;
    }
    if (f.bitCount <= 8) {
        const DWORD maxColors = 1u << f.bitCount;
        // A biClrUsed of 0 means a full table, and larger values are capped: at 8 bits, 0 gives
        // 256 entries, 16 gives 16 and 300 gives 256. The caller's memory must hold that many.
        const DWORD count = h.biClrUsed && h.biClrUsed < maxColors ? h.biClrUsed : maxColors;
        f.colors.assign(info->bmiColors, info->bmiColors + count);
    }
    return true;
}

// MakeBitmap installs default masks and colors, which are replaced here by those the format
// carries. The pixels are not loaded; that is left to the caller.
std::shared_ptr<Bitmap> MakeBitmapOf(const DibFormat& f)
{
    auto b = MakeBitmap(f.width, f.height, f.bitCount, f.topDown);
    if (!b)
        return nullptr;
    b->compression = f.compression;
    if (f.bitCount == 16 || f.bitCount == 32)
        b->masks = f.masks;
    if (f.bitCount <= 8)
        b->colors = f.colors;
    return b;
}

void CopyPixels(const Bitmap& from, Bitmap& to)
{
    const int w = std::min(from.width, to.width);
    const int h = std::min(from.height, to.height);
    // Only the depths are compared, not the tables. Indexes are copied as they stand, so at equal
    // depths the caller must have given both bitmaps the same colors, as GetDIBits does.
    const bool samePalette = from.bitCount == to.bitCount && from.bitCount <= 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (samePalette)
                to.writeIndex(x, y, from.readIndex(x, y));
            else
                to.writeColor(x, y, from.readColor(x, y));
        }
}

} // namespace zq::gdi

using namespace zq::gdi;
using zq::platform::FailWith;

namespace {

// Turns a bitmap into a handle. A null bitmap is reported as lack of memory, so a caller that
// wants another error for a refused size must test for it first, as CreateBitmap does.
HBITMAP Publish(std::shared_ptr<Bitmap> b)
{
    if (!b)
        return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    return static_cast<HBITMAP>(RegisterObject(std::move(b)));
}

// A device bitmap of the display format: 32 bits, or monochrome for a
// memory context that still holds its stock monochrome bitmap.
int CompatibleDepth(DeviceContext* d)
{
    if (d && d->kind == DcKind::Memory && d->state.bitmap)
        return d->state.bitmap->bitCount;
    return 32;
}

} // namespace

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<HBITMAP>(ERROR_INVALID_HANDLE, nullptr);
    if (width <= 0 || height <= 0)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    auto b = MakeBitmap(width, height, CompatibleDepth(d), true);
    // A bitmap with a color table takes over the table of the selected one, so that an index means
    // the same color in both.
    if (b && d->kind == DcKind::Memory && d->state.bitmap && d->state.bitmap->bitCount <= 8)
        b->colors = d->state.bitmap->colors;
    return Publish(b);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    std::lock_guard lock(GdiLock());
    if (width <= 0 || height <= 0 || planes != 1)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    auto b = MakeBitmap(width, height, static_cast<int>(bitCount), true);
    if (!b)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    if (bits) {
        // Device bitmap rows are padded to 16 bits.
        const std::size_t srcStride = ((width * bitCount + 15) / 16) * 2;
        // Rows are copied one at a time because the paddings differ: 10 monochrome pixels take 2
        // bytes here but 4 in a DIB, whose rows are padded to 32 bits. The first source row is the
        // top one.
        for (int y = 0; y < height; ++y)
            std::memcpy(b->row(y), static_cast<const BYTE*>(bits) + srcStride * y, srcStride);
    }
    return Publish(b);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    std::lock_guard lock(GdiLock());
    // Cleared before any check, so a failed call leaves a null pointer behind.
    if (bits)
        *bits = nullptr;
    DibFormat f;
    if (usage != DIB_RGB_COLORS || section || !ParseDibFormat(info, f))
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    auto b = MakeBitmapOf(f);
    if (!b)
        return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    b->dibSection = true;
    // The caller gets the bitmap's own buffer, not a copy, so writes through it change the image
    // directly. The bitmap owns the memory, and the pointer is good only while the bitmap lives.
    if (bits)
        *bits = b->bits.get();
    return Publish(b);
}

// Works in three ways: a zero biBitCount asks for the description only, null bits asks for the
// color table and image size, and otherwise the requested lines are converted and copied. The
// first two return the bitmap's height, the last the number of lines copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage)
{
    std::lock_guard lock(GdiLock());
    auto b = LookupAs<Bitmap>(bitmap);
    if (!LookupDc(dc) || !b || !info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        // Describe the bitmap only.
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bitCount);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(b->imageSize());
        h.biClrUsed = 0;
        return b->height;
    }
    // No scaling is done, so the header must repeat the bitmap's size; a negative height asks for
    // top-down rows.
    if (h.biWidth != b->width || (h.biHeight != b->height && h.biHeight != -b->height))
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    DibFormat f;
    const DWORD savedClrUsed = h.biClrUsed;
    h.biClrUsed = 0;
    const bool parsed = ParseDibFormat(info, f);
    // Restored before the result is looked at, so the caller's header keeps its value when parsing
    // fails too.
    h.biClrUsed = savedClrUsed;
    if (!parsed)
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    // At equal depth the bitmap's own table goes along, which lets CopyPixels move plain indexes.
    // At another indexed depth the pixels are matched to the default table.
    f.colors = f.bitCount == b->bitCount ? b->colors : DefaultColorTable(f.bitCount);
    auto out = MakeBitmapOf(f);
    if (!out)
        return FailWith<int>(ERROR_NOT_ENOUGH_MEMORY, 0);
    CopyPixels(*b, *out);
    // The caller's BITMAPINFO needs room for this whole table, up to 256 entries at 8 bits,
    // whatever its biClrUsed says.
    for (std::size_t i = 0; i < f.colors.size(); ++i)
        info->bmiColors[i] = f.colors[i];
    h.biSizeImage = static_cast<DWORD>(out->imageSize());
    if (!bits)
        return b->height;
    // Scan lines are counted from the bottom of the image, as DIB memory lies.
    if (start >= static_cast<UINT>(b->height))
        return 0;
    const UINT count = std::min<UINT>(lines, b->height - start);
    const std::size_t stride = out->stride();
    for (UINT i = 0; i < count; ++i) {
        const int bottomUpIndex = static_cast<int>(start + i);
        const int y = b->height - 1 - bottomUpIndex;
        // The buffer holds only the requested band. With height 10, start 2 and count 3, i = 0 is
        // row y = 7: it goes to row 0 of a bottom-up buffer, but to 7 - 5 = 2, the last row, of a
        // top-down one.
        const std::size_t destRow = f.topDown ? static_cast<std::size_t>(y) - (b->height - start - count) : i;
        std::memcpy(static_cast<BYTE*>(bits) + destRow * stride, out->row(y), stride);
    }
    return static_cast<int>(count);
}

// Loads the requested lines into a scratch bitmap in the caller's format, then writes them to the
// target pixel by pixel as colors, so the two depths may differ. A start beyond the image returns
// 0 without setting an error.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    std::lock_guard lock(GdiLock());
    auto b = LookupAs<Bitmap>(bitmap);
    DibFormat f;
    if (!b || !bits || usage != DIB_RGB_COLORS || !ParseDibFormat(info, f))
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    auto in = MakeBitmapOf(f);
    if (!in)
        return FailWith<int>(ERROR_NOT_ENOUGH_MEMORY, 0);
    if (start >= static_cast<UINT>(f.height))
        return 0;
    const UINT count = std::min<UINT>(lines, f.height - start);
    const std::size_t stride = in->stride();
    for (UINT i = 0; i < count; ++i) {
        const int y = f.height - 1 - static_cast<int>(start + i);
        // The mirror of the row arithmetic in GetDIBits: bits holds just the band, its first row
        // being the lowest line, or the highest if the DIB is top-down.
        const std::size_t srcRow = f.topDown ? static_cast<std::size_t>(y) - (f.height - start - count) : i;
        std::memcpy(in->row(y), static_cast<const BYTE*>(bits) + srcRow * stride, stride);
    }
    const int w = std::min(in->width, b->width);
    for (UINT i = 0; i < count; ++i) {
        const int y = f.height - 1 - static_cast<int>(start + i);
        // The two images are aligned at their bottom edges. A DIB 10 high put on a bitmap 8 high
        // sends y = 9 to 7, while y = 1 lands at -1 and is skipped. Skipped lines still count in
        // the result.
        const int ty = b->height - f.height + y;
        if (ty < 0 || ty >= b->height)
            continue;
        for (int x = 0; x < w; ++x)
            b->writeColor(x, ty, in->readColor(x, y));
    }
    return static_cast<int>(count);
}

namespace {

// Gives nullptr for an unknown context, for one with no bitmap or a stock one, and for depths
// above 8, which have no color table. Both functions below then return 0.
std::shared_ptr<Bitmap> SelectedDib(HDC dc)
{
    DeviceContext* d = LookupDc(dc);
    if (!d || !d->state.bitmap || d->state.bitmap->stock || d->state.bitmap->bitCount > 8)
        return nullptr;
    return d->state.bitmap;
}

} // namespace

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors)
{
    std::lock_guard lock(GdiLock());
    auto b = SelectedDib(dc);
    if (!b || !colors || start >= b->colors.size())
        return 0;
    // The start was checked against the table size above, so the subtraction cannot wrap. With 256
    // entries, start 250 and count 20 change 6. Pixels keep their indexes and so take on the new
    // colors.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::copy(colors, colors + n, b->colors.begin() + start);
    return n;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors)
{
    std::lock_guard lock(GdiLock());
    auto b = SelectedDib(dc);
    if (!b || !colors || start >= b->colors.size())
        return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::copy(b->colors.begin() + start, b->colors.begin() + start + n, colors);
    return n;
}

// Exposed to the blit code: a bitmap over caller DIB memory (copied in).
namespace zq::gdi {
std::shared_ptr<Bitmap> BitmapFromDib(const BITMAPINFO* info, const void* bits)
{
    DibFormat f;
    if (!bits || !ParseDibFormat(info, f))
        return nullptr;
    auto b = MakeBitmapOf(f);
    // The block is copied whole, with topDown telling which end is the first row, so bits must
    // hold all of imageSize() bytes. Afterwards the bitmap no longer depends on the caller's
    // memory.
    if (b)
        std::memcpy(b->bits.get(), bits, b->imageSize());
    return b;
}
} // namespace zq::gdi
