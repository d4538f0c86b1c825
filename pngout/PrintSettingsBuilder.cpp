/*
 * Translates fields read at fixed byte offsets of a context record into one print settings block.
 * BuildPrintSettingsBlock resets the block, sets the direct fields itself and passes the same
 * parameter record to helpers for duplex, scaling, finishing and colour. The category flag selects
 * text or numeric media ids, the dot rounding and several fixed values. Helpers leave fields
 * untouched when their feature is off, and two of them read fields set earlier, so the order of
 * calls matters.
 */
#include "pngout/PrintSettingsBuilder.h"

#include <cstdlib>

#include "formats/JobRecords.h"
#include "pngout/DsplContext.h"
#include "pngout/ResourceFile.h"

namespace zq::pngout {
namespace {

using zq::dspl::kCtxCategoryFlags;
using zq::dspl::kCtxCorrectionKind;
using zq::dspl::kCtxCorrectionMode;
using zq::dspl::kCtxDeviceFlags;
using zq::dspl::kCtxPrintFlags;
using zq::dspl::ReadAt;

// Context fields read only by this builder.
constexpr std::size_t kFallbackPaperSource = 1308;
// These are byte offsets; the width and sign of a field are chosen by the ReadAt call that uses
// it, so an offset and its type have to be changed together.
constexpr std::size_t kMediaType = 1584;
constexpr std::size_t kQualityCode = 1594;
constexpr std::size_t kPaperSource = 1600;
constexpr std::size_t kOutputUnit = 1602;
constexpr std::size_t kPaperSize = 1606;
constexpr std::size_t kUserWidth = 1608;
constexpr std::size_t kUserHeight = 1610;
constexpr std::size_t kColourAdjustMode = 1628;
constexpr std::size_t kGammaCode = 1634;
constexpr std::size_t kBrightness = 1636;
constexpr std::size_t kContrast = 1638;
constexpr std::size_t kSaturation = 1640;
constexpr std::size_t kRed = 1642;
constexpr std::size_t kGreen = 1644;
constexpr std::size_t kBlue = 1646;
constexpr std::size_t kLayoutFlags = 2728;
constexpr std::size_t kMarginFlags = 2732;
constexpr std::size_t kScalePercent = 2736;
constexpr std::size_t kOutputWidth = 2740;
constexpr std::size_t kOutputHeight = 2742;
constexpr std::size_t kOutputPaper = 2752;
constexpr std::size_t kPagesPerSheet = 2756;
constexpr std::size_t kBindingEdge = 2772;
constexpr std::size_t kFrontBinding = 2774;
constexpr std::size_t kBackBinding = 2776;
constexpr std::size_t kSheetsPerFold = 2778;
constexpr std::size_t kDuplexKind = 3540;
constexpr std::size_t kPunch = 3626;
constexpr std::size_t kCopies = 3630;
constexpr std::size_t kSortMode = 3660;
constexpr std::size_t kFinisherFlags = 4652;
constexpr std::size_t kStaple = 4660;
constexpr std::size_t kFold = 4922;
constexpr std::size_t kBidirectional = 5024;
constexpr std::size_t kSkipBlank = 5057;
constexpr std::size_t kCategoryQuality = 5116;
constexpr std::size_t kFrontOffsetLeft = 5336;
constexpr std::size_t kFrontOffsetTop = 5338;
constexpr std::size_t kBackOffsetLeft = 5340;
constexpr std::size_t kBackOffsetTop = 5342;

constexpr std::int32_t kLayoutValue = 2;
constexpr WORD kUserDefinedPaper = 256;
constexpr WORD kFirstCustomPaperId = 10000;
constexpr WORD kHighQualityCode = 44;
// Returned as it stands in both modes; kPaperSourceBase is added only to codes that come from a
// record.
constexpr std::int32_t kNoPaperSource = 511;
constexpr std::int32_t kPaperSourceBase = 256;
constexpr std::int32_t kUnscaled = 100;
constexpr std::int32_t kDefaultGamma = 22;

// The bit number must be 0 to 31, since a wider shift of a 32-bit word is undefined.
bool Bit(std::uint32_t word, int bit) { return (word >> bit) & 1u; }
std::int32_t Flag(std::uint32_t word, int bit) { return Bit(word, bit) ? 1 : 0; }

bool IsPagesPerSheet(WORD n) { return n == 2 || n == 4 || n == 6 || n == 8 || n == 9 || n == 16; }
bool IsGamma(WORD g) { return g == 15 || g == 16 || g == 18 || g == 20 || g == 22 || g == 24; }

// Rounds to the nearest dot: an inch is 254 tenths of a millimetre, and 127 is half of that. 2100
// tenths at 600 dpi give 1260127 / 254 = 4961.
std::int32_t OutsideUserDots(WORD tenths, std::int32_t dpi)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(dpi) * tenths + 127) / 254);
}

