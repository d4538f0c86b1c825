// Feeds arbitrary bytes as a file to print: whatever the bytes claim to be
// (a PNG, a JPEG or text), turning them into pages must end in pages or a
// refusal, and every glyph a text page holds must describe its own mask.
#include "standins/rendercore/DocumentPages.h"
#include "standins/rendercore/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// A small page keeps every text page cheap to lay out.
constexpr zq::rendercore::PageGeometry kPage{300, 400, 72, 10};

// Opened once before the first input: fontconfig keeps its configuration for
// the life of the process, which is no leak of one input.
zq::rendercore::TextLayout* text = nullptr;

} // namespace

// fontconfig leaves a block of its one-time set-up unreachable at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static zq::rendercore::TextLayout layout;
    std::string error;
    if (!layout.Open(error))
        __builtin_trap();
    text = &layout;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<zq::rendercore::PageContent> pages;
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!zq::rendercore::AppendFilePages(bytes, kPage, *text, pages, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    if (pages.empty())
        __builtin_trap();
    for (const auto& page : pages) {
        for (const auto& glyph : page.glyphs) {
            const auto& mask = *glyph.mask;
            if (mask.record.size() != 16 + std::size_t{mask.bytesPerRow} * mask.height ||
                std::size_t{mask.bytesPerRow} * 8 < mask.width)
                __builtin_trap();
        }
        for (const auto& image : page.images) {
            if (!image.encoded || image.right <= image.left || image.bottom <= image.top)
                __builtin_trap();
        }
    }
    return 0;
}
