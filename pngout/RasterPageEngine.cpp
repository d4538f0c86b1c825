/*
 * Draws print pages through an engine library bound by ordinal and turns the bands it hands back
 * into a PNG. StartDoc takes the geometry and binds the library; StartPage creates the engine
 * instance when there is none. Figures, text and bitmaps need an open page, while the setters for
 * brush, pen, mix and text colour merely fill attributes_, which are sent when something is drawn.
 * cache_ holds what the engine was last told, so it must be dropped wherever that may no longer
 * hold. OnBand passes finished rows to the writer or to a held page that EndPage writes.
 */
#include "pngout/RasterPageEngine.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "formats/EngineRecords.h"
#include "formats/RenderedRowLimit.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "pngout/BarcodeDetector.h"
#include "pngout/BlitRecords.h"
#include "pngout/DrawingPatterns.h"
#include "pngout/DriverIni.h"
#include "pngout/DsplContext.h"
#include "pngout/PrintSettingsBuilder.h"
#include "pngout/ResourceFile.h"
#include "pngout/UMRProcPNGDatZQAManager.h"

namespace zq::pngout {
namespace {

using zq::dspl::kCtxCategoryFlags;
using zq::dspl::kCtxCorrectionKind;
using zq::dspl::kCtxCorrectionMode;
using zq::dspl::kCtxPrintFlags;
using zq::dspl::ReadAt;

constexpr WORD kCreate = 1000;
constexpr WORD kRelease = 1001;
constexpr WORD kStartPage = 1100;
constexpr WORD kEndPage = 1101;
constexpr WORD kAbortPage = 1102;
constexpr WORD kNextBand = 1103;
constexpr WORD kPageStep = 1104;
constexpr WORD kSetTransform = 1400;
constexpr WORD kDiscardPath = 1200;
constexpr WORD kRectangle = 1211;
constexpr WORD kSetColour = 1305;
constexpr WORD kBrushPattern = 1306;
constexpr WORD kRasterOp = 1308;
constexpr WORD kFillPath = 1601;
constexpr WORD kStrokePath = 1600;
constexpr WORD kMoveTo32 = 1201;
constexpr WORD kMoveTo16 = 1202;
constexpr WORD kLinesTo32 = 1203;
constexpr WORD kLinesTo16 = 1204;
constexpr WORD kCurvesTo32 = 1207;
constexpr WORD kCurvesTo16 = 1208;
constexpr WORD kArcFigure = 1209;
constexpr WORD kCloseFigure = 1210;
constexpr WORD kRoundRectangle = 1212;
constexpr WORD kEllipseFigure = 1213;
constexpr WORD kChordFigure = 1214;
constexpr WORD kPieFigure = 1215;
constexpr WORD kSpans32 = 1216;
constexpr WORD kSpans16 = 1217;
constexpr WORD kKeepPath = 1218;
constexpr WORD kLineWidth = 1300;
constexpr WORD kDashPattern = 1301;
constexpr WORD kLineCap = 1302;
constexpr WORD kLineJoin = 1303;
constexpr WORD kMiterLimit = 1304;
constexpr WORD kSetPixel = 1602;
constexpr WORD kDrawImage = 1700;
constexpr WORD kGlyphMask = 1701;
constexpr WORD kColourTable = 1702;
constexpr WORD kMoveOrigin = 1401;
constexpr WORD kClipToPath = 1500;
constexpr WORD kPushClip = 1502;
constexpr WORD kPopClip = 1503;
constexpr BYTE kClipSet = 1u << 0;
constexpr BYTE kClipWide = 1u << 7;
// Values of cache_.clipKind. BeginPath stores 0 to forget the clip, and only kClipRectangle lets
// SetClip skip a rectangle equal to the last one.
constexpr int kClipRectangle = 1;
constexpr int kClipPath = 2;
constexpr int kClipReleased = 3;

constexpr BYTE kBrushSolid = 0;
constexpr BYTE kBrushNull = 1;
constexpr BYTE kBrushHatched = 2;
constexpr BYTE kBrushPatterned = 3;
// A pattern brush's bitmap record is copied; a size beyond this is no record.
constexpr std::uint32_t kMaxPatternRecord = 64u << 20;

// Pen style word: kind in the low bits, then flags, cap and join.
constexpr WORD kPenKindMask = 0x000F;
constexpr UINT kPenDash = 1;
constexpr UINT kPenDashDotDot = 4;
constexpr UINT kPenNull = 5;
constexpr UINT kPenUserDashes = 7;
constexpr UINT kPenAlternate = 8;
constexpr WORD kPenDashesInDots = 0x0070;
constexpr WORD kPenOpaqueGaps = 0x0080;
constexpr WORD kPenCapMask = 0x0F00;
constexpr WORD kPenCapRound = 0x0000;
constexpr WORD kPenCapSquare = 0x0100;
constexpr WORD kPenJoinMask = 0xF000;
constexpr WORD kPenJoinBevel = 0x1000;
constexpr WORD kPenJoinMiter = 0x2000;
// More user dashes than this are no pen record the core could have built.
constexpr std::uint32_t kMaxUserDashes = 1024;
constexpr UINT kPointsPerInch = 72;
constexpr BYTE kRopCopyPattern = 0xF0;
constexpr BYTE kRopKeepDestination = 0xAA;
constexpr BYTE kRopBlack = 0x00;
constexpr BYTE kRopWhite = 0xFF;
constexpr UINT kFillModeAlternate = 0;
constexpr UINT kFillModeWinding = 1;

constexpr BYTE kOutputStroke = 1u << 2;
constexpr BYTE kOutputFill = 1u << 3;
constexpr BYTE kOutputWide = 1u << 7;
constexpr BYTE kFigureStart = 1u << 0;
constexpr BYTE kFigureEnd = 1u << 1;
constexpr BYTE kFigureClose = 1u << 4;
constexpr BYTE kPaintWithBrush = 1u << 5;
constexpr BYTE kForgetFigure = 1u << 6;
// Shares bit 0 with kFigureStart: EndPath reads it as the fill mode, IsFigureOpen as the start of
// a new figure.
constexpr BYTE kPathFillModeBit = 1u << 0;

constexpr WORD kOutputBezier = 1;
constexpr WORD kOutputArc = 3;
constexpr WORD kOutputList = 4;
constexpr WORD kOutputRowList = 5;
constexpr WORD kOutputRectangles = 6;
constexpr WORD kOutputEllipse = 7;
constexpr WORD kOutputPolyline = 18;
constexpr WORD kOutputPolygonWinding = 20;
constexpr WORD kOutputPolygonAlternate = 22;
constexpr WORD kOutputChord = 23;
constexpr WORD kOutputPie = 39;
constexpr WORD kOutputRoundRectangle = 72;
constexpr WORD kOutputListOpen = 80;
constexpr WORD kOutputListClose = 81;
constexpr WORD kOutputPixel = 256;
// The kinds for several polygons are the single-polygon kinds with bit 14 set: 20 + 16384 = 16404
// for winding and 22 + 16384 = 16406 for alternate.
constexpr WORD kOutputPolygonsWinding = 16404;
constexpr WORD kOutputPolygonsAlternate = 16406;
// A row-list entry without spans still takes this many bytes.
constexpr std::size_t kEmptyRowEntryBytes = 12;
constexpr BYTE kTextNoBackground = 1u << 4;

// Binary raster operations 1-16 in the engine's ternary form; 13 and unknown
// values copy the brush.
constexpr BYTE kRopByMix[17] = {0xF0, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

constexpr std::size_t kCtxRenderMarginWord = 1496;
constexpr WORD kNoRenderMargin = 256;
constexpr UINT kRenderMargin = zq::dspl::kRenderMarginDots;
constexpr std::size_t kCtxTurnedWord = 5300;
constexpr std::size_t kCtxDashUnit = 1572;
constexpr std::size_t kCtxFirstWord = 0;
constexpr WORD kFirstWordPageModeThree = 1u << 14;
constexpr std::uint32_t kColourControlPageModeTwo = 1u << 17;
constexpr UINT kPageModeThree = 3;
constexpr std::uint32_t kCategoryBlankOff = 1u << 5;
constexpr std::uint32_t kCategoryBarcode = 1u << 18;
constexpr std::uint32_t kPrintDuplex = 1u << 12;
constexpr std::uint32_t kDeviceHairline = 1u << 12;
constexpr std::size_t kCtxPrinterName = 1500;
constexpr std::size_t kPrinterNameChars = 260;
constexpr std::size_t kCtxNormalAttribute = 4670;
constexpr std::size_t kCtxBarcodeAttribute = 4671;
constexpr WORD kColourParameters = 1318;
constexpr BYTE kDeviceUnscaledHatch = 1u << 5;
constexpr std::size_t kCtxPlainRender = 5416;
constexpr std::size_t kCtxDeviceByte = 2732;
constexpr std::size_t kCtxLineByte = 3668;
constexpr std::size_t kCtxBlankWord = 5056;
constexpr WORD kBlankCheckBit = 1u << 8;
constexpr UINT kDefaultPageMode = 0;
constexpr std::uint32_t kDocPrintModeOne = (1u << 11) | (1u << 22);
constexpr std::uint32_t kDocPrintModeTwo = 1u << 16;
constexpr UINT kPlainPageMode = 2;

// Each clear mask is applied before its set mask in ConfigurationFlags. The base value is 0x4203F;
// a plain render makes it 0x4343F, and the device bit alone makes it 0xC203F.
constexpr DWORD kBaseFlags = 0x203F | 0x40000;
constexpr DWORD kPlainClear = 0x20080;
constexpr DWORD kPlainSet = 0x41400;
constexpr DWORD kDeviceSet = 0x80000;
constexpr DWORD kLineClear = 0x80;
constexpr DWORD kLineSet = 0x1000;

// Colour-processing parameters by colour-correction kind; kinds not listed
// take kOtherKindColour.
struct ColourKindRow {
    WORD kind;
    std::array<WORD, 4> parameters;
};
constexpr std::array<WORD, 4> kCorrectedColour = {0, 131, 129, 129};
constexpr std::array<WORD, 4> kOtherKindColour = {0, 131, 193, 193};
constexpr ColourKindRow kColourByKind[] = {
    {0, {0, 195, 193, 193}},   {53, {0, 195, 193, 193}},  {1, kCorrectedColour},     {3, kCorrectedColour},
    {4, kCorrectedColour},     {8, kCorrectedColour},     {10, kCorrectedColour},    {50, kCorrectedColour},
    {51, kCorrectedColour},    {2, {64, 195, 193, 193}},  {7, {64, 195, 193, 193}},  {14, {64, 195, 193, 193}},
    {15, {64, 195, 193, 193}}, {16, {64, 195, 193, 193}}, {52, {64, 195, 193, 193}},
};
constexpr WORD kFirstCorrectionMode = 1;
constexpr WORD kLastCorrectionMode = 4;

// Hairline widths outside category mode by x resolution.
struct HairlineRow {
    WORD resolution;
    WORD width;
};
constexpr HairlineRow kHairlineByResolution[] = {{300, 2}, {600, 3}, {1200, 4}};

// Category mode looks its hairline width up by resolution class; the width is
// the u16 after the record's id.
struct ResolutionClassRow {
    WORD resolution;
    WORD resolutionClass;
};
constexpr ResolutionClassRow kResolutionClasses[] = {{180, 1}, {300, 1}, {360, 2}, {600, 2}, {720, 3}, {1200, 3}};
constexpr WORD kNoResolutionClass = 0;
constexpr std::size_t kHairlineWidthOffset = 2;

bool IsPortrait(const void* ctx) { return ReadAt<WORD>(ctx, zq::dspl::kCtxOrientation) == 1; }

// The preview engine wins over the plain one; either lives in the driver
// folder beside the data file.
std::u16string EngineModulePath(const void* ctx)
{
    WCHAR ini[kDriverIniChars] = {};
    // One character less than the buffer is copied, so the zero that ini was filled with stays at
    // the end and the path is terminated even when the context's field is full.
    std::memcpy(ini, static_cast<const BYTE*>(ctx) + zq::dspl::kCtxDriverDataPath, sizeof(ini) - sizeof(WCHAR));
    for (const int key : {kIniEnginePreviewModule, kIniEngineModule}) {
        WCHAR path[kDriverIniChars] = {};
        if (GetDriverModulePath(key, path, ini))
            return path;
    }
    return {};
}

// The printer's own hairline width, when it has one of four bytes.
std::optional<WORD> PrinterHairlineWidth(const void* ctx, HANDLE printer)
{
    const void* driverData = zq::dspl::ContextDriverData(ctx);
    // The lock is held until the function returns, so the printer query below runs under it. A
    // context without driver data yields a null lock.
    zq::dspl::DsplLockHold hold(
        driverData != nullptr ? zq::dspl::ReadPointerAt<zq::dspl::DsplLock>(driverData, zq::dspl::kDrvLock) : nullptr);
    DWORD type = 0, needed = 0, value = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"HairLineWidth"), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof(value), &needed) != ERROR_SUCCESS ||
        needed != sizeof(value)) {
        // A failed query or a value of another size counts as no setting, and HairlineWidth goes
        // on to its other sources. A stored value of 0 is a setting and ends the search there.
        return std::nullopt;
    }
    return static_cast<WORD>(value);
}

