#include "ddi/FunctionCapNupCommon.h"

#include <algorithm>
#include <array>

namespace DDI {

namespace {

constexpr std::array<DWORD, 7> kPagesPerSheet = {1, 2, 4, 6, 8, 9, 16};

} // namespace

int CFunctionCapNupCommon::GetNupList(DWORD* count, DWORD* entries)
{
    if (!IsReady() || !count)
        return 0;
    *count = 0;
    if (!IsFunctionAvailable())
        return 1;
    std::vector<DWORD> shown;
    TakeElements(kSelectNotHidden, shown);
    // A caller sizes its buffer by the count: the count never exceeds the
    // entries that can be written.
    const std::size_t written = std::min(shown.size(), kPagesPerSheet.size());
    *count = static_cast<DWORD>(written);
    if (entries)
        std::copy_n(kPagesPerSheet.begin(), written, entries);
    return 1;
}

} // namespace DDI