// The two roundings can differ by a dot: 2100 tenths at 600 dpi are 4960 in category mode and 4961
// outside it, so the mode must be passed through unchanged.
std::int32_t UserDots(WORD tenths, std::int32_t dpi, bool category)
{
    return category ? CategoryTenthsMmToDots(tenths, dpi) : OutsideUserDots(tenths, dpi);
}

// Custom papers have no lookup id of their own: 10003 becomes 256, while 9 stays 9. Applying it
// twice does no harm, because 256 maps to itself.
WORD PaperLookupId(WORD paper) { return paper >= kFirstCustomPaperId ? kUserDefinedPaper : paper; }

// A server media id from a record: its text in category mode, else its number.
std::int32_t MediaIdOf(ResourceRecord record, bool category, std::size_t textAt, std::size_t numberAt)
{
    // A paper or media type without a record gets id 0, the same answer the callers give when
    // there is no resource file.
    if (record.empty())
        return 0;
    return category ? MediaIdFromText(RecordTail(record, textAt)) : RecordU16(record, numberAt);
}

std::int32_t MediaSizeIdOf(const ResourceFile* resources, WORD paper, bool category)
{
    if (resources == nullptr)
        return 0;
    return MediaIdOf(resources->FindResourceRecord(kResPaperSizes, PaperLookupId(paper)), category, kPaperMediaIdText,
                     kPaperMediaId);
}

std::int32_t MediaTypeIdOf(const void* ctx, const ResourceFile* resources, bool category)
{
    if (resources == nullptr)
        return 0;
    return MediaIdOf(resources->FindResourceRecord(kResMediaTypes, ReadAt<WORD>(ctx, kMediaType)), category,
                     kMediaTypeIdText, kMediaTypeId);
}

// Tries the chosen source first, then the fallback source, and gives 511 when neither has a
// record. A record code of 3 is returned as 3 in category mode and as 259 outside it.
std::int32_t PaperSourceOf(const void* ctx, const ResourceFile* resources, bool category)
{
    if (resources == nullptr)
        return kNoPaperSource;
    ResourceRecord record = resources->FindResourceRecord(kResPaperSources, ReadAt<WORD>(ctx, kPaperSource));
    if (record.empty())
        record = resources->FindResourceRecord(kResPaperSources, ReadAt<WORD>(ctx, kFallbackPaperSource));
    if (record.empty())
        return kNoPaperSource;
    return RecordU16(record, kPaperSourceCode) + (category ? 0 : kPaperSourceBase);
}

