/*
 * Builds the power timer entries from a fixed table, loads their defaults and choices from INI
 * texts, and turns values into choices and display strings. MakePowerTimerEntries comes first, as
 * LoadTimerChoices needs the path IDs, divisor and string base it copies into each entry. The
 * loaded choices then serve NearestChoice and LargestChoice, while TimerTextOf works from the
 * entry's index, string IDs and editor type.
 */
#include "ui/productline/PowerTimerEntry.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "services/FilePath.h"

namespace UIProc {
namespace {

constexpr DWORD kIniTextChars = 260;
constexpr DWORD kMinutesPerHour = 60;
constexpr DWORD kValueListTimers = 2; // timers from this index show value strings

// The fixed part of one timer's entry. An ID or control type of 0 means there is none. In the
// minute and hour pairs the first string is for exactly one and the second for other numbers.
struct STimerRow {
    WORD stateStrings[2];
    WORD valueStringBase;
    WORD zeroStringId;
    WORD minuteStrings[2];
    WORD hourStrings[2];
    DWORD defaultPathId;
    DWORD choicesPathId;
    DWORD secondChoicesPathId;
    DWORD divisor;
    const char16_t* valueName;
    DWORD itemId;
    DWORD controlTypes[3];
};

// clang-format off
constexpr STimerRow kTimerRows[kPowerTimerCount] = {
    {{4960, 4961}, 0,    4964, {4968, 4969}, {4966, 4967}, 1460, 1461, 0,    30, u"AUTO_OFF_TIME",   611, {308, 309, 0}},
    {{4962, 4961}, 0,    4965, {4968, 4969}, {4966, 4967}, 1462, 1463, 1468, 1,  u"SLEEP_TIME",      614, {344, 345, 507}},
    {{4972, 4961}, 4970, 4964, {0, 0},       {0, 0},       1464, 1465, 0,    1,  u"AUTO_ON",         620, {427, 428, 0}},
    {{4972, 4961}, 4970, 4964, {0, 0},       {0, 0},       1466, 1467, 0,    1,  u"AUTO_OFF_DISCON", 623, {503, 504, 0}},
};
// clang-format on

std::optional<long long> ParseInteger(std::u16string_view text)
{
    // Spaces and tabs are skipped wherever they stand, so " 1 0" reads as 10. A character beyond
    // ASCII rejects the whole text, as it can't be narrowed for from_chars.
    std::string narrow;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        if (c > 0x7F)
            return std::nullopt;
        narrow += static_cast<char>(c);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // The whole text must be used up: "10x" stops before the end and is rejected, as are an empty
    // text and an overflowing number.
    if (narrow.empty() || error != std::errc() || end != narrow.data() + narrow.size())
        return std::nullopt;
    return value;
}

// An INI key's text; nothing for a missing key or "-".
std::optional<std::u16string> IniText(IFilePath* paths, DWORD pathId)
{
    WCHAR text[kIniTextChars] = {};
    if (pathId == 0 || !paths->GetIniString(static_cast<FileUtil::FilePathId>(pathId), text, kIniTextChars))
        return std::nullopt;
    std::u16string value(text);
    if (value == u"-")
        return std::nullopt;
    return value;
}

std::optional<std::pair<long long, long long>> RangeOf(std::u16string_view text)
{
    // The search starts at the second character, so a leading minus sign isn't taken for the
    // separator: "-5-10" splits into -5 and 10. A comma list has no valid number on either side of
    // a dash and so is no range.
    const size_t dash = text.find(u'-', 1);
    if (dash == std::u16string_view::npos)
        return std::nullopt;
    const auto first = ParseInteger(text.substr(0, dash));
    const auto last = ParseInteger(text.substr(dash + 1));
    if (!first || !last)
        return std::nullopt;
    return std::make_pair(*first, *last);
}

WORD StringIdOf(DWORD value, DWORD divisor, WORD base)
{
    // Strings for neighbouring steps have consecutive IDs. With base 4970 and divisor 1, value 1
    // gives 4971; a divisor of 0 counts as 1 to avoid dividing by zero.
    return static_cast<WORD>(value / (divisor == 0 ? 1 : divisor) + base);
}

} // namespace

bool SPowerTimerEntry::HasControlType(DWORD type) const
{
    // Zero only fills unused places in the table, so it must not match.
    return type != 0 && std::find(std::begin(controlTypes), std::end(controlTypes), type) != std::end(controlTypes);
}

void SPowerTimerEntry::MarkUnavailable()
{
    // With available at 0, StateByRule hides the timer's controls.
    available = 0;
    defaultValue = 0;
    choices.clear();
}

std::vector<SPowerTimerEntry> MakePowerTimerEntries()
{
    std::vector<SPowerTimerEntry> entries(kPowerTimerCount);
    for (DWORD i = 0; i < kPowerTimerCount; ++i) {
        const STimerRow& row = kTimerRows[i];
        SPowerTimerEntry& entry = entries[i];
        // The index must equal the row's place in the table, because TimerTextOf chooses its kind
        // of text by it.
        entry.index = i;
        std::copy(std::begin(row.stateStrings), std::end(row.stateStrings), entry.stateStrings);
        entry.valueStringBase = row.valueStringBase;
        entry.zeroStringId = row.zeroStringId;
        std::copy(std::begin(row.minuteStrings), std::end(row.minuteStrings), entry.minuteStrings);
        std::copy(std::begin(row.hourStrings), std::end(row.hourStrings), entry.hourStrings);
        entry.defaultPathId = row.defaultPathId;
        entry.choicesPathId = row.choicesPathId;
        entry.secondChoicesPathId = row.secondChoicesPathId;
        entry.divisor = row.divisor;
        entry.valueName = row.valueName;
        entry.itemId = row.itemId;
        std::copy(std::begin(row.controlTypes), std::end(row.controlTypes), entry.controlTypes);
    }
    return entries;
}

// Replaces the choices with a range or a comma list. "1-3" gives 1, 2 and 3 with string ID 0,
// while "5,10,15" gives three choices with computed string IDs. Items of a list that aren't valid
// numbers are skipped, and the call fails only when none is left.
bool ParseTimerChoices(std::u16string_view text, DWORD divisor, WORD base, std::vector<SPowerTimerChoice>& choices)
{
    choices.clear();
    if (const auto range = RangeOf(text)) {
        const auto [first, last] = *range;
        if (first < 0 || last < 0)
            return false;
        const long long end = std::max(first, last);
        // Checked before the loop, so an overlong range is refused without building it.
        if (end - first + 1 > static_cast<long long>(kMaxRangeChoices))
            return false;
        for (long long value = first; value <= end; ++value)
            choices.push_back({0, static_cast<DWORD>(value)});
        return true;
    }
    size_t start = 0;
    while (start <= text.size()) {
        // The last item has no comma, so its end is the text's end; start then passes the size and
        // the loop stops.
        const size_t comma = std::min(text.find(u',', start), text.size());
        const auto value = ParseInteger(text.substr(start, comma - start));
        // The upper limit is the largest DWORD, so the cast below can't cut the value off.
        if (value && *value >= 0 && *value <= 0xFFFFFFFFLL) {
            const auto v = static_cast<DWORD>(*value);
            choices.push_back({StringIdOf(v, divisor, base), v});
        }
        start = comma + 1;
    }
    return !choices.empty();
}

bool LoadTimerChoices(SPowerTimerEntry& entry, IFilePath* paths, bool secondList)
{
    entry.choices.clear();
    if (!paths)
        return false;
    const auto defaultText = IniText(paths, entry.defaultPathId);
    const auto defaultValue = defaultText ? ParseInteger(*defaultText) : std::nullopt;
    // The default is required: without it the load fails and the choices stay empty, even if a
    // list exists.
    if (!defaultValue)
        return false;
    entry.defaultValue = static_cast<DWORD>(*defaultValue);
    // The second list is used only when asked for and present; in the table only SLEEP_TIME has
    // one.
    const DWORD listId = secondList && entry.secondChoicesPathId != 0 ? entry.secondChoicesPathId : entry.choicesPathId;
    const auto listText = IniText(paths, listId);
    return listText && ParseTimerChoices(*listText, entry.divisor, entry.valueStringBase, entry.choices);
}

// Looks for the neighbouring pair that encloses the value, so the list may run up or down. With 5,
// 10 and 15, value 12 lies 2 from 10 and 3 from 15 and gives 10. A value outside the list, or a
// list with fewer than two choices, returns false and leaves the output alone.
bool NearestChoice(const SPowerTimerEntry& entry, DWORD value, DWORD* nearest)
{
    const auto& c = entry.choices;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        // Signed 64-bit copies keep the differences below from wrapping as DWORD arithmetic would.
        const long long a = c[i].value;
        const long long b = c[i + 1].value;
        const long long v = value;
        if (v < std::min(a, b) || v > std::max(a, b))
            continue;
        const long long toA = v > a ? v - a : a - v;
        // The second choice wins only when strictly nearer, so a tie goes to the one listed first:
        // 30 between 20 and 40 gives 20.
        const long long toB = v > b ? v - b : b - v;
        *nearest = toB < toA ? c[i + 1].value : c[i].value;
        return true;
    }
    return false;
}

DWORD LargestChoice(const SPowerTimerEntry& entry)
{
    // Stays 0 when there are no choices.
    DWORD largest = 0;
    for (const SPowerTimerChoice& choice : entry.choices)
        largest = std::max(largest, choice.value);
    return largest;
}

STimerText TimerTextOf(const SPowerTimerEntry& entry, DWORD value)
{
    // The number -1 tells FormatValue to show the string alone.
    if (entry.index >= kValueListTimers)
        return {StringIdOf(value, entry.divisor, entry.valueStringBase), -1};
    if (value == 0)
        return {entry.zeroStringId, -1};
    // Value 60 gives 1 with the first hour string and 120 gives 2 with the second. For the spin
    // field 120 stays in minutes, matching the number in its field.
    if (value >= kMinutesPerHour && entry.editorType != kSleepSpinType) {
        const DWORD hours = value / kMinutesPerHour;
        return {entry.hourStrings[hours == 1 ? 0 : 1], static_cast<int>(hours)};
    }
    return {entry.minuteStrings[value == 1 ? 0 : 1], static_cast<int>(value)};
}

} // namespace UIProc
