// The printer information dialog's reading of a printer status: the page
// counter texts, the status word and the printer state. The status reply
// carries its counters as the 32-bit list of field 54 (0xFFFFFFFF: not
// reported), the status word as the 32-bit field 40 and the printer state as
// the status byte of field 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace CommuUtil {
class CBidiInk;
}

namespace UIProc {

namespace CounterState {
inline constexpr DWORD Read = 0;
inline constexpr DWORD Reading = 1;
inline constexpr DWORD NotAvailable = 2;
} // namespace CounterState

// Bits of the status word.
namespace StatusWordBit {
inline constexpr uint32_t DuplexUnit = 0x2;
inline constexpr uint32_t SecondSleepList = 0x1000;
} // namespace StatusWordBit

inline constexpr BYTE kPrinterStateReady = 4;
inline constexpr uint32_t kCounterNotReported = 0xFFFFFFFFu;
inline constexpr char16_t kNoCounterText[] = u" - ";

// The four counter texts of the dialog, " - " until read.
struct SPageCounterTexts {
    std::u16string text[4] = {kNoCounterText, kNoCounterText, kNoCounterText, kNoCounterText};
};

// Texts 1 and 2: with `totalOnly` the total (counter 0, else the sum of
// counters 2 to 4); otherwise 2 x c0 - c1 and c1 - c0. Answers Read or
// NotAvailable; a difference that would be negative is not available.
DWORD FillMainCounters(const std::vector<uint32_t>* counters, bool totalOnly, SPageCounterTexts& texts);
// Text 3: counter 5.
DWORD FillThirdCounter(const std::vector<uint32_t>* counters, SPageCounterTexts& texts);
// Text 4: counter 6 + counter 7.
DWORD FillFourthCounter(const std::vector<uint32_t>* counters, SPageCounterTexts& texts);

// The parts of a loaded status; nothing when the status is not valid.
bool IsStatusValid(const CommuUtil::CBidiInk& bidi);
const std::vector<uint32_t>* StatusCounters(const CommuUtil::CBidiInk& bidi);
std::optional<uint32_t> StatusWord(const CommuUtil::CBidiInk& bidi);
std::optional<BYTE> PrinterState(const CommuUtil::CBidiInk& bidi);

} // namespace UIProc
