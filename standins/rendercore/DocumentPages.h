// Turns the files of a print job into pages for the rendering core: an image
// file (PNG or JPEG) is one page with the image fitted into the printable
// area, a UTF-8 text file is laid out on as many pages as it needs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "standins/rendercore/RenderCore.h"
#include "standins/rendercore/TextLayout.h"

namespace zq::rendercore {

// A paper the core prints on; sizes in 0.1 mm, portrait.
struct PaperSize {
    const char* name;
    WORD code; // the platform's paper code
    std::int32_t width;
    std::int32_t height;
};

// The papers by name, matched without regard to case; null when unknown.
const PaperSize* FindPaper(std::string_view name);
// The paper of a platform paper code; null for one the core does not know.
const PaperSize* FindPaperCode(WORD code);
// The names of the papers, comma-separated, for messages.
std::string PaperNames();

// The page of a paper at a resolution, with a 10 mm border.
PageGeometry GeometryOf(const PaperSize& paper, std::int32_t dpi);

// The image as large as it fits into the printable area without changing its
// shape, centred across the page and set at the top of the printable area.
PlacedImage PlaceImage(std::shared_ptr<const RgbImage> image, const PageGeometry& page);

// The largest files the core prints: a text file lays out every character of
// it at once, an image file is held whole with its page until drawn (and its
// picture may have at most kMaxImagePixels pixels).
inline constexpr std::uint64_t kMaxTextFileBytes = 4ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxImageFileBytes = 128ull * 1024 * 1024;

// Whether the first bytes of a file are those of a PNG or JPEG image.
bool StartsAsImage(std::string_view bytes);
// The limit for a file that starts with these bytes.
std::uint64_t FileLimitFor(std::string_view firstBytes);

// Appends the pages of one file's bytes; false with `error` set when the
// bytes are neither a readable PNG or JPEG image nor UTF-8 text, or are more
// than the limit of their kind. `warning`, when given, receives what is wrong
// with an image that prints only in part.
bool AppendFilePages(std::string_view bytes, const PageGeometry& page, TextLayout& text,
                     std::vector<PageContent>& pages, std::string& error, std::string* warning = nullptr);

} // namespace zq::rendercore
