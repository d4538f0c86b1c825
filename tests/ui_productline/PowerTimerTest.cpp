// The power timers' choices from the driver INI texts (lists and ranges),
// the snapping of a value to the nearest choice and the texts a value is
// shown with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/productline/PowerTimerEntry.h"

using namespace UIProc;

namespace {

// Checks the timer table, the parser of its choice texts, the snapping of a value and the text
// shown for it. MakePowerTimerEntries gives the entries without choices; EntryWith parses a text
// into one of them, and NearestChoice, LargestChoice and TimerTextOf then work on that entry. The
// enumerators are positions in the table, so they have to follow its order.
enum TimerIndex { kAutoOff = 0, kSleep = 1, kAutoOn = 2, kOffDisconnected = 3 };

std::vector<DWORD> PowerTimerValues(const std::vector<SPowerTimerChoice>& choices)
{
    std::vector<DWORD> values;
    for (const SPowerTimerChoice& choice : choices)
        values.push_back(choice.value);
    return values;
}

// Parses with the entry's own divisor and string base, so the choices get the same string ids as
// in the table's use. A refused text fails the test but still returns the entry.
SPowerTimerEntry EntryWith(int index, std::u16string_view text)
{
    SPowerTimerEntry entry = MakePowerTimerEntries()[index];
    EXPECT_TRUE(ParseTimerChoices(text, entry.divisor, entry.valueStringBase, entry.choices)) << index;
    entry.available = 1;
    return entry;
}

const std::u16string kAutoOffChoices = u"3,5,10,15,30,60,120,240,480,720";

} // namespace

TEST(PowerTimerEntries, TheFourTimersStartWaitingWithTheirKeysStringsAndItems)
{
    const std::vector<SPowerTimerEntry> entries = MakePowerTimerEntries();
    ASSERT_EQ(entries.size(), 4u);
    const struct {
        const char16_t* name;
        DWORD item, defaultPath, choicesPath, secondPath, divisor;
        WORD base;
    } expected[] = {
        {u"AUTO_OFF_TIME", 611, 1460, 1461, 0, 30, 0},
        {u"SLEEP_TIME", 614, 1462, 1463, 1468, 1, 0},
        {u"AUTO_ON", 620, 1464, 1465, 0, 1, 4970},
        {u"AUTO_OFF_DISCON", 623, 1466, 1467, 0, 1, 4970},
    };
    // The stored index has to equal the position, since the tests pick entries by TimerIndex.
    for (DWORD i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].index, i);
        EXPECT_EQ(entries[i].valueName, expected[i].name);
        EXPECT_EQ(entries[i].itemId, expected[i].item);
        EXPECT_EQ(entries[i].defaultPathId, expected[i].defaultPath);
        EXPECT_EQ(entries[i].choicesPathId, expected[i].choicesPath);
        EXPECT_EQ(entries[i].secondChoicesPathId, expected[i].secondPath);
        EXPECT_EQ(entries[i].divisor, expected[i].divisor);
        EXPECT_EQ(entries[i].valueStringBase, expected[i].base);
        EXPECT_EQ(entries[i].sendState, TimerSendState::Waiting);
        EXPECT_EQ(entries[i].available, 0u);
    }
    EXPECT_TRUE(entries[kSleep].HasControlType(507));
    EXPECT_FALSE(entries[kAutoOff].HasControlType(0)) << "an unused slot is no type";
}

