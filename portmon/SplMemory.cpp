/*
 * Allocates and frees blocks of the global heap; the string functions sit on top of the block
 * functions, so both kinds are released the same way.
 */
#include "portmon/SplMemory.h"

#include <cstring>

#include "platform/Memory.h"
#include "platform/WideString.h"
#include "portmon/Log.h"

namespace {
constexpr char16_t kLogTag[] = u"mem";
} // namespace

LPVOID AllocSplMem(DWORD size)
{
    ZQCP_TRACE_SCOPE(u"AllocSplMem");
    // GMEM_FIXED makes the handle the address itself, so no locking is needed and GlobalFree takes
    // the pointer.
    LPVOID block = GlobalAlloc(GMEM_FIXED, size);
    if (!block) {
        ZQCP_LOG(LOG_ERROR, u"::GlobalAlloc() failed.");
        return nullptr;
    }
    std::memset(block, 0, size);
    return block;
}

LPWSTR AllocSplStr(LPCWSTR text)
{
    ZQCP_TRACE_SCOPE(u"AllocSplStr");
    if (!text) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return nullptr;
    }
    const std::size_t bytes = (zq::WideLength(text) + 1) * sizeof(char16_t);
    auto* copy = static_cast<LPWSTR>(AllocSplMem(static_cast<DWORD>(bytes)));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

BOOL FreeSplMem(LPVOID block)
{
    ZQCP_TRACE_SCOPE(u"FreeSplMem");
    // GlobalFree answers null on success.
    return !block || GlobalFree(block) == nullptr ? TRUE : FALSE;
}

BOOL FreeSplStr(LPWSTR text)
{
    ZQCP_TRACE_SCOPE(u"FreeSplStr");
    return FreeSplMem(text);
}
