#include "pngout/PngPageWriter.h"

#include "platform/FileApi.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

namespace {

constexpr BYTE kWhite = 255;
constexpr size_t kOutputPiece = 64 * 1024;
constexpr int kCompressionLevel = 1;
constexpr UINT kGreyRed = 77;
constexpr UINT kGreyGreen = 150;
constexpr UINT kGreyBlue = 29;

BYTE GreyOf(const BYTE* pixel)
{
    return static_cast<BYTE>((kGreyRed * pixel[0] + kGreyGreen * pixel[1] + kGreyBlue * pixel[2]) >> 8);
}

int ColourType(bool grey, bool alpha)
{
    if (grey) {
        return alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    }
    return alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
}

// A libpng error must fail the page, not end the process: leave through the
// jump buffer that every libpng call site of the writer has set.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnPngWarning(png_structp, png_const_charp) {}

bool IsWhite(const BYTE* pixel, BYTE grey, bool isGrey)
{
    return isGrey ? grey == kWhite : (pixel[0] & pixel[1] & pixel[2]) == kWhite;
}

// Converts one row of engine pixels; answers whether the row kept the page
// white. The white watch stops at the first non-white pixel of the page.
template <bool Grey, bool Alpha>
bool ConvertPixels(const BYTE* pixel, UINT count, BYTE* target, bool watchWhite)
{
    constexpr size_t kOut = (Grey ? 1 : 3) + (Alpha ? 1 : 0);
    for (UINT i = 0; i < count; ++i, pixel += 4, target += kOut) {
        BYTE grey = 0;
        if constexpr (Grey) {
            grey = GreyOf(pixel);
            target[0] = grey;
        } else {
            // Samples go out in PNG order (red, green, blue) directly, which
            // is what a blue-green-red row with libpng's BGR swap produces.
            target[0] = pixel[0];
            target[1] = pixel[1];
            target[2] = pixel[2];
        }
        if constexpr (Alpha) {
            target[kOut - 1] = pixel[3];
        }
        if (watchWhite && !IsWhite(pixel, grey, Grey)) {
            watchWhite = false;
        }
    }
    return watchWhite;
}

} // namespace

PngPageWriter::PngPageWriter(PngOutputCallback output, void* user) : output_(output), user_(user) {}

PngPageWriter::~PngPageWriter() { DestroyPngState(); }

BOOL PngPageWriter::WriteToFileHandle(void* user, const BYTE* data, size_t size)
{
    auto* handle = static_cast<HANDLE*>(user);
    if (handle == nullptr || *handle == nullptr || *handle == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    DWORD written = 0;
    return WriteFile(*handle, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

void PngPageWriter::OnPngData(png_structp png, png_bytep data, size_t size)
{
    auto* self = static_cast<PngPageWriter*>(png_get_io_ptr(png));
    self->pngBytes_ += size;
    if (self->pending_.size() + size > kOutputPiece && !self->FlushOutput()) {
        png_error(png, "page output failed");
    }
    if (size >= kOutputPiece) {
        if (self->output_ == nullptr || !self->output_(self->user_, data, size)) {
            self->outputFailed_ = true;
            png_error(png, "page output failed");
        }
        return;
    }
    self->pending_.insert(self->pending_.end(), data, data + size);
}

// A page whose bytes did not reach the page file is not a finished page.
bool PngPageWriter::FlushOutput()
{
    if (pending_.empty()) {
        return !outputFailed_;
    }
    if (output_ == nullptr || !output_(user_, pending_.data(), pending_.size())) {
        outputFailed_ = true;
    }
    pending_.clear();
    return !outputFailed_;
}

void PngPageWriter::DestroyPngState()
{
    if (png_ != nullptr) {
        png_destroy_write_struct(&png_, &info_);
    }
    png_ = nullptr;
    info_ = nullptr;
    FreeRowBuffers();
}

void PngPageWriter::FreeRowBuffers()
{
    std::vector<BYTE>().swap(rowBuffer_);
    std::vector<BYTE*>().swap(rowPointers_);
    std::vector<BYTE*>().swap(engineRows_);
    pending_.clear();
}

bool PngPageWriter::CreatePngState()
{
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnPngError, OnPngWarning);
    if (png_ == nullptr) {
        return false;
    }
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
        return false;
    }
    if (setjmp(png_jmpbuf(png_))) {
        return false;
    }
    png_set_write_fn(png_, this, &PngPageWriter::OnPngData, nullptr);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png_, kCompressionLevel);
    png_set_IHDR(png_, info_, width_, height_, 8, ColourType(grey_, alpha_), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png_, info_);
    // The header goes out at the page start, so a refusing output shows there.
    return FlushOutput();
}

INT PngPageWriter::BeginPngPage(BOOL grey, UINT width, UINT height, UINT cropOffset, BOOL blankCheck, BOOL alpha)
{
    DestroyPngState();
    if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) {
        return 0;
    }
    grey_ = grey != FALSE;
    alpha_ = alpha != FALSE;
    width_ = width;
    height_ = height;
    cropOffset_ = cropOffset;
    rowBytes_ = static_cast<size_t>(width) * (alpha_ ? 4 : 3);
    try {
        rowPointers_.resize(kRowsHeld);
        engineRows_.resize(kRowsHeld);
        pending_.reserve(kOutputPiece);
    } catch (const std::bad_alloc&) {
        FreeRowBuffers();
        return 0;
    }
    pngBytes_ = 0;
    outputFailed_ = false;
    if (!CreatePngState()) {
        DestroyPngState();
        return 0;
    }
    rowsDone_ = 0;
    blank_ = blankCheck ? TRUE : FALSE;
    return 1;
}

