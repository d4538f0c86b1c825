// The two-call size protocol of the platform's queries: a first call with no
// buffer answers the size needed, a second fills a buffer of that size.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/WinTypes.h"

namespace zq {

// `query(buffer, size, &needed)` asked for its size and then filled into
// `buffer`; false when the size is below `minimum` (nothing to read) or the
// second call fails.
template <class Query>
bool QueryBuffer(Query query, std::size_t minimum, std::vector<BYTE>& buffer)
{
    DWORD needed = 0;
    query(nullptr, 0, &needed);
    if (needed < minimum)
        return false;
    buffer.assign(needed, 0);
    return query(buffer.data(), needed, &needed) != FALSE;
}

} // namespace zq
