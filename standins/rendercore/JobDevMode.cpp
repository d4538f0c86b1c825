#include "standins/rendercore/JobDevMode.h"

#include <algorithm>
#include <cstring>

#include "platform/DevMode.h"
#include "standins/rendercore/DocumentPages.h"

namespace zq::rendercore {
namespace {

// The driver's private DEVMODE follows the public part: a header whose
// signature word tells it from another driver's record, then the settings
// at fixed places.
constexpr std::size_t kPublicBytes = sizeof(DEVMODEW);
constexpr std::size_t kSignatureAt = 224;
constexpr std::uint32_t kSignature = 0x01010101;
constexpr std::size_t kMediaTypeAt = 364;
constexpr std::size_t kQualityAt = 370;
constexpr std::size_t kResolutionXAt = 376;
constexpr std::size_t kResolutionYAt = 378;
constexpr std::size_t kSourceAt = 380;
constexpr std::size_t kPaperWidthAt = 388;
constexpr std::size_t kPaperLengthAt = 390;
constexpr std::size_t kLayoutFlagsAt = 1508;
constexpr std::size_t kScaleAt = 1516;
constexpr std::size_t kOutputWidthAt = 1520;
constexpr std::size_t kOutputLengthAt = 1522;
constexpr std::size_t kOutputPaperAt = 1532;
constexpr std::size_t kPagesPerSheetAt = 1536;
constexpr std::size_t kBindingEdgeAt = 1552;
constexpr std::size_t kFrontMarginAt = 1554;
constexpr std::size_t kBackMarginAt = 1556;
constexpr std::size_t kSheetsPerFoldAt = 1558;
constexpr std::size_t kPrinterFlagsAt = 2308;
constexpr std::size_t kPunchAt = 2406;
constexpr std::size_t kFinisherFlagsAt = 3432;
constexpr std::size_t kStapleAt = 3440;
constexpr std::size_t kFoldAt = 3702;
// The smallest private DEVMODE the driver writes.
constexpr std::size_t kDriverDevModeMinBytes = 3924;
// Bits of the layout word: page order back to front, scaled to an output
// paper, pages per sheet, booklet, rotated by 180 degrees.
constexpr std::uint32_t kBackToFront = 1u << 1;
constexpr std::uint32_t kScaledOn = 1u << 6;
constexpr std::uint32_t kPagesPerSheetOn = 1u << 8;
constexpr std::uint32_t kBookletOn = 1u << 14;
constexpr std::uint32_t kRotateOn = 1u << 17;
// Bits of the printer word: economy printing, fine detail; of the finisher
// word: job separation.
constexpr std::uint32_t kEconomyOn = 1u << 24;
constexpr std::uint32_t kFineDetailOn = 1u << 25;
constexpr std::uint32_t kJobSeparationOn = 1u << 5;
// The driver's binding positions.
constexpr WORD kBindLeftEdge = 0, kBindRightEdge = 1, kBindTopEdge = 2, kBindBottomEdge = 3;

// The driver's print-quality elements; 0 is a custom quality, whose public
// print quality is its resolution.
constexpr WORD kQualityCustom = 0;
constexpr WORD kQualityBest = 4;
constexpr WORD kQualityPhoto = 9;
constexpr SHORT kHighResolution = 600;
constexpr WORD kHighDpi = 600;
constexpr WORD kNormalDpi = 300;
constexpr WORD kMinDpi = 72;
constexpr WORD kMaxDpi = 1200;

template <class T>
T At(const std::vector<BYTE>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

bool IsPagesPerSheet(WORD count)
{
    for (WORD known : {2, 4, 6, 8, 9, 16})
        if (count == known)
            return true;
    return false;
}

// A print quality of the public part that asks for the highest quality or
// a resolution of 600 dpi or more.
bool PublicHighQuality(const DEVMODEW& dm)
{
    if (!(dm.dmFields & DM_PRINTQUALITY))
        return false;
    return dm.dmPrintQuality == DMRES_HIGH || dm.dmPrintQuality >= kHighResolution;
}

WORD ClampDpi(std::int32_t dpi) { return static_cast<WORD>(std::clamp<std::int32_t>(dpi, kMinDpi, kMaxDpi)); }

// The resolution the public part names: a positive print quality is the
// resolution across (dmYResolution the one down, when declared), the highest
// quality 600 dpi; anything else leaves the core's 300 dpi.
void ReadPublicResolution(const DEVMODEW& dm, JobSettings& settings)
{
    if (!(dm.dmFields & DM_PRINTQUALITY))
        return;
    if (dm.dmPrintQuality > 0) {
        settings.dpiX = ClampDpi(dm.dmPrintQuality);
        settings.dpiY = (dm.dmFields & DM_YRESOLUTION) && dm.dmYResolution > 0 ? ClampDpi(dm.dmYResolution)
                                                                               : settings.dpiX;
    } else if (dm.dmPrintQuality == DMRES_HIGH) {
        settings.dpiX = settings.dpiY = kHighDpi;
    }
}

void ReadPaper(const DEVMODEW& dm, JobSettings& settings)
{
    if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize > 0) {
        settings.paperSize = static_cast<WORD>(dm.dmPaperSize);
        const PaperSize* known = FindPaperCode(settings.paperSize);
        settings.paperWidth = known ? known->width : 0;
        settings.paperLength = known ? known->height : 0;
    }
    // A size the record gives wins over the size of its paper code.
    const DWORD bothSizes = DM_PAPERWIDTH | DM_PAPERLENGTH;
    if ((dm.dmFields & bothSizes) == bothSizes && dm.dmPaperWidth > 0 && dm.dmPaperLength > 0) {
        settings.paperWidth = dm.dmPaperWidth;
        settings.paperLength = dm.dmPaperLength;
    }
}

void ReadPublic(const DEVMODEW& dm, JobSettings& settings)
{
    ReadPaper(dm, settings);
    if ((dm.dmFields & DM_DEFAULTSOURCE) && dm.dmDefaultSource > 0)
        settings.paperSource = settings.publicSource = static_cast<WORD>(dm.dmDefaultSource);
    if (dm.dmFields & DM_ORIENTATION)
        settings.orientation = dm.dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if ((dm.dmFields & DM_COPIES) && dm.dmCopies > 0)
        settings.copies = static_cast<WORD>(dm.dmCopies);
    if (dm.dmFields & DM_COLLATE)
        settings.collate = dm.dmCollate == DMCOLLATE_TRUE;
    if (dm.dmFields & DM_COLOR)
        settings.colour = dm.dmColor == DMCOLOR_MONOCHROME ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    if (dm.dmFields & DM_DUPLEX) {
        settings.duplex = dm.dmDuplex == DMDUP_VERTICAL || dm.dmDuplex == DMDUP_HORIZONTAL;
        settings.duplexKind = dm.dmDuplex == DMDUP_HORIZONTAL ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    }
    if (dm.dmFields & DM_MEDIATYPE)
        settings.mediaType = static_cast<WORD>(dm.dmMediaType);
    settings.highQuality = PublicHighQuality(dm);
    ReadPublicResolution(dm, settings);
}

// The core's binding edge code of the driver's binding position; the bottom
// edge binds on the short edge as the top one does.
WORD BindingEdgeOf(WORD position)
{
    switch (position) {
    case kBindTopEdge:
    case kBindBottomEdge: return kBindingTop;
    case kBindRightEdge: return kBindingRight;
    case kBindLeftEdge:
    default: return kBindingLeft;
    }
}

void ReadPrivate(const std::vector<BYTE>& devMode, const DEVMODEW& dm, JobSettings& settings)
{
    settings.mediaType = At<WORD>(devMode, kMediaTypeAt);
    if (const WORD source = At<WORD>(devMode, kSourceAt); source != 0)
        settings.paperSource = source;
    const WORD quality = At<WORD>(devMode, kQualityAt);
    const WORD dpiX = At<WORD>(devMode, kResolutionXAt);
    const WORD dpiY = At<WORD>(devMode, kResolutionYAt);
    settings.highQuality = quality == kQualityBest || quality == kQualityPhoto ||
                           (quality == kQualityCustom && PublicHighQuality(dm)) || dpiX > kHighDpi || dpiY > kHighDpi;
    // The driver's resolution; a record without one prints as its quality says.
    if (dpiX != 0 && dpiY != 0) {
        settings.dpiX = ClampDpi(dpiX);
        settings.dpiY = ClampDpi(dpiY);
    } else {
        settings.dpiX = settings.dpiY = settings.highQuality ? kHighDpi : kNormalDpi;
    }
    const auto layout = At<std::uint32_t>(devMode, kLayoutFlagsAt);
    const WORD pages = At<WORD>(devMode, kPagesPerSheetAt);
    settings.layout.pagesPerSheet = (layout & kPagesPerSheetOn) && IsPagesPerSheet(pages) ? pages : 0;
    // A paper too large for the public fields keeps its size here only.
    if (settings.paperWidth == 0 || settings.paperLength == 0) {
        settings.paperWidth = At<WORD>(devMode, kPaperWidthAt);
        settings.paperLength = At<WORD>(devMode, kPaperLengthAt);
    }
    settings.layout.scaled = (layout & kScaledOn) != 0;
    if (settings.layout.scaled) {
        settings.layout.outputPaper = At<WORD>(devMode, kOutputPaperAt);
        settings.layout.outputWidth = At<WORD>(devMode, kOutputWidthAt);
        settings.layout.outputLength = At<WORD>(devMode, kOutputLengthAt);
        settings.layout.scalePercent = At<WORD>(devMode, kScaleAt);
    }
    settings.layout.bindingEdge = BindingEdgeOf(At<WORD>(devMode, kBindingEdgeAt));
    settings.layout.frontMargin = At<SHORT>(devMode, kFrontMarginAt);
    settings.layout.backMargin = At<SHORT>(devMode, kBackMarginAt);
    settings.layout.booklet = (layout & kBookletOn) != 0;
    settings.layout.reverseOrder = (layout & kBackToFront) != 0;
    settings.layout.rotate180 = (layout & kRotateOn) != 0;
    settings.layout.staple = At<WORD>(devMode, kStapleAt);
    settings.layout.punch = At<WORD>(devMode, kPunchAt);
    settings.layout.fold = At<WORD>(devMode, kFoldAt);
    settings.layout.sheetsPerFold = At<BYTE>(devMode, kSheetsPerFoldAt);
    settings.layout.shiftSort = (At<std::uint32_t>(devMode, kFinisherFlagsAt) & kJobSeparationOn) != 0;
    const auto printer = At<std::uint32_t>(devMode, kPrinterFlagsAt);
    settings.layout.fineDetail = (printer & kFineDetailOn) != 0;
    settings.layout.economy = (printer & kEconomyOn) != 0;
}

} // namespace

bool IsDriverDevMode(const std::vector<BYTE>& devMode)
{
    if (devMode.size() < kDriverDevModeMinBytes)
        return false;
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devMode.data());
    return dm->dmSize == kPublicBytes && At<std::uint32_t>(devMode, kSignatureAt) == kSignature;
}

JobSettings ReadJobDevMode(const std::vector<BYTE>& devMode)
{
    JobSettings settings;
    if (devMode.size() < kPublicBytes)
        return settings;
    DEVMODEW dm{};
    std::memcpy(&dm, devMode.data(), sizeof(dm));
    ReadPublic(dm, settings);
    if (IsDriverDevMode(devMode))
        ReadPrivate(devMode, dm, settings);
    return settings;
}

std::int32_t RenderDpi(const JobSettings& settings) { return ClampDpi(settings.dpiX); }

} // namespace zq::rendercore
