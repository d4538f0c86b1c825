/*
 * Turns the collected model, ink and site data into the query text of an order address, and offers
 * the encoding and address tests that go with it. The builder writes the model, the ink count, the
 * ink entries and the site in that order. Depending on the report mode, the entries are one per
 * ink or a single summary. The functions keep no state, so equal input gives equal text.
 */
#include "ui/productline/InkOrderButtonQuery.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/WideString.h"

namespace UIProc {
namespace {

constexpr unsigned kFullLevel = 100;
constexpr std::size_t kErrorBitCount = 31;
constexpr char16_t kUnknownInk[] = u"X";

// clang-format off
const std::map<DWORD, std::u16string> kInkLetters = {
    {1, u"K"},  {2, u"C"},  {3, u"M"},  {4, u"Y"},   {5, u"LC"}, {6, u"LM"}, {8, u"K"},
    {9, u"K"},  {10, u"LK"}, {11, u"R"}, {12, u"B"}, {13, u"GL"}, {14, u"LLK"}, {15, u"O"},
};
// clang-format on

std::u16string Number(unsigned value) { return zq::Utf8ToWide(std::to_string(value)); }

// The bound is tested before the shift, which keeps the shift in range; an ink at index 31 or
// above never reports an error.
bool HasError(std::uint32_t bits, std::size_t ink) { return ink < kErrorBitCount && (bits >> ink) & 1u; }

std::u16string LevelText(const SInkOrderQuery& query, std::size_t ink)
{
    // NA stands for a missing level list or one too short for this ink. Otherwise level 40 gives
    // "40", or "40,L" when the ink's error bit is set.
    if (!query.levels || ink >= query.levels->size())
        return u"NA";
    const std::u16string level = Number((*query.levels)[ink]);
    return HasError(query.errorBits, ink) ? level + u",L" : level;
}

std::u16string PerInkEntries(const SInkOrderQuery& query)
{
    std::u16string text;
    for (std::size_t ink = 0; ink < query.inkIds.size(); ++ink) {
        // A skipped slot keeps its number: ids 1, none, 2 with levels 80, 0, 40 and no errors give
        // "&IC01=K,80&IC03=C,40".
        if (!query.inkIds[ink])
            continue;
        char index[16] = {}; // any unsigned number fits
        std::snprintf(index, sizeof index, "%02u", static_cast<unsigned>(ink + 1));
        text += u"&IC" + zq::Utf8ToWide(index) + u"=" + InkLetters(*query.inkIds[ink]) + u"," + LevelText(query, ink);
    }
    return text;
}

std::u16string SummaryEntry(const SInkOrderQuery& query)
{
    if (!query.levels)
        return u"&IC01=I,NA";
    // Starting at 100 caps the result and also covers an empty list. Levels 80, 35, 60 with error
    // bit 1 set give "&IC01=I,35,L".
    unsigned lowest = kFullLevel;
    bool anyError = false;
    for (std::size_t ink = 0; ink < query.levels->size(); ++ink) {
        lowest = std::min<unsigned>(lowest, (*query.levels)[ink]);
        anyError = anyError || HasError(query.errorBits, ink);
    }
    return u"&IC01=I," + Number(lowest) + (anyError ? u",L" : u"");
}

} // namespace

std::u16string InkLetters(DWORD inkId)
{
    const auto found = kInkLetters.find(inkId);
    // Several ids share letters, such as 1, 8 and 9 for K, so the text cannot be turned back into
    // an id. An unlisted id, such as 7, gives X.
    return found != kInkLetters.end() ? found->second : kUnknownInk;
}

std::u16string PercentEncode(const std::u16string& text)
{
    std::u16string encoded;
    // The bytes must be unsigned, or those from 0x80 up could turn negative and format as more
    // than two hex digits. A space becomes "%20" and "é" becomes "%C3%A9".
    for (const unsigned char byte : zq::WideToUtf8(text)) {
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += static_cast<char16_t>(byte);
            continue;
        }
        char escape[4] = {};
        std::snprintf(escape, sizeof escape, "%%%02X", byte);
        encoded += zq::Utf8ToWide(escape);
    }
    return encoded;
}

bool IsWebAddress(const std::u16string& address)
{
    const auto startsWith = [&address](std::u16string_view scheme) {
        if (address.size() <= scheme.size())
            return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            char16_t c = address[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != scheme[i])
                return false;
        }
        return true;
    };
    return startsWith(u"http://") || startsWith(u"https://");
}

std::u16string BuildInkOrderQuery(const SInkOrderQuery& query)
{
    std::u16string text;
    // For the portal the text starts with "&ICNUM=", which suits an address that already has a
    // query.
    if (!query.portalOrder)
        text += u"?p=" + PercentEncode(query.modelName);
    text += u"&ICNUM=";
    if (query.reportMode == kInkReportPerInk) {
        // The count covers all slots, including those that get no entry.
        text += Number(static_cast<unsigned>(query.inkIds.size())) + PerInkEntries(query);
    } else if (query.reportMode == kInkReportSummary) {
        text += u"1" + SummaryEntry(query);
    }
    if (!query.portalOrder)
        text += u"&clk=0&s=" + PercentEncode(query.siteNumber);
    return text;
}

} // namespace UIProc
