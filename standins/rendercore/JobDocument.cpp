/*
 * Turns a job's settings into the page it is laid out on and the set-up for the output module.
 * SheetSize picks the paper, JobPage turns it for the orientation and measures it at the render
 * resolution, and JobDocumentSetup joins such a page with the settings, the print target and the
 * stamp records in its DEVMODE.
 */
#include "standins/rendercore/JobDocument.h"

#include "platform/DevMode.h"
#include "platform/Identity.h"
#include "standins/rendercore/DocumentPages.h"

namespace zq::rendercore {
namespace {

// The quality code of the device context for the driver's best qualities.
constexpr WORD kHighQualityCode = 44;

} // namespace

std::pair<std::int32_t, std::int32_t> SheetSize(const JobSettings& settings)
{
    if (settings.layout.scaled) {
        // Both sizes must be set. If either is 0, the paper code decides, and a code that is not
        // known falls through to the job's own paper.
        if (settings.layout.outputWidth > 0 && settings.layout.outputLength > 0)
            return {settings.layout.outputWidth, settings.layout.outputLength};
        if (const auto* known = FindPaperCode(settings.layout.outputPaper))
            return {known->width, known->height};
    }
    return {settings.paperWidth, settings.paperLength};
}

PageGeometry JobPage(const JobSettings& settings)
{
    const bool landscape = settings.orientation == DMORIENT_LANDSCAPE;
    const auto [width, length] = SheetSize(settings);
    // Sizes are held portrait, so landscape swaps them here: A4 goes in as 2970 by 2100.
    const PaperSize paper{"", settings.paperSize, landscape ? length : width, landscape ? width : length};
    return GeometryOf(paper, RenderDpi(settings));
}

DocumentSetup JobDocumentSetup(const JobSettings& settings, const PageGeometry& page, const JobTarget& target)
{
    DocumentSetup setup;
    setup.printer = target.printer;
    setup.driverIni = target.driverIni;
    setup.pageWidth = page.width;
    setup.pageHeight = page.height;
    setup.dpi = static_cast<WORD>(page.dpi);
    setup.colour = settings.colour;
    setup.orientation = settings.orientation;
    setup.qualityCode = settings.highQuality ? kHighQualityCode : 0;
    setup.copies = settings.copies;
    setup.collate = settings.collate;
    setup.duplex = settings.duplex;
    setup.duplexKind = settings.duplexKind;
    setup.paperSize = settings.paperSize;
    // This stays the job's own portrait paper, even when JobPage measured the page from an output
    // paper.
    setup.paperWidth = static_cast<WORD>(settings.paperWidth);
    setup.paperLength = static_cast<WORD>(settings.paperLength);
    setup.paperSource = settings.paperSource;
    setup.publicSource = settings.publicSource;
    setup.mediaType = settings.mediaType;
    setup.layout = settings.layout;
    setup.jobUser = zq::CurrentUserName();
    setup.printerKey = target.printerName;
    setup.userIdSource = UserIdSourceOf(target.devMode);
    setup.stamps = StampRecordsOf(target.devMode);
    return setup;
}

} // namespace zq::rendercore
