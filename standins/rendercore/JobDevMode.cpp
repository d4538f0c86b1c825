#include "standins/rendercore/JobDevMode.h"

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
constexpr std::size_t kPaperWidthAt = 388;
constexpr std::size_t kPaperLengthAt = 390;
constexpr std::size_t kLayoutFlagsAt = 1508;
constexpr std::size_t kPagesPerSheetAt = 1536;
// The smallest private DEVMODE the driver writes.
constexpr std::size_t kDriverDevModeMinBytes = 3924;
constexpr std::uint32_t kPagesPerSheetOn = 1u << 8;

// The driver's print-quality elements; 0 is a custom quality, whose public
// print quality is its resolution.
constexpr WORD kQualityCustom = 0;
constexpr WORD kQualityBest = 4;
constexpr WORD kQualityPhoto = 9;
constexpr SHORT kHighResolution = 600;
constexpr std::int32_t kHighDpi = 600;
constexpr std::int32_t kNormalDpi = 300;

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
        settings.paperSource = static_cast<WORD>(dm.dmDefaultSource);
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
}

void ReadPrivate(const std::vector<BYTE>& devMode, const DEVMODEW& dm, JobSettings& settings)
{
    settings.mediaType = At<WORD>(devMode, kMediaTypeAt);
    const WORD quality = At<WORD>(devMode, kQualityAt);
    settings.highQuality = quality == kQualityBest || quality == kQualityPhoto ||
                           (quality == kQualityCustom && PublicHighQuality(dm));
    const WORD pages = At<WORD>(devMode, kPagesPerSheetAt);
    const bool nUp = (At<std::uint32_t>(devMode, kLayoutFlagsAt) & kPagesPerSheetOn) != 0;
    settings.pagesPerSheet = nUp && IsPagesPerSheet(pages) ? pages : 0;
    // A paper too large for the public fields keeps its size here only.
    if (settings.paperWidth == 0 || settings.paperLength == 0) {
        settings.paperWidth = At<WORD>(devMode, kPaperWidthAt);
        settings.paperLength = At<WORD>(devMode, kPaperLengthAt);
    }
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

std::int32_t RenderDpi(const JobSettings& settings) { return settings.highQuality ? kHighDpi : kNormalDpi; }

} // namespace zq::rendercore
