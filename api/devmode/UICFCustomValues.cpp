// The customize ids, the functions they stand for and the tables that turn
// customize values into model elements and back.
#include "api/devmode/UICFWrapperCommon.h"

#include "platform/WinError.h"

namespace DevmodeAPI {

namespace {

constexpr DWORD kPagesPerSheetFunction = 20;
constexpr DWORD kOneUp = 1, kFirstMultiUp = 2, kLastMultiUp = 6;

// clang-format off
constexpr SCustomIdRow kCommonIds[] = {
    {0, 14}, {1, 26}, {2, 6}, {3, 20}, {4, 21}, {5, 22}, {6, 27}, {7, 15}, {8, 17},
};
// Both product lines share the line table.
constexpr SCustomIdRow kLineIds[] = {
    {20002, 118}, {20003, 112},
};

// An id may lack rows, as 0 does, and its values then pass unchanged. The rows of id 1 swap 1 and
// 2, so 1 becomes 2 in either direction.
constexpr SCustomValueRow kCommonValues[] = {
    {1, 0, 0}, {1, 1, 2}, {1, 2, 1},
    {2, 0, 1}, {2, 1, 2},
    {3, 0, 0}, {3, 1, 1}, {3, 2, 2}, {3, 3, 3}, {3, 4, 4}, {3, 5, 5}, {3, 6, 6},
    {5, 0, 0}, {5, 1, 1},
    {6, 0, 0}, {6, 1, 2}, {6, 2, 1},
    {7, 0, 0}, {7, 1, 1},
    {8, 0, 0}, {8, 1, 1},
};
constexpr SCustomValueRow kLineValues[] = {
    {20003, 0, 0}, {20003, 1, 1},
};

// The page order of customize id 4 depends on the pages per sheet.
constexpr SCustomValueRow kLayoutOneSheet[] = {{4, 0, 0}};
constexpr SCustomValueRow kLayoutOneUp[] = {{4, 0, 4}, {4, 1, 5}, {4, 2, 6}};
constexpr SCustomValueRow kLayoutMultiUp[] = {{4, 0, 0}, {4, 1, 1}, {4, 2, 2}, {4, 3, 3}};
// clang-format on

enum class Translation { NoRows, Translated, Failed };

template <std::size_t N>
const SCustomIdRow* FindIn(const SCustomIdRow (&rows)[N], DWORD id)
{
    for (const SCustomIdRow& row : rows) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

// Telling NoRows from Failed lets the caller pass a value through when the table knows nothing of
// the id, yet refuse one that a listed id does not have. The out value is written only on a match,
// and the first matching row wins.
template <std::size_t N>
Translation TranslateByTable(const SCustomValueRow (&rows)[N], DWORD id, DWORD* out, DWORD in, int direction)
{
    bool hasRows = false;
    for (const SCustomValueRow& row : rows) {
        if (row.id != id) {
            continue;
        }
        hasRows = true;
        // The direction picks which column is searched and which is returned; anything but ToModel
        // counts as the way back to custom values.
        const DWORD source = direction == UICFDirection::ToModel ? row.custom : row.model;
        if (source == in) {
            *out = direction == UICFDirection::ToModel ? row.model : row.custom;
            return Translation::Translated;
        }
    }
    return hasRows ? Translation::Failed : Translation::NoRows;
}

} // namespace

const SCustomIdRow* CUICFWrapperCommon::FindCustomId(DWORD id)
{
    // The common table is searched first, so its row would win for an id in both. An id in neither
    // gives null, which callers take as unknown.
    const SCustomIdRow* row = FindIn(kCommonIds, id);
    return row != nullptr ? row : FindIn(kLineIds, id);
}

int CUICFWrapperCommon::TranslateLayout(DWORD* out, DWORD in, int direction, int extended)
{
    // The extended form ignores the current pages per sheet and accepts a value found in either
    // table, the one-up rows first. For example, 3 has a row only in the multi-up table and is
    // still found when one page per sheet is set.
    if (extended != 0) {
        const Translation oneUp = TranslateByTable(kLayoutOneUp, UICFId::Layout, out, in, direction);
        return oneUp == Translation::Translated ||
               TranslateByTable(kLayoutMultiUp, UICFId::Layout, out, in, direction) == Translation::Translated;
    }
    DWORD pages = 0;
    if (GetValue(kPagesPerSheetFunction, &pages, 0) != S_OK) {
        return 0;
    }
    // The current value of function 20 picks the table: 1 takes the one-up rows, 2 to 6 the
    // multi-up rows, and anything else, such as 0 or 7, the single row that turns 0 into 0.
    Translation result = Translation::Failed;
    if (pages == kOneUp) {
        result = TranslateByTable(kLayoutOneUp, UICFId::Layout, out, in, direction);
    } else if (pages >= kFirstMultiUp && pages <= kLastMultiUp) {
        result = TranslateByTable(kLayoutMultiUp, UICFId::Layout, out, in, direction);
    } else {
        result = TranslateByTable(kLayoutOneSheet, UICFId::Layout, out, in, direction);
    }
    return result == Translation::Translated ? 1 : 0;
}

int CUICFWrapperCommon::TranslateCustomValue(DWORD id, DWORD* out, DWORD in, int direction, int extended, int* found)
{
    *found = 0;
    DWORD common = 0;
    const bool commonDone = id == UICFId::Layout ? TranslateLayout(&common, in, direction, extended) != 0
                                                 : TranslateByTable(kCommonValues, id, &common, in, direction) ==
                                                       Translation::Translated;
    if (commonDone) {
        *out = common;
        *found = 1;
        return 1;
    }
    // Whatever the common tables did not translate goes through the line
    // table as it was given.
    const Translation line = TranslateByTable(kLineValues, id, out, in, direction);
    // Only an id with rows in the line table can fail here: 20003 has 0 and 1, so 2 is refused. An
    // id without rows there gets its value back unchanged with found at 0; this also covers a
    // common id whose own table had no match, such as id 1 with 7. Callers therefore still have to
    // check the result against the model.
    if (line == Translation::Failed) {
        return 0;
    }
    if (line == Translation::NoRows) {
        *out = in;
    } else {
        *found = 1;
    }
    return 1;
}

} // namespace DevmodeAPI