WORD ResolutionClass(WORD resolution)
{
    for (const ResolutionClassRow& row : kResolutionClasses) {
        if (row.resolution == resolution)
            return row.resolutionClass;
    }
    // A resolution outside the table gets class 0, so 400 dpi is looked up as class 0 and not as
    // the nearest listed one. 600 dpi, for example, gives class 2.
    return kNoResolutionClass;
}

// Category mode: the driver's hairline table, by resolution class; 0 when the
// driver has no resource file, no such table or no record of the class.
WORD TableHairlineWidth(const void* ctx, HANDLE printer, const void* out)
{
    if (printer == nullptr)
        return 0;
    ResourceFile resources;
    {
        // Loading reads printer data, which the core guards with the spool
        // output's lock.
        zq::dspl::DsplLockHold hold(zq::dspl::OutputGuard(out));
        if (!resources.LoadResourceFile(printer, ReadAt<WORD>(ctx, kCtxResourceNumber)))
            return 0;
    }
    const WORD resolutionClass = ResolutionClass(ReadAt<WORD>(ctx, zq::dspl::kCtxResolutionX));
    return RecordU16(resources.FindResourceRecord(kResHairlineWidths, resolutionClass), kHairlineWidthOffset);
}

} // namespace

// The constructor and destructor stand here, where the headers of the member types are included.
RasterPageEngine::RasterPageEngine() = default;

RasterPageEngine::~RasterPageEngine() { ReleaseDocument(); }

// The engine's entries are found by ordinal and declared by the engine with
// its own record types (points, spans, images); a record goes to them as the
// address of its bytes, the way any caller of an exported C entry reaches it.
// clang's check that the callee was defined with the pointer's very type
// (-fsanitize=function) cannot hold across that boundary; the other checks do.
#if defined(__clang__)
#define ZQ_ENGINE_ENTRY_CALL __attribute__((no_sanitize("function")))
#else
#define ZQ_ENGINE_ENTRY_CALL
#endif

template <typename... Args>
ZQ_ENGINE_ENTRY_CALL bool RasterPageEngine::Call(WORD ordinal, Args... args)
{
    if (!binding_ || instance_ == nullptr)
        return false;
    // The function type is put together from the types of the arguments at the call, with the
    // instance added as the last parameter. Callers therefore cast to the exact type the engine
    // entry takes: a WORD passed without UINT{} would call the entry through another signature.
    // The engine reports success as 0, which becomes true here; a missing entry counts as a failed
    // call.
    auto entry = binding_->EntryAs<WORD (*)(Args..., void*)>(ordinal);
    return entry != nullptr && entry(args..., instance_) == 0;
}

DWORD RasterPageEngine::ConfigurationFlags(const void* ctx)
{
    DWORD flags = kBaseFlags;
    // A plain render and the device bit exclude each other, because the second test is reached
    // only when the first fails. The line byte is applied last and on top of either: 0xC203F with
    // that bit set becomes 0xC303F.
    if (ReadAt<std::uint32_t>(ctx, kCtxPlainRender) != 0) {
        flags = (flags & ~kPlainClear) | kPlainSet;
    } else if (!zq::dspl::IsCategoryMode(ctx) && (ReadAt<BYTE>(ctx, kCtxDeviceByte) & 0x80) == 0) {
        flags |= kDeviceSet;
    }
    if (ReadAt<BYTE>(ctx, kCtxLineByte) & 1)
        flags = (flags & ~kLineClear) | kLineSet;
    return flags;
}

std::array<WORD, 4> RasterPageEngine::ColourParameters(const void* ctx)
{
    // A correction mode from 1 to 4 decides alone and the kind is not looked at. With mode 0, kind
    // 2 gives {64, 195, 193, 193}, while kind 5 is not in the table and takes kOtherKindColour.
    const WORD mode = ReadAt<WORD>(ctx, kCtxCorrectionMode);
    if (mode >= kFirstCorrectionMode && mode <= kLastCorrectionMode)
        return kCorrectedColour;
    const WORD kind = ReadAt<WORD>(ctx, kCtxCorrectionKind);
    for (const ColourKindRow& row : kColourByKind) {
        if (row.kind == kind)
            return row.parameters;
    }
    return kOtherKindColour;
}

// The printer's own hairline width wins; otherwise the device line decides,
// from the driver's table in category mode and by resolution outside it.
WORD RasterPageEngine::HairlineWidth(const void* ctx)
{
    const void* out = zq::dspl::ContextSpoolOutput(ctx);
    HANDLE printer = out != nullptr ? zq::dspl::OutputPrinter(out) : nullptr;
    if (printer != nullptr) {
        // The test is whether the printer has a value, not whether it is above zero: a printer
        // that stores 0 switches the minimum width off and the device flag and tables below are
        // not asked.
        if (const auto width = PrinterHairlineWidth(ctx, printer))
            return *width;
    }
    if ((ReadAt<std::uint32_t>(ctx, zq::dspl::kCtxDeviceFlags) & kDeviceHairline) == 0)
        return 0;
    if (zq::dspl::IsCategoryMode(ctx))
        return TableHairlineWidth(ctx, printer, out);
    const WORD resolution = ReadAt<WORD>(ctx, zq::dspl::kCtxResolutionX);
    // Only an exact resolution matches: 600 dpi gives 3 dots, 720 dpi gives 0, which leaves line
    // widths as the pen has them.
    for (const HairlineRow& row : kHairlineByResolution) {
        if (row.resolution == resolution)
            return row.width;
    }
    return 0;
}

UINT RasterPageEngine::PageMode(const void* ctx)
{
    // The plain render wins over the context's first word. Without it, bit 14 of that word must be
    // set before the colour control bit has a say: bit 17 then selects mode 2, otherwise mode 3 is
    // used.
    if (ReadAt<std::uint32_t>(ctx, kCtxPlainRender) != 0)
        return kPlainPageMode;
    if ((ReadAt<WORD>(ctx, kCtxFirstWord) & kFirstWordPageModeThree) == 0)
        return kDefaultPageMode;
    return (ReadAt<std::uint32_t>(ctx, zq::dspl::kCtxColourControl) & kColourControlPageModeTwo) != 0 ? kPlainPageMode
                                                                                                      : kPageModeThree;
}

void RasterPageEngine::TakeGeometry(const void* ctx)
{
    const auto x = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageWidth);
    const auto y = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageHeight);
    // width_ and height_ describe the upright sheet whatever the orientation: a landscape context
    // of 7000 by 5000 dots gives width_ 5000 and height_ 7000. The page transform turns the
    // drawing to match, and walker_ gets the context's own unswapped values.
    const bool portrait = IsPortrait(ctx);
    width_ = static_cast<UINT>(portrait ? x : y);
    height_ = static_cast<UINT>(portrait ? y : x);
    resolutionX_ = ReadAt<WORD>(ctx, zq::dspl::kCtxResolutionX);
    resolutionY_ = ReadAt<WORD>(ctx, zq::dspl::kCtxResolutionY);
    dashUnit_ = ReadAt<WORD>(ctx, kCtxDashUnit);
    // Only the first byte of the flags field is read, which on a little-endian platform holds bits
    // 0 to 7 and so the bit tested here.
    unscaledHatch_ = (ReadAt<BYTE>(ctx, zq::dspl::kCtxDeviceFlags) & kDeviceUnscaledHatch) != 0;
    hairline_ = HairlineWidth(ctx);
    colourParameters_ = ColourParameters(ctx);
    // The margin is added on both sides of the sheet, so the engine's rows and the held page are
    // width_ + 2 * margin_ dots wide. The value 256 in the context's word means no margin.
    margin_ = ReadAt<WORD>(ctx, kCtxRenderMarginWord) == kNoRenderMargin ? 0 : kRenderMargin;
    stripCount_ = PlanStrips(width_, height_).stripCount;
}

// The engine hands back rows whose length it keeps in 16 bits: a wider sheet
// would come back cut, so it is refused before any of it is drawn.
bool RasterPageEngine::RowsFit() const { return std::uint64_t{width_} + 2 * margin_ <= zq::dspl::kMaxRasterRowDots; }

INT RasterPageEngine::StartDoc(void* ctx)
{
    if (ctx == nullptr)
        return 0;
    const auto x = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageWidth);
    const auto y = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageHeight);
    // The sizes are signed in the context and unsigned in width_ and height_, so values of zero or
    // below are refused before TakeGeometry converts them.
    if (x <= 0 || y <= 0)
        return 0;
    TakeGeometry(ctx);
    if (!RowsFit())
        return 0;
    const std::u16string name = EngineModulePath(ctx);
    if (name.empty())
        return 0;
    auto binding = std::make_unique<RasterEngineBinding>();
    if (!binding->LoadAndBind(name.c_str()))
        return 0;
    // The new binding is taken over only after the library has loaded, so a failed start leaves
    // binding_ as it was. StartPage and ResetDevice both refuse to run without a binding.
    binding_ = std::move(binding);
    WritePrintMode(ctx);
    return 1;
}

// The core reads back the print mode the document's flags call for.
void RasterPageEngine::WritePrintMode(void* ctx)
{
    // Mode 1 is tested first and wins when both flag groups are set. When neither is set, the
    // print mode already in the context stays untouched.
    const std::uint32_t flags = zq::dspl::ContextDocumentFlags(ctx);
    if ((flags & kDocPrintModeOne) != 0) {
        zq::dspl::WriteAt<WORD>(ctx, zq::dspl::kCtxPrintMode, 1);
    } else if ((flags & kDocPrintModeTwo) != 0) {
        zq::dspl::WriteAt<WORD>(ctx, zq::dspl::kCtxPrintMode, 2);
    }
}