// The first match wins: colour state 1, then correction modes 1 to 4, then the correction kind.
// With kind 51, mode 0 gives 1 but mode 2 gives 7, because the kind is looked at only when the
// mode is none of the four.
std::uint8_t ColorIntentOf(const void* ctx, WORD colourState)
{
    if (colourState == 1)
        return 10;
    switch (ReadAt<WORD>(ctx, kCtxCorrectionMode)) {
    case 1: return 6;
    case 2: return 7;
    case 3: return 9;
    case 4: return 8;
    default: break;
    }
    switch (ReadAt<WORD>(ctx, kCtxCorrectionKind)) {
    case 0:
    case 53: return 3;
    case 1:
    case 4:
    case 51: return 1;
    case 2:
    case 7:
    case 14:
    case 15:
    case 16:
    case 52: return 2;
    case 5:
    case 54: return 4;
    case 8: return 6;
    case 10: return 5;
    default: return 8;
    }
}

// Works in stages, each return leaving the later fields at their reset values: intent and gamma
// first, then brightness and contrast, then saturation and the colour strengths. ColorMode must
// already be set, since the last stage runs only when it is 0.
void FillColourAdjustment(const void* ctx, WORD colourState, _SPrintSettingsParameter& p)
{
    const WORD mode = ReadAt<WORD>(ctx, kColourAdjustMode);
    if (mode != 1 && mode != 2)
        return;
    const WORD correction = ReadAt<WORD>(ctx, kCtxCorrectionMode);
    const WORD kind = ReadAt<WORD>(ctx, kCtxCorrectionKind);
    p.ColorIntent = ColorIntentOf(ctx, colourState);
    const WORD gamma = ReadAt<WORD>(ctx, kGammaCode);
    // Correction modes 2 and 4 send gamma 0. Otherwise only listed codes pass: 18 stays 18, while
    // 17 becomes the default 22.
    p.Gamma = (correction == 2 || correction == 4) ? 0
                                                   : static_cast<std::uint8_t>(IsGamma(gamma) ? gamma : kDefaultGamma);
    // Brightness and contrast count only without a correction mode, and not for kind 8.
    if (correction != 0 || kind == 8)
        return;
    p.Brightness = ReadAt<std::int8_t>(ctx, kBrightness);
    p.Contrast = ReadAt<std::int8_t>(ctx, kContrast);
    if (p.ColorMode != 0 || kind == 3 || kind == 50)
        return;
    p.Saturation = ReadAt<std::int8_t>(ctx, kSaturation);
    // The three strengths have the opposite sign in the block: a stored 10 is sent as -10.
    p.RedStrength = static_cast<std::int8_t>(-ReadAt<std::int8_t>(ctx, kRed));
    p.GreenStrength = static_cast<std::int8_t>(-ReadAt<std::int8_t>(ctx, kGreen));
    p.BlueStrength = static_cast<std::int8_t>(-ReadAt<std::int8_t>(ctx, kBlue));
}

// Without print flag bit 12 nothing is written, so the binding margins also stay at their reset
// values.
void FillDuplex(const void* ctx, std::int32_t dpi, _SPrintSettingsParameter& p)
{
    const auto print = ReadAt<std::uint32_t>(ctx, kCtxPrintFlags);
    if (!Bit(print, 12))
        return;
    p.TwoSidePrinting = ReadAt<WORD>(ctx, kDuplexKind) == 2 ? 1 : 2;
    // With bit 16 the output sheet's shape replaces the duplex kind: 2970 wide by 2100 high gives
    // 1, while an upright or square sheet gives 2.
    if (Bit(print, 16))
        p.TwoSidePrinting = ReadAt<WORD>(ctx, kOutputHeight) < ReadAt<WORD>(ctx, kOutputWidth) ? 1 : 2;
    const WORD edge = ReadAt<WORD>(ctx, kBindingEdge);
    // The numbering is swapped between the two sides: edge 2 becomes 1 and edge 1 becomes 2, with
    // 0 for other values.
    p.BindingPosition = edge == 2 ? 1 : edge == 1 ? 2 : 0;
    p.FrontMargin = TenthsMmToDots(ReadAt<std::int16_t>(ctx, kFrontBinding), dpi);
    p.BackMargin = TenthsMmToDots(ReadAt<std::int16_t>(ctx, kBackBinding), dpi);
    p.BindingStartPage = Flag(ReadAt<std::uint32_t>(ctx, kLayoutFlags), 14);
}

