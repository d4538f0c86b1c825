/*
 * Keeps one rendered page as a single block of rows that starts out white. Allocate must succeed
 * before StoreBand accepts anything; bands then move one write position forward, and Clear whitens
 * the page and rewinds it for reuse.
 */
#include "pngout/PageImageBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr BYTE kWhitePixel[4] = {255, 255, 255, 0};

void FillWhite(std::vector<BYTE>& pixels)
{
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        std::memcpy(&pixels[i], kWhitePixel, 4);
    }
}

} // namespace

bool PageImageBuffer::Allocate(UINT width, UINT bandRows, UINT bandCount)
{
    valid_ = false;
    rowBytes_ = static_cast<size_t>(width) * 4;
    width_ = width;
    size_t total = rowBytes_ * bandRows * bandCount;
    try {
        pixels_.assign(total, 0);
    } catch (const std::bad_alloc&) {
        pixels_.clear();
        return false;
    }
    FillWhite(pixels_);
    writePos_ = 0;
    // A zero width, row count or band count gives an empty buffer, which is reported as failure.
    valid_ = total != 0;
    return valid_;
}

bool PageImageBuffer::StoreBand(const BYTE* rows, UINT rowCount, UINT firstRow)
{
    if (!valid_ || rows == nullptr) {
        return false;
    }
    size_t bandStart = static_cast<size_t>(firstRow) * rowBytes_;
    // Rows skipped before this band stay white. The cap keeps the subtraction below from wrapping,
    // so a band wholly past the end copies 0 bytes.
    if (bandStart > writePos_) {
        writePos_ = std::min(bandStart, pixels_.size());
    }
    size_t bytes = std::min(static_cast<size_t>(rowCount) * rowBytes_, pixels_.size() - writePos_);
    std::memcpy(pixels_.data() + writePos_, rows, bytes);
    writePos_ += bytes;
    return true;
}

BYTE* PageImageBuffer::GetImage(size_t* bytesStored)
{
    if (bytesStored != nullptr) {
        *bytesStored = writePos_;
    }
    return valid_ ? pixels_.data() : nullptr;
}

void PageImageBuffer::Clear()
{
    FillWhite(pixels_);
    writePos_ = 0;
}
