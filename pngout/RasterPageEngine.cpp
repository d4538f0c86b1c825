#include "pngout/RasterPageEngine.h"

#include <cstring>
#include <iterator>

#include "platform/Ini.h"
#include "pngout/BlitRecords.h"
#include "pngout/DsplContext.h"
#include "pngout/UMRProcPNGDatZQAManager.h"

namespace zq::pngout {
namespace {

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
constexpr int kClipRectangle = 1;
constexpr int kClipReleased = 3;

constexpr BYTE kBrushSolid = 0;
constexpr BYTE kBrushNull = 1;
constexpr BYTE kRopCopyPattern = 0xF0;
constexpr BYTE kRopKeepDestination = 0xAA;
constexpr BYTE kRopBlack = 0x00;
constexpr BYTE kRopWhite = 0xFF;
constexpr UINT kFillModeAlternate = 0;

constexpr BYTE kOutputStroke = 1u << 2;
constexpr BYTE kOutputFill = 1u << 3;
constexpr BYTE kOutputWide = 1u << 7;
constexpr WORD kOutputRectangles = 6;
constexpr WORD kOutputPixel = 256;
constexpr BYTE kTextNoBackground = 1u << 4;

// Binary raster operations 1-16 in the engine's ternary form; 13 and unknown
// values copy the brush.
constexpr BYTE kRopByMix[17] = {0xF0, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

constexpr std::size_t kCtxRenderMarginWord = 1496;
constexpr WORD kNoRenderMargin = 256;
constexpr UINT kRenderMargin = 8;
constexpr std::size_t kCtxTurnedWord = 5300;
constexpr std::size_t kCtxPlainRender = 5416;
constexpr std::size_t kCtxDeviceByte = 2732;
constexpr std::size_t kCtxLineByte = 3668;
constexpr std::size_t kCtxBlankWord = 5056;
constexpr WORD kBlankCheckBit = 1u << 8;
constexpr UINT kDefaultPageMode = 0;
constexpr std::uint32_t kDocPrintModeOne = (1u << 11) | (1u << 22);
constexpr std::uint32_t kDocPrintModeTwo = 1u << 16;
constexpr UINT kPlainPageMode = 2;

constexpr DWORD kBaseFlags = 0x203F | 0x40000;
constexpr DWORD kPlainClear = 0x20080;
constexpr DWORD kPlainSet = 0x41400;
constexpr DWORD kDeviceSet = 0x80000;
constexpr DWORD kLineClear = 0x80;
constexpr DWORD kLineSet = 0x1000;

constexpr const char16_t* kEngineKeys[] = {u"IMMDPreviewModule", u"IMMDModule"};
constexpr DWORD kIniChars = 260;
constexpr const char16_t* kMissing = u"Error";

using BandCallback = WORD (*)(void*, UINT, BYTE*, UINT, void*, UINT);

#pragma pack(push, 1)
struct EngineConfiguration {
    BandCallback callback;
    void* renderContext;
    uint32_t four;
    uint32_t flags;
    uint16_t xResolution;
    BYTE reserved[80 - 2 * sizeof(void*) - 10];
};
struct EngineSize {
    uint32_t width;
    uint32_t height;
    uint32_t bandRows;
};
// A glyph mask (1 bit per dot) or an image, rows from the top, the leftmost
// dot in the high bits.
struct EngineImage {
    const BYTE* bits;
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerRow;
    uint32_t bitsPerDot;
};
#pragma pack(pop)
static_assert(sizeof(EngineConfiguration) == 80);
static_assert(sizeof(EngineSize) == 12);

bool IsPortrait(const void* ctx) { return ReadAt<WORD>(ctx, zq::dspl::kCtxOrientation) == 1; }

std::u16string EngineModuleName(const void* ctx) {
    WCHAR ini[kIniChars] = {};
    std::memcpy(ini, static_cast<const BYTE*>(ctx) + zq::dspl::kCtxDriverDataPath, sizeof(ini) - sizeof(WCHAR));
    for (const char16_t* key : kEngineKeys) {
        WCHAR value[kIniChars] = {};
        GetPrivateProfileStringW(u"CommonDrvInfo", key, kMissing, value, kIniChars, ini);
        if (value[0] != 0 && std::u16string(value) != kMissing) return value;
    }
    return {};
}

} // namespace

RasterPageEngine::RasterPageEngine() = default;

RasterPageEngine::~RasterPageEngine() { ReleaseDocument(); }

template <typename... Args>
bool RasterPageEngine::Call(WORD ordinal, Args... args) {
    if (!binding_ || instance_ == nullptr) return false;
    auto entry = binding_->EntryAs<WORD (*)(Args..., void*)>(ordinal);
    return entry != nullptr && entry(args..., instance_) == 0;
}

DWORD RasterPageEngine::ConfigurationFlags(const void* ctx) {
    DWORD flags = kBaseFlags;
    if (ReadAt<std::uint32_t>(ctx, kCtxPlainRender) != 0) {
        flags = (flags & ~kPlainClear) | kPlainSet;
    } else if (!zq::dspl::IsCategoryMode(ctx) && (ReadAt<BYTE>(ctx, kCtxDeviceByte) & 0x80) == 0) {
        flags |= kDeviceSet;
    }
    if (ReadAt<BYTE>(ctx, kCtxLineByte) & 1) flags = (flags & ~kLineClear) | kLineSet;
    return flags;
}

void RasterPageEngine::TakeGeometry(const void* ctx) {
    const auto x = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageWidth);
    const auto y = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageHeight);
    const bool portrait = IsPortrait(ctx);
    width_ = static_cast<UINT>(portrait ? x : y);
    height_ = static_cast<UINT>(portrait ? y : x);
    resolutionX_ = ReadAt<WORD>(ctx, zq::dspl::kCtxResolutionX);
    margin_ = ReadAt<WORD>(ctx, kCtxRenderMarginWord) == kNoRenderMargin ? 0 : kRenderMargin;
    stripCount_ = PlanStrips(width_, height_).stripCount;
}

