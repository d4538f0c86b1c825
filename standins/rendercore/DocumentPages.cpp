/*
 * Works out page sizes in dots from a small paper table and turns the bytes of one file into pages
 * for the renderer. A caller picks a paper by name or code, passes it with a resolution to
 * GeometryOf, and gives the resulting geometry to AppendFilePages. That call tells images from
 * text by their first bytes, applies the size limit of that kind, then either places one image or
 * hands decoded text to the TextLayout. Failures come back as false with a message in error.
 */
#include "standins/rendercore/DocumentPages.h"

#include <algorithm>

#include "standins/rendercore/ImageDecoder.h"
#include <cctype>

namespace zq::rendercore {
namespace {

constexpr std::int32_t kTenthsPerInch = 254;
constexpr std::int32_t kBorderTenths = 100;
constexpr char32_t kByteOrderMark = 0xFEFF;

constexpr PaperSize kPapers[] = {
    {"A3", 8, 2970, 4200},  {"A4", 9, 2100, 2970},     {"A5", 11, 1480, 2100},
    {"B5", 13, 1820, 2570}, {"Letter", 1, 2159, 2794}, {"Legal", 5, 2159, 3556},
};

std::int32_t Dots(std::int32_t tenths, std::int32_t dpi)
{
    // Adding half the divisor rounds to the nearest dot: A4's width of 2100 at 300 dpi gives
    // (630000 + 127) / 254 = 2480.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(tenths) * dpi + kTenthsPerInch / 2) / kTenthsPerInch);
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first because std::equal takes its length from a alone and would
    // otherwise read past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

const PaperSize* FindPaper(std::string_view name)
{
    for (const PaperSize& paper : kPapers)
        if (EqualsNoCase(paper.name, name))
            return &paper;
    return nullptr;
}

const PaperSize* FindPaperCode(WORD code)
{
    for (const PaperSize& paper : kPapers)
        if (paper.code == code)
            return &paper;
    return nullptr;
}

std::string PaperNames()
{
    std::string names;
    for (const PaperSize& paper : kPapers)
        names += (names.empty() ? "" : ", ") + std::string(paper.name);
    return names;
}

PageGeometry GeometryOf(const PaperSize& paper, std::int32_t dpi)
{
    return {Dots(paper.width, dpi), Dots(paper.height, dpi), dpi, Dots(kBorderTenths, dpi)};
}

PlacedImage PlaceImage(std::shared_ptr<const RgbImage> image, const PageGeometry& page)
{
    PlacedImage placed;
    const std::int64_t areaWidth = page.width - 2 * page.margin;
    const std::int64_t areaHeight = page.height - 2 * page.margin;
    // Rules out a zero divisor below and a border that leaves no room; the result then carries no
    // image.
    if (!image || image->width == 0 || image->height == 0 || areaWidth <= 0 || areaHeight <= 0)
        return placed;
    // Width-bound when the image is relatively wider than the area.
    std::int64_t width = areaWidth;
    std::int64_t height = areaWidth * image->height / image->width;
    // At 300 dpi A4 leaves 2244 x 3272 dots. A 1000 x 2000 image would be 4488 high at full width,
    // so it becomes 3272 high and 1636 wide.
    if (height > areaHeight) {
        height = areaHeight;
        width = areaHeight * image->width / image->height;
    }
    // Integer division can shrink a very thin image to 0 dots.
    width = std::max<std::int64_t>(width, 1);
    height = std::max<std::int64_t>(height, 1);
    placed.left = static_cast<std::int32_t>((page.width - width) / 2);
    placed.top = page.margin;
    placed.right = placed.left + static_cast<std::int32_t>(width);
    placed.bottom = placed.top + static_cast<std::int32_t>(height);
    placed.image = std::move(image);
    return placed;
}

bool StartsAsImage(std::string_view bytes) { return IsPngData(bytes) || IsJpegData(bytes); }

std::uint64_t FileLimitFor(std::string_view firstBytes)
{
    return StartsAsImage(firstBytes) ? kMaxImageFileBytes : kMaxTextFileBytes;
}

bool AppendFilePages(std::string_view bytes, const PageGeometry& page, TextLayout& text,
                     std::vector<PageContent>& pages, std::string& error, std::string* warning)
{
    if (bytes.size() > FileLimitFor(bytes)) {
        error = std::string(StartsAsImage(bytes) ? "an image file" : "a text file") + " of more than " +
                std::to_string(FileLimitFor(bytes) / (1024 * 1024)) + " MiB is not printed";
        return false;
    }
    if (StartsAsImage(bytes)) {
        // Decoded once here to refuse a broken file before anything is
        // printed; the page keeps only the file and decodes it again when drawn.
        auto image = std::make_shared<RgbImage>();
        if (!DecodeImage(bytes, *image, error, warning))
            return false;
        PlacedImage placed = PlaceImage(std::move(image), page);
        // Drops the decoded pixels but keeps the rectangle computed from their dimensions.
        placed.image.reset();
        // bytes is only a view, so the page takes its own copy.
        placed.encoded = std::make_shared<const std::string>(bytes);
        PageContent content;
        content.images.push_back(std::move(placed));
        pages.push_back(std::move(content));
        return true;
    }
    const auto codePoints = DecodeUtf8(bytes);
    // NUL is valid in UTF-8 but is taken here as a sign of binary data.
    if (!codePoints || codePoints->find(U'\0') != std::u32string::npos) {
        error = "not a PNG or JPEG image nor UTF-8 text";
        return false;
    }
    // A byte-order mark some editors put first is no character of the text.
    const std::u32string_view content = !codePoints->empty() && codePoints->front() == kByteOrderMark
                                            ? std::u32string_view(*codePoints).substr(1)
                                            : std::u32string_view(*codePoints);
    return text.Layout(content, page, pages, error);
}

} // namespace zq::rendercore
