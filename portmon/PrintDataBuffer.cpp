/*
 * Keeps the start of a cut record in a caller's fixed-size block, with `size` never passing the
 * capacity; a null block acts as an empty carry.
 */
#include "portmon/PrintDataBuffer.h"

#include <algorithm>
#include <cstring>

namespace Zqcp {

CPrintDataBuffer::CPrintDataBuffer(_PrintDataBuffer* buffer) : buffer_(buffer) {}

void CPrintDataBuffer::Add(const BYTE* data, DWORD count)
{
    if (!data || !buffer_)
        return;
    const DWORD room = kPrintDataBufferCapacity - buffer_->size;
    // With 10 bytes of room and 25 offered, 10 are taken; the caller learns this only from
    // GetBufferSize.
    const DWORD taken = std::min(count, room);
    std::memcpy(buffer_->data + buffer_->size, data, taken);
    buffer_->size += taken;
}

void CPrintDataBuffer::Set(const BYTE* data, DWORD count)
{
    if (!data || !buffer_ || count > kPrintDataBufferCapacity)
        return;
    // memmove, since the data may lie inside the held bytes.
    std::memmove(buffer_->data, data, count);
    buffer_->size = count;
}

void CPrintDataBuffer::Clear()
{
    if (buffer_)
        buffer_->size = 0;
}

BYTE* CPrintDataBuffer::GetBuffer() const { return buffer_ ? buffer_->data : nullptr; }
DWORD CPrintDataBuffer::GetBufferSize() const { return buffer_ ? buffer_->size : 0; }
bool CPrintDataBuffer::IsEmpty() const { return GetBufferSize() == 0; }

} // namespace Zqcp