INT RasterPageEngine::StartDoc(void* ctx) {
    if (ctx == nullptr) return 0;
    const auto x = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageWidth);
    const auto y = ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageHeight);
    if (x <= 0 || y <= 0) return 0;
    TakeGeometry(ctx);
    const std::u16string name = EngineModuleName(ctx);
    if (name.empty()) return 0;
    auto binding = std::make_unique<RasterEngineBinding>();
    if (!binding->LoadAndBind(name.c_str())) return 0;
    binding_ = std::move(binding);
    WritePrintMode(ctx);
    return 1;
}

// The core reads back the print mode the document's flags call for.
void RasterPageEngine::WritePrintMode(void* ctx) {
    const std::uint32_t flags = zq::dspl::ContextDocumentFlags(ctx);
    if ((flags & kDocPrintModeOne) != 0) {
        zq::dspl::WriteAt<WORD>(ctx, zq::dspl::kCtxPrintMode, 1);
    } else if ((flags & kDocPrintModeTwo) != 0) {
        zq::dspl::WriteAt<WORD>(ctx, zq::dspl::kCtxPrintMode, 2);
    }
}

bool RasterPageEngine::CreateInstance(const void* ctx) {
    auto create = binding_ ? binding_->EntryAs<void* (*)(const EngineConfiguration*, const EngineSize*)>(kCreate)
                           : nullptr;
    if (create == nullptr) return false;
    EngineConfiguration configuration{};
    configuration.callback = &RasterPageEngine::OnBand;
    configuration.renderContext = this;
    configuration.four = 4;
    configuration.flags = ConfigurationFlags(ctx);
    configuration.xResolution = resolutionX_;
    const EngineSize size{width_ + 2 * margin_, height_ + 2 * margin_, kBandRows};
    instance_ = create(&configuration, &size);
    return instance_ != nullptr;
}

