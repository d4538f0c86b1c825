// Stand-in of the driver's rendering core, as far as the PNG job output module
// sees it: loads the module named by [CommonDrvInfo] PNGUMRModule of the
// driver INI, builds the device context and spool output the module reads,
// and calls DsplStartDoc and then the entry table for pages and bands. The only
// drawing it issues is the solid rectangle fills a test asks for, sent with the
// first band of every page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::rendercore {

// A rectangle filled with a solid brush, in page coordinates (right and
// bottom exclusive); colour 0x00BBGGRR.
struct RectangleFill {
    std::int32_t left, top, right, bottom;
    std::uint32_t colour;
};

struct DocumentSetup {
    HANDLE printer = nullptr;           // an open printer with a started spool job
    std::u16string driverIni;           // the driver data file (Windows path)
    std::int32_t pageWidth = 4960;      // dots
    std::int32_t pageHeight = 7016;
    WORD dpi = 600;
    WORD colour = 2;                    // 1 monochrome, 2 colour
    WORD orientation = 1;               // 1 portrait, 2 landscape
    WORD copies = 1;
    WORD qualityCode = 0;               // 44 = high
    bool duplex = false;
    WORD duplexKind = 2;                // 2 long edge
    bool firstDocument = true;
    std::u16string jobUser;
    std::u16string printerKey;
    std::vector<RectangleFill> fills;
};

class RenderCore {
public:
    RenderCore() = default;
    ~RenderCore();
    RenderCore(const RenderCore&) = delete;
    RenderCore& operator=(const RenderCore&) = delete;

    // ERROR_SUCCESS, or the reason the module could not be loaded.
    DWORD Load(const std::u16string& driverIni);
    // Runs one document of `pages` pages; true when every entry succeeded. A
    // failing page aborts the document (the module then still ends its stream).
    bool PrintDocument(const DocumentSetup& setup, int pages);

private:
    HMODULE module_ = nullptr;
    void* startDoc_ = nullptr;
};

} // namespace zq::rendercore
