#pragma once
// Holds a whole rendered page (32-bit pixels: red, green, blue, attribute) so
// that barcode areas can be found before the page's PNG is written.

#include "platform/WinTypes.h"

#include <cstddef>
#include <vector>

class PageImageBuffer {
public:
    // Room for bandCount bands of bandRows rows of width pixels; false when
    // the memory cannot be had.
    bool Allocate(UINT width, UINT bandRows, UINT bandCount);
    // Copies rowCount rows (stride: the buffer's row bytes) to rendered row
    // firstRow; rows that would pass the end of the buffer are dropped.
    bool StoreBand(const BYTE* rows, UINT rowCount, UINT firstRow);
    // The start of the page and the bytes stored so far.
    BYTE* GetImage(size_t* bytesStored);
    void Clear();

    bool Valid() const { return valid_; }
    size_t RowBytes() const { return rowBytes_; }
    UINT Width() const { return width_; }
    UINT RowsHeld() const { return rowBytes_ == 0 ? 0 : static_cast<UINT>(pixels_.size() / rowBytes_); }

private:
    std::vector<BYTE> pixels_;
    size_t rowBytes_ = 0;
    size_t writePos_ = 0;
    UINT width_ = 0;
    bool valid_ = false;
};
