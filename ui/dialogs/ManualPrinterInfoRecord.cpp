/*
 * Turns the raw bytes of a printer record into typed fields and derives setting values, flag words
 * and option masks from them. ParsePrinterRecord comes first; RecordCategory, ConvertedFunctions
 * and OptionMaskFor then work on its result. ConfigurationFlags goes the other way, from function
 * values back to the bits of flag word A. The remaining functions decide region matching, the
 * option list's selection and whether a path lies in a folder. Results depend on the arguments
 * alone, as no state is kept between calls.
 */
#include "ui/dialogs/ManualPrinterInfoRecord.h"

#include <algorithm>
#include <cstring>

namespace UIProc::ManualPrinterInfo {
namespace {

// Byte offsets of the record.
constexpr DWORD kModelNameOffset = 24;
// The name's 64 two-byte cells fill bytes 24 to 151, so this word follows directly after them.
constexpr DWORD kFlagsAOffset = 152;
constexpr DWORD kFlagsBOffset = 160;
constexpr DWORD kValue160Offset = 164;
constexpr DWORD kElement161Offset = 168;
constexpr DWORD kFlagsCOffset = 172;
constexpr DWORD kValue151Offset = 176;
constexpr DWORD kEntryCountOffset = 180;
constexpr DWORD kEntriesOffset = 192;
// The 14 entries of 16 bytes from offset 192 end at 416, exactly kRecordSize, so the single size
// check in ParsePrinterRecord covers every read. Change these numbers together.
constexpr DWORD kEntrySize = 16;
// Outside the ink line the entries only count, up to the record's room: a
// count beyond it names no entry the printer reported.
constexpr DWORD kCountedEntries = kRecordEntries;

// Builds the value from single bytes, lowest first, so the offset needs no alignment. The caller
// must ensure that four bytes are there.
DWORD U32(const BYTE* bytes, DWORD offset)
{
    return static_cast<DWORD>(bytes[offset]) | static_cast<DWORD>(bytes[offset + 1]) << 8 |
           static_cast<DWORD>(bytes[offset + 2]) << 16 | static_cast<DWORD>(bytes[offset + 3]) << 24;
}

WORD U16(const BYTE* bytes, DWORD offset) { return static_cast<WORD>(bytes[offset] | bytes[offset + 1] << 8); }

bool Bit(DWORD word, int bit) { return (word >> bit & 1U) != 0; }

// Flag word A.
namespace A {
constexpr int EngineOne = 0, EngineTwo = 1, Japan = 2, Ink = 3, EngineFour = 4, ThirdLine = 5;
}

// Function 157 by the first of flag word B's bits that is set.
constexpr struct {
    DWORD mask;
    DWORD value;
} kLanguageByB[] = {{0x3, 4}, {0x4, 8}, {0x10, 16}, {0x20, 17}, {0x200, 33}, {0x100, 32}};

// Functions that carry one bit of flag word C.
// clang-format off
constexpr struct {
    DWORD fid;
    int bit;
} kBitsOfC[] = {
    {164, 0}, {162, 1}, {163, 2}, {165, 16}, {168, 17}, {198, 18},
};
// clang-format on

DWORD Language157(DWORD flagsB)
{
    // Table order decides when several bits are set: 0x300 reaches the 0x200 row first and gives
    // 33, not 32.
    for (const auto& row : kLanguageByB) {
        if ((flagsB & row.mask) != 0)
            return row.value;
    }
    return 0;
}

// 1 + the number of the lowest of bits 8 to 15 (bit 8 gives 1); 0 for none.
DWORD Finisher167(DWORD flagsC)
{
    for (int bit = 8; bit <= 15; ++bit) {
        if (Bit(flagsC, bit))
            return static_cast<DWORD>(bit - 8 + 1);
    }
    return 0;
}

// The choice bit counts only when the present bit is set. For function 200, bits 28 and 29
// together give 3, bit 28 alone gives 2, and bit 29 alone gives 0.
DWORD Pair(DWORD flagsC, int present, int choice, DWORD chosen, DWORD other)
{
    if (!Bit(flagsC, present))
        return 0;
    return Bit(flagsC, choice) ? chosen : other;
}

// Ink: the sources whose id the first entries name, and those always present.
DWORD InkOptionMask(const SPrinterRecord& record, const std::vector<SSourceElement>& sources)
{
    // entryCount is the number as it stood in the bytes, so it is capped at 14 here to keep the
    // search inside entryIds.
    const DWORD entries = std::min(record.entryCount, kRecordEntries);
    DWORD matched = 0;
    DWORD mask = 0;
    // The mask has 32 bits; sources from index 32 on have no bit, and shifting that far would be
    // undefined.
    for (std::size_t i = 0; i < sources.size() && i < 32; ++i) {
        const bool always = (sources[i].flag & kAlwaysPresentSource) != 0;
        const auto* end = record.entryIds.begin() + entries;
        // Once as many sources have matched as there are entries, no further source counts as
        // named, so a repeated id cannot mark more sources than the record has entries.
        const bool named = matched < entries && std::find(record.entryIds.begin(), end, sources[i].id) != end;
        if (always || named)
            mask |= 1U << i;
        // A source that is always present does not use up an entry, even if its id is among them.
        if (!always && named)
            ++matched;
    }
    return mask;
}

// Other lines: each entry installs the next source in list order after
// those always present.
DWORD CountedOptionMask(const SPrinterRecord& record, const std::vector<SSourceElement>& sources)
{
    const std::size_t count = std::min<std::size_t>(sources.size(), 32);
    DWORD mask = 0;
    std::size_t i = 0;
    // Shares i with the loops below: it marks the always-present sources at the current position
    // and stops at the first one that needs an entry.
    auto takeAlwaysPresent = [&] {
        for (; i < count && (sources[i].flag & kAlwaysPresentSource) != 0; ++i)
            mask |= 1U << i;
    };
    // With five sources of which the first and fourth are always present, and a count of 2: source
    // 0 is marked for free, the entries take 1 and 2, and the loop after this one adds 3. Source 4
    // stays clear, so the mask is 0xF.
    for (DWORD entry = 0; entry < std::min(record.entryCount, kCountedEntries); ++entry) {
        takeAlwaysPresent();
        if (i < count)
            mask |= 1U << i++;
    }
    // When the entries are used up, sources that need one are passed over, but those always
    // present must still get their bit.
    for (; i < count; ++i) {
        if ((sources[i].flag & kAlwaysPresentSource) != 0)
            mask |= 1U << i;
    }
    return mask;
}

} // namespace

std::optional<SPrinterRecord> ParsePrinterRecord(const BYTE* bytes, DWORD size)
{
    if (bytes == nullptr || size < kRecordSize)
        return std::nullopt;
    SPrinterRecord record;
    // Stops before the last cell, so a name that fills its room yields 63 characters.
    for (DWORD cell = 0; cell + 1 < kModelNameCells; ++cell) {
        const WORD c = U16(bytes, kModelNameOffset + cell * 2);
        if (c == 0)
            break;
        record.modelName.push_back(static_cast<char16_t>(c));
    }
    record.flagsA = U32(bytes, kFlagsAOffset);
    record.flagsB = U32(bytes, kFlagsBOffset);
    record.value160 = U32(bytes, kValue160Offset);
    record.element161 = U32(bytes, kElement161Offset);
    record.flagsC = U32(bytes, kFlagsCOffset);
    record.value151 = U32(bytes, kValue151Offset);
    record.entryCount = U32(bytes, kEntryCountOffset);
    // Takes the first two bytes of each 16-byte entry. All 14 slots are read whatever entryCount
    // says; the mask functions apply the count.
    for (DWORD i = 0; i < kRecordEntries; ++i)
        record.entryIds[i] = U16(bytes, kEntriesOffset + i * kEntrySize);
    return record;
}

// The ink bit wins if both line bits are set; with neither, the category is 2.
DWORD RecordCategory(const SPrinterRecord& record)
{
    if (Bit(record.flagsA, A::Ink))
        return 1;
    return Bit(record.flagsA, A::ThirdLine) ? 3 : 2;
}

std::vector<std::pair<DWORD, DWORD>> ConvertedFunctions(const SPrinterRecord& record)
{
    const DWORD a = record.flagsA;
    // Gives 1 to 8. The EngineOne bit makes the number odd, the other two add 2 and 4: no bits
    // give 2, EngineOne with EngineTwo gives 3, and EngineFour alone gives 6.
    const DWORD engine = 1 + (Bit(a, A::EngineOne) ? 0 : 1) + (Bit(a, A::EngineTwo) ? 2 : 0) +
                         (Bit(a, A::EngineFour) ? 4 : 0);
    std::vector<std::pair<DWORD, DWORD>> values = {
        {Fid::Engine, engine},
        {Fid::MarketSeries, Bit(a, A::Japan) ? 1U : 2U},
        {Fid::Category, RecordCategory(record)},
        {Fid::Language, Language157(record.flagsB)},
        {Fid::Memory, record.value160},
        {Fid::Unit161, record.element161},
        {Fid::OptionCount, record.value151},
    };
    for (const auto& row : kBitsOfC)
        values.emplace_back(row.fid, Bit(record.flagsC, row.bit) ? 1U : 0U);
    values.emplace_back(Fid::Finisher, Finisher167(record.flagsC));
    values.emplace_back(199, Pair(record.flagsC, 24, 25, 1, 2));
    values.emplace_back(200, Pair(record.flagsC, 28, 29, 3, 2));
    return values;
}

// Undoes the engine sum of ConvertedFunctions: 6 gives only the EngineFour bit back, 3 gives
// EngineOne and EngineTwo. A value outside the known ones, such as the 0 used for an unreadable
// function, sets no bit. The two functions must change together.
DWORD ConfigurationFlags(DWORD engine155, DWORD series156, DWORD category158)
{
    DWORD flags = 0;
    if (engine155 == 1 || engine155 == 3 || engine155 == 5 || engine155 == 7)
        flags |= 1U << A::EngineOne;
    if (engine155 == 3 || engine155 == 4 || engine155 == 7 || engine155 == 8)
        flags |= 1U << A::EngineTwo;
    if (engine155 >= 5 && engine155 <= 8)
        flags |= 1U << A::EngineFour;
    if (series156 == 1)
        flags |= 1U << A::Japan;
    if (category158 == 1)
        flags |= 1U << A::Ink;
    if (category158 == 3)
        flags |= 1U << A::ThirdLine;
    return flags;
}

DWORD OptionMaskFor(const SPrinterRecord& record, const std::vector<SSourceElement>& sources)
{
    return Bit(record.flagsA, A::Ink) ? InkOptionMask(record, sources) : CountedOptionMask(record, sources);
}

// Only the first character is looked at, and a null region counts as elsewhere.
DWORD WantedSeries(const WCHAR* region) { return region != nullptr && region[0] == u'J' ? 1 : 2; }

bool FitsSeries(DWORD recommended, DWORD wanted) { return recommended == 0 || recommended == wanted; }

// Expects the selection as it is after the click, with focused as the clicked item. An option can
// join only right behind the leading run and leave only from its end. With options 1 and 3
// selected after a click on 3, the gap at 2 takes 3 out again; clearing 1 while 2 is still
// selected puts 1 back.
SOptionListState ApplyOptionClick(std::vector<bool> selected, int focused, DWORD current, const std::vector<int>& bits)
{
    const int items = static_cast<int>(selected.size());
    if (focused >= 1 && focused < items) {
        const auto begin = selected.begin();
        const bool gapBefore = std::find(begin + 1, begin + focused, false) != begin + focused;
        const bool selectedAfter = std::find(begin + focused + 1, selected.end(), true) != selected.end();
        if (selected[focused] && gapBefore)
            selected[focused] = false;
        else if (!selected[focused] && selectedAfter)
            selected[focused] = true;
        // Clears everything behind the first gap, so the run is unbroken even if the incoming
        // selection had gaps elsewhere.
        const auto firstGap = std::find(begin + 1, selected.end(), false);
        std::fill(firstGap, selected.end(), false);
    }
    const bool none = focused == 0 && items > 0 && selected[0];
    DWORD value = current;
    bool anyOption = false;
    // Changes only the bits of listed options; other bits of current pass through. The loop ends
    // at the shorter of the two lists, and each entry of bits must lie between 0 and 31.
    for (int item = 1; item < items && item - 1 < static_cast<int>(bits.size()); ++item) {
        const DWORD bit = 1U << bits[item - 1];
        if (none || !selected[item]) {
            value &= ~bit;
        } else {
            value |= bit;
            anyOption = true;
        }
    }
    // Keeps the "none" item opposite to the options, except when it was the item clicked, whose
    // state then stands.
    if (focused != 0 && items > 0)
        selected[0] = !anyOption;
    return {std::move(selected), value};
}

// Compares text only and never asks the file system. The folder must come without a trailing
// separator: for C:\Data, c:/data/x.bin is inside, while C:\DataOld\x.bin is not, because a
// separator has to follow the folder's last character. Only the letters A to Z are matched without
// regard to case.
bool IsInsideFolder(const std::u16string& path, const std::u16string& folder)
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    // The length test comes before the indexing, so path[folder.size()] exists and at least one
    // character follows it.
    if (folder.empty() || path.size() <= folder.size() + 1 || !separator(path[folder.size()]))
        return false;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (lower(path[i]) != lower(folder[i]) && !(separator(path[i]) && separator(folder[i])))
            return false;
    }
    // No component of the rest may climb.
    std::size_t start = folder.size() + 1;
    // Running up to and including path.size() lets a trailing separator show up as an empty last
    // part, which is refused.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !separator(path[end]))
            ++end;
        const std::u16string_view part(path.data() + start, end - start);
        if (part == u".." || part == u"." || part.empty())
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace UIProc::ManualPrinterInfo