bool RasterPageEngine::CreateInstance(const void* ctx)
{
    // The create entry is fetched directly and not through Call, since there is no instance yet to
    // pass along and the result is a pointer, not a status word.
    auto create = binding_ ? binding_->EntryAs<void* (*)(const EngineConfiguration*, const EngineSize*)>(kCreate)
                           : nullptr;
    if (create == nullptr)
        return false;
    EngineConfiguration configuration{};
    configuration.callback = &RasterPageEngine::OnBand;
    // The engine hands this address back to OnBand with each band, so the object must stay where
    // it is for as long as the instance lives.
    configuration.renderContext = this;
    configuration.four = 4;
    configuration.flags = ConfigurationFlags(ctx);
    configuration.xResolution = resolutionX_;
    // The engine's surface includes the margin on all four sides. This size is fixed when the
    // instance is made, which is why ResetDevice releases the instance after a change of geometry.
    const EngineSize size{width_ + 2 * margin_, height_ + 2 * margin_, kBandRows};
    instance_ = create(&configuration, &size);
    return instance_ != nullptr;
}

INT RasterPageEngine::StartPage(void* ctx, HANDLE* pageFile, INT* bandHeight, INT* bandsPerStrip)
{
    if (ctx == nullptr || pageFile == nullptr || bandHeight == nullptr || bandsPerStrip == nullptr || !binding_) {
        return 0;
    }
    // The instance is made on the first page of a document and again on the first page after
    // ResetDevice; other pages reuse it. After a failure the binding is dropped as well, so later
    // StartPage calls return 0 at the entry check.
    if (instance_ == nullptr && !CreateInstance(ctx)) {
        // Without an instance the document cannot go on.
        binding_.reset();
        return 0;
    }
    const bool category = zq::dspl::IsCategoryMode(ctx);
    const bool barcode = category && (ReadAt<std::uint32_t>(ctx, kCtxCategoryFlags) & kCategoryBarcode) != 0;
    // The page buffer is prepared before the engine page is opened, so that a failed allocation
    // leaves no open page behind.
    if (barcode && !PreparePageImage())
        return 0;
    const UINT pageMode = PageMode(ctx);
    if (!Call(kStartPage, pageMode))
        return 0;
    // Set as soon as the engine has opened its page. When a later step in this method fails, the
    // flag stays set, and AbortDoc or ReleaseDocument still sends kAbortPage.
    pageOpen_ = true;
    if (!category && !Call(kColourParameters, UINT{colourParameters_[0]}, UINT{colourParameters_[1]},
                           UINT{colourParameters_[2]}, UINT{colourParameters_[3]})) {
        return 0;
    }
    if (!Call(kPageStep, UINT{0}))
        return 0;
    const bool turned = (ReadAt<WORD>(ctx, kCtxTurnedWord) & 1) != 0;
    transform_ = MakePageTransform(IsPortrait(ctx), turned, static_cast<int32_t>(width_), static_cast<int32_t>(height_),
                                   static_cast<int32_t>(margin_));
    if (!Call(kSetTransform, static_cast<const int32_t*>(transform_.values.data())))
        return 0;

    // The writer is kept across pages and also after EndDoc, so GetPngDataSize and IsPageBlank
    // still answer once the document has ended.
    if (!writer_)
        writer_ = std::make_unique<PngPageWriter>(&PngPageWriter::WriteToFileHandle, pageFile);
    const BOOL grey = CUMRProcPNGDatZQAManager::ColourStateOf(ctx) == CUMRProcPNGDatZQAManager::kColourMono;
    // In category mode the blank-page check is on unless its off bit or the duplex bit is set.
    // Outside category mode a single bit of another context word turns it on.
    const BOOL blankCheck = category ? (ReadAt<std::uint32_t>(ctx, kCtxCategoryFlags) & kCategoryBlankOff) == 0 &&
                                           (ReadAt<std::uint32_t>(ctx, kCtxPrintFlags) & kPrintDuplex) == 0
                                     : (ReadAt<WORD>(ctx, kCtxBlankWord) & kBlankCheckBit) != 0;
    const BOOL alpha = category ? barcode : TRUE;
    if (!writer_->BeginPngPage(grey, width_, height_, margin_, blankCheck, alpha))
        return 0;
    // From here on OnBand stores bands in the page buffer instead of writing them. The flag is set
    // only after the writer has begun its page, since WriteHeldPage needs that page.
    collectPage_ = barcode;
    if (barcode)
        CopyBarcodeControl(ctx);
    // A page starts with nothing carried over: default attributes, an empty cache, no open path,
    // no clip level and an origin of 0, 0. The core has to set brush, pen and colours again, and
    // the first drawing call sends them to the engine.
    attributes_ = Attributes{};
    cache_ = EngineCache{};
    pathDepth_ = 0;
    figurePoints_ = 0;
    pointListGroup_ = -1;
    pointListFilled_ = false;
    originX_ = 0;
    originY_ = 0;
    clipLevels_ = 0;

    // The caller gets the page as strips of bands: the strip count is the return value, and the
    // band height and the bands per strip go through the pointers.
    const PageRows rows = PlanPageRows(height_, margin_, stripCount_);
    walker_.StartPage(transform_.code, ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageWidth),
                      ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageHeight), static_cast<int32_t>(margin_),
                      rows.stripRows);
    *bandHeight = static_cast<INT>(kBandRows);
    *bandsPerStrip = static_cast<INT>(rows.bandsPerStrip);
    return static_cast<INT>(stripCount_);
}

INT RasterPageEngine::NextBand(void* ctx, void* bandRect, INT bands)
{
    if (ctx == nullptr || bandRect == nullptr || bands < 0 || !pageOpen_)
        return 0;
    // Clips belong to the band they were set in, so all levels are popped before the engine moves
    // on.
    if (!PopClipLevels())
        return 0;
    BandRect rect{};
    UINT bandCount = 0;
    const int result = walker_.Next(static_cast<UINT>(bands), &rect, &bandCount);
    // The rectangle is copied out before the engine is asked, so the caller has it even when
    // kNextBand fails. The copy by bytes makes no demand on the alignment of bandRect.
    std::memcpy(bandRect, &rect, sizeof(rect));
    if (!Call(kNextBand, bandCount))
        return 0;
    // Dropping the cache makes the next drawing call send all settings again after the band
    // change. attributes_ is kept, so the core need not repeat its brush or pen.
    cache_ = EngineCache{};
    pathDepth_ = 0;
    figurePoints_ = 0;
    return result;
}

// The whole page is held for barcode detection, in 64-row bands.
bool RasterPageEngine::PreparePageImage()
{
    const UINT rows = height_ + 2 * margin_;
    // A device reset may change the page size; a buffer of the old one would
    // cut the new page.
    if (pageImage_ && pageImage_->Valid() && pageImage_->Width() == width_ + 2 * margin_ &&
        pageImage_->RowsHeld() >= rows) {
        return true;
    }
    auto image = std::make_unique<PageImageBuffer>();
    // The band count is rounded up so that the last, partly used band has room: 7016 rows need
    // (7016 + 63) / 64 = 110 bands, which hold 7040 rows. The old buffer stays in place until the
    // new one is allocated.
    if (!image->Allocate(width_ + 2 * margin_, kBandRows, (rows + kBandRows - 1) / kBandRows))
        return false;
    pageImage_ = std::move(image);
    return true;
}

void RasterPageEngine::CopyBarcodeControl(const void* ctx)
{
    const auto* name = reinterpret_cast<const char16_t*>(static_cast<const BYTE*>(ctx) + kCtxPrinterName);
    // The name's length is limited to the field's 260 characters, so a name that fills the field
    // without a terminator is not read beyond it. The copy in printerName_ lets WriteHeldPage work
    // without the context.
    printerName_.assign(name, zq::WideLengthBounded(name, kPrinterNameChars));
    normalAttribute_ = ReadAt<BYTE>(ctx, kCtxNormalAttribute);
    barcodeAttribute_ = ReadAt<BYTE>(ctx, kCtxBarcodeAttribute);
}

// Marks the barcodes of the held page and hands it to the writer band by
// band; a failed detection still leaves a page to write.
bool RasterPageEngine::WriteHeldPage()
{
    size_t stored = 0;
    BYTE* pixels = pageImage_->GetImage(&stored);
    const UINT width = width_ + 2 * margin_;
    const UINT rows = pageImage_->RowsHeld();
    if (pixels == nullptr)
        return false;
    // Detection sees the real page height with its margins, without the rows that fill up the last
    // band. The writing loop below runs over the held rows instead, because the writer takes whole
    // bands. The pixels are four bytes each and are changed in place by the detection.
    const BarcodeImage image{pixels, width, height_ + 2 * margin_, 4, resolutionX_, resolutionY_};
    const BarcodeControl control{printerName_.c_str(), normalAttribute_, barcodeAttribute_, kBarcodeModeDetectAndFill};
    DetectBarcodes(image, control);
    bool written = true;
    for (UINT top = 0; top < rows && written; top += kBandRows) {
        const PngBandRect band{0, static_cast<LONG>(top), static_cast<LONG>(width), static_cast<LONG>(top + kBandRows)};
        written = writer_->WriteBand(pixels + std::size_t{top} * pageImage_->RowBytes(), pageImage_->RowBytes(),
                                     band) != 0;
    }
    // Also reached when a band could not be written, so the buffer is cleared for the next page in
    // either case.
    pageImage_->Clear();
    return written;
}

WORD RasterPageEngine::OnBand(void*, UINT bandIndex, BYTE* rows, UINT rowLengthCode, void* renderContext, UINT)
{
    auto* self = static_cast<RasterPageEngine*>(renderContext);
    if (rows == nullptr || self == nullptr || !self->writer_)
        return 0;
    // Bits 8 to 23 of the code are the row length in dots, and a dot takes four bytes: 0x136000
    // gives 0x1360 = 4960 dots and a stride of 19840 bytes. This 16-bit field is the reason for
    // the limit checked in RowsFit.
    const size_t stride = static_cast<size_t>((rowLengthCode >> 8) & 0xFFFF) * 4;
    if (self->collectPage_ && self->pageImage_) {
        // Rows of another length than the held page's would be read past
        // their end.
        if (stride != self->pageImage_->RowBytes())
            return 0;
        return self->pageImage_->StoreBand(rows, kBandRows, kBandRows * bandIndex) ? 1 : 0;
    }
    // Bands are numbered from the top of the engine's surface, so band 3 starts at row 192. The
    // rectangle is always a full band high, and its last rows can lie below the page.
    const LONG top = static_cast<LONG>(kBandRows * bandIndex);
    const PngBandRect band{0, top, static_cast<LONG>(self->width_ + 2 * self->margin_),
                           top + static_cast<LONG>(kBandRows)};
    return static_cast<WORD>(self->writer_->WriteBand(rows, stride, band) != 0 ? 1 : 0);
}