INT RasterPageEngine::StartPage(void* ctx, HANDLE* pageFile, INT* bandHeight, INT* bandsPerStrip) {
    if (ctx == nullptr || pageFile == nullptr || bandHeight == nullptr || bandsPerStrip == nullptr || !binding_) {
        return 0;
    }
    if (instance_ == nullptr && !CreateInstance(ctx)) {
        // Without an instance the document cannot go on.
        binding_.reset();
        return 0;
    }
    const UINT pageMode = ReadAt<std::uint32_t>(ctx, kCtxPlainRender) != 0 ? kPlainPageMode : kDefaultPageMode;
    if (!Call(kStartPage, pageMode)) return 0;
    pageOpen_ = true;
    if (!Call(kPageStep, UINT{0})) return 0;
    const bool turned = (ReadAt<WORD>(ctx, kCtxTurnedWord) & 1) != 0;
    transform_ = MakePageTransform(IsPortrait(ctx), turned, static_cast<int32_t>(width_),
                                   static_cast<int32_t>(height_), static_cast<int32_t>(margin_));
    if (!Call(kSetTransform, static_cast<const int32_t*>(transform_.values.data()))) return 0;

    if (!writer_) writer_ = std::make_unique<PngPageWriter>(&PngPageWriter::WriteToFileHandle, pageFile);
    pageFile_ = pageFile;
    const bool category = zq::dspl::IsCategoryMode(ctx);
    const BOOL grey = CUMRProcPNGDatZQAManager::ColourStateOf(ctx) == CUMRProcPNGDatZQAManager::kColourMono;
    const BOOL blankCheck = !category && (ReadAt<WORD>(ctx, kCtxBlankWord) & kBlankCheckBit) != 0;
    const BOOL alpha = !category;
    if (!writer_->BeginPngPage(grey, width_, height_, margin_, blankCheck, alpha)) return 0;
    attributes_ = Attributes{};
    cache_ = EngineCache{};
    pathDepth_ = 0;
    originX_ = 0;
    originY_ = 0;
    clipLevels_ = 0;

    const PageRows rows = PlanPageRows(height_, margin_, stripCount_);
    stripRows_ = rows.stripRows;
    walker_.StartPage(transform_.code, ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageWidth),
                      ReadAt<std::int32_t>(ctx, zq::dspl::kCtxPageHeight), static_cast<int32_t>(margin_), stripRows_);
    *bandHeight = static_cast<INT>(kBandRows);
    *bandsPerStrip = static_cast<INT>(rows.bandsPerStrip);
    return static_cast<INT>(stripCount_);
}

INT RasterPageEngine::NextBand(void* ctx, void* bandRect, INT bands) {
    if (ctx == nullptr || bandRect == nullptr || bands < 0 || !pageOpen_) return 0;
    if (!PopClipLevels()) return 0;
    BandRect rect{};
    UINT bandCount = 0;
    const int result = walker_.Next(static_cast<UINT>(bands), &rect, &bandCount);
    std::memcpy(bandRect, &rect, sizeof(rect));
    if (!Call(kNextBand, bandCount)) return 0;
    cache_ = EngineCache{};
    pathDepth_ = 0;
    return result;
}

WORD RasterPageEngine::OnBand(void*, UINT bandIndex, BYTE* rows, UINT rowLengthCode, void* renderContext, UINT) {
    auto* self = static_cast<RasterPageEngine*>(renderContext);
    if (rows == nullptr || self == nullptr || !self->writer_) return 0;
    const LONG top = static_cast<LONG>(kBandRows * bandIndex);
    const PngBandRect band{0, top, static_cast<LONG>(self->width_ + 2 * self->margin_),
                           top + static_cast<LONG>(kBandRows)};
    const size_t stride = static_cast<size_t>((rowLengthCode >> 8) & 0xFFFF) * 4;
    return static_cast<WORD>(self->writer_->WriteBand(rows, stride, band) != 0 ? 1 : 0);
}