bool PngPageWriter::WriteHeldRows(UINT count) { return WriteRows(rowPointers_.data(), count); }

// Rows converted or made white are held in a buffer of kRowsHeld rows, made
// when first needed: a page whose engine rows all go to libpng as they are
// never needs it.
bool PngPageWriter::EnsureRowBuffer()
{
    if (!rowBuffer_.empty()) {
        return true;
    }
    try {
        rowBuffer_.assign(rowBytes_ * kRowsHeld, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (UINT i = 0; i < kRowsHeld; ++i) {
        rowPointers_[i] = rowBuffer_.data() + i * rowBytes_;
    }
    return true;
}

bool PngPageWriter::WriteRows(BYTE** rows, UINT count)
{
    if (setjmp(png_jmpbuf(png_))) {
        return false;
    }
    png_write_rows(png_, rows, count);
    return true;
}

bool PngPageWriter::WriteWhiteRowsUpTo(UINT renderedRow)
{
    UINT from = std::max(rowsDone_, cropOffset_);
    UINT to = std::min(renderedRow, ImageEnd());
    if (from < to) {
        if (!EnsureRowBuffer()) {
            return false;
        }
        UINT held = std::min(to - from, kRowsHeld);
        std::memset(rowBuffer_.data(), kWhite, rowBytes_ * held);
        while (from < to) {
            UINT count = std::min(to - from, kRowsHeld);
            if (!WriteHeldRows(count)) {
                return false;
            }
            from += count;
        }
    }
    rowsDone_ = std::max(rowsDone_, renderedRow);
    return true;
}

void PngPageWriter::ConvertRow(const BYTE* source, BYTE* target)
{
    const BYTE* pixel = source + static_cast<size_t>(cropOffset_) * 4;
    bool stillWhite = blank_ != FALSE;
    if (grey_) {
        stillWhite = alpha_ ? ConvertPixels<true, true>(pixel, width_, target, stillWhite)
                            : ConvertPixels<true, false>(pixel, width_, target, stillWhite);
    } else {
        stillWhite = alpha_ ? ConvertPixels<false, true>(pixel, width_, target, stillWhite)
                            : ConvertPixels<false, false>(pixel, width_, target, stillWhite);
    }
    if (!stillWhite) {
        blank_ = FALSE;
    }
}

void PngPageWriter::WatchWhite(const BYTE* pixel)
{
    for (UINT i = 0; i < width_ && blank_; ++i, pixel += 4) {
        if ((pixel[0] & pixel[1] & pixel[2]) != kWhite) {
            blank_ = FALSE;
        }
    }
}

// RGBA pages carry the engine's pixels as they are (red, green, blue and the
// attribute byte as alpha): libpng takes the rows where the band holds them.
bool PngPageWriter::WriteEngineRows(const RowSpan& span)
{
    const size_t crop = static_cast<size_t>(cropOffset_) * 4;
    UINT row = span.begin;
    while (row < span.end) {
        UINT count = std::min(span.end - row, kRowsHeld);
        for (UINT i = 0; i < count; ++i) {
            engineRows_[i] = const_cast<BYTE*>(span.rows + static_cast<size_t>(row + i - span.first) * span.stride) +
                             crop;
            if (blank_) {
                WatchWhite(engineRows_[i]);
            }
        }
        if (!WriteRows(engineRows_.data(), count)) {
            return false;
        }
        row += count;
    }
    return true;
}

bool PngPageWriter::WriteConvertedRows(const RowSpan& span)
{
    if (!grey_ && alpha_) {
        return WriteEngineRows(span);
    }
    if (!EnsureRowBuffer()) {
        return false;
    }
    UINT row = span.begin;
    while (row < span.end) {
        UINT count = std::min(span.end - row, kRowsHeld);
        for (UINT i = 0; i < count; ++i) {
            ConvertRow(span.rows + static_cast<size_t>(row + i - span.first) * span.stride, rowPointers_[i]);
        }
        if (!WriteHeldRows(count)) {
            return false;
        }
        row += count;
    }
    return true;
}

INT PngPageWriter::WriteBand(const BYTE* rows, size_t rowStride, const PngBandRect& band)
{
    if (rows == nullptr || png_ == nullptr || band.top < 0 || band.bottom < band.top) {
        return 0;
    }
    // Rows shorter than the cropped width would be read past their end.
    size_t neededBytes = (static_cast<size_t>(cropOffset_) + width_) * 4;
    if (rowStride < neededBytes || band.right < 0 || static_cast<UINT>(band.right) < cropOffset_ + width_) {
        return 0;
    }
    auto top = static_cast<UINT>(band.top);
    auto bottom = static_cast<UINT>(band.bottom);
    if (!WriteWhiteRowsUpTo(top)) {
        DestroyPngState();
        return 0;
    }
    // Rows already written (an overlapping band) are not written twice.
    RowSpan span{rows, rowStride, top, std::max({top, cropOffset_, rowsDone_}), std::min(bottom, ImageEnd())};
    if (span.begin < span.end && !WriteConvertedRows(span)) {
        DestroyPngState(); // libpng cannot go on after an error: the page is lost
        return 0;
    }
    rowsDone_ = std::max(rowsDone_, bottom);
    return 1;
}

bool PngPageWriter::FinishPng()
{
    if (setjmp(png_jmpbuf(png_))) {
        return false;
    }
    png_write_end(png_, info_);
    return true;
}

INT PngPageWriter::EndPngPage()
{
    if (png_ == nullptr) {
        return 0;
    }
    bool done = WriteWhiteRowsUpTo(ImageEnd()) && FinishPng() && FlushOutput();
    DestroyPngState();
    return done ? 1 : 0;
}
