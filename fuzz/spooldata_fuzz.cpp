// Feeds a job record stream to the record parser in pieces whose sizes come
// from the input itself, taking records the way the port's WritePort does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "portmon/SpoolDataConverter.h"

namespace {

using namespace zq::jobrecords;

// Reads every byte of a view, so that a view resting past its bytes is caught.
void Touch(const void* view, std::size_t bytes)
{
    volatile std::uint8_t sum = 0;
    const auto* p = static_cast<const std::uint8_t*>(view);
    for (std::size_t i = 0; i < bytes; ++i)
        sum = sum + p[i];
}

struct Reader {
    _PrintDataBuffer storage{};
    Zqcp::CPrintDataBuffer carry{&storage};
    Zqcp::CSpoolDataConverter converter;
    bool inPng = false;
    std::uint32_t pngLeft = 0;

    // One WritePort call: answers the bytes taken, or 0 when the stream is refused.
    std::size_t Take(const std::uint8_t* data, std::size_t count)
    {
        if (inPng) {
            const std::size_t taken = std::min<std::size_t>(count, pngLeft);
            pngLeft -= static_cast<std::uint32_t>(taken);
            inPng = pngLeft > 0;
            return taken;
        }
        const _SDataHeader* header = nullptr;
        const std::size_t held = carry.GetBufferSize();
        switch (converter.GetDataHeader(data, static_cast<DWORD>(count), header, carry)) {
        case Zqcp::SPOOL_DATA_CONVERT_MORE_DATA: return count;
        case Zqcp::SPOOL_DATA_CONVERT_INVALID: return 0;
        case Zqcp::SPOOL_DATA_CONVERT_SUCCEEDED: break;
        }
        const std::uint8_t* payload = (held ? carry.GetBuffer() : data) + kHeaderSize;
        const std::size_t available = (held ? carry.GetBufferSize() : count) - kHeaderSize;
        std::size_t taken = header->size;
        const int size = static_cast<int>(header->size);
        const _SStartJob* job = nullptr;
        const _SStartPage* page = nullptr;
        const _SResetJob* reset = nullptr;
        switch (header->dataType) {
        case kStartJob:
            if (converter.GetStartJob(payload, static_cast<DWORD>(available), size, job))
                Touch(job, sizeof(*job));
            break;
        case kStartPage:
            if (converter.GetStartPage(payload, static_cast<DWORD>(available), size, page))
                Touch(page, sizeof(*page));
            break;
        case kResetJob:
            if (converter.GetResetJob(payload, static_cast<DWORD>(available), size, reset))
                Touch(reset, sizeof(*reset));
            break;
        case kPngData:
            taken = std::min<std::size_t>(available, header->size);
            pngLeft = header->size - static_cast<std::uint32_t>(taken);
            inPng = pngLeft > 0;
            break;
        default: break;
        }
        const std::size_t written = kHeaderSize - held + taken;
        carry.Clear();
        return written;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes seed the piece sizes; the rest is the stream.
    std::uint32_t seed = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
    Reader reader;
    std::size_t offset = 0;
    while (offset < size) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>(size - offset, 1 + (seed >> 16) % 4096);
        std::vector<std::uint8_t> buffer(data + offset, data + offset + piece);
        const std::size_t taken = reader.Take(buffer.data(), buffer.size());
        if (taken == 0 || taken > piece)
            break;
        offset += taken;
    }
    return 0;
}