INT RasterPageEngine::EndPage(void* ctx, INT) {
    if (ctx == nullptr || !pageOpen_) return 0;
    const bool rendered = PopClipLevels() && Call(kEndPage);
    pageOpen_ = false;
    const WORD mix = attributes_.mix;
    attributes_ = Attributes{};
    attributes_.mix = mix;
    attributes_.foregroundOp = EngineRop(static_cast<BYTE>(mix & 0xFF));
    attributes_.backgroundOp = EngineRop(static_cast<BYTE>(mix >> 8));
    if (!rendered || !writer_) return 0;
    return writer_->EndPngPage();
}

bool RasterPageEngine::ReleaseInstance() {
    if (instance_ == nullptr) return true;
    if (!Call(kRelease)) return false;
    instance_ = nullptr;
    return true;
}

void RasterPageEngine::ReleaseDocument() {
    if (pageOpen_) Call(kAbortPage);
    pageOpen_ = false;
    ReleaseInstance();
    instance_ = nullptr;
    binding_.reset();
}

INT RasterPageEngine::EndDoc(void*) {
    if (!ReleaseInstance()) return 0;
    binding_.reset();
    return 1;
}

INT RasterPageEngine::AbortDoc(void* ctx) {
    if (pageOpen_) {
        if (!Call(kAbortPage)) return 0;
        pageOpen_ = false;
    }
    return EndDoc(ctx);
}

INT RasterPageEngine::ResetDevice(void* newCtx, void* oldCtx) {
    if (newCtx == nullptr || oldCtx == nullptr || !binding_) return 0;
    if (!ReleaseInstance()) return 0;
    TakeGeometry(newCtx);
    return 1;
}

BOOL RasterPageEngine::GetPngDataSize(DWORD* size) const {
    if (size == nullptr || !writer_) return FALSE;
    *size = static_cast<DWORD>(writer_->PngDataSize());
    return TRUE;
}

BOOL RasterPageEngine::IsPageBlank() const { return writer_ ? writer_->IsPageBlank() : FALSE; }

BYTE RasterPageEngine::EngineRop(BYTE mixByte) {
    return mixByte < std::size(kRopByMix) ? kRopByMix[mixByte] : kRopCopyPattern;
}

bool RasterPageEngine::SendColour(UINT index, DWORD colour, long long& cached) {
    if (cached == static_cast<long long>(colour)) return true;
    const BYTE rgb[3] = {static_cast<BYTE>(colour & 0xFF), static_cast<BYTE>((colour >> 8) & 0xFF),
                         static_cast<BYTE>((colour >> 16) & 0xFF)};
    if (!Call(kSetColour, static_cast<const BYTE*>(rgb), index)) return false;
    cached = colour;
    return true;
}

bool RasterPageEngine::SendRop(BYTE rop) {
    if (cache_.rop == rop) return true;
    if (!Call(kRasterOp, UINT{rop})) return false;
    cache_.rop = rop;
    return true;
}

// Only solid and null brushes are translated; hatched and pattern brushes
// fail rather than paint in a colour the document did not ask for.
RasterPageEngine::BrushSetup RasterPageEngine::SetUpBrush(bool opaque) {
    if (attributes_.brushKind == kBrushNull) return BrushSetup::NothingToFill;
    if (attributes_.brushKind != kBrushSolid) return BrushSetup::Failed;
    const int solid = opaque ? 1 : 0;
    if (cache_.brushSolid != solid) {
        if (!Call(kBrushPattern, static_cast<const void*>(nullptr), UINT(solid))) return BrushSetup::Failed;
        cache_.brushSolid = solid;
    }
    if (!SendColour(0, attributes_.brushColour, cache_.colour0)) return BrushSetup::Failed;
    if (opaque && !SendColour(1, attributes_.brushBackground, cache_.colour1)) return BrushSetup::Failed;
    return BrushSetup::Ready;
}