INT RasterPageEngine::EndPage(void* ctx, INT)
{
    if (ctx == nullptr || !pageOpen_)
        return 0;
    // The clip levels are popped while the page is still open. collectPage_ stays set until this
    // call has returned, so bands handed back during it still reach the held page.
    const bool rendered = PopClipLevels() && Call(kEndPage);
    // The page counts as closed even when the engine failed, so a second EndPage returns 0 and
    // AbortDoc sends no kAbortPage for it.
    pageOpen_ = false;
    ResetAttributes(true);
    const bool held = collectPage_;
    collectPage_ = false;
    if (!rendered || !writer_)
        return 0;
    if (held && !WriteHeldPage())
        return 0;
    return writer_->EndPngPage();
}

bool RasterPageEngine::ReleaseInstance()
{
    if (instance_ == nullptr)
        return true;
    // instance_ is kept when the engine refuses to let go, and EndDoc and ResetDevice then report
    // failure with the binding still loaded, so that the call can be repeated.
    if (!Call(kRelease))
        return false;
    instance_ = nullptr;
    return true;
}

void RasterPageEngine::ReleaseDocument()
{
    // The last way out, used by the destructor: results are ignored and instance_ is cleared
    // whatever the engine said. The order matters, since page and instance can be given back only
    // while the library is bound.
    if (pageOpen_)
        Call(kAbortPage);
    pageOpen_ = false;
    ReleaseInstance();
    instance_ = nullptr;
    binding_.reset();
}

INT RasterPageEngine::EndDoc(void*)
{
    if (!ReleaseInstance())
        return 0;
    binding_.reset();
    return 1;
}

INT RasterPageEngine::AbortDoc(void* ctx)
{
    // A page the engine refuses to abort stays marked as open and the document stays bound, so
    // AbortDoc can be called again. Without an open page this is the same as EndDoc.
    if (pageOpen_) {
        if (!Call(kAbortPage))
            return 0;
        pageOpen_ = false;
    }
    return EndDoc(ctx);
}

INT RasterPageEngine::ResetDevice(void* newCtx, void* oldCtx)
{
    if (newCtx == nullptr || oldCtx == nullptr || !binding_)
        return 0;
    // The old instance has the old size, so it goes first and the next StartPage creates one from
    // the new geometry. The library stays bound. The old context is only required to be there.
    if (!ReleaseInstance())
        return 0;
    TakeGeometry(newCtx);
    return RowsFit() ? 1 : 0;
}

BOOL RasterPageEngine::GetPngDataSize(DWORD* size) const
{
    if (size == nullptr || !writer_)
        return FALSE;
    *size = static_cast<DWORD>(writer_->PngDataSize());
    return TRUE;
}

BOOL RasterPageEngine::IsPageBlank() const { return writer_ ? writer_->IsPageBlank() : FALSE; }

BYTE RasterPageEngine::EngineRop(BYTE mixByte)
{
    // Mix 13 gives 0xF0, which copies the brush, and mix 11 gives 0xAA, which keeps the
    // destination. The length check covers bytes above 16.
    return mixByte < std::size(kRopByMix) ? kRopByMix[mixByte] : kRopCopyPattern;
}

bool RasterPageEngine::SendColour(UINT index, DWORD colour, long long& cached)
{
    // The cached value is wider than a DWORD, so it can hold a number that equals no colour and
    // stands for unknown. It is updated only after the engine has accepted the colour, so a failed
    // call is tried again next time.
    if (cached == static_cast<long long>(colour))
        return true;
    // The lowest byte goes out first: colour 0x00FF8000 is sent as the bytes 0x00, 0x80, 0xFF. The
    // top byte is not sent.
    const BYTE rgb[3] = {static_cast<BYTE>(colour & 0xFF), static_cast<BYTE>((colour >> 8) & 0xFF),
                         static_cast<BYTE>((colour >> 16) & 0xFF)};
    if (!Call(kSetColour, static_cast<const BYTE*>(rgb), index))
        return false;
    cached = colour;
    return true;
}

bool RasterPageEngine::SendRop(BYTE rop)
{
    if (cache_.rop == rop)
        return true;
    if (!Call(kRasterOp, UINT{rop}))
        return false;
    cache_.rop = rop;
    return true;
}

// The points of an Output command: pairs of i16 or, with the wide flag, i32.
class RasterPageEngine::Points {
public:
    // A view of the core's point data that neither copies nor owns it: the data must outlive the
    // view, and the caller must keep indexes within the command's count.
    Points(const void* data, bool wide) : bytes_(static_cast<const BYTE*>(data)), wide_(wide) {}
    bool Wide() const { return wide_; }
    int32_t X(size_t i) const { return Coordinate(i * 2); }
    int32_t Y(size_t i) const { return Coordinate(i * 2 + 1); }
    const void* At(size_t i) const { return bytes_ + i * (wide_ ? 8 : 4); }

private:
    int32_t Coordinate(size_t index) const
    {
        // The index counts single coordinates, two to a point. X(3) is coordinate 6, at byte 12 in
        // the narrow form and at byte 24 in the wide one.
        return wide_ ? zq::dspl::ReadAt<int32_t>(bytes_, index * 4) : zq::dspl::ReadAt<int16_t>(bytes_, index * 2);
    }
    const BYTE* bytes_;
    bool wide_;
};

void RasterPageEngine::ResetAttributes(bool keepMix)
{
    const WORD mix = attributes_.mix;
    attributes_ = Attributes{};
    // The two raster operations are derived from the mix word, so they are worked out again from
    // it and never kept on their own.
    if (keepMix) {
        attributes_.mix = mix;
        attributes_.foregroundOp = EngineRop(static_cast<BYTE>(mix & 0xFF));
        attributes_.backgroundOp = EngineRop(static_cast<BYTE>(mix >> 8));
    }
}

// Builds and sends the brush's pattern; a 1-bit pattern brush brings its own
// colours, which then replace the brush colours.
bool RasterPageEngine::SendBrushPattern(bool opaque, bool* ownColours)
{
    PatternImage pattern;
    bool havePattern = false;
    if (attributes_.brushKind == kBrushHatched) {
        // A hatch that cannot be built is no failure: havePattern stays false and a null image is
        // sent, which is the solid brush. A pattern bitmap that cannot be read does fail the call.
        havePattern = BuildHatch(attributes_.hatch, resolutionX_, resolutionY_, unscaledHatch_, &pattern);
    } else if (attributes_.brushKind == kBrushPatterned) {
        if (!BuildPatternBrush(attributes_.brushPattern.data(), attributes_.brushPattern.size(), &pattern)) {
            return false;
        }
        havePattern = true;
        if (pattern.ownColours)
            opaque = true;
    }
    *ownColours = havePattern && pattern.ownColours;
    if (*ownColours) {
        attributes_.brushColour = pattern.foreground;
        attributes_.brushBackground = pattern.background;
    }
    const EngineImage image{pattern.bits.data(), pattern.width, pattern.height, pattern.stride, pattern.bitsPerDot};
    const EngineImage* sent = havePattern ? &image : nullptr;
    if (!Call(kBrushPattern, sent, UINT(opaque ? 1 : 0)))
        return false;
    // The cache records what was really sent. A hatched brush that fell back to solid is stored as
    // solid, so the next SetUpBrush sees a difference and tries the hatch again.
    cache_.brushKind = havePattern ? attributes_.brushKind : kBrushSolid;
    cache_.brushOpaque = opaque ? 1 : 0;
    cache_.hatch = attributes_.hatch;
    return true;
}

RasterPageEngine::BrushSetup RasterPageEngine::SetUpBrush(bool opaque)
{
    const BYTE kind = attributes_.brushKind;
    if (kind == kBrushNull)
        return BrushSetup::NothingToFill;
    // A pattern brush is sent for each use, because the cache knows only the kind and not the
    // bitmap. Other kinds are sent only when the kind, the opacity or the hatch number differs
    // from what the engine holds.
    const bool changed = cache_.brushKind != kind || cache_.brushOpaque != (opaque ? 1 : 0) ||
                         (kind == kBrushHatched && cache_.hatch != attributes_.hatch) || kind == kBrushPatterned;
    bool ownColours = false;
    if (changed && !SendBrushPattern(opaque, &ownColours))
        return BrushSetup::Failed;
    if (ownColours)
        opaque = true;
    // Colour 0 is one slot shared by brush, pen, text and pixels, so it is set right before the
    // drawing that needs it. Colour 1, the background, is needed only when the brush is opaque.
    if (!SendColour(0, attributes_.brushColour, cache_.colour0))
        return BrushSetup::Failed;
    if (opaque && !SendColour(1, attributes_.brushBackground, cache_.colour1))
        return BrushSetup::Failed;
    return BrushSetup::Ready;
}

bool RasterPageEngine::ResetNonSolidBrush()
{
    // Pen strokes, glyphs and text backgrounds are painted with the engine's brush too, so a hatch
    // or pattern left from an earlier fill would show up in them.
    if (EngineBrushIsSolid())
        return true;
    if (!Call(kBrushPattern, static_cast<const EngineImage*>(nullptr), UINT{1}))
        return false;
    cache_.brushKind = kBrushSolid;
    cache_.brushOpaque = 1;
    return true;
}

bool RasterPageEngine::FillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, BYTE rop)
{
    // The rectangle becomes the current path and the fill uses it up. The steps stop at the first
    // failure.
    return Call(kRectangle, left, top, right - left, bottom - top) && SendRop(rop) &&
           Call(kFillPath, kFillModeAlternate);
}

// The dash pattern of the pen; the gap pass, and styles with opaque gaps,
// frame it with empty entries so that the engine strokes what lies between.
std::vector<UINT> RasterPageEngine::DashPattern(bool gapPass) const
{
    const Pen& pen = attributes_.pen;
    const UINT kind = pen.style & kPenKindMask;
    std::vector<UINT> dashes;
    if (kind >= kPenDash && kind <= kPenDashDotDot) {
        dashes = StandardDashes(kind, std::max<UINT>(resolutionX_, dashUnit_), pen.width);
    } else if (kind == kPenUserDashes) {
        dashes = pen.userDashes;
    } else if (kind == kPenAlternate) {
        dashes = {1, 1};
    }
    if (!dashes.empty() && (gapPass || (pen.style & kPenOpaqueGaps) != 0)) {
        // The empty entry in front swaps the roles of the rest: {6, 2} becomes {0, 6, 2, 0}, so
        // the 6 is now skipped and the 2 is stroked. A pen without dashes has an empty list, which
        // stays empty in the gap pass too.
        dashes.insert(dashes.begin(), 0);
        dashes.push_back(0);
    }
    return dashes;
}

// The pattern itself is what the engine is known to hold: pens of one kind
// but another width have other dash lengths.
bool RasterPageEngine::SendDashes(bool gapPass)
{
    std::vector<UINT> dashes = DashPattern(gapPass);
    if (cache_.dashesKnown && cache_.dashes == dashes)
        return true;
    // An empty pattern goes out as a null pointer with count 0, which makes the line solid. It is
    // sent once and then remembered like any other, with dashesKnown telling it from a cache that
    // knows nothing.
    const bool sent = dashes.empty() ? Call(kDashPattern, static_cast<const UINT*>(nullptr), UINT{0}, UINT{0})
                                     : Call(kDashPattern, static_cast<const UINT*>(dashes.data()),
                                            static_cast<UINT>(dashes.size()), UINT{0});
    if (!sent)
        return false;
    cache_.dashesKnown = true;
    cache_.dashes = std::move(dashes);
    return true;
}

