/*
 * Draws a stamp record into a DIB from two raw caller records that are read at fixed byte offsets.
 * Draw checks the record sizes, creates the image, gives it the security strings from the job
 * information, then renders it and releases it. RenderToDib works out the size, lets the image
 * draw a bitmap, copies that into a DIB and writes the stamp's position back into the request. A
 * step that fails ends the call with 0.
 */
#include "ddi/DrawStamp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "stamp/ScopedGdi.h"

namespace StampExport {

namespace {

using Stamp::StampFieldMap;

// StampJobInfo.
constexpr std::size_t kJobTime = 0;
// The offset is in bytes, but units counts char16_t, so a field covers units * 2 bytes.
struct TextField {
    int field;
    std::size_t offset;
    std::size_t units;
};
// The user text runs from 16 to 530 (16 + 257 * 2), just where the computer name starts, and the
// document name ends at 1608 (1084 + 262 * 2), where the count lies.
constexpr TextField kJobTexts[] = {
    {Stamp::FieldUser, 16, 257},
    {Stamp::FieldComputer, 530, 16},
    {Stamp::FieldDocument, 1084, 262},
};
constexpr std::size_t kJobCount = 1608;

// StampBitmapRequest.
constexpr std::size_t kPageWidth = 0;
constexpr std::size_t kPageHeight = 4;
constexpr std::size_t kBitCount = 8;
constexpr std::size_t kMonochrome = 10;
constexpr std::size_t kLeft = 12;
constexpr std::size_t kTop = 16;
constexpr std::size_t kBitmapWidth = 20;
constexpr std::size_t kBitmapHeight = 24;

// 0 is allowed and leaves the depth open until the bitmap has been drawn.
constexpr SHORT kAllowedBitCounts[] = {0, 1, 4, 8, 16, 24, 32};
// The deepest DIB a request of bit count 0 can give.
constexpr std::size_t kWidestPixel = 32;
constexpr std::uint64_t kLargestDib = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
// Ample for a DWORD, which has at most 10 decimal digits.
constexpr std::size_t kCountChars = 20;

// Copies the bytes instead of casting the pointer, because a caller's byte buffer need not be
// aligned for T.
template <class T>
T Read(const BYTE* record, std::size_t offset)
{
    T value{};
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

template <class T>
void Write(BYTE* record, std::size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof(T));
}

// Stops at the first NUL or after units characters, so a field filled to its end without a
// terminator is not read past.
std::u16string ReadText(const BYTE* record, std::size_t offset, std::size_t units)
{
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        const auto unit = Read<char16_t>(record, offset + i * sizeof(char16_t));
        if (unit == u'\0')
            break;
        text.push_back(unit);
    }
    return text;
}

bool IsAllowedBitCount(SHORT bits)
{
    for (SHORT allowed : kAllowedBitCounts)
        if (allowed == bits)
            return true;
    return false;
}

// The size of a DIB, in 64 bits so that no product wraps before the check.
bool FitsDib(std::size_t bitCount, LONG width, LONG height)
{
    if (width <= 0)
        return false;
    // Rows of a DIB are padded to 4 bytes: 24 bits at width 99 are 2376 bits, rounded up to 75
    // groups of 32, which makes 300 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(bitCount) * static_cast<std::uint64_t>(width) + 31) / 32 *
                                 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(height)));
    // Dividing the limit by the rows avoids forming the product, and the test for 0 rows keeps the
    // division valid.
    return rows == 0 || stride <= kLargestDib / rows;
}

} // namespace

std::unique_ptr<Stamp::CStampImage> CDrawStamp::CreateStampImage(const Stamp::SStampSet* record, std::size_t size,
                                                                 const BYTE*, const BYTE* request)
{
    if (!record || !request)
        return nullptr;
    auto image = std::make_unique<Stamp::CStampImage>(record, size, Stamp::kPrintMode, Read<SHORT>(request, kBitCount));
    // The move is needed because the conditional expression would otherwise try to copy the
    // unique_ptr.
    return image->IsValid() ? std::move(image) : nullptr;
}

void CDrawStamp::ReleaseStampImage(std::unique_ptr<Stamp::CStampImage>& image) { image.reset(); }

// Sorts each field into given or missing and hands both maps to the image, whose answer decides
// whether Draw goes on to render.
int CDrawStamp::SetSecurityStrings(Stamp::CStampImage& image, const BYTE* jobInfo)
{
    StampFieldMap given;
    StampFieldMap missing;
    for (const TextField& text : kJobTexts) {
        std::u16string value = ReadText(jobInfo, text.offset, text.units);
        (value.empty() ? missing : given)[text.field] = value;
    }
    const auto time = Read<SYSTEMTIME>(jobInfo, kJobTime);
    // Year 0 means the job carries no time, and then both date and time count as missing.
    // Otherwise the image formats them itself, and failure of either ends the method with 0.
    if (time.wYear != 0) {
        std::u16string date;
        std::u16string clock;
        if (!image.GetSecurityString(date, Stamp::FieldDate, &time) ||
            !image.GetSecurityString(clock, Stamp::FieldTime, &time))
            return 0;
        given[Stamp::FieldDate] = date;
        given[Stamp::FieldTime] = clock;
    } else {
        missing[Stamp::FieldDate] = u"";
        missing[Stamp::FieldTime] = u"";
    }
    // A count of 0 is treated as absent, not printed as "0".
    const auto count = Read<DWORD>(jobInfo, kJobCount);
    if (count != 0) {
        char digits[kCountChars + 1] = {};
        std::snprintf(digits, sizeof(digits), "%lu", static_cast<unsigned long>(count));
        given[Stamp::FieldCount] = std::u16string(digits, digits + std::strlen(digits));
    } else {
        missing[Stamp::FieldCount] = u"";
    }
    return image.SetSecurityStrings(missing, given);
}