bool RasterPageEngine::FillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, BYTE rop) {
    return Call(kRectangle, left, top, right - left, bottom - top) && SendRop(rop) &&
           Call(kFillPath, kFillModeAlternate);
}

INT RasterPageEngine::OutputRectangles(BYTE flags, UINT count, const void* points) {
    // Stroked outlines and rectangles inside an open path are not translated.
    if ((flags & kOutputStroke) != 0 || pathDepth_ != 0) return 0;
    if ((flags & kOutputFill) == 0) return Call(kDiscardPath) ? 1 : 0;
    const bool wide = (flags & kOutputWide) != 0;
    auto coordinate = [&](UINT i) -> int32_t {
        const auto* bytes = static_cast<const BYTE*>(points);
        if (wide) return zq::dspl::ReadAt<int32_t>(bytes, i * sizeof(int32_t));
        return zq::dspl::ReadAt<int16_t>(bytes, i * sizeof(int16_t));
    };
    const BrushSetup brush = SetUpBrush(attributes_.foregroundOp == attributes_.backgroundOp);
    if (brush == BrushSetup::Failed) return 0;
    if (brush == BrushSetup::NothingToFill) return Call(kDiscardPath) ? 1 : 0;
    for (UINT rect = 0; rect + 1 < count; rect += 2) {
        const int32_t left = coordinate(rect * 2), top = coordinate(rect * 2 + 1);
        const int32_t right = coordinate(rect * 2 + 2), bottom = coordinate(rect * 2 + 3);
        if (right < left || bottom < top) continue;
        // A zero-width or zero-height rectangle is a line, which needs a pen.
        if (right == left || bottom == top) return 0;
        if (!FillRectangle(left, top, right, bottom, attributes_.foregroundOp)) return 0;
    }
    return 1;
}

INT RasterPageEngine::Output(void* ctx, const void* command, const void* points) {
    if (ctx == nullptr || command == nullptr || !pageOpen_) return 0;
    const BYTE flags = zq::dspl::ReadAt<BYTE>(command, 1);
    const WORD kind = zq::dspl::ReadAt<WORD>(command, 2);
    const DWORD count = zq::dspl::ReadAt<DWORD>(command, 4);
    if (points == nullptr && (count != 0 || kind == kOutputPixel)) return 0;
    if (kind == kOutputRectangles) return OutputRectangles(flags, count, points);
    if (kind == kOutputPixel) return OutputPixel(flags, points);
    return 0;  // other figures are not translated
}

INT RasterPageEngine::OutputPixel(BYTE flags, const void* points) {
    if (pathDepth_ != 0) return 0;
    const bool wide = (flags & kOutputWide) != 0;
    const auto* bytes = static_cast<const BYTE*>(points);
    const int32_t x = wide ? zq::dspl::ReadAt<int32_t>(bytes, 0) : zq::dspl::ReadAt<int16_t>(bytes, 0);
    const int32_t y = wide ? zq::dspl::ReadAt<int32_t>(bytes, 4) : zq::dspl::ReadAt<int16_t>(bytes, 2);
    const BYTE* rgb = bytes + (wide ? 8 : 4);
    const DWORD colour = DWORD{rgb[0]} | (DWORD{rgb[1]} << 8) | (DWORD{rgb[2]} << 16);
    return SendColour(0, colour, cache_.colour0) && SendRop(attributes_.foregroundOp) && Call(kSetPixel, x, y) ? 1 : 0;
}

bool RasterPageEngine::ResetNonSolidBrush() {
    if (cache_.brushSolid == 1) return true;
    if (!Call(kBrushPattern, static_cast<const void*>(nullptr), UINT{1})) return false;
    cache_.brushSolid = 1;
    return true;
}

INT RasterPageEngine::FillTextBackground(int32_t left, int32_t top, int32_t right, int32_t bottom, DWORD colour) {
    if (right <= left || bottom <= top) return 1;
    return ResetNonSolidBrush() && SendColour(0, colour, cache_.colour0) &&
                   FillRectangle(left, top, right, bottom, kRopCopyPattern)
               ? 1
               : 0;
}