bool RasterPageEngine::SendLineAttributes()
{
    const Pen& pen = attributes_.pen;
    // No line is thinner than the printer's hairline: with hairline_ 3, a pen of width 1 is sent
    // as 3. A result of 1 is sent as 0, the same width the point-list fill uses, so 0 and 1 share
    // one cache entry.
    const UINT width = std::max<UINT>(pen.width, hairline_);
    const UINT sentWidth = width == 1 ? 0 : width;
    if (cache_.lineWidth != sentWidth) {
        if (!Call(kLineWidth, sentWidth))
            return false;
        cache_.lineWidth = sentWidth;
    }
    const WORD capBits = pen.style & kPenCapMask;
    // The style word is translated to the engine's numbers: style 0x2100 has a square cap and a
    // mitre join and gives 2 for both. Bits that match neither named value give 0.
    const int cap = capBits == kPenCapRound ? 1 : capBits == kPenCapSquare ? 2 : 0;
    if (cache_.cap != cap) {
        if (!Call(kLineCap, UINT(cap)))
            return false;
        cache_.cap = cap;
    }
    const WORD joinBits = pen.style & kPenJoinMask;
    const int join = joinBits == kPenJoinBevel ? 1 : joinBits == kPenJoinMiter ? 2 : 0;
    if (cache_.join != join) {
        if (!Call(kLineJoin, UINT(join)))
            return false;
        cache_.join = join;
    }
    // The limit has no effect on other joins, so it is held back until a mitre join is in use. A
    // limit of 0 leaves the engine's present one in force.
    if (join == 2 && pen.miterLimit != 0 && cache_.miterLimit != pen.miterLimit) {
        if (!Call(kMiterLimit, UINT{pen.miterLimit}))
            return false;
        cache_.miterLimit = pen.miterLimit;
    }
    return true;
}

RasterPageEngine::PenSetup RasterPageEngine::SetUpPen(bool gapPass)
{
    const Pen& pen = attributes_.pen;
    const UINT kind = pen.style & kPenKindMask;
    // The dashes are sent before the null pen is sorted out, so a null pen also resets the
    // engine's dash pattern to none.
    if (!SendDashes(gapPass))
        return PenSetup::Failed;
    if (kind == kPenNull)
        return PenSetup::NothingToStroke;
    if (!ResetNonSolidBrush() || !SendLineAttributes())
        return PenSetup::Failed;
    if (!SendColour(0, gapPass ? pen.gapColour : pen.colour, cache_.colour0))
        return PenSetup::Failed;
    return PenSetup::Ready;
}

// Strokes the current path with the pen: first the gaps of a dashed pen over
// an opaque background, then the pen itself (with the brush when asked).
bool RasterPageEngine::StrokePath(BYTE flags)
{
    const UINT kind = attributes_.pen.style & kPenKindMask;
    const bool withBrush = (flags & kPaintWithBrush) != 0;
    // The gap pass runs only for the standard dashed kinds 1 to 4, and only when the background
    // operation changes the page at all; 0xAA would leave it as it is.
    if (!withBrush && attributes_.backgroundOp != kRopKeepDestination && kind >= kPenDash && kind <= kPenDashDotDot) {
        // Stroking uses up the path, so kKeepPath comes first to save it for the pen's own stroke
        // below. SetUpPen can return only Ready or Failed here, because a dashed kind is never the
        // null pen.
        if (SetUpPen(true) != PenSetup::Ready || !SendRop(attributes_.backgroundOp) || !Call(kKeepPath) ||
            !Call(kStrokePath)) {
            return false;
        }
    }
    const PenSetup pen = SetUpPen(false);
    if (pen == PenSetup::Failed)
        return false;
    // The path is thrown away, not just left alone: otherwise its lines would still be there when
    // the next figure is built.
    if (pen == PenSetup::NothingToStroke)
        return Call(kDiscardPath);
    if (withBrush) {
        // The brush is set up after the pen so that its colour replaces the pen's in colour 0,
        // while width, cap, join and dashes stay those of the pen.
        const BrushSetup brush = SetUpBrush(attributes_.foregroundOp == attributes_.backgroundOp);
        if (brush == BrushSetup::Failed)
            return false;
        if (brush == BrushSetup::NothingToFill)
            return Call(kDiscardPath);
    }
    return SendRop(attributes_.foregroundOp) && Call(kStrokePath);
}

INT RasterPageEngine::PaintPath(BYTE flags, UINT fillMode)
{
    // The null pen is taken out here, so that a figure with a null pen is filled without keeping
    // the path for a stroke that will not come.
    const bool penStrokes = (flags & kOutputStroke) != 0 && (attributes_.pen.style & kPenKindMask) != kPenNull;
    const bool strokes = penStrokes || (flags & kPaintWithBrush) != 0;
    bool filled = false;
    if ((flags & kOutputFill) != 0) {
        const BrushSetup brush = SetUpBrush(attributes_.foregroundOp == attributes_.backgroundOp);
        if (brush == BrushSetup::Failed)
            return 0;
        if (brush == BrushSetup::Ready) {
            // The fill comes before the outline, so the pen lies on top. Filling uses up the path,
            // so it is kept when the pen still has to stroke it.
            if (penStrokes && !Call(kKeepPath))
                return 0;
            if (!SendRop(attributes_.foregroundOp) || !Call(kFillPath, fillMode))
                return 0;
            filled = true;
        } else if (!strokes) {
            return Call(kDiscardPath) ? 1 : 0;
        }
    }
    if (strokes)
        return StrokePath(flags) ? 1 : 0;
    // Neither fill nor stroke took the path, so it is discarded before the next figure starts.
    if (!filled)
        return Call(kDiscardPath) ? 1 : 0;
    return 1;
}

bool RasterPageEngine::IsCurrentPoint(int32_t x, int32_t y) const
{
    return cache_.havePoint && cache_.pointX == x && cache_.pointY == y;
}

bool RasterPageEngine::MoveTo(const Points& points, size_t index)
{
    const int32_t x = points.X(index), y = points.Y(index);
    // Narrow coordinates were read from 16-bit values, so the cast back to int16_t loses nothing.
    // The right entry must be chosen because the engine takes different argument types for the
    // two.
    const bool sent = points.Wide() ? Call(kMoveTo32, x, y)
                                    : Call(kMoveTo16, static_cast<int16_t>(x), static_cast<int16_t>(y));
    if (!sent)
        return false;
    cache_.havePoint = true;
    cache_.pointX = x;
    cache_.pointY = y;
    ++figurePoints_;
    return true;
}

bool RasterPageEngine::LinesTo(const Points& points, size_t first, size_t count)
{
    // An empty run is a success without a call. It also has to leave before the last point is
    // looked up below, where first + count - 1 would name a point outside the run.
    if (count == 0)
        return true;
    const UINT n = static_cast<UINT>(count);
    if (!(points.Wide() ? Call(kLinesTo32, points.At(first), n) : Call(kLinesTo16, points.At(first), n)))
        return false;
    cache_.havePoint = true;
    // The engine draws on from the last point sent, and later figures compare their first point
    // with it to save a line of no length.
    cache_.pointX = points.X(first + count - 1);
    cache_.pointY = points.Y(first + count - 1);
    figurePoints_ += n;
    return true;
}

bool RasterPageEngine::CurvesTo(const Points& points, size_t first, size_t count)
{
    if (count == 0)
        return true;
    const UINT n = static_cast<UINT>(count);
    // Expects a multiple of three points, two control points and an end point for each curve;
    // OutputCurves cuts the run to that. The current point is the end point of the last curve.
    if (!(points.Wide() ? Call(kCurvesTo32, points.At(first), n) : Call(kCurvesTo16, points.At(first), n)))
        return false;
    cache_.havePoint = true;
    cache_.pointX = points.X(first + count - 1);
    cache_.pointY = points.Y(first + count - 1);
    figurePoints_ += n;
    return true;
}

// Outside a path the figure is painted at once; inside one, the end flag
// closes the figure when asked.
INT RasterPageEngine::FinishFigure(BYTE flags, WORD kind, UINT fillMode)
{
    cache_.lastFigure = kind;
    // pathDepth_ is 0 outside BeginPath and EndPath. The figure is then complete in itself, and
    // its own flags say whether to fill, stroke or both.
    if (pathDepth_ == 0) {
        figurePoints_ = 0;
        return PaintPath(flags, fillMode);
    }
    if ((flags & kFigureEnd) != 0) {
        if ((flags & kFigureClose) != 0 && !Call(kCloseFigure))
            return 0;
        // Without the end flag none of this happens: figurePoints_ and lastFigure stay, so the
        // next command can carry on the same figure.
        figurePoints_ = 0;
        cache_.lastFigure = -1;
    }
    return 1;
}

INT RasterPageEngine::OutputCurves(BYTE flags, WORD kind, const Points& points, size_t count)
{
    size_t next = 0;
    // A new figure moves to its first point and takes curves from the rest: 7 points are a start
    // and two curves. In an open figure 3 points are one curve from the current point, while 4
    // points repeat a start point, which is joined by a line unless the figure already stands on
    // it.
    if (!IsFigureOpen(flags)) {
        if (!MoveTo(points, 0))
            return 0;
        next = 1;
    } else if (count % 3 != 0) {
        if (!ContinuesAtCurrentPoint(points) && !LinesTo(points, 0, 1))
            return 0;
        next = 1;
    }
    const size_t remaining = count - next;
    // Whole curves are taken first and what is left over becomes lines. A new figure of 9 points
    // has 8 after its start: 6 of them make two curves and 2 remain. The first of those is skipped
    // when it equals the end of the last curve.
    const size_t curves = remaining - remaining % 3;
    if (!CurvesTo(points, next, curves))
        return 0;
    next += curves;
    if (next < count && IsCurrentPoint(points.X(next), points.Y(next)))
        ++next;
    if (!LinesTo(points, next, count - next))
        return 0;
    return FinishFigure(flags, kind, kFillModeAlternate);
}

bool RasterPageEngine::IsFigureOpen(BYTE flags) const
{
    // A figure can be continued only inside a path, after at least one point since the last figure
    // ended, and when the command does not ask for a fresh start.
    return pathDepth_ != 0 && figurePoints_ != 0 && (flags & kFigureStart) == 0;
}

// A figure that goes on from where the last line or curve figure ended needs
// no line back to its first point.
bool RasterPageEngine::ContinuesAtCurrentPoint(const Points& points) const
{
    const bool afterLines = cache_.lastFigure == kOutputBezier || cache_.lastFigure == kOutputPolyline;
    return afterLines && IsCurrentPoint(points.X(0), points.Y(0));
}

INT RasterPageEngine::OutputPolyline(BYTE flags, WORD kind, const Points& points, size_t count)
{
    // Point 0 is used up by MoveTo, or it is already the current point; lines then start at point
    // 1. In an open figure that stands elsewhere, next becomes 0 and a line leads to the first
    // point.
    size_t next = 1;
    if (!IsFigureOpen(flags)) {
        if (!MoveTo(points, 0))
            return 0;
    } else if (!ContinuesAtCurrentPoint(points)) {
        next = 0;
    }
    if (!LinesTo(points, next, count - next))
        return 0;
    return FinishFigure(flags, kind, kFillModeAlternate);
}

