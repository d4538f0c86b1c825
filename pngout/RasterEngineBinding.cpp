/*
 * Turns a fixed table of export ordinals into entry points of a loaded library and hands them out
 * by ordinal. LoadAndBind fills entries_ in the order of kOrdinals, and Entry finds an ordinal's
 * place in that table and reads the same place in entries_, so both arrays must keep one order.
 * Entries can be used only between a successful LoadAndBind and Free.
 */
#include "pngout/RasterEngineBinding.h"

#include "platform/Module.h"

#include <algorithm>

namespace {

struct Range {
    WORD first, last;
};
constexpr Range kRanges[] = {{1000, 1001}, {1100, 1108}, {1110, 1111}, {1200, 1218}, {1300, 1313}, {1318, 1318},
                             {1400, 1402}, {1500, 1504}, {1600, 1602}, {1700, 1704}, {1800, 1804}};

constexpr std::array<WORD, RasterEngineBinding::kEntryCount> BuildOrdinals()
{
    // The ranges must add up to kEntryCount: 2 + 9 + 2 + 19 + 14 + 1 + 3 + 5 + 3 + 5 + 5 = 68. One
    // ordinal more would not compile, and one fewer would leave a 0 at the end that fails the
    // sorted check.
    std::array<WORD, RasterEngineBinding::kEntryCount> ordinals{};
    size_t at = 0;
    for (const Range& r : kRanges) {
        for (WORD o = r.first; o <= r.last; ++o) {
            ordinals[at++] = o;
        }
    }
    return ordinals;
}

constexpr std::array<WORD, RasterEngineBinding::kEntryCount> kOrdinals = BuildOrdinals();
// Entry() searches the table by halves.
static_assert(std::is_sorted(kOrdinals.begin(), kOrdinals.end()));

} // namespace

const std::array<WORD, RasterEngineBinding::kEntryCount>& RasterEngineBinding::Ordinals() { return kOrdinals; }

RasterEngineBinding::~RasterEngineBinding() { entries_.fill(nullptr); }

bool RasterEngineBinding::LoadAndBind(LPCWSTR path)
{
    entries_.fill(nullptr);
    if (!Load(path, false)) {
        return false;
    }
    const auto& ordinals = Ordinals();
    for (size_t i = 0; i < kEntryCount; ++i) {
        entries_[i] = GetProcAddress(GetHandle(), MAKEINTRESOURCEA(ordinals[i]));
    }
    return true;
}

BOOL RasterEngineBinding::Free()
{
    // The entries point into the library: drop them before it goes.
    entries_.fill(nullptr);
    return CDllModule::Free();
}

FARPROC RasterEngineBinding::Entry(WORD ordinal) const
{
    // Every engine call looks its entry up: the table is in ascending order,
    // so a binary search finds it.
    const auto& ordinals = Ordinals();
    auto it = std::lower_bound(ordinals.begin(), ordinals.end(), ordinal);
    return it == ordinals.end() || *it != ordinal ? nullptr : entries_[static_cast<size_t>(it - ordinals.begin())];
}

size_t RasterEngineBinding::BoundCount() const
{
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](FARPROC p) { return p != nullptr; }));
}
