/*
 * Converts in two passes, first measuring and then filling a buffer of that size.
 */
#include "ui/framework/UniCharFromMultiByte.h"

#include <new>

#include "platform/WideString.h"

namespace UIProc {

LPCWSTR CUniCharFromMultiByte::Convert(LPCSTR narrow)
{
    wide_.reset();
    // Length -1 makes the measured count include the terminator.
    const int needed = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
    if (needed <= 0)
        return nullptr;
    wide_.reset(new (std::nothrow) WCHAR[static_cast<std::size_t>(needed) + 1]());
    if (!wide_)
        return nullptr;
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide_.get(), needed);
    return wide_.get();
}

} // namespace UIProc