INT RasterPageEngine::OutputPolygon(BYTE flags, WORD kind, const Points& points, size_t count)
{
    // A polygon starts and closes its own figure, even inside an open path. The caller has ruled
    // out a count of 0, so count - 1 does not wrap; a single point gives no lines.
    if (!MoveTo(points, 0) || !LinesTo(points, 1, count - 1) || !Call(kCloseFigure))
        return 0;
    return FinishFigure(flags, kind, kind == kOutputPolygonWinding ? kFillModeWinding : kFillModeAlternate);
}

// Several polygons: their count, one u32 point count each, then the points.
INT RasterPageEngine::OutputPolygons(BYTE flags, WORD kind, const void* data)
{
    const auto* bytes = static_cast<const BYTE*>(data);
    const auto polygons = zq::dspl::ReadAt<std::uint32_t>(bytes, 0);
    // The points begin behind the table: with 3 polygons that is 4 * (1 + 3) = 16 bytes in. first
    // then counts points, not bytes, and an empty polygon does not move it.
    std::size_t offset = sizeof(std::uint32_t) * (1 + std::size_t{polygons});
    const Points points(bytes + offset, (flags & kOutputWide) != 0);
    size_t first = 0;
    for (std::uint32_t i = 0; i < polygons; ++i) {
        const auto n = zq::dspl::ReadAt<std::uint32_t>(bytes, sizeof(std::uint32_t) * (1 + i));
        if (n == 0)
            continue;
        const Points polygon(points.At(first), points.Wide());
        if (!MoveTo(polygon, 0) || !LinesTo(polygon, 1, n - 1))
            return 0;
        first += n;
    }
    if (polygons != 0 && !Call(kCloseFigure))
        return 0;
    return FinishFigure(flags, kind, kind == kOutputPolygonsWinding ? kFillModeWinding : kFillModeAlternate);
}

INT RasterPageEngine::OutputRectangles(BYTE flags, UINT count, const Points& points)
{
    const bool inPath = pathDepth_ != 0;
    // The count is in points, two for each rectangle, and an odd last point is ignored: 5 points
    // make two rectangles.
    for (UINT rect = 0; rect + 1 < count; rect += 2) {
        const int32_t left = points.X(rect), top = points.Y(rect);
        const int32_t right = points.X(rect + 1), bottom = points.Y(rect + 1);
        int32_t width = right - left, height = bottom - top;
        // Outside a path, a rectangle 0 wide and 40 high is drawn as a line. Inside a path it is
        // skipped, as are rectangles with a negative side in either case.
        const bool line = (width == 0 && height >= 0) || (height == 0 && width >= 0);
        if (!inPath && line) {
            // A rectangle without width or height is the line along it.
            const int32_t ends[4] = {left, top, right, bottom};
            const Points segment(ends, true);
            if (!MoveTo(segment, 0) || !LinesTo(segment, 0, 2))
                return 0;
        } else if (width <= 0 || height <= 0) {
            continue;
        } else {
            if (cache_.rop == kRopCopyPattern && EngineBrushIsSolid()) {
                // Thin solid rectangles are widened to the hairline so that they stay visible:
                // with hairline_ 3, one of 1 by 200 dots is sent as 3 by 200.
                width = std::max<int32_t>(width, hairline_);
                height = std::max<int32_t>(height, hairline_);
            }
            if (!Call(kRectangle, left, top, width, height))
                return 0;
        }
        // Outside a path each rectangle is painted by itself, with the flags of the command.
        // Inside one they all join the path and the figure is finished once, after the loop.
        if (!inPath && FinishFigure(flags, kOutputRectangles, kFillModeAlternate) == 0)
            return 0;
    }
    if (inPath)
        return FinishFigure(flags, kOutputRectangles, kFillModeAlternate);
    cache_.lastFigure = kOutputRectangles;
    return 1;
}

INT RasterPageEngine::OutputRoundRectangle(BYTE flags, const Points& points)
{
    const int32_t left = points.X(0), top = points.Y(0);
    const int32_t width = points.X(1) - left, height = points.Y(1) - top;
    if (width <= 0 || height <= 0)
        return 1;
    // The third point is the full width and height of the corner ellipse, so it is halved, and a
    // radius never exceeds half the side: a width of 100 with a corner of 300 gives min(50, 150) =
    // 50. A radius of 0 turns the figure into a plain rectangle.
    const int32_t rx = std::min(width / 2, points.X(2) / 2);
    const int32_t ry = std::min(height / 2, points.Y(2) / 2);
    const bool sent = rx <= 0 || ry <= 0 ? Call(kRectangle, left, top, width, height)
                                         : Call(kRoundRectangle, left, top, width, height, rx, ry);
    if (!sent)
        return 0;
    return FinishFigure(flags, kOutputRoundRectangle, kFillModeAlternate);
}

// Ellipses, arcs, chords and pies: their points widened to 32 bits.
INT RasterPageEngine::OutputBoxFigure(BYTE flags, WORD kind, const Points& points)
{
    // An ellipse has the two corners of its box; the other kinds have five points, which fill the
    // ten coordinates. Output has already checked the count against FixedPointCount, so the two
    // must agree.
    const size_t count = kind == kOutputEllipse ? 2 : 5;
    std::array<int32_t, 10> wide{};
    for (size_t i = 0; i < count; ++i) {
        wide[2 * i] = points.X(i);
        wide[2 * i + 1] = points.Y(i);
    }
    WORD ordinal = kArcFigure;
    if (kind == kOutputEllipse)
        ordinal = kEllipseFigure;
    if (kind == kOutputChord)
        ordinal = kChordFigure;
    if (kind == kOutputPie)
        ordinal = kPieFigure;
    if (!Call(ordinal, static_cast<const int32_t*>(wide.data())))
        return 0;
    return FinishFigure(flags, kind, kFillModeAlternate);
}

INT RasterPageEngine::OutputPixel(BYTE flags, const void* points)
{
    // A pixel has no outline to add to a path, so inside one it is accepted and ignored.
    if (pathDepth_ != 0)
        return 1;
    const bool wide = (flags & kOutputWide) != 0;
    const auto* bytes = static_cast<const BYTE*>(points);
    const int32_t x = wide ? zq::dspl::ReadAt<int32_t>(bytes, 0) : zq::dspl::ReadAt<int16_t>(bytes, 0);
    const int32_t y = wide ? zq::dspl::ReadAt<int32_t>(bytes, 4) : zq::dspl::ReadAt<int16_t>(bytes, 2);
    // The colour follows the coordinates, at byte 8 behind two 32-bit values or at byte 4 behind
    // two 16-bit ones. It comes with the command, so neither brush nor pen colour is used, but the
    // slot in the cache is updated.
    const BYTE* rgb = bytes + (wide ? 8 : 4);
    const DWORD colour = DWORD{rgb[0]} | (DWORD{rgb[1]} << 8) | (DWORD{rgb[2]} << 16);
    return SendColour(0, colour, cache_.colour0) && SendRop(attributes_.foregroundOp) && Call(kSetPixel, x, y) ? 1 : 0;
}

// Point-list groups: rows of spans collected between an opening and a
// closing command and painted together.
INT RasterPageEngine::OutputPointList(BYTE flags, WORD kind, UINT count, const void* data)
{
    if (kind == kOutputListOpen) {
        // The flags of the opening command decide later how the group is painted; those of the
        // closing command are not looked at. A value of -1 means that no group is open, which no
        // BYTE can be.
        pointListGroup_ = flags;
        pointListFilled_ = false;
        return 1;
    }
    if (kind == kOutputListClose) {
        const int group = pointListGroup_;
        const bool received = pointListFilled_;
        // The group is closed before anything is painted, so it does not stay open when painting
        // fails.
        pointListGroup_ = -1;
        pointListFilled_ = false;
        if (group < 0 || !received)
            return Call(kDiscardPath) ? 1 : 0;
        if ((group & kOutputFill) != 0) {
            const BrushSetup brush = SetUpBrush(attributes_.foregroundOp == attributes_.backgroundOp);
            if (brush == BrushSetup::Failed)
                return 0;
            if (brush == BrushSetup::NothingToFill)
                return Call(kDiscardPath) ? 1 : 0;
            // The collected spans are painted as solid strokes of width 0 in the brush's colours,
            // so dashes and line width are reset first.
            const bool drawn = Call(kDashPattern, static_cast<const UINT*>(nullptr), UINT{0}, UINT{0}) &&
                               Call(kLineWidth, UINT{0}) && SendRop(attributes_.foregroundOp) && Call(kStrokePath);
            // The two settings were sent without SendDashes and SendLineAttributes, so the cache
            // is corrected by hand. Otherwise the next pen could take its old width or dashes for
            // still set.
            cache_.dashesKnown = true;
            cache_.dashes.clear();
            cache_.lineWidth = 0;
            return drawn ? 1 : 0;
        }
        if ((group & kOutputStroke) != 0)
            return StrokePath(kOutputStroke) ? 1 : 0;
        return Call(kDiscardPath) ? 1 : 0;
    }
    if (count == 0)
        return 1;
    const auto* bytes = static_cast<const BYTE*>(data);
    const bool wide = (flags & kOutputWide) != 0;
    if (kind == kOutputList) {
        const Points points(data, wide);
        // Point 0 carries the row in its y, and the points after it are the spans, which is why
        // count - 1 is passed on. A list with only that point adds nothing, and pointListFilled_
        // stays as it was.
        const UINT row = static_cast<UINT>(static_cast<int16_t>(points.Y(0)));
        const bool sent = wide ? Call(kSpans32, points.At(1), count - 1, row)
                               : Call(kSpans16, points.At(1), count - 1, row);
        pointListFilled_ = pointListFilled_ || (sent && count > 1);
        return sent ? 1 : 0;
    }
    std::size_t offset = 0;
    for (UINT entry = 0; entry < count; ++entry) {
        const auto n = zq::dspl::ReadAt<int16_t>(bytes, offset);
        const auto firstRow = zq::dspl::ReadAt<int16_t>(bytes, offset + 2);
        const auto endRow = zq::dspl::ReadAt<int16_t>(bytes, offset + 4);
        // n counts single 16-bit values and a span has two of them. The same spans are sent for
        // each row from firstRow up to but not including endRow: 10 and 13 give rows 10, 11 and
        // 12.
        const UINT pairs = n > 0 ? static_cast<UINT>(n / 2) : 0;
        if (pairs == 0) {
            offset += kEmptyRowEntryBytes;
            continue;
        }
        const void* spans = bytes + offset + 6;
        for (int32_t row = firstRow; row < endRow; ++row) {
            if (!Call(kSpans16, spans, pairs, static_cast<UINT>(row)))
                return 0;
            pointListFilled_ = true;
        }
        // An entry is a 6-byte head, 4 bytes for each span and 2 more bytes. With n = 4 it is 6 +
        // 8 + 2 = 16 bytes; with n = 2 it is 12, the size that an empty entry also takes.
        offset += 6 + std::size_t{pairs} * 4 + 2;
    }
    return 1;
}

DWORD RasterPageEngine::FixedPointCount(WORD kind)
{
    // The smallest count that the figure's method reads without checking. Kinds that return 0
    // handle their count themselves.
    switch (kind) {
    case kOutputEllipse: return 2;
    case kOutputRoundRectangle: return 3;
    case kOutputArc:
    case kOutputChord:
    case kOutputPie: return 5;
    default: return 0;
    }
}