// MediaSizeId must be set before this runs, because an unscaled job takes it as its output size
// too. The user-defined width and height are written only when the paper in question resolves to
// 256; for other papers they keep their reset values.
void FillScaling(const void* ctx, bool category, std::int32_t dpi, const ResourceFile* resources,
                 _SPrintSettingsParameter& p)
{
    const auto layout = ReadAt<std::uint32_t>(ctx, kLayoutFlags);
    if (Bit(layout, 6)) {
        // Mapped before the comparison below, so that a custom id such as 10003 also brings its
        // own width and height.
        const WORD output = PaperLookupId(ReadAt<WORD>(ctx, kOutputPaper));
        p.OutputMediaSizeId = MediaSizeIdOf(resources, output, category);
        p.Scale = 1;
        p.ScaleSize = ReadAt<WORD>(ctx, kScalePercent);
        if (output == kUserDefinedPaper) {
            p.UserDefineSizeWidth = UserDots(ReadAt<WORD>(ctx, kOutputWidth), dpi, category);
            p.UserDefineSizeHeight = UserDots(ReadAt<WORD>(ctx, kOutputHeight), dpi, category);
        }
        return;
    }
    p.Scale = 0;
    p.ScaleSize = kUnscaled;
    p.OutputMediaSizeId = p.MediaSizeId;
    if (PaperLookupId(ReadAt<WORD>(ctx, kPaperSize)) == kUserDefinedPaper) {
        p.UserDefineSizeWidth = UserDots(ReadAt<WORD>(ctx, kUserWidth), dpi, category);
        p.UserDefineSizeHeight = UserDots(ReadAt<WORD>(ctx, kUserHeight), dpi, category);
    }
}

// Each case has one value for 300 dpi and its double for every other resolution. Outside category
// mode bit 3 matters only together with bit 2: at 600 dpi both give 94, bit 2 alone 100, and bit 2
// clear 120.
std::int32_t PrintMarginOf(const void* ctx, bool category, std::int32_t dpi)
{
    const bool at300 = dpi == 300;
    if (category)
        return at300 ? 35 : 70;
    const auto margin = ReadAt<std::uint32_t>(ctx, kMarginFlags);
    if (Bit(margin, 2) && Bit(margin, 3))
        return at300 ? 47 : 94;
    if (Bit(margin, 2))
        return at300 ? 50 : 100;
    return at300 ? 60 : 120;
}

std::int32_t OutputUnitOf(WORD code)
{
    switch (code) {
    case 401: return 1;
    case 403: return 3;
    case 301: return 2;
    default: return 0;
    }
}

void FillFinishing(const void* ctx, _SPrintSettingsParameter& p)
{
    const auto layout = ReadAt<std::uint32_t>(ctx, kLayoutFlags);
    p.AutoPrintOrder = Flag(layout, 27);
    p.OutputUnit = OutputUnitOf(ReadAt<WORD>(ctx, kOutputUnit));
    p.PaperSort = ReadAt<WORD>(ctx, kSortMode) == 2 ? 1 : 0;
    p.ShiftSort = Flag(ReadAt<std::uint32_t>(ctx, kFinisherFlags), 5);
    // Only the low byte decides the staple: 0x0103 gives 3 and 0x0108 gives 0. The punch and fold
    // codes below are tested as whole words, so 0x0103 would count as none there.
    const auto staple = static_cast<std::uint8_t>(ReadAt<WORD>(ctx, kStaple) & 0xFF);
    p.Staple = (staple >= 1 && staple <= 7) ? staple : 0;
    const WORD punch = ReadAt<WORD>(ctx, kPunch);
    p.Punch = static_cast<std::uint8_t>((punch >= 1 && punch <= 9) ? punch : 0);
    const WORD fold = ReadAt<WORD>(ctx, kFold);
    // FoldNumber is filled only along with a valid fold, so a leftover sheet count is not sent
    // without one.
    if (fold >= 1 && fold <= 7) {
        p.Fold = static_cast<std::uint8_t>(fold);
        p.FoldNumber = ReadAt<std::uint8_t>(ctx, kSheetsPerFold);
    }
    // Bit 17 only refines bit 16: both give 2, bit 16 alone gives 1, and bit 17 alone gives 0.
    p.Booklet = !Bit(layout, 16) ? 0 : Bit(layout, 17) ? 2 : 1;
}

} // namespace

