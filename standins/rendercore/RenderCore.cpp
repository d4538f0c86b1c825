#include "standins/rendercore/RenderCore.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>

#include "formats/RenderedRowLimit.h"
#include "formats/SourceBitmapLimit.h"
#include "platform/DevMode.h"
#include "platform/Ini.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/WinError.h"
#include "standins/rendercore/ImageDecoder.h"

namespace zq::rendercore {
namespace {

// Layout of the core's blocks as the module reads them.
constexpr std::size_t kContextSize = 5760;
constexpr std::size_t kDriverDataSize = 4136;
constexpr std::size_t kSpoolOutputSize = 2048;
constexpr DWORD kOutputCapacity = 32768;
constexpr std::uint32_t kOutputOpen = 1u << 0;
constexpr std::uint32_t kOutputPrinter = 1u << 30;
constexpr std::uint32_t kFirstDocument = 1u << 8;
constexpr std::uint32_t kUseProcessTemp = 1u << 12;
constexpr std::uint32_t kDuplexOn = 1u << 12;
constexpr std::uint32_t kLayoutCollate = 1u << 0;
constexpr std::uint32_t kLayoutScaled = 1u << 6;
constexpr std::uint32_t kLayoutPagesPerSheet = 1u << 8;
constexpr std::uint32_t kLayoutBooklet = 1u << 16;
constexpr std::uint32_t kPrintReverseOrder = 1u << 1;
constexpr std::uint32_t kPrintRotate180 = 1u << 2;
constexpr std::uint32_t kDeviceFineDetail = 1u << 25;
constexpr std::uint32_t kDeviceEconomy = 1u << 26;
constexpr std::uint32_t kFinisherShiftSort = 1u << 5;
// Paper codes the module takes as user-defined, with the size the context gives.
constexpr WORD kUserPaper = 256;
constexpr WORD kFirstFormCode = 10000;
constexpr int kMaxBandsPerPage = 100000;
// The job user settings of the driver's private DEVMODE: the flags word and
// its job-user bit. Its bits for a user asked per job (2) and for the user's
// registered id (28) are the device context's user-id source bits.
constexpr std::size_t kDevModeJobUserFlags = 3532;
constexpr std::uint32_t kDevModeJobUserOn = 1u << 0;
constexpr std::uint32_t kUserIdSourceBits = 1u << 0 | 1u << 2 | 1u << 28;
constexpr INT kLastBand = 2;

enum : std::size_t {
    kPageWidth = 12,
    kPageHeight = 16,
    kDriverDataPath = 52,
    kOrientation = 1296,
    kColour = 1588,
    kQualityCode = 1594,
    kResolutionX = 1596,
    kResolutionY = 1598,
    kPaperSize = 1606,
    kUserPaperWidth = 1608,
    kUserPaperHeight = 1610,
    kFallbackSource = 1308,
    kLayoutFlags = 2728,
    kScalePercent = 2736,
    kOutputWidth = 2740,
    kOutputLength = 2742,
    kOutputPaper = 2752,
    kPagesPerSheet = 2756,
    kBindingEdge = 2772,
    kFrontMargin = 2774,
    kBackMargin = 2776,
    kSheetsPerFold = 2778,
    kDeviceFlags = 3528,
    kPunch = 3626,
    kFinisherFlags = 4652,
    kStaple = 4660,
    kFold = 4922,
    kDuplexKind = 3540,
    kMediaType = 1584,
    kPaperSource = 1600,
    kCopies = 3630,
    kPrintFlags = 5332,
    kSpoolOutput = 5344,
    kEntryTable = 5376,
    kDocumentFlags = 5388,
    kDriverData = 5424,
    kUserIdSource = 4752,
    kJobUser = 1048,
    kPrinterKey = 2088,
    kOutPrinter = 0,
    kOutCapacity = 8,
    kOutBuffer = 24,
    kOutFlags = 32,
    kSlotEndDoc = 8,
    kSlotAbortDoc = 16,
    kSlotStartPage = 24,
    kSlotEndPage = 32,
    kSlotNextBand = 40,
    kSlotDrawGlyphBmp32 = 88,
    kSlotOutput = 104,
    kSlotBitBlt32 = 120,
    kSlotSetBrush = 152,
    kSlotSetTextColor = 160,
};
constexpr BYTE kFillFigure = 1u << 3;
constexpr BYTE kWidePoints = 1u << 7;
constexpr WORD kRectangles = 6;
constexpr std::size_t kGlyphPositionSize = 16;
constexpr std::size_t kBlitRecordSize = 20;
constexpr std::size_t kSourceHeaderSize = 28;
constexpr WORD kSourceRgb24 = 6; // 24-bit cells of red, green, blue
constexpr BYTE kRopSourceCopy = 0xCC;
constexpr BYTE kRopSourceAnd = 0x88;

using StartDocFn = INT (*)(void*);
using EndDocFn = INT (*)(void*);
using StartPageFn = INT (*)(void*, INT*, INT*);
using EndPageFn = INT (*)(void*, INT);
using NextBandFn = INT (*)(void*, void*, INT);
using RecordFn = INT (*)(void*, const void*);
using OutputFn = INT (*)(void*, const void*, const void*);
using BitBltFn = INT (*)(void*, const void*, const void*, const void*, INT, INT);

template <class T>
void Put(std::vector<unsigned char>& block, std::size_t offset, T value)
{
    std::memcpy(block.data() + offset, &value, sizeof(T));
}

void PutPointer(std::vector<unsigned char>& block, std::size_t offset, const void* p)
{
    Put<std::uint64_t>(block, offset, reinterpret_cast<std::uintptr_t>(p));
}

void PutText(std::vector<unsigned char>& block, std::size_t offset, const std::u16string& text, std::size_t maxChars)
{
    const std::size_t n = std::min(text.size(), maxChars - 1);
    std::memcpy(block.data() + offset, text.data(), n * sizeof(char16_t));
}

template <class Fn>
Fn EntryOf(const void* ctx, std::size_t slot)
{
    std::uint64_t table = 0;
    std::memcpy(&table, static_cast<const unsigned char*>(ctx) + kEntryTable, sizeof(table));
    if (table == 0)
        return nullptr;
    std::uint64_t entry = 0;
    std::memcpy(&entry, reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(table)) + slot,
                sizeof(entry));
    return reinterpret_cast<Fn>(static_cast<std::uintptr_t>(entry));
}

// A rectangle of the page, right and bottom exclusive.
struct Area {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    std::uint32_t Width() const { return static_cast<std::uint32_t>(right - left); }
    std::uint32_t Height() const { return static_cast<std::uint32_t>(bottom - top); }
    bool operator==(const Area&) const = default;
};

Area Intersection(const Area& a, const Area& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The band the module handed out, as it wrote it: left, top, right, bottom.
Area BandArea(const unsigned char (&band)[16])
{
    Area area;
    std::memcpy(&area.left, band, 4);
    std::memcpy(&area.top, band + 4, 4);
    std::memcpy(&area.right, band + 8, 4);
    std::memcpy(&area.bottom, band + 12, 4);
    return area;
}

bool SendFills(void* ctx, const std::vector<RectangleFill>& fills, const Area& band)
{
    auto setBrush = EntryOf<RecordFn>(ctx, kSlotSetBrush);
    auto output = EntryOf<OutputFn>(ctx, kSlotOutput);
    if (!setBrush || !output)
        return false;
    // Only the brush colour and the points change from one fill to the next.
    std::vector<unsigned char> brush(16), command(8);
    Put<std::uint32_t>(brush, 8, 0xFFFFFF);
    command[1] = kFillFigure | kWidePoints;
    Put<WORD>(command, 2, kRectangles);
    Put<std::uint32_t>(command, 4, 2);
    for (const RectangleFill& fill : fills) {
        const Area part = Intersection({fill.left, fill.top, fill.right, fill.bottom}, band);
        if (part.Empty())
            continue;
        Put<std::uint32_t>(brush, 4, fill.colour);
        const std::int32_t points[4] = {part.left, part.top, part.right, part.bottom};
        if (setBrush(ctx, brush.data()) == 0 || output(ctx, command.data(), points) == 0)
            return false;
    }
    return true;
}

// The mask record of the columns and rows of `within` (in the mask's own
// dots) of a glyph.
std::vector<unsigned char> CutGlyph(const GlyphMask& mask, const Area& within)
{
    const std::uint32_t width = within.Width();
    const std::uint32_t height = within.Height();
    const std::uint32_t bytesPerRow = (width + 7) / 8;
    const std::uint32_t byteSize = bytesPerRow * height;
    std::vector<unsigned char> record(kGlyphHeaderSize + byteSize);
    const std::uint32_t header[4] = {0, byteSize, width, height};
    std::memcpy(record.data(), header, sizeof(header));
    for (std::uint32_t row = 0; row < height; ++row) {
        const unsigned char* from = mask.record.data() + kGlyphHeaderSize +
                                    (static_cast<std::size_t>(within.top) + row) * mask.bytesPerRow;
        unsigned char* to = record.data() + kGlyphHeaderSize + static_cast<std::size_t>(row) * bytesPerRow;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t column = static_cast<std::uint32_t>(within.left) + x;
            if ((from[column / 8] & (0x80u >> (column % 8))) != 0)
                to[x / 8] = static_cast<unsigned char>(to[x / 8] | (0x80u >> (x % 8)));
        }
    }
    return record;
}

// Text is black; the module brings the text colour back to its default at
// every page start, so it is set again for every page. A glyph across the
// band's edge goes with its part inside the band.
bool SendGlyphs(void* ctx, const std::vector<PlacedGlyph>& glyphs, const Area& band)
{
    if (glyphs.empty())
        return true;
    auto setTextColour = EntryOf<RecordFn>(ctx, kSlotSetTextColor);
    auto drawGlyph = EntryOf<OutputFn>(ctx, kSlotDrawGlyphBmp32);
    if (!setTextColour || !drawGlyph)
        return false;
    bool coloured = false;
    std::vector<unsigned char> position(kGlyphPositionSize);
    for (const PlacedGlyph& glyph : glyphs) {
        if (!glyph.mask)
            return false;
        const Area box{glyph.x, glyph.y, glyph.x + static_cast<std::int32_t>(glyph.mask->width),
                       glyph.y + static_cast<std::int32_t>(glyph.mask->height)};
        const Area part = Intersection(box, band);
        if (part.Empty())
            continue;
        const unsigned char black[4] = {0, 0, 0, 0};
        if (!coloured && setTextColour(ctx, black) == 0)
            return false;
        coloured = true;
        std::vector<unsigned char> cut;
        if (!(part == box))
            cut = CutGlyph(*glyph.mask,
                           {part.left - box.left, part.top - box.top, part.right - box.left, part.bottom - box.top});
        Put<std::int32_t>(position, 8, part.left);
        Put<std::int32_t>(position, 12, part.top);
        if (drawGlyph(ctx, position.data(), cut.empty() ? glyph.mask->record.data() : cut.data()) == 0)
            return false;
    }
    return true;
}

// Writes the dots `part` of the image scaled to width x height, each dot
// taking the image's pixel under its centre, as rows `stride` bytes apart.
void ScaleRows(const RgbImage& source, std::uint32_t width, std::uint32_t height, const ImagePart& part,
               unsigned char* out, std::size_t stride)
{
    const std::uint32_t partWidth = part.right - part.left;
    std::vector<std::uint32_t> columns(partWidth);
    for (std::uint32_t x = 0; x < partWidth; ++x)
        columns[x] = static_cast<std::uint32_t>((2ull * (part.left + x) + 1) * source.width / (2ull * width));
    for (std::uint32_t y = 0; y < part.bottom - part.top; ++y) {
        const auto sy = static_cast<std::uint32_t>((2ull * (part.top + y) + 1) * source.height / (2ull * height));
        const unsigned char* from = source.pixels.data() + static_cast<std::size_t>(sy) * source.width * 3;
        unsigned char* to = out + static_cast<std::size_t>(y) * stride;
        for (std::uint32_t x = 0; x < partWidth; ++x)
            std::memcpy(to + static_cast<std::size_t>(x) * 3, from + static_cast<std::size_t>(columns[x]) * 3, 3);
    }
}

std::string MiB(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

// Copies pictures into the bands of a page: each picture scaled into its
// rectangle of the page, the part of it in the band at a time. The module
// copies a source into memory of its own before it draws it and takes only so
// much in one source: a part goes in as many pieces as that needs, so that a
// picture prints at any size. One source record serves every piece.
class PictureSender {
public:
    PictureSender(void* ctx, std::string& failure) : ctx_(ctx), failure_(failure) {}

    bool Send(const RgbImage& picture, const Area& placed, const Area& band, BYTE rop)
    {
        const Area part = Intersection(placed, band);
        if (part.Empty())
            return true;
        auto bitBlt = EntryOf<BitBltFn>(ctx_, kSlotBitBlt32);
        if (!bitBlt)
            return false;
        const std::uint64_t rowBytes = zq::dspl::SourceCopyBytes(part.Width(), 1);
        if (rowBytes > zq::dspl::kMaxSourceCopyBytes) {
            failure_ = "a picture " + std::to_string(placed.Width()) + " dots wide on the page takes " + MiB(rowBytes) +
                       " for one row as the PNG job output module draws it, more than the " +
                       MiB(zq::dspl::kMaxSourceCopyBytes) + " it takes in one piece";
            return false;
        }
        const auto rowsPerPiece = static_cast<std::int32_t>(
            std::min<std::uint64_t>(part.Height(), zq::dspl::kMaxSourceCopyBytes / rowBytes));
        std::vector<unsigned char> blit(kBlitRecordSize);
        blit[2] = rop;
        blit[3] = rop;
        for (std::int32_t top = part.top; top < part.bottom; top += rowsPerPiece) {
            const Area piece{part.left, top, part.right, std::min(top + rowsPerPiece, part.bottom)};
            FillSource(picture, placed, piece);
            const std::int32_t destination[4] = {piece.left, piece.top, piece.right, piece.bottom};
            std::memcpy(blit.data() + 4, destination, sizeof(destination));
            const std::int32_t sourceRect[4] = {0, 0, static_cast<std::int32_t>(piece.Width()),
                                                static_cast<std::int32_t>(piece.Height())};
            if (bitBlt(ctx_, blit.data(), source_.data(), sourceRect, 0, 0) == 0)
                return false;
        }
        return true;
    }

private:
    // The source bitmap record of a piece: header, no palette, 24-bit rows
    // from the top padded to 4 bytes (so the height is negative).
    void FillSource(const RgbImage& picture, const Area& placed, const Area& piece)
    {
        const std::size_t stride = (static_cast<std::size_t>(piece.Width()) * 3 + 3) & ~std::size_t{3};
        source_.resize(kSourceHeaderSize + stride * piece.Height());
        std::fill_n(source_.begin(), kSourceHeaderSize, 0);
        Put<WORD>(source_, 0, kSourceRgb24);
        Put<std::uint32_t>(source_, 4, piece.Width());
        Put<std::int32_t>(source_, 8, -static_cast<std::int32_t>(piece.Height()));
        Put<std::uint32_t>(source_, 12, static_cast<std::uint32_t>(stride));
        const ImagePart within{static_cast<std::uint32_t>(piece.left - placed.left),
                               static_cast<std::uint32_t>(piece.top - placed.top),
                               static_cast<std::uint32_t>(piece.right - placed.left),
                               static_cast<std::uint32_t>(piece.bottom - placed.top)};
        ScaleRows(picture, placed.Width(), placed.Height(), within, source_.data() + kSourceHeaderSize, stride);
    }

    void* ctx_;
    std::string& failure_;
    std::vector<unsigned char> source_;
};

std::shared_ptr<const RgbImage> PixelsOf(const PlacedImage& placed)
{
    if (placed.image || !placed.encoded)
        return placed.image;
    auto decoded = std::make_shared<RgbImage>();
    std::string error;
    return DecodeImage(*placed.encoded, *decoded, error) ? decoded : nullptr;
}

// A page's images as the core draws them: each picture decoded once, with
// the rectangle it is scaled into.
struct PagePicture {
    std::shared_ptr<const RgbImage> pixels;
    Area placed;
};

bool DecodePictures(const std::vector<PlacedImage>& images, std::vector<PagePicture>& pictures)
{
    for (const PlacedImage& image : images) {
        PagePicture picture{PixelsOf(image), {image.left, image.top, image.right, image.bottom}};
        if (!picture.pixels || picture.pixels->width == 0 || picture.pixels->height == 0 || picture.placed.Empty())
            return false;
        pictures.push_back(std::move(picture));
    }
    return true;
}

// Images go scaled to their rectangle so that the module copies them dot for
// dot. A stamp lies over the page: its white leaves the page as it is, its
// ink darkens what is under it, so that the page's own text stays readable.
bool SendPictures(PictureSender& sender, const std::vector<PagePicture>& pictures,
                  const std::vector<DrawnStamp>& stamps, const Area& band)
{
    for (const PagePicture& picture : pictures) {
        if (!sender.Send(*picture.pixels, picture.placed, band, kRopSourceCopy))
            return false;
    }
    for (const DrawnStamp& stamp : stamps) {
        const Area placed{stamp.left, stamp.top, stamp.left + static_cast<std::int32_t>(stamp.image.width),
                          stamp.top + static_cast<std::int32_t>(stamp.image.height)};
        if (!sender.Send(stamp.image, placed, band, kRopSourceAnd))
            return false;
    }
    return true;
}

bool RunPage(void* ctx, const PageContent& content, const std::vector<DrawnStamp>& stamps, std::string& failure)
{
    auto startPage = EntryOf<StartPageFn>(ctx, kSlotStartPage);
    auto nextBand = EntryOf<NextBandFn>(ctx, kSlotNextBand);
    auto endPage = EntryOf<EndPageFn>(ctx, kSlotEndPage);
    if (!startPage || !nextBand || !endPage)
        return false;
    std::vector<PagePicture> pictures;
    if (!DecodePictures(content.images, pictures))
        return false;
    INT bandHeight = 0, bandsPerStrip = 0;
    if (startPage(ctx, &bandHeight, &bandsPerStrip) == 0)
        return false;
    // Each band is drawn as the whole page would be, held to the band, in
    // the page's order: the module finishes a band before the next one and
    // never holds more than about one band.
    PictureSender sender(ctx, failure);
    unsigned char band[16] = {};
    for (int i = 0; i < kMaxBandsPerPage; ++i) {
        const INT more = nextBand(ctx, band, 0);
        if (more == 0)
            return false;
        if (const Area area = BandArea(band);
            !area.Empty() && !(SendFills(ctx, content.fills, area) && SendGlyphs(ctx, content.glyphs, area) &&
                               SendPictures(sender, pictures, stamps, area)))
            return false;
        if (more == kLastBand)
            return endPage(ctx, 0) != 0;
    }
    return false; // a page that never reports its last band
}

// The blocks of the core that the module reads for one document.
struct CoreBlocks {
    std::vector<unsigned char> ctx = std::vector<unsigned char>(kContextSize);
    std::vector<unsigned char> driverData = std::vector<unsigned char>(kDriverDataSize);
    std::vector<unsigned char> out = std::vector<unsigned char>(kSpoolOutputSize);
    std::vector<unsigned char> buffer = std::vector<unsigned char>(kOutputCapacity);

    explicit CoreBlocks(const DocumentSetup& setup)
    {
        Put<std::int32_t>(ctx, kPageWidth, setup.pageWidth);
        Put<std::int32_t>(ctx, kPageHeight, setup.pageHeight);
        PutText(ctx, kDriverDataPath, setup.driverIni, 260);
        Put<WORD>(ctx, kOrientation, setup.orientation);
        Put<WORD>(ctx, kColour, setup.colour);
        Put<WORD>(ctx, kQualityCode, setup.qualityCode);
        Put<WORD>(ctx, kResolutionX, setup.dpi);
        Put<WORD>(ctx, kResolutionY, setup.dpi);
        Put<WORD>(ctx, kPaperSize, setup.paperSize);
        if (setup.paperSize == kUserPaper || setup.paperSize >= kFirstFormCode) {
            Put<WORD>(ctx, kUserPaperWidth, setup.paperWidth);
            Put<WORD>(ctx, kUserPaperHeight, setup.paperLength);
        }
        Put<std::uint32_t>(ctx, kLayoutFlags,
                           (setup.collate ? kLayoutCollate : 0) | (setup.layout.scaled ? kLayoutScaled : 0) |
                               (setup.layout.pagesPerSheet != 0 ? kLayoutPagesPerSheet : 0) |
                               (setup.layout.booklet ? kLayoutBooklet : 0));
        Put<WORD>(ctx, kPagesPerSheet, setup.layout.pagesPerSheet);
        Put<WORD>(ctx, kScalePercent, setup.layout.scalePercent);
        Put<WORD>(ctx, kOutputWidth, setup.layout.outputWidth);
        Put<WORD>(ctx, kOutputLength, setup.layout.outputLength);
        Put<WORD>(ctx, kOutputPaper, setup.layout.outputPaper);
        Put<WORD>(ctx, kBindingEdge, setup.layout.bindingEdge);
        Put<SHORT>(ctx, kFrontMargin, setup.layout.frontMargin);
        Put<SHORT>(ctx, kBackMargin, setup.layout.backMargin);
        Put<BYTE>(ctx, kSheetsPerFold, setup.layout.sheetsPerFold);
        Put<std::uint32_t>(ctx, kDeviceFlags,
                           (setup.layout.fineDetail ? kDeviceFineDetail : 0) |
                               (setup.layout.economy ? kDeviceEconomy : 0));
        Put<WORD>(ctx, kPunch, setup.layout.punch);
        Put<std::uint32_t>(ctx, kFinisherFlags, setup.layout.shiftSort ? kFinisherShiftSort : 0);
        Put<WORD>(ctx, kStaple, setup.layout.staple);
        Put<WORD>(ctx, kFold, setup.layout.fold);
        Put<WORD>(ctx, kMediaType, setup.mediaType);
        Put<WORD>(ctx, kPaperSource, setup.paperSource);
        Put<WORD>(ctx, kFallbackSource, setup.publicSource);
        Put<WORD>(ctx, kCopies, setup.copies);
        Put<WORD>(ctx, kDuplexKind, setup.duplexKind);
        Put<std::uint32_t>(ctx, kPrintFlags,
                           (setup.duplex ? kDuplexOn : 0) | (setup.layout.reverseOrder ? kPrintReverseOrder : 0) |
                               (setup.layout.rotate180 ? kPrintRotate180 : 0));
        Put<std::uint32_t>(ctx, kDocumentFlags, (setup.firstDocument ? kFirstDocument : 0) | kUseProcessTemp);
        PutText(driverData, kJobUser, setup.jobUser, 256);
        PutText(driverData, kPrinterKey, setup.printerKey, 260);
        Put<std::uint32_t>(ctx, kUserIdSource, setup.userIdSource);
        PutPointer(ctx, kDriverData, driverData.data());
        PutPointer(out, kOutPrinter, setup.printer);
        Put<std::uint32_t>(out, kOutCapacity, kOutputCapacity);
        PutPointer(out, kOutBuffer, buffer.data());
        Put<std::uint32_t>(out, kOutFlags, kOutputOpen | kOutputPrinter);
        PutPointer(ctx, kSpoolOutput, out.data());
    }
};

// Why the module cannot render the document's sheet; empty when it can. The
// module renders the sheet as it is fed, the rows across its width: across
// the page, or down a landscape page.
std::string SheetTooWide(const DocumentSetup& setup)
{
    const std::int32_t across = setup.orientation == DMORIENT_LANDSCAPE ? setup.pageHeight : setup.pageWidth;
    if (across <= 0 || static_cast<std::uint32_t>(across) <= zq::dspl::kMaxSheetDotsAcross)
        return {};
    constexpr double kMmPerInch = 25.4;
    const WORD dpi = setup.dpi != 0 ? setup.dpi : 1;
    const auto millimetres = static_cast<long long>(across * kMmPerInch / dpi + 0.5);
    const auto fittingDpi = std::uint64_t{dpi} * zq::dspl::kMaxSheetDotsAcross / static_cast<std::uint32_t>(across);
    return "its sheet is " + std::to_string(millimetres) + " mm across, " + std::to_string(across) + " dots at " +
           std::to_string(dpi) + " dpi, more than the " + std::to_string(zq::dspl::kMaxSheetDotsAcross) +
           " dots the PNG job output module renders across a sheet; a sheet this wide prints at " +
           std::to_string(fittingDpi) + " dpi or less";
}

} // namespace

std::uint32_t UserIdSourceOf(const std::vector<BYTE>& devMode)
{
    if (devMode.size() < kDevModeJobUserFlags + sizeof(std::uint32_t))
        return 0;
    std::uint32_t flags = 0;
    std::memcpy(&flags, devMode.data() + kDevModeJobUserFlags, sizeof(flags));
    if ((flags & kDevModeJobUserOn) == 0)
        return 0;
    return flags & kUserIdSourceBits;
}

// The core installs its modules beside the data file, as the driver's own
// files do: a name that climbs out of that folder is no module of the driver.
bool IsFileOfDriverFolder(std::u16string_view name)
{
    if (name.empty() || name.front() == u'\\' || name.front() == u'/')
        return false;
    if (name.find(u':') != std::u16string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

RenderCore::~RenderCore()
{
    if (module_)
        FreeLibrary(module_);
}

std::u16string ModulePathBesideIni(const std::u16string& driverIni, const std::u16string& name)
{
    if (!IsFileOfDriverFolder(name))
        return {};
    const auto slash = driverIni.rfind(u'\\');
    const std::u16string path = (slash == std::u16string::npos ? std::u16string() : driverIni.substr(0, slash + 1)) +
                                name;
    return path.size() < MAX_PATH ? path : std::u16string();
}

DWORD RenderCore::Load(const std::u16string& driverIni)
{
    WCHAR name[MAX_PATH] = {};
    GetPrivateProfileStringW(u"CommonDrvInfo", u"PNGUMRModule", u"", name, MAX_PATH, driverIni.c_str());
    if (name[0] == 0)
        return ERROR_NOT_FOUND;
    const std::u16string path = ModulePathBesideIni(driverIni, name);
    if (path.empty())
        return ERROR_BAD_PATHNAME;
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr)
        return ERROR_MOD_NOT_FOUND;
    void* startDoc = reinterpret_cast<void*>(GetProcAddress(module, "DsplStartDoc"));
    if (startDoc == nullptr) {
        FreeLibrary(module);
        return ERROR_PROC_NOT_FOUND;
    }
    if (module_)
        FreeLibrary(module_);
    module_ = module;
    startDoc_ = startDoc;
    return ERROR_SUCCESS;
}

bool RenderCore::PrintDocument(const DocumentSetup& setup, int pages)
{
    PageContent content;
    content.fills = setup.fills;
    return PrintPages(setup, std::vector<PageContent>(pages > 0 ? static_cast<std::size_t>(pages) : 0, content));
}

bool RenderCore::PrintPages(const DocumentSetup& setup, const std::vector<PageContent>& pages,
                            const PageProgress& progress, const StopRequest& stop)
{
    return PrintPages(
        setup, pages.size(),
        [&pages](std::size_t index, PageContent& page) {
            page = pages[index];
            return true;
        },
        progress, stop);
}

bool RenderCore::PrintPages(const DocumentSetup& setup, std::size_t count, const PageSource& source,
                            const PageProgress& progress, const StopRequest& stop)
{
    failure_.clear();
    if (startDoc_ == nullptr || setup.printer == nullptr)
        return false;
    if (failure_ = SheetTooWide(setup); !failure_.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The document was laid out just before: what that work freed stays
    // resident in the allocator's heap, between the pages' blocks, unless it
    // is handed back before the page rasters are drawn on.
    ::malloc_trim(0);
    // Every page carries the same stamps: they are drawn once for the job.
    PageStamps stamps;
    const StampJob job{setup.jobUser, setup.printerKey, setup.document, setup.copies};
    if (const DWORD drawn = stamps.Draw(setup.printer, setup.stamps, job, setup.pageWidth, setup.pageHeight);
        drawn != ERROR_SUCCESS) {
        SetLastError(drawn);
        return false;
    }
    CoreBlocks blocks(setup);
    void* ctx = blocks.ctx.data();
    if (reinterpret_cast<StartDocFn>(startDoc_)(ctx) == 0)
        return false;
    for (std::size_t page = 0; page < count; ++page) {
        PageContent content;
        if ((stop && stop()) || !source(page, content) || !RunPage(ctx, content, stamps.Stamps(), failure_)) {
            // The caller is told why the page failed, not how the clean-up went.
            const DWORD cause = GetLastError();
            if (auto abortDoc = EntryOf<EndDocFn>(ctx, kSlotAbortDoc))
                abortDoc(ctx);
            SetLastError(cause);
            return false;
        }
        if (progress)
            progress(page + 1, count);
    }
    auto endDoc = EntryOf<EndDocFn>(ctx, kSlotEndDoc);
    return endDoc != nullptr && endDoc(ctx) != 0;
}

RgbImage ScaleImagePart(const RgbImage& source, std::uint32_t width, std::uint32_t height, const ImagePart& part)
{
    RgbImage scaled;
    if (source.width == 0 || source.height == 0 || part.right > width || part.bottom > height ||
        part.right <= part.left || part.bottom <= part.top)
        return scaled;
    scaled.width = part.right - part.left;
    scaled.height = part.bottom - part.top;
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height * 3);
    ScaleRows(source, width, height, part, scaled.pixels.data(), static_cast<std::size_t>(scaled.width) * 3);
    return scaled;
}

} // namespace zq::rendercore