INT RasterPageEngine::Output(void* ctx, const void* command, const void* points)
{
    if (ctx == nullptr || command == nullptr || !pageOpen_)
        return 0;
    // The command has its flags at byte 1, the kind at byte 2 and the count at byte 4. What the
    // count means depends on the kind: points for most figures, entries for a row list.
    const BYTE flags = zq::dspl::ReadAt<BYTE>(command, 1);
    const WORD kind = zq::dspl::ReadAt<WORD>(command, 2);
    const DWORD count = zq::dspl::ReadAt<DWORD>(command, 4);
    const bool needsPoints = kind != kOutputListOpen && kind != kOutputListClose;
    // Data read whatever the count (a pixel, the polygon table) needs to be there.
    const bool readsData = kind == kOutputPixel || kind == kOutputPolygonsWinding || kind == kOutputPolygonsAlternate;
    if (points == nullptr && needsPoints && (count != 0 || readsData))
        return 0;
    // Figures of a fixed number of points read no further than the count.
    if (count < FixedPointCount(kind))
        return 0;
    const Points view(points, (flags & kOutputWide) != 0);
    switch (kind) {
    // A count of 0 is a success with nothing drawn. It must not reach these methods, because they
    // read point 0 at once.
    case kOutputBezier: return count == 0 ? 1 : OutputCurves(flags, kind, view, count);
    case kOutputPolyline: return count == 0 ? 1 : OutputPolyline(flags, kind, view, count);
    case kOutputPolygonAlternate:
    case kOutputPolygonWinding: return count == 0 ? 1 : OutputPolygon(flags, kind, view, count);
    case kOutputPolygonsAlternate:
    case kOutputPolygonsWinding: return OutputPolygons(flags, kind, points);
    case kOutputRectangles: return OutputRectangles(flags, count, view);
    case kOutputRoundRectangle: return OutputRoundRectangle(flags, view);
    case kOutputArc:
    case kOutputEllipse:
    case kOutputChord:
    case kOutputPie: return OutputBoxFigure(flags, kind, view);
    case kOutputPixel: return OutputPixel(flags, points);
    case kOutputList:
    case kOutputRowList:
    case kOutputListOpen:
    case kOutputListClose: return OutputPointList(flags, kind, count, points);
    default: return 1; // no geometry
    }
}

INT RasterPageEngine::FillTextBackground(int32_t left, int32_t top, int32_t right, int32_t bottom, DWORD colour)
{
    if (right <= left || bottom <= top)
        return 1;
    // The solid brush is restored before the colour is set, and the copy operation is passed
    // explicitly, so the background does not depend on the brush or mix in force.
    return ResetNonSolidBrush() && SendColour(0, colour, cache_.colour0) &&
                   FillRectangle(left, top, right, bottom, kRopCopyPattern)
               ? 1
               : 0;
}

INT RasterPageEngine::DrawGlyphMask(bool empty, int32_t x, int32_t y, DWORD byteSize, DWORD width, DWORD height,
                                    const BYTE* bits)
{
    // The text colour goes out even for an empty glyph, so a failure to set it is reported there
    // as well.
    if (!ResetNonSolidBrush() || !SendColour(0, attributes_.textColour, cache_.colour0))
        return 0;
    if (empty || width == 0 || height == 0)
        return 1;
    // The row length is derived from the total: 64 bytes over 16 rows are 4 bytes, enough for a
    // width of up to 32 dots. A width of 40 would be refused. Height is known not to be 0 here.
    const DWORD bytesPerRow = byteSize / height;
    // A mask whose rows are shorter than its width would be read past its end.
    if (bytesPerRow == 0 || static_cast<unsigned long long>(bytesPerRow) * 8 < width)
        return 0;
    const EngineImage glyph{bits, width, height, bytesPerRow, 1};
    return Call(kGlyphMask, static_cast<const EngineImage*>(&glyph), x, y, UINT{0}) ? 1 : 0;
}

INT RasterPageEngine::DrawGlyphBmp32(void* ctx, const void* position, const void* glyph)
{
    if (ctx == nullptr || position == nullptr || glyph == nullptr || !pageOpen_)
        return 0;
    // The head of a wide glyph is four DWORDs: an empty mark, the byte size, width and height,
    // with the mask bits from byte 16. The target position stands at bytes 8 and 12 of its own
    // record.
    return DrawGlyphMask(zq::dspl::ReadAt<DWORD>(glyph, 0) != 0, zq::dspl::ReadAt<int32_t>(position, 8),
                         zq::dspl::ReadAt<int32_t>(position, 12), zq::dspl::ReadAt<DWORD>(glyph, 4),
                         zq::dspl::ReadAt<DWORD>(glyph, 8), zq::dspl::ReadAt<DWORD>(glyph, 12),
                         static_cast<const BYTE*>(glyph) + 16);
}

INT RasterPageEngine::DrawGlyphBmp16(void* ctx, const void* position, const void* glyph)
{
    if (ctx == nullptr || position == nullptr || glyph == nullptr || !pageOpen_)
        return 0;
    // The same layout in 16-bit fields: the head takes 8 bytes and the position is signed, so a
    // glyph may start left of or above the origin.
    return DrawGlyphMask(zq::dspl::ReadAt<WORD>(glyph, 0) != 0, zq::dspl::ReadAt<int16_t>(position, 4),
                         zq::dspl::ReadAt<int16_t>(position, 6), zq::dspl::ReadAt<WORD>(glyph, 2),
                         zq::dspl::ReadAt<WORD>(glyph, 4), zq::dspl::ReadAt<WORD>(glyph, 6),
                         static_cast<const BYTE*>(glyph) + 8);
}

// The glyphs of a text run arrive separately; here only its background.
INT RasterPageEngine::TextOut32(void* ctx, const void* text, INT, const void* rect, INT)
{
    if (ctx == nullptr || text == nullptr || !pageOpen_)
        return 0;
    // A run without background succeeds before the rectangle is looked at, so rect may be null
    // then. When a background is wanted, a missing rectangle is a failure.
    if ((zq::dspl::ReadAt<BYTE>(text, 1) & kTextNoBackground) != 0)
        return 1;
    if (rect == nullptr)
        return 0;
    return FillTextBackground(zq::dspl::ReadAt<int32_t>(rect, 0), zq::dspl::ReadAt<int32_t>(rect, 4),
                              zq::dspl::ReadAt<int32_t>(rect, 8), zq::dspl::ReadAt<int32_t>(rect, 12),
                              zq::dspl::ReadAt<DWORD>(rect, 16));
}

INT RasterPageEngine::TextOut16(void* ctx, const void* text, INT, const void* rect, INT)
{
    if (ctx == nullptr || text == nullptr || !pageOpen_)
        return 0;
    if ((zq::dspl::ReadAt<BYTE>(text, 1) & kTextNoBackground) != 0)
        return 1;
    if (rect == nullptr)
        return 0;
    // Four 16-bit edges take 8 bytes, so the colour stands at byte 8; in the wide form it is at
    // byte 16.
    return FillTextBackground(zq::dspl::ReadAt<int16_t>(rect, 0), zq::dspl::ReadAt<int16_t>(rect, 2),
                              zq::dspl::ReadAt<int16_t>(rect, 4), zq::dspl::ReadAt<int16_t>(rect, 6),
                              zq::dspl::ReadAt<DWORD>(rect, 8));
}

INT RasterPageEngine::BitBlt32(void* ctx, const void* blit, const void* source, const void* rect, INT, INT)
{
    if (ctx == nullptr || blit == nullptr || !pageOpen_)
        return 0;
    const auto record = zq::dspl::ReadAt<BlitRecord32>(blit, 0);
    // A blit without a source only fills its rectangle, and rect is then not needed. With a
    // source, rect says which part of the bitmap to take.
    if (source == nullptr)
        return FillBlock(record);
    if (rect == nullptr)
        return 0;
    const SourceBitmap bitmap = SourceBitmap::From32(source);
    return DrawSource(record, bitmap, zq::dspl::ReadAt<SourceRect32>(rect, 0));
}

INT RasterPageEngine::BitBlt16(void* ctx, const void* blit, const void* source, const void* rect, INT, INT)
{
    if (ctx == nullptr || blit == nullptr || !pageOpen_)
        return 0;
    const auto narrow = zq::dspl::ReadAt<BlitRecord16>(blit, 0);
    // The narrow record is widened field by field, so both forms go through the same FillBlock and
    // DrawSource.
    BlitRecord32 record{};
    record.rop = narrow.rop;
    record.secondRop = narrow.secondRop;
    record.left = narrow.left;
    record.top = narrow.top;
    record.right = narrow.right;
    record.bottom = narrow.bottom;
    if (source == nullptr)
        return FillBlock(record);
    if (rect == nullptr)
        return 0;
    const auto r = zq::dspl::ReadAt<SourceRect16>(rect, 0);
    return DrawSource(record, SourceBitmap::From16(source), SourceRect32{r.left, r.top, r.right, r.bottom});
}

INT RasterPageEngine::FillBlock(const BlitRecord32& record)
{
    const bool opaque = record.secondRop != kRopKeepDestination;
    // The operations for black and white give the same result whatever the brush, so a null or
    // unusable brush does not stop them.
    const bool usesBrush = record.rop != kRopBlack && record.rop != kRopWhite;
    const BrushSetup brush = usesBrush ? SetUpBrush(opaque) : BrushSetup::Ready;
    if (brush == BrushSetup::Failed)
        return 0;
    if (brush == BrushSetup::NothingToFill || record.right <= record.left || record.bottom <= record.top)
        return 1;
    int32_t right = record.right, bottom = record.bottom;
    // Thin solid blocks are drawn at least as wide as a hairline.
    if (record.rop == kRopCopyPattern && EngineBrushIsSolid()) {
        // Only blocks that passed the check for area above get here, so an empty block is not
        // widened into a visible line. With hairline_ 3, a block from 100 to 101 is drawn from 100
        // to 103.
        right = std::max<int32_t>(right, record.left + hairline_);
        bottom = std::max<int32_t>(bottom, record.top + hairline_);
    }
    return FillRectangle(record.left, record.top, right, bottom, record.rop) ? 1 : 0;
}

// The source rectangle is cut out of the bitmap into an image of its own and
// drawn over the destination rectangle; the brush stays the pattern of the
// raster operation.
INT RasterPageEngine::DrawSource(const BlitRecord32& record, const SourceBitmap& bitmap, const SourceRect32& rect)
{
    // An operation whose result does not depend on the brush (a plain copy,
    // say) needs no brush, and must not fail for one that cannot be built.
    const bool usesBrush = ((record.rop >> 4) ^ record.rop) & 0x0F;
    // The two halves of the operation byte are the results with the brush bit set and clear. For
    // 0xCC they are equal and no brush is needed; for 0xF0 they differ. A null brush is no failure
    // here, since the source is still drawn.
    if (usesBrush && SetUpBrush(record.secondRop != kRopKeepDestination) == BrushSetup::Failed)
        return 0;
    // Only a source rectangle with equal edges counts as empty. One with its edges reversed goes
    // on to Extract.
    if (record.right <= record.left || record.bottom <= record.top || rect.right == rect.left ||
        rect.bottom == rect.top) {
        return 1;
    }
    BlitImage image;
    if (!bitmap.Extract(rect, &image))
        return 0;
    // The image's dots are indexes when it has a colour table, so the table has to reach the
    // engine before the image does.
    if (image.tableEntries != 0 &&
        !Call(kColourTable, image.tableEntries, static_cast<const BYTE*>(image.colourTable.data()))) {
        return 0;
    }
    if (!SendRop(record.rop))
        return 0;
    const EngineImage engineImage{image.pixels.data(), image.width, image.height, image.stride, image.bitsPerDot};
    return Call(kDrawImage, static_cast<const EngineImage*>(&engineImage), record.left, record.top,
                record.right - record.left, record.bottom - record.top)
               ? 1
               : 0;
}

