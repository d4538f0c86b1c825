// The carry of a record that a WritePort buffer cut off, and the non-owning
// wrapper the pipeline reads and fills it through.
#pragma once

#include <cstdint>

#include "formats/JobRecords.h"
#include "platform/WinTypes.h"

// Large enough for the longest record that is not PNG data (a StartJob with its
// header), so that every cut record other than PNG data is kept whole.
inline constexpr DWORD kPrintDataBufferCapacity = zq::jobrecords::kHeaderSize + zq::jobrecords::kStartJobSize;

struct _PrintDataBuffer {
    DWORD size = 0;
    BYTE data[kPrintDataBufferCapacity] = {};
};

namespace Zqcp {

class ZQ_EXPORT CPrintDataBuffer {
public:
    explicit CPrintDataBuffer(_PrintDataBuffer* buffer);
    // Appends as much of the data as fits; the rest is dropped.
    void Add(const BYTE* data, DWORD count);
    // Replaces the held bytes; data that does not fit is refused whole.
    void Set(const BYTE* data, DWORD count);
    void Clear();
    BYTE* GetBuffer() const;
    DWORD GetBufferSize() const;
    bool IsEmpty() const;

private:
    _PrintDataBuffer* buffer_;
};

} // namespace Zqcp
