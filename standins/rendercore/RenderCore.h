// Stand-in of the driver's rendering core, as far as the PNG job output module
// sees it: loads the module named by [CommonDrvInfo] PNGUMRModule beside the
// driver INI, builds the device context and spool output the module reads,
// and calls DsplStartDoc and then the entry table for pages and bands. A page's
// content (solid rectangle fills, text as 1-bit glyph masks, images as source
// bitmaps, and over them the job's stamps, drawn by the driver's stamp bitmap
// export) is drawn band by band, as the platform's core bands what it draws:
// in each band the module hands out, what lies in it, cut to it, so that the
// module finishes each band before the next and a picture of any size goes
// to it in pieces of about a band.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"
#include "standins/rendercore/JobDevMode.h"
#include "standins/rendercore/PageStamps.h"
#include "standins/rendercore/RgbImage.h"

namespace zq::rendercore {

// A rectangle filled with a solid brush, in page coordinates (right and
// bottom exclusive); colour 0x00BBGGRR.
struct RectangleFill {
    std::int32_t left, top, right, bottom;
    std::uint32_t colour;
};

// A 1-bit glyph mask as the module's glyph entry takes it: the glyph record
// (empty flag, byte size, width, height, then the rows from the top, most
// significant bit first, `bytesPerRow` bytes each).
inline constexpr std::size_t kGlyphHeaderSize = 16;
struct GlyphMask {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerRow = 0;
    std::vector<unsigned char> record;
};

// One glyph on a page; (x, y) is the mask's top-left corner in page dots.
struct PlacedGlyph {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::shared_ptr<const GlyphMask> mask;
};

// An image scaled into a rectangle of the page (right and bottom exclusive):
// its pixels, or its PNG or JPEG file, decoded only while its page is drawn
// so that a long job does not hold every picture decoded at once.
struct PlacedImage {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::shared_ptr<const RgbImage> image;
    std::shared_ptr<const std::string> encoded;
};

struct PageContent {
    std::vector<RectangleFill> fills;
    std::vector<PlacedGlyph> glyphs;
    std::vector<PlacedImage> images;
};

// The dots [left, right) x [top, bottom) of the image scaled to width x
// height, each dot taking the image's pixel under its centre; the core draws
// a scaled picture a band at a time, so it scales no more than a band.
struct ImagePart {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
RgbImage ScaleImagePart(const RgbImage& source, std::uint32_t width, std::uint32_t height, const ImagePart& part);

struct DocumentSetup {
    HANDLE printer = nullptr;      // an open printer with a started spool job
    std::u16string driverIni;      // the driver data file (Windows path)
    std::int32_t pageWidth = 4960; // dots
    std::int32_t pageHeight = 7016;
    WORD dpi = 600;
    WORD colour = 2;      // 1 monochrome, 2 colour
    WORD orientation = 1; // 1 portrait, 2 landscape
    WORD copies = 1;
    WORD qualityCode = 0; // 44 = high
    bool duplex = false;
    WORD duplexKind = 2; // 2 long edge
    bool firstDocument = true;
    std::u16string jobUser;
    std::u16string printerKey;
    WORD paperSize = 9; // the platform's paper code (9 = A4)
    // The paper's size in 0.1 mm, which the module reads for a user-defined
    // paper (code 256, or a form code of 10000 or more).
    WORD paperWidth = 2100;
    WORD paperLength = 2970;
    WORD mediaType = 0; // the driver's media type (0 = plain paper)
    // The paper source: the driver's element of it (or the platform's
    // paper-bin code), and the public part's bin code the module falls back on.
    WORD paperSource = 7; // 7 = automatic
    WORD publicSource = 7;
    bool collate = false;
    // Pages per sheet, scaling, two-sided binding, page order and finishing.
    PageLayout layout;
    std::vector<RectangleFill> fills; // drawn on every page of PrintDocument
    // The stamp records of the job's DEVMODE (StampRecordsOf), drawn on
    // every page through the driver module of `printer`, and the document's
    // name their security strings may show.
    std::vector<std::vector<BYTE>> stamps;
    std::u16string document;
    // Where the module finds the job's login user (UserIdSourceOf); 0: the
    // job carries none.
    std::uint32_t userIdSource = 0;
};

// The user-id source flags the core gives a job of the driver's DEVMODE (its
// whole bytes): a job whose settings carry a login user has it, taken from
// the pending login record the driver's dialog left when the user is asked
// for every job, or from the user's registered id. 0 for a DEVMODE without
// a job user.
std::uint32_t UserIdSourceOf(const std::vector<BYTE>& devMode);

// Told after each finished page: (pages done, pages of the document).
using PageProgress = std::function<void(std::size_t, std::size_t)>;
// Asked before each page; true ends the document there (it is aborted).
using StopRequest = std::function<bool()>;
// Makes the page of a document at an index (from 0) when the core comes to
// draw it, so that a document holds one page at a time; false when the page
// cannot be made (the document is then aborted).
using PageSource = std::function<bool(std::size_t, PageContent&)>;

// The path beside the driver data file of a module the file names; empty for
// a name that does not stay inside that folder or a path that is too long.
std::u16string ModulePathBesideIni(const std::u16string& driverIni, const std::u16string& name);
bool IsFileOfDriverFolder(std::u16string_view name);

class RenderCore {
public:
    RenderCore() = default;
    ~RenderCore();
    RenderCore(const RenderCore&) = delete;
    RenderCore& operator=(const RenderCore&) = delete;

    // Loads the module that [CommonDrvInfo] PNGUMRModule names in the folder of
    // the driver data file (a Windows path); ERROR_SUCCESS, or the reason the
    // module could not be loaded.
    DWORD Load(const std::u16string& driverIni);
    // Runs one document of `pages` pages; true when every entry succeeded. A
    // failing page aborts the document (the module then still ends its stream).
    bool PrintDocument(const DocumentSetup& setup, int pages);
    // Runs one document with one page per entry of `pages`; true when every
    // entry succeeded. A failing page, or a stop asked for, aborts the document.
    bool PrintPages(const DocumentSetup& setup, const std::vector<PageContent>& pages,
                    const PageProgress& progress = {}, const StopRequest& stop = {});
    // The same for a document of `count` pages that `source` makes one by one.
    bool PrintPages(const DocumentSetup& setup, std::size_t count, const PageSource& source,
                    const PageProgress& progress = {}, const StopRequest& stop = {});
    // Why the last document failed where the last error cannot say it (a
    // picture the module cannot take, or a sheet wider than it renders at
    // the job's resolution, say); empty otherwise.
    const std::string& Failure() const { return failure_; }

private:
    HMODULE module_ = nullptr;
    void* startDoc_ = nullptr;
    std::string failure_;
};

} // namespace zq::rendercore