// The core gives the origin in page coordinates; the engine moves by the
// difference in its own, scaled when the table carries a scale factor.
INT RasterPageEngine::SetOrigin(void* ctx, const void* record)
{
    if (ctx == nullptr || record == nullptr || !pageOpen_)
        return 0;
    // The clips were set relative to the old origin, so they are released before it moves.
    if (!PopClipLevels())
        return 0;
    const int32_t x = zq::dspl::ReadAt<int32_t>(record, 0);
    const int32_t y = zq::dspl::ReadAt<int32_t>(record, 4);
    const auto& t = transform_.values;
    // The first four transform values turn the page vector into engine axes. With {0, 1, -1, 0}
    // and an old origin of 0, 0, the point 100, 50 gives dx = -50 and dy = 100.
    const int32_t dx = t[0] * x + t[2] * y - originX_;
    const int32_t dy = t[1] * x + t[3] * y - originY_;
    float scale = 0.0f;
    if (const void* table = zq::dspl::ContextEntryTable(ctx))
        scale = zq::dspl::ReadAt<float>(table, zq::dspl::kTableOriginScale);
    // Scaling cuts towards zero: -31 at a scale of 0.5 is sent as -15. A scale of 0, or no table
    // at all, sends the difference unchanged.
    const int32_t sentX = scale != 0.0f ? static_cast<int32_t>(static_cast<float>(dx) * scale) : dx;
    const int32_t sentY = scale != 0.0f ? static_cast<int32_t>(static_cast<float>(dy) * scale) : dy;
    if (!Call(kMoveOrigin, sentX, sentY))
        return 0;
    // The origin is tracked in unscaled units, so the rounding of the sent values does not enter
    // the next difference.
    originX_ += dx;
    originY_ += dy;
    // The core has to set its attributes again after a new origin; this time the mix goes back to
    // its default too. The empty cache makes sure they are really sent.
    ResetAttributes(false);
    cache_ = EngineCache{};
    return 1;
}

bool RasterPageEngine::PopClipLevels()
{
    // The count goes down only after the engine has popped a level, so it still matches the engine
    // when a pop fails halfway.
    for (; clipLevels_ > 0; --clipLevels_) {
        if (!Call(kPopClip))
            return false;
    }
    return true;
}

// The level is pushed behind the clip it keeps: popping it gives back what
// was in force before that clip.
bool RasterPageEngine::PushClipLevel()
{
    if (!Call(kPushClip))
        return false;
    ++clipLevels_;
    return true;
}

bool RasterPageEngine::ClipToCurrentPath(UINT fillMode, int kind)
{
    // Clipping takes the current path, so the path must have been built directly before. The kind
    // is stored so that SetClip knows whether its last rectangle is still in force.
    if (!Call(kClipToPath, fillMode, UINT{0}))
        return false;
    cache_.clipKind = kind;
    return true;
}

INT RasterPageEngine::SetClip(void* ctx, const void* record)
{
    if (ctx == nullptr || record == nullptr || !pageOpen_)
        return 0;
    const BYTE flags = zq::dspl::ReadAt<BYTE>(record, 1);
    if ((flags & kClipSet) == 0) {
        if (clipLevels_ == 0)
            return 1;
        // Releasing a clip pops its level, which brings back what was in force before, and then
        // pushes a new one. clipLevels_ ends as it was, and a next clip again has a level that can
        // be popped.
        if (!Call(kPopClip))
            return 0;
        --clipLevels_;
        if (!PushClipLevel())
            return 0;
        cache_.clipKind = kClipReleased;
        return 1;
    }
    std::array<int32_t, 4> clip{};
    for (std::size_t i = 0; i < clip.size(); ++i) {
        clip[i] = (flags & kClipWide) != 0 ? zq::dspl::ReadAt<int32_t>(record, 4 + 4 * i)
                                           : zq::dspl::ReadAt<int16_t>(record, 4 + 2 * i);
    }
    // A rectangle of four zeros changes nothing, unlike other rectangles without area, which clip
    // everything away.
    if (clip == std::array<int32_t, 4>{})
        return 1;
    // The comparison counts only while the last clip was a rectangle. After a path clip or a
    // release the same numbers are sent again.
    if (cache_.clipKind == kClipRectangle && clip == cache_.clip)
        return 1;
    const int32_t width = clip[2] - clip[0], height = clip[3] - clip[1];
    if (width < 0 || height < 0)
        return 0;
    if (width == 0 || height == 0) {
        // A clip without area leaves nothing to draw: a one-point figure
        // covers no dot.
        const int32_t point[4] = {clip[0], clip[1], clip[0], clip[1]};
        const Points corner(point, true);
        if (!MoveTo(corner, 0) || !LinesTo(corner, 1, 1) || !Call(kCloseFigure))
            return 0;
    } else if (!Call(kRectangle, clip[0], clip[1], width, height)) {
        return 0;
    }
    // The points sent for the clip belong to no figure, so they must not make the next figure look
    // like a continuation.
    figurePoints_ = 0;
    if (!ClipToCurrentPath(kFillModeAlternate, kClipRectangle))
        return 0;
    // A clip set while no level is open could never be released again: it
    // gets a level, as a path clip does.
    if (clipLevels_ == 0 && !PushClipLevel())
        return 0;
    cache_.clip = clip;
    return 1;
}

INT RasterPageEngine::SetBrush(void* ctx, const void* record)
{
    if (ctx == nullptr || record == nullptr)
        return 0;
    const BYTE kind = zq::dspl::ReadAt<BYTE>(record, 2);
    std::vector<BYTE> pattern;
    if (kind == kBrushPatterned) {
        const auto size = zq::dspl::ReadAt<std::uint32_t>(record, 12);
        // The size is checked before attributes_ is touched, so a refused record leaves the old
        // brush in force. The bitmap is copied because it is needed only when something is filled,
        // after this call has returned.
        if (size > kMaxPatternRecord)
            return 0;
        const auto* bytes = static_cast<const BYTE*>(record) + 16;
        pattern.assign(bytes, bytes + size);
    }
    attributes_.brushKind = kind;
    attributes_.hatch = zq::dspl::ReadAt<BYTE>(record, 3);
    attributes_.brushColour = zq::dspl::ReadAt<DWORD>(record, 4);
    attributes_.brushBackground = zq::dspl::ReadAt<DWORD>(record, 8);
    attributes_.brushPattern = std::move(pattern);
    return 1;
}

INT RasterPageEngine::SetTextColor(void* ctx, const void* record)
{
    if (ctx == nullptr || record == nullptr)
        return 0;
    const auto* bytes = static_cast<const BYTE*>(record);
    // The colour is put together from bytes 1 to 3 of the record, lowest first, in the form
    // SendColour takes apart again.
    attributes_.textColour = DWORD{bytes[1]} | (DWORD{bytes[2]} << 8) | (DWORD{bytes[3]} << 16);
    return 1;
}

INT RasterPageEngine::SetRop2Mix(void* ctx, const void* record)
{
    if (ctx == nullptr || record == nullptr)
        return 0;
    // The low byte is the foreground mix and the high byte the background mix: 0x0B0D gives 0xF0
    // for drawing and 0xAA, which keeps the page, for the background. Equal operations for both
    // make the brush opaque.
    attributes_.mix = zq::dspl::ReadAt<WORD>(record, 2);
    attributes_.foregroundOp = EngineRop(static_cast<BYTE>(attributes_.mix & 0xFF));
    attributes_.backgroundOp = EngineRop(static_cast<BYTE>(attributes_.mix >> 8));
    return 1;
}

INT RasterPageEngine::SetPen(void* ctx, const void* record)
{
    if (ctx == nullptr || record == nullptr)
        return 0;
    // The pen is built on the side and taken over at the end, so a record with too many dashes
    // leaves the old pen in force.
    Pen pen;
    pen.style = zq::dspl::ReadAt<WORD>(record, 2);
    pen.miterLimit = zq::dspl::ReadAt<WORD>(record, 4);
    pen.width = zq::dspl::ReadAt<WORD>(record, 6);
    pen.colour = zq::dspl::ReadAt<DWORD>(record, 8);
    pen.gapColour = zq::dspl::ReadAt<DWORD>(record, 12);
    if ((pen.style & kPenKindMask) == kPenUserDashes) {
        const auto count = zq::dspl::ReadAt<std::uint32_t>(record, 16);
        if (count > kMaxUserDashes)
            return 0;
        const bool inDots = (pen.style & kPenDashesInDots) != 0;
        // Dashes not given in dots are taken as points of 1/72 inch. The factor is a whole number:
        // at 600 dpi it is 600 / 72 = 8, so a dash of 3 becomes 24 dots. Negative lengths become
        // 0.
        const UINT scale = resolutionX_ / kPointsPerInch;
        for (std::uint32_t i = 0; i < count; ++i) {
            const int32_t value = std::max(0, zq::dspl::ReadAt<int32_t>(record, 20 + 4 * i));
            pen.userDashes.push_back(inDots ? static_cast<UINT>(value) : scale * static_cast<UINT>(value));
        }
    }
    attributes_.pen = std::move(pen);
    return 1;
}

INT RasterPageEngine::BeginPath(void* ctx, const void* record)
{
    if (ctx == nullptr || record == nullptr || !pageOpen_)
        return 0;
    const BYTE flags = zq::dspl::ReadAt<BYTE>(record, 1);
    if ((flags & kForgetFigure) != 0) {
        cache_.lastFigure = -1;
        cache_.clipKind = 0;
        cache_.havePoint = false;
    }
    // A path that was begun and never ended is thrown away, so the new one starts empty. While
    // pathDepth_ is above 0, figures are collected and not painted.
    if (pathDepth_ != 0 && !Call(kDiscardPath))
        return 0;
    ++pathDepth_;
    figurePoints_ = 0;
    return 1;
}

// A painted path is filled or stroked; any other becomes the clip.
INT RasterPageEngine::EndPath(void* ctx, const void* record)
{
    if (ctx == nullptr || record == nullptr || !pageOpen_)
        return 0;
    const BYTE flags = zq::dspl::ReadAt<BYTE>(record, 1);
    const UINT fillMode = (flags & kPathFillModeBit) == 0 ? kFillModeWinding : kFillModeAlternate;
    // The path counts as ended before it is painted or used as a clip, so figures sent after a
    // failure are painted at once again.
    pathDepth_ = 0;
    figurePoints_ = 0;
    if ((flags & (kOutputStroke | kOutputFill | kPaintWithBrush)) != 0)
        return PaintPath(flags, fillMode);
    // Older clip levels are popped first, so the path replaces the last clip instead of being
    // added to it. The order of clip and push is the one PushClipLevel relies on.
    return PopClipLevels() && ClipToCurrentPath(fillMode, kClipPath) && PushClipLevel() ? 1 : 0;
}

} // namespace zq::pngout
