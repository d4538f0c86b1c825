// The four power timers of an ink printer as the printer information dialog
// keeps them: where their choices and default come from in the driver INI
// data, the strings their values are shown with, the store value and
// settings item that mirror the printer's value, and the controls that show
// them. The choices are loaded from the INI texts (a comma-separated list or
// a range "a-b"); a value is snapped to the nearest choice and formatted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class IFilePath;

namespace UIProc {

// Send states of a timer.
namespace TimerSendState {
inline constexpr DWORD Known = 0;   // a value was read from the printer
inline constexpr DWORD Waiting = 1; // not read yet
inline constexpr DWORD Sending = 2; // a value is being sent
} // namespace TimerSendState

// The node type of the sleep timer's spin field: with it, values are shown in minutes.
inline constexpr DWORD kSleepSpinType = 507;
// The settings item of the sleep timer, whose choices depend on the status.
inline constexpr DWORD kSleepTimerItem = 614;
// A range "a-b" of more choices than this makes the timer unavailable.
inline constexpr DWORD kMaxRangeChoices = 1000;
inline constexpr int kPowerTimerCount = 4;

struct SPowerTimerChoice {
    WORD stringId = 0;
    DWORD value = 0;
};

struct SPowerTimerEntry {
    DWORD index = 0;
    DWORD available = 0;
    DWORD sendState = TimerSendState::Waiting;
    DWORD currentValue = 0;
    WORD stateStrings[2] = {};
    WORD valueStringBase = 0;
    WORD zeroStringId = 0;
    WORD minuteStrings[2] = {}; // singular, plural
    WORD hourStrings[2] = {};   // singular, plural
    DWORD defaultValue = 0;
    std::vector<SPowerTimerChoice> choices;
    DWORD defaultPathId = 0;
    DWORD choicesPathId = 0;
    DWORD secondChoicesPathId = 0;
    DWORD divisor = 1;
    std::u16string valueName;
    DWORD itemId = 0;
    DWORD controlTypes[3] = {}; // condition, list, spin
    DWORD editorType = 0;

    DWORD ChoiceCount() const { return static_cast<DWORD>(choices.size()); }
    bool HasControlType(DWORD type) const;
    // Unavailable with no choices and no default.
    void MarkUnavailable();
};

// The four timers as a new dialog starts them: AUTO_OFF_TIME, SLEEP_TIME,
// AUTO_ON and AUTO_OFF_DISCON.
std::vector<SPowerTimerEntry> MakePowerTimerEntries();

// The choices of an INI text: "a-b" (every integer from a to b; a alone when
// a > b) with string id 0, else a comma-separated list whose string ids are
// value / divisor + base. False for an empty or unreadable text and for a
// range of more than kMaxRangeChoices choices.
bool ParseTimerChoices(std::u16string_view text, DWORD divisor, WORD base, std::vector<SPowerTimerChoice>& choices);

// Reads the default and the choices of the entry from the INI data; the
// second choices key is used when `secondList` is set and the entry has one.
// False (the entry then unavailable) when a key is missing, "-" or empty.
bool LoadTimerChoices(SPowerTimerEntry& entry, IFilePath* paths, bool secondList);

// The nearest choice of the value between two consecutive choices that
// enclose it (a tie goes to the earlier); false when no pair encloses it.
bool NearestChoice(const SPowerTimerEntry& entry, DWORD value, DWORD* nearest);
// The largest choice; 0 without choices.
DWORD LargestChoice(const SPowerTimerEntry& entry);

// The UI string ids and the number a value is shown with: for AUTO_ON and
// AUTO_OFF_DISCON the value string alone (number -1); for the time timers
// the zero-value string, or a number with its hour or minute string.
struct STimerText {
    WORD stringId = 0;
    int number = -1;
};
STimerText TimerTextOf(const SPowerTimerEntry& entry, DWORD value);

} // namespace UIProc
