/*
 * Fills a stamp record from raw bytes; what a short or null source does not cover keeps its old
 * value, except version and size.
 */
#include "stamp/StampSet.h"

#include <algorithm>
#include <cstring>

namespace Stamp {

int StoreStampSet(SStampSet* destination, const void* source, std::size_t sourceSize)
{
    if (!destination)
        return 0;
    if (source)
        std::memcpy(destination, source, std::min<std::size_t>(sourceSize, kStampSetSize));
    destination->version = kStampSetVersion;
    destination->size = kStampSetSize;
    return 1;
}

} // namespace Stamp
