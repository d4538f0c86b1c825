// The query the ink order button adds to the maker's order address: the
// model, the installed inks with their levels and the site number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

// How the model reports its inks: one entry per ink, or one summary entry.
inline constexpr DWORD kInkReportPerInk = 0, kInkReportSummary = 2;
// Characters of the order address with its query, terminator included.
inline constexpr std::size_t kOrderAddressChars = 260;

struct SInkOrderQuery {
    // The address is the web portal's: no model and no site part.
    bool portalOrder = false;
    std::u16string modelName;
    DWORD reportMode = kInkReportPerInk;
    // The model's ink id of each slot; no value where the model has no entry.
    std::vector<std::optional<DWORD>> inkIds;
    // The status's level byte of each ink; no value without a level list.
    std::optional<std::vector<BYTE>> levels;
    // Bit i: ink i reported an error.
    std::uint32_t errorBits = 0;
    std::u16string siteNumber;
};

// "?p=MODEL&ICNUM=...&IC01=...&clk=0&s=SITE" for the inputs; the model name
// and the site number are percent-encoded where they need it.
std::u16string BuildInkOrderQuery(const SInkOrderQuery& query);
// The letters the order page knows an ink by.
std::u16string InkLetters(DWORD inkId);
// UTF-8 percent-encoding of everything but the unreserved characters.
std::u16string PercentEncode(const std::u16string& text);
// True for an http or https address, the only ones the buttons open.
bool IsWebAddress(const std::u16string& address);

} // namespace UIProc