INT RasterPageEngine::DrawGlyphMask(bool empty, int32_t x, int32_t y, DWORD byteSize, DWORD width, DWORD height,
                                    const BYTE* bits) {
    if (!ResetNonSolidBrush() || !SendColour(0, attributes_.textColour, cache_.colour0)) return 0;
    if (empty || width == 0 || height == 0) return 1;
    const DWORD bytesPerRow = byteSize / height;
    // A mask whose rows are shorter than its width would be read past its end.
    if (bytesPerRow == 0 || static_cast<unsigned long long>(bytesPerRow) * 8 < width) return 0;
    const EngineImage glyph{bits, width, height, bytesPerRow, 1};
    return Call(kGlyphMask, static_cast<const EngineImage*>(&glyph), x, y, UINT{0}) ? 1 : 0;
}

INT RasterPageEngine::DrawGlyphBmp32(void* ctx, const void* position, const void* glyph) {
    if (ctx == nullptr || position == nullptr || glyph == nullptr || !pageOpen_) return 0;
    return DrawGlyphMask(zq::dspl::ReadAt<DWORD>(glyph, 0) != 0, zq::dspl::ReadAt<int32_t>(position, 8),
                         zq::dspl::ReadAt<int32_t>(position, 12), zq::dspl::ReadAt<DWORD>(glyph, 4),
                         zq::dspl::ReadAt<DWORD>(glyph, 8), zq::dspl::ReadAt<DWORD>(glyph, 12),
                         static_cast<const BYTE*>(glyph) + 16);
}

INT RasterPageEngine::DrawGlyphBmp16(void* ctx, const void* position, const void* glyph) {
    if (ctx == nullptr || position == nullptr || glyph == nullptr || !pageOpen_) return 0;
    return DrawGlyphMask(zq::dspl::ReadAt<WORD>(glyph, 0) != 0, zq::dspl::ReadAt<int16_t>(position, 4),
                         zq::dspl::ReadAt<int16_t>(position, 6), zq::dspl::ReadAt<WORD>(glyph, 2),
                         zq::dspl::ReadAt<WORD>(glyph, 4), zq::dspl::ReadAt<WORD>(glyph, 6),
                         static_cast<const BYTE*>(glyph) + 8);
}

// The glyphs of a text run arrive separately; here only its background.
INT RasterPageEngine::TextOut32(void* ctx, const void* text, INT, const void* rect, INT) {
    if (ctx == nullptr || text == nullptr || !pageOpen_) return 0;
    if ((zq::dspl::ReadAt<BYTE>(text, 1) & kTextNoBackground) != 0) return 1;
    if (rect == nullptr) return 0;
    return FillTextBackground(zq::dspl::ReadAt<int32_t>(rect, 0), zq::dspl::ReadAt<int32_t>(rect, 4),
                              zq::dspl::ReadAt<int32_t>(rect, 8), zq::dspl::ReadAt<int32_t>(rect, 12),
                              zq::dspl::ReadAt<DWORD>(rect, 16));
}

INT RasterPageEngine::TextOut16(void* ctx, const void* text, INT, const void* rect, INT) {
    if (ctx == nullptr || text == nullptr || !pageOpen_) return 0;
    if ((zq::dspl::ReadAt<BYTE>(text, 1) & kTextNoBackground) != 0) return 1;
    if (rect == nullptr) return 0;
    return FillTextBackground(zq::dspl::ReadAt<int16_t>(rect, 0), zq::dspl::ReadAt<int16_t>(rect, 2),
                              zq::dspl::ReadAt<int16_t>(rect, 4), zq::dspl::ReadAt<int16_t>(rect, 6),
                              zq::dspl::ReadAt<DWORD>(rect, 8));
}