// Truncates at a base resolution of 300 or 360 and then scales by whole factors, so results at
// multiples of the base stay exact multiples. 2100 tenths at 600 dpi: 630000 / 254 = 2480, times 2
// = 4960. At 180 dpi the base is 360, and 2976 / 2 = 1488. The guard also keeps a zero dpi out of
// the division.
std::int32_t CategoryTenthsMmToDots(std::int32_t tenths, std::int32_t dpi)
{
    if (tenths == 0 || dpi <= 0)
        return 0;
    const std::int64_t base = dpi % 300 == 0 ? 300 : 360;
    const std::int64_t n = base * std::llabs(tenths) / 254;
    const std::int64_t dots = dpi < base ? n / (base / dpi) : (dpi / base) * n;
    return static_cast<std::int32_t>(tenths < 0 ? -dots : dots);
}

// The context and the block must be valid, as both are used unchecked; the resource file may be
// null, which gives media ids 0 and paper source 511. The reset comes first because the helpers
// rely on it for each field they skip.
void BuildPrintSettingsBlock(const void* ctx, bool category, WORD colourState, const ResourceFile* resources,
                             _SPrintSettingsBlock* block)
{
    *block = {};
    block->layout = kLayoutValue;
    auto& p = block->parameter;
    const std::int32_t dpi = ReadAt<WORD>(ctx, zq::dspl::kCtxResolutionX);
    const auto print = ReadAt<std::uint32_t>(ctx, kCtxPrintFlags);
    const auto layout = ReadAt<std::uint32_t>(ctx, kLayoutFlags);
    const auto categoryFlags = ReadAt<std::uint32_t>(ctx, kCtxCategoryFlags);
    const auto device = ReadAt<std::uint32_t>(ctx, kCtxDeviceFlags);
    const bool portrait = ReadAt<WORD>(ctx, zq::dspl::kCtxOrientation) == 1;

    p.MediaSizeId = MediaSizeIdOf(resources, ReadAt<WORD>(ctx, kPaperSize), category);
    p.MediaTypeId = MediaTypeIdOf(ctx, resources, category);
    // Category mode passes its quality value through; otherwise code 44 gives 2 and other codes
    // give 1.
    p.PrintQuality = category ? ReadAt<WORD>(ctx, kCategoryQuality)
                              : (ReadAt<WORD>(ctx, kQualityCode) == kHighQualityCode ? 2 : 1);
    p.PaperSource = PaperSourceOf(ctx, resources, category);
    // ColorMode follows the caller's colour state and PrintJobColorMode the context's own setting,
    // so the two can differ. In both, 2 maps to 0 and other values map to 1.
    p.ColorMode = colourState != 2 ? 1 : 0;
    p.PrintJobColorMode = ReadAt<WORD>(ctx, zq::dspl::kCtxColourSetting) != 2 ? 1 : 0;
    FillDuplex(ctx, dpi, p);
    p.Copies = ReadAt<WORD>(ctx, kCopies);
    p.ReverseOrder = Flag(print, 1);
    p.Collate = Flag(layout, 0);
    p.PrintDataDirection = 0;
    p.PrintDataNeedReverse = 1;
    p.PrintDataNeedRotate180 = 1;
    FillScaling(ctx, category, dpi, resources, p);
    const auto width = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageWidth);
    const auto height = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageHeight);
    // Any orientation other than 1 swaps the sides: a page of 4960 by 7016 is then described as
    // 7016 by 4960.
    p.PrintDataWidth = portrait ? width : height;
    p.PrintDataHeight = portrait ? height : width;
    p.PrintMargin = PrintMarginOf(ctx, category, dpi);
    p.Resolution = dpi;
    const WORD pages = ReadAt<WORD>(ctx, kPagesPerSheet);
    // The count is used only with layout bit 8 and when it is a supported one: 4 stays 4, while 3
    // becomes 0.
    p.MultiPage = (Bit(layout, 8) && IsPagesPerSheet(pages)) ? pages : 0;
    p.PaperDirection = ReadAt<WORD>(ctx, zq::dspl::kCtxOrientation) == 2 ? 1 : 0;
    p.Rotate180 = Flag(print, 2);
    const auto frontTop = ReadAt<std::int16_t>(ctx, kFrontOffsetTop);
    const auto frontLeft = ReadAt<std::int16_t>(ctx, kFrontOffsetLeft);
    p.PrintOffsetTop = TenthsMmToDots(frontTop, dpi);
    p.PrintOffsetLeft = TenthsMmToDots(frontLeft, dpi);
    // The UI fields keep the context's tenths of a millimetre beside the dot values, so each pair
    // must come from the same reading.
    p.PrintOffsetTopUI = frontTop;
    p.PrintOffsetLeftUI = frontLeft;
    if (category) {
        p.FaceDown = Flag(categoryFlags, 15);
        p.BidirectionPrint = Flag(ReadAt<std::uint32_t>(ctx, kBidirectional), 0);
        p.BarcodeMode = static_cast<std::uint8_t>(Flag(categoryFlags, 18));
        // The sense is inverted here: a set category bit 5 turns paper saving off, whereas outside
        // category mode a set low bit of the skip-blank byte turns it on.
        p.PaperSaving = Bit(categoryFlags, 5) ? 0 : 1;
    } else {
        p.FaceDown = 0;
        p.BidirectionPrint = 1;
        p.BarcodeMode = 0;
        p.PaperSaving = ReadAt<std::uint8_t>(ctx, kSkipBlank) & 1;
    }
    FillFinishing(ctx, p);
    FillColourAdjustment(ctx, colourState, p);
    p.EnablePrintOffsetBack = 1;
    const auto backTop = ReadAt<std::int16_t>(ctx, kBackOffsetTop);
    const auto backLeft = ReadAt<std::int16_t>(ctx, kBackOffsetLeft);
    // The back offsets are narrowed to 16 bits after the conversion, unlike the front ones above.
    p.PrintOffsetBackTop = static_cast<std::int16_t>(TenthsMmToDots(backTop, dpi));
    p.PrintOffsetBackLeft = static_cast<std::int16_t>(TenthsMmToDots(backLeft, dpi));
    p.PrintOffsetBackTopUI = backTop;
    p.PrintOffsetBackLeftUI = backLeft;
    if (category) {
        p.ExpandArea = 0;
        p.Calmox = 1;
        p.TonerInkSave = 0;
    } else {
        const auto margin = ReadAt<std::uint32_t>(ctx, kMarginFlags);
        // Uses the same two bits as PrintMarginOf, so both must change together: 0, 1 and 2 here
        // go with margins 120, 100 and 94 at 600 dpi.
        p.ExpandArea = static_cast<std::uint8_t>(!Bit(margin, 2) ? 0 : Bit(margin, 3) ? 2 : 1);
        p.TonerInkSave = static_cast<std::uint8_t>(Flag(device, 26));
        p.Calmox = static_cast<std::uint8_t>(Flag(device, 25));
    }
}

} // namespace zq::pngout
