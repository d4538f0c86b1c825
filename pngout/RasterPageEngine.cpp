#include "pngout/RasterPageEngine.h"

#include <cstring>

#include "platform/Ini.h"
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
    return 1;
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
    BandRect rect{};
    UINT bandCount = 0;
    const int result = walker_.Next(static_cast<UINT>(bands), &rect, &bandCount);
    std::memcpy(bandRect, &rect, sizeof(rect));
    if (!Call(kNextBand, bandCount)) return 0;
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
    const bool rendered = Call(kEndPage);
    pageOpen_ = false;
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

// Drawing primitives are not translated for the engine yet: each answers 0 so
// that the core never takes a primitive as drawn when nothing was drawn.
INT RasterPageEngine::BeginPath(void*, const void*) { return 0; }
INT RasterPageEngine::EndPath(void*, const void*) { return 0; }
INT RasterPageEngine::TextOut16(void*, const void*, INT, const void*, INT) { return 0; }
INT RasterPageEngine::TextOut32(void*, const void*, INT, const void*, INT) { return 0; }
INT RasterPageEngine::DrawGlyphBmp16(void*, const void*, const void*) { return 0; }
INT RasterPageEngine::DrawGlyphBmp32(void*, const void*, const void*) { return 0; }
INT RasterPageEngine::Output(void*, const void*, const void*) { return 0; }
INT RasterPageEngine::BitBlt16(void*, const void*, const void*, const void*, INT, INT) { return 0; }
INT RasterPageEngine::BitBlt32(void*, const void*, const void*, const void*, INT, INT) { return 0; }
INT RasterPageEngine::SetOrigin(void*, const void*) { return 0; }
INT RasterPageEngine::SetClip(void*, const void*) { return 0; }
INT RasterPageEngine::SetPen(void*, const void*) { return 0; }
INT RasterPageEngine::SetBrush(void*, const void*) { return 0; }
INT RasterPageEngine::SetTextColor(void*, const void*) { return 0; }
INT RasterPageEngine::SetRop2Mix(void*, const void*) { return 0; }

} // namespace zq::pngout