INT RasterPageEngine::BitBlt32(void* ctx, const void* blit, const void* source, const void* rect, INT, INT) {
    if (ctx == nullptr || blit == nullptr || !pageOpen_) return 0;
    const auto record = zq::dspl::ReadAt<BlitRecord32>(blit, 0);
    if (source == nullptr) return FillBlock(record);
    if (rect == nullptr) return 0;
    const SourceBitmap bitmap = SourceBitmap::From32(source);
    return DrawSource(record, bitmap, zq::dspl::ReadAt<SourceRect32>(rect, 0));
}

INT RasterPageEngine::BitBlt16(void* ctx, const void* blit, const void* source, const void* rect, INT, INT) {
    if (ctx == nullptr || blit == nullptr || !pageOpen_) return 0;
    const auto narrow = zq::dspl::ReadAt<BlitRecord16>(blit, 0);
    BlitRecord32 record{};
    record.rop = narrow.rop;
    record.secondRop = narrow.secondRop;
    record.left = narrow.left;
    record.top = narrow.top;
    record.right = narrow.right;
    record.bottom = narrow.bottom;
    if (source == nullptr) return FillBlock(record);
    if (rect == nullptr) return 0;
    const auto r = zq::dspl::ReadAt<SourceRect16>(rect, 0);
    return DrawSource(record, SourceBitmap::From16(source), SourceRect32{r.left, r.top, r.right, r.bottom});
}

INT RasterPageEngine::FillBlock(const BlitRecord32& record) {
    const bool opaque = record.secondRop != kRopKeepDestination;
    const bool usesBrush = record.rop != kRopBlack && record.rop != kRopWhite;
    const BrushSetup brush = usesBrush ? SetUpBrush(opaque) : BrushSetup::Ready;
    if (brush == BrushSetup::Failed) return 0;
    if (brush == BrushSetup::NothingToFill || record.right <= record.left || record.bottom <= record.top) return 1;
    return FillRectangle(record.left, record.top, record.right, record.bottom, record.rop) ? 1 : 0;
}

// The source rectangle is cut out of the bitmap into an image of its own and
// drawn over the destination rectangle; the brush stays the pattern of the
// raster operation.
INT RasterPageEngine::DrawSource(const BlitRecord32& record, const SourceBitmap& bitmap, const SourceRect32& rect) {
    if (SetUpBrush(record.secondRop != kRopKeepDestination) == BrushSetup::Failed) return 0;
    if (record.right <= record.left || record.bottom <= record.top || rect.right == rect.left ||
        rect.bottom == rect.top) {
        return 1;
    }
    BlitImage image;
    if (!bitmap.Extract(rect, &image)) return 0;
    if (image.tableEntries != 0 && !Call(kColourTable, image.tableEntries, static_cast<const BYTE*>(image.colourTable.data()))) {
        return 0;
    }
    if (!SendRop(record.rop)) return 0;
    const EngineImage engineImage{image.pixels.data(), image.width, image.height, image.stride, image.bitsPerDot};
    return Call(kDrawImage, static_cast<const EngineImage*>(&engineImage), record.left, record.top,
                record.right - record.left, record.bottom - record.top)
               ? 1
               : 0;
}

// The core gives the origin in page coordinates; the engine moves by the
// difference in its own, scaled when the table carries a scale factor.
INT RasterPageEngine::SetOrigin(void* ctx, const void* record) {
    if (ctx == nullptr || record == nullptr || !pageOpen_) return 0;
    const int32_t x = zq::dspl::ReadAt<int32_t>(record, 0);
    const int32_t y = zq::dspl::ReadAt<int32_t>(record, 4);
    const auto& t = transform_.values;
    const int32_t dx = t[0] * x + t[2] * y - originX_;
    const int32_t dy = t[1] * x + t[3] * y - originY_;
    float scale = 0.0f;
    if (const void* table = zq::dspl::ContextEntryTable(ctx)) scale = zq::dspl::ReadAt<float>(table, zq::dspl::kTableOriginScale);
    const int32_t sentX = scale != 0.0f ? static_cast<int32_t>(static_cast<float>(dx) * scale) : dx;
    const int32_t sentY = scale != 0.0f ? static_cast<int32_t>(static_cast<float>(dy) * scale) : dy;
    if (!Call(kMoveOrigin, sentX, sentY)) return 0;
    originX_ += dx;
    originY_ += dy;
    attributes_ = Attributes{};
    cache_ = EngineCache{};
    return 1;
}

