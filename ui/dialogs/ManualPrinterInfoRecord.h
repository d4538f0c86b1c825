// The printer record that the device-operation core module answers about the
// printer (its model, category, options and installed units) and what the
// manual printer-information controls make of it: the values of the settings
// functions, the configuration flag word the module is told, the option bits
// of the paper sources, the model list's region filter and the selection
// rules of the option list. Nothing here touches a window or the engine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace UIProc::ManualPrinterInfo {

// Function ids the controls read and write.
namespace Fid {
inline constexpr DWORD PaperSource = 7;
inline constexpr DWORD AdminMode = 110;
inline constexpr DWORD OptionCount = 151;
inline constexpr DWORD KeptAcrossLines = 152;
inline constexpr DWORD FromPrinter = 153;
inline constexpr DWORD Model = 154;
inline constexpr DWORD Engine = 155;
inline constexpr DWORD MarketSeries = 156;
inline constexpr DWORD Language = 157;
inline constexpr DWORD Category = 158;
inline constexpr DWORD Memory = 160;
inline constexpr DWORD Unit161 = 161;
inline constexpr DWORD OptionMask = 166;
inline constexpr DWORD Finisher = 167;
inline constexpr DWORD Status169 = 169;
inline constexpr DWORD StatusOption = 804;
} // namespace Fid

inline constexpr DWORD kRecordSize = 416;
inline constexpr DWORD kModelNameCells = 64;
inline constexpr DWORD kRecordEntries = 14;
// A paper-source element whose flag has this bit is always installed.
inline constexpr DWORD kAlwaysPresentSource = 0x4000000;

struct SPrinterRecord {
    std::u16string modelName; // at most 63 characters
    DWORD flagsA = 0;
    DWORD flagsB = 0;
    DWORD value160 = 0;
    DWORD element161 = 0;
    DWORD flagsC = 0;
    DWORD value151 = 0;
    DWORD entryCount = 0;
    std::array<WORD, kRecordEntries> entryIds{};
};

// Reads the record from the module's bytes; nothing when they are fewer than
// the record's size. A model name without its terminator is cut to its room.
std::optional<SPrinterRecord> ParsePrinterRecord(const BYTE* bytes, DWORD size);

// The function values of the record's flag words and numbers, in the order
// they are set: {function id, element or value}. Function 166 is not among
// them: it needs the paper sources (OptionMaskFor).
std::vector<std::pair<DWORD, DWORD>> ConvertedFunctions(const SPrinterRecord& record);
// The product line the record names (function 158).
DWORD RecordCategory(const SPrinterRecord& record);

// The configuration flag word told to the module: the same bits as flag word
// A, built from functions 155, 156 and 158.
DWORD ConfigurationFlags(DWORD engine155, DWORD series156, DWORD category158);

struct SSourceElement {
    DWORD id;
    DWORD flag;
};
// Function 166: bit i for the i-th paper source that the record reports
// installed, and for every source that is always present.
DWORD OptionMaskFor(const SPrinterRecord& record, const std::vector<SSourceElement>& sources);

// The market series wanted in a region: 1 for "J", 2 elsewhere.
DWORD WantedSeries(const WCHAR* region);
// Whether a model that recommends `recommended` for function 156 (0: no
// recommendation) belongs to the region's list.
bool FitsSeries(DWORD recommended, DWORD wanted);

// The option list after a click: the selection of its items (item 0 is the
// "none" item, items 1.. the options) corrected by the rules that options
// form a leading run, and the function's new value.
struct SOptionListState {
    std::vector<bool> selected;
    DWORD value = 0;
};
// bits: for each option item 1.., the bit of its element in the value.
SOptionListState ApplyOptionClick(std::vector<bool> selected, int focused, DWORD current, const std::vector<int>& bits);

// True when path lies inside folder (no climbing out, case-insensitive).
bool IsInsideFolder(const std::u16string& path, const std::u16string& folder);

} // namespace UIProc::ManualPrinterInfo