// A range may have at most 1000 values: 1-1000 is read and 1-1001 refused. A reversed range such
// as 7-3 keeps its first number only. Texts without any number are refused.
TEST(PowerTimerChoices, ListsAndRangesAreReadAndBadTextsRefused)
{
    const struct {
        const char16_t* text;
        bool accepted;
        std::vector<DWORD> values;
    } cases[] = {
        {u"3,5,10", true, {3, 5, 10}},
        {u"1-15", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {u"7-3", true, {7}},
        {u"5-5", true, {5}},
        {u"1-1000", true, {}},
        {u"1-1001", false, {}},
        {u"0-4294967295", false, {}},
        {u"", false, {}},
        {u",,", false, {}},
        {u"12", true, {12}},
    };
    for (const auto& c : cases) {
        std::vector<SPowerTimerChoice> choices;
        EXPECT_EQ(ParseTimerChoices(c.text, 1, 0, choices), c.accepted);
        // An empty expected list means that the values are not compared here; 1-1000 is looked at
        // separately below.
        if (!c.values.empty()) {
            EXPECT_EQ(PowerTimerValues(choices), c.values);
        }
    }
    std::vector<SPowerTimerChoice> thousand;
    ASSERT_TRUE(ParseTimerChoices(u"1-1000", 1, 0, thousand));
    EXPECT_EQ(thousand.size(), 1000u);
    EXPECT_EQ(thousand.back().value, 1000u);
}

// A list choice's string id is the base plus the value divided by the divisor: 4970 + 1 = 4971,
// and 60 / 30 = 2 with base 0. Range choices get 0. Each parse replaces the former contents of
// `choices`.
TEST(PowerTimerChoices, ListChoicesNameTheirValueStringsRangesNone)
{
    std::vector<SPowerTimerChoice> choices;
    ASSERT_TRUE(ParseTimerChoices(u"0,1", 1, 4970, choices));
    EXPECT_EQ(choices[0].stringId, 4970);
    EXPECT_EQ(choices[1].stringId, 4971);
    ASSERT_TRUE(ParseTimerChoices(u"60,120", 30, 0, choices));
    EXPECT_EQ(choices[0].stringId, 2);
    EXPECT_EQ(choices[1].stringId, 4);
    ASSERT_TRUE(ParseTimerChoices(u"1-2", 1, 4970, choices));
    EXPECT_EQ(choices[0].stringId, 0);
    EXPECT_EQ(choices[1].stringId, 0);
}

// 45 lies midway between 30 and 60 and goes to 30; 46 goes to 60. 2 and 1000 have no choice on one
// side, so the call returns false and `nearest` is not examined.
TEST(PowerTimerChoices, AValueSnapsToTheNearerOfTheEnclosingPairTheEarlierOnATie)
{
    const SPowerTimerEntry entry = EntryWith(kAutoOff, kAutoOffChoices);
    const struct {
        DWORD value;
        bool enclosed;
        DWORD nearest;
    } cases[] = {
        {45, true, 30}, {46, true, 60}, {3, true, 3}, {720, true, 720}, {2, false, 0}, {1000, false, 0}, {4, true, 3},
    };
    for (const auto& c : cases) {
        DWORD nearest = 0;
        EXPECT_EQ(NearestChoice(entry, c.value, &nearest), c.enclosed) << c.value;
        if (c.enclosed) {
            EXPECT_EQ(nearest, c.nearest) << c.value;
        }
    }
    EXPECT_EQ(LargestChoice(entry), 720u);
}

// Without a spin field, 90 minutes become 90 / 60 = 1 whole hour with the singular string; with
// one, all 90 minutes are shown. A number of -1 means that the string stands alone.
TEST(PowerTimerText, TimeValuesShowHoursWithoutASpinFieldAndMinutesWithOne)
{
    SPowerTimerEntry entry = EntryWith(kAutoOff, kAutoOffChoices);
    STimerText text = TimerTextOf(entry, 90);
    EXPECT_EQ(text.number, 1);
    EXPECT_EQ(text.stringId, 4966) << "the singular hour string";
    EXPECT_EQ(TimerTextOf(entry, 120).stringId, 4967) << "plural hours";
    EXPECT_EQ(TimerTextOf(entry, 120).number, 2);
    entry.editorType = kSleepSpinType;
    text = TimerTextOf(entry, 90);
    EXPECT_EQ(text.number, 90);
    EXPECT_EQ(text.stringId, 4969) << "the plural minute string";
    EXPECT_EQ(TimerTextOf(entry, 1).stringId, 4968);
    EXPECT_EQ(TimerTextOf(entry, 0).stringId, 4964) << "the zero-value string";
    EXPECT_EQ(TimerTextOf(entry, 0).number, -1);
}

TEST(PowerTimerText, PowerOnValuesNameTheirString)
{
    const SPowerTimerEntry entry = EntryWith(kAutoOn, u"0,1");
    EXPECT_EQ(TimerTextOf(entry, 1).stringId, 4971);
    EXPECT_EQ(TimerTextOf(entry, 1).number, -1);
    EXPECT_EQ(TimerTextOf(EntryWith(kOffDisconnected, u"0,1"), 0).stringId, 4970);
}