bool RasterPageEngine::PopClipLevels() {
    for (; clipLevels_ > 0; --clipLevels_) {
        if (!Call(kPopClip)) return false;
    }
    return true;
}

// A rectangle clip is set on a level of its own, so that releasing it gives
// back the unclipped page.
INT RasterPageEngine::SetClip(void* ctx, const void* record) {
    if (ctx == nullptr || record == nullptr || !pageOpen_) return 0;
    const BYTE flags = zq::dspl::ReadAt<BYTE>(record, 1);
    if ((flags & kClipSet) == 0) {
        if (clipLevels_ == 0) return 1;
        if (!Call(kPopClip)) return 0;
        --clipLevels_;
        cache_.clipKind = kClipReleased;
        return 1;
    }
    std::array<int32_t, 4> clip{};
    for (std::size_t i = 0; i < clip.size(); ++i) {
        clip[i] = (flags & kClipWide) != 0 ? zq::dspl::ReadAt<int32_t>(record, 4 + 4 * i)
                                           : zq::dspl::ReadAt<int16_t>(record, 4 + 2 * i);
    }
    if (clip == std::array<int32_t, 4>{}) return 1;
    if (cache_.clipKind == kClipRectangle && clip == cache_.clip) return 1;
    // Degenerate clips (a line or a point) are not translated.
    if (clip[2] <= clip[0] || clip[3] <= clip[1]) return 0;
    if (!PopClipLevels() || !Call(kPushClip)) return 0;
    ++clipLevels_;
    if (!Call(kRectangle, clip[0], clip[1], clip[2] - clip[0], clip[3] - clip[1]) ||
        !Call(kClipToPath, UINT{0}, UINT{0})) {
        return 0;
    }
    cache_.clipKind = kClipRectangle;
    cache_.clip = clip;
    return 1;
}

INT RasterPageEngine::SetBrush(void* ctx, const void* record) {
    if (ctx == nullptr || record == nullptr) return 0;
    attributes_.brushKind = zq::dspl::ReadAt<BYTE>(record, 2);
    attributes_.hatch = zq::dspl::ReadAt<BYTE>(record, 3);
    attributes_.brushColour = zq::dspl::ReadAt<DWORD>(record, 4);
    attributes_.brushBackground = zq::dspl::ReadAt<DWORD>(record, 8);
    return 1;
}

INT RasterPageEngine::SetTextColor(void* ctx, const void* record) {
    if (ctx == nullptr || record == nullptr) return 0;
    const auto* bytes = static_cast<const BYTE*>(record);
    attributes_.textColour = DWORD{bytes[1]} | (DWORD{bytes[2]} << 8) | (DWORD{bytes[3]} << 16);
    return 1;
}

INT RasterPageEngine::SetRop2Mix(void* ctx, const void* record) {
    if (ctx == nullptr || record == nullptr) return 0;
    attributes_.mix = zq::dspl::ReadAt<WORD>(record, 2);
    attributes_.foregroundOp = EngineRop(static_cast<BYTE>(attributes_.mix & 0xFF));
    attributes_.backgroundOp = EngineRop(static_cast<BYTE>(attributes_.mix >> 8));
    return 1;
}

// The remaining primitives are not translated for the engine yet: each answers
// 0 so that the core never takes a primitive as drawn when nothing was drawn.
INT RasterPageEngine::BeginPath(void*, const void*) { return 0; }
INT RasterPageEngine::EndPath(void*, const void*) { return 0; }
INT RasterPageEngine::SetPen(void*, const void*) { return 0; }

} // namespace zq::pngout
