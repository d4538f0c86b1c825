// The built-in rule table: which correction routines run for which function.
// 901 words; function ids 1 to 499 sit at their own index, 801 to 1199 at
// id - 300, and index 0 (every other id) holds no rule.
#include <array>
#include <initializer_list>

#include "settings/UICoreDataValidater.h"

namespace UICore {

namespace {

// The largest index IndexOf can return is 1199 - 300 = 899, so the array holds every mapped id. A
// higher kHighLast or a smaller kHighShift needs this size checked again.
constexpr std::size_t kRuleWords = 901;
constexpr DWORD kLowFirst = 1, kLowLast = 499, kHighFirst = 801, kHighLast = 1199, kHighShift = 300;

struct RuleRow {
    DWORD bit;
    std::initializer_list<DWORD> functions;
};

// The shift keeps the two ranges apart: 499 stays at 499, while 801 lands on 501 and 1010 on 710.
// Ids such as 500, 800 or 1200 fall through to 0.
constexpr std::size_t IndexOf(DWORD functionId)
{
    if (functionId >= kLowFirst && functionId <= kLowLast)
        return functionId;
    if (functionId >= kHighFirst && functionId <= kHighLast)
        return functionId - kHighShift;
    return 0;
}

constexpr std::array<DWORD, kRuleWords> BuildTable()
{
    using namespace ValidatorRule;
    const RuleRow rows[] = {
        {Function21, {9, 10, 11, 16, 20, 21, 35}},
        {DuplexGroup, {1, 7, 9, 23, 26, 27, 28, 29, 31, 34, 35, 202, 213, 222, 463, 473}},
        {OutputPaperAndZoom, {7, 9, 10, 11, 34, 35, 112, 132, 213}},
        {Function27, {1, 7, 9, 10, 11, 16, 20, 23, 27, 35, 213, 222}},
        {Functions100And102, {82, 100, 102, 227}},
        {Functions20And23, {20, 23}},
        {Functions26And202, {26, 202}},
        {Function112Group, {9, 14, 112}},
        {ClampBy142, {28, 29, 105, 106, 107, 108, 142}},
        {OptionalElement, {7, 136, 166, 823, 826, 829}},
        {UserPaperSize, {10, 11, 12, 13}},
        {Switch185, {8, 40, 112, 185, 186, 459, 463, 465, 474, 821, 825, 1010}},
        {Switch171, {112, 123, 124, 125, 126, 127, 128, 129, 171, 172, 173, 174, 175, 176, 177, 178}},
        {Switch183, {20, 23, 112, 183, 184}},
        {Switch181, {26, 112, 181, 182}},
        {Switch179, {6, 112, 179, 180}},
        {Switch187, {187, 188, 411}},
        {Switch189, {112, 189, 190, 191, 309, 311, 400, 401, 402, 441, 443, 466}},
        {Finishing, {8, 9, 16, 20, 35, 464, 474}},
    };
    std::array<DWORD, kRuleWords> table{};
    for (const RuleRow& row : rows) {
        // Bits are OR-ed in, so a function named in several rows collects them all: 20 ends up
        // with Function21, Function27, Functions20And23, Switch183 and Finishing.
        for (DWORD functionId : row.functions)
            table[IndexOf(functionId)] |= row.bit;
    }
    // An id in a row that lies outside both ranges would have put its bits here and so handed them
    // to every unmapped id.
    table[0] = 0;
    return table;
}

constexpr std::array<DWORD, kRuleWords> kRuleTable = BuildTable();

} // namespace

// Accepts any id: an unmapped one reads word 0 and gets no rules.
DWORD ValidatorRuleWord(DWORD functionId) { return kRuleTable[IndexOf(functionId)]; }

} // namespace UICore