int CDrawStamp::RenderToDib(BITMAPINFO** info, void** bits, Stamp::CStampImage& image, BYTE* request)
{
    *info = nullptr;
    *bits = nullptr;
    // The position is cleared first, so the request holds 0, 0 unless the placement step below
    // fills it in.
    Write<LONG>(request, kLeft, 0);
    Write<LONG>(request, kTop, 0);
    const LONG pageWidth = Read<LONG>(request, kPageWidth);
    const LONG pageHeight = std::abs(Read<LONG>(request, kPageHeight));
    LONG width = Read<LONG>(request, kBitmapWidth);
    LONG height = Read<LONG>(request, kBitmapHeight);
    // Taken from the requested height before the page size can replace it, so a bitmap of default
    // size is bottom-up even when the page height was negative.
    const bool topDown = height < 0;
    // Width and height both 0 ask for the page size: a page of 2480 by -3508 gives a bitmap of
    // 2480 by 3508. Width 0 with any other height is refused.
    if (width == 0) {
        if (height != 0)
            return 0;
        width = pageWidth;
        height = pageHeight;
    }
    height = std::abs(height);
    const SHORT bitCount = Read<SHORT>(request, kBitCount);
    if (width <= 0 || height == 0 || !IsAllowedBitCount(bitCount))
        return 0;
    // With bit count 0 the real depth is not known yet, so the check assumes the deepest case, 32
    // bits.
    if (!FitsDib(bitCount ? static_cast<std::size_t>(bitCount) : kWidestPixel, width, height))
        return 0;
    if (!image.SetOutputSize(width, height) || !image.SetPageSize(pageWidth, pageHeight))
        return 0;
    Stamp::ScopedDc display(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr));
    if (!display)
        return 0;
    const BOOL monochrome = Read<SHORT>(request, kMonochrome) == 1 ? TRUE : FALSE;
    HBITMAP drawn = nullptr;
    if (!image.RenderToBitmap(drawn, display.get(), monochrome))
        return 0;
    // Success without a bitmap means the stamp has nothing to draw; both outs stay null.
    if (!drawn)
        return 1;
    BITMAP bm{};
    if (GetObjectW(drawn, sizeof(bm), &bm) != sizeof(bm))
        return 0;
    BITMAPINFO* header = nullptr;
    void* pixels = nullptr;
    // From here on header and pixels are allocated, so each failing path below has to free them
    // before it returns.
    if (Stamp::BuildBitmapInfo(&header, &pixels, &bm, 0, 0, bitCount, 0) < 0)
        return 0;
    // A negative height marks a top-down DIB. It must be set before GetDIBits, which orders the
    // rows by it.
    if (topDown)
        header->bmiHeader.biHeight = -header->bmiHeader.biHeight;
    // GetDIBits returns the number of rows copied, so a partial copy counts as failure too.
    const bool copied = GetDIBits(display.get(), drawn, 0, static_cast<UINT>(bm.bmHeight), pixels, header,
                                  DIB_RGB_COLORS) == bm.bmHeight;
    if (!copied) {
        Stamp::FreeBitmapInfo(&header, &pixels);
        return 0;
    }
    // Only monochrome stamps outside those text styles report a position. Negative edges are cut
    // to 0, so a box starting at -12, 30 is reported as 0, 30.
    if (monochrome && !image.IsTextStyle2Or3()) {
        Stamp::StampQuad frame{};
        RECT box{};
        if (!image.GetPlacement(frame, box, display.get())) {
            Stamp::FreeBitmapInfo(&header, &pixels);
            return 0;
        }
        Write<LONG>(request, kLeft, box.left < 0 ? 0 : box.left);
        Write<LONG>(request, kTop, box.top < 0 ? 0 : box.top);
    }
    *info = header;
    *bits = pixels;
    return 1;
}

int CDrawStamp::Draw(BITMAPINFO** info, void** bits, const Stamp::SStampSet* record, const BYTE* jobInfo,
                     std::size_t jobInfoSize, BYTE* request, std::size_t requestSize)
{
    // The minimum sizes cover the fixed offsets used above: the last job field ends at 1612 of
    // 1636 bytes, the last request field at 28 of 40.
    if (!jobInfo || jobInfoSize < kJobInfoSize || requestSize < kBitmapRequestSize)
        return 0;
    auto image = CreateStampImage(record, Stamp::kStampSetSize, jobInfo, request);
    if (!image)
        return 0;
    int result = SetSecurityStrings(*image, jobInfo) ? RenderToDib(info, bits, *image, request) : 0;
    // Runs whether or not rendering succeeded, and goes through the virtual method so that a
    // derived class can pair it with its own CreateStampImage.
    ReleaseStampImage(image);
    return result;
}

int DrawStampToBitmap(BITMAPINFO** info, void** bits, const Stamp::SStampSet* record, std::size_t recordSize,
                      const BYTE* jobInfo, std::size_t jobInfoSize, BYTE* request, std::size_t requestSize)
{
    if (!info || !bits || !record || !jobInfo || !request || recordSize == 0 || jobInfoSize == 0 || requestSize == 0)
        return 0;
    CDrawStamp drawer;
    return drawer.Draw(info, bits, record, jobInfo, jobInfoSize, request, requestSize);
}

} // namespace StampExport
