// Condition entries and lists against the printer's current state.
#include <gtest/gtest.h>

#include <vector>

#include "datamgr/MessageConditions.h"
#include "tests/datamgr/MessageFixture.h"

using namespace zq::test;
using DataMgr::EvaluateConditionEntry;
using DataMgr::EvaluateMessageConditions;
using UIRes::SUSTCondition;
using UIRes::SUSTConditionEntry;

namespace {

// The printer fields keep their SUSTCondition defaults, so only the function part is set up. The
// mode goes into whetherExist: in the tables below, -1 looks at the current value, 1 asks whether
// an element is offered and 0 whether it is not.
SUSTCondition FunctionEntry(DWORD fid, DWORD eid, LONG mode, DWORD inversion = 0, DWORD flag = 0)
{
    SUSTCondition entry;
    entry.fid = fid;
    entry.eid = eid;
    entry.whetherExist = mode;
    entry.inversion = inversion;
    entry.flag = flag;
    return entry;
}

// A zero argument leaves that field out of the test: with type 0 the result depends on the masks
// alone. The function fields keep their defaults.
SUSTCondition PrinterEntry(DWORD type, DWORD common, DWORD ink1, DWORD ink2, DWORD inversion = 0)
{
    SUSTCondition entry;
    entry.printerType = type;
    entry.capsCommonMask = common;
    entry.capsInk1Mask = ink1;
    entry.capsInk2Mask = ink2;
    entry.inversion = inversion;
    return entry;
}

class MessageConditionsTest : public MessageFixture {
protected:
    // The fixture's source is passed by pointer, so a change a test makes to it counts from the
    // next call on.
    int Holds(const SUSTConditionEntry& entry) { return EvaluateConditionEntry(&source, entry); }
};

} // namespace

TEST_F(MessageConditionsTest, PrinterTests)
{
    source.logPrinter.printerType = 2;
    // Together 0x8004. Mask 0x8004 is fully contained in it, but mask 0x8008 shares only 0x8000
    // and so fails.
    source.logPrinter.capsCommon = 0x8000 | 0x4;
    // With ink1 mask 0x10 and ink2 mask 0x2, 0x30 contains 0x10 and the entry holds, although
    // lineCaps2 lacks 0x2.
    source.logPrinter.lineCaps1 = 0x30;
    source.logPrinter.lineCaps2 = 0x1;
    struct Case {
        SUSTCondition entry;
        int holds;
    };
    // clang-format off
    const Case cases[] = {
        {PrinterEntry(2, 0, 0, 0), 1},
        {PrinterEntry(3, 0, 0, 0), 0},
        {PrinterEntry(3, 0, 0, 0, 1), 1},
        {PrinterEntry(0, 0x8004, 0, 0), 1},
        {PrinterEntry(0, 0x8008, 0, 0), 0},       // every bit of the mask
        {PrinterEntry(0, 0, 0x10, 0x2), 1},       // the first mask given is the one tested
        {PrinterEntry(0, 0, 0, 0x2), 0},
        {PrinterEntry(0, 0, 0, 0x2, 1), 1},
        {PrinterEntry(0, 0, 0, 0), 0},            // a test of nothing never holds
        {PrinterEntry(0, 0, 0, 0, 1), 0},
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Holds(cases[i].entry), cases[i].holds) << "case " << i;
    // GetLogPrinter now returns null. The same inverted entry held in the table, so inversion does
    // not turn a missing summary into a match.
    source.hasLogPrinter = false;
    EXPECT_EQ(Holds(PrinterEntry(3, 0, 0, 0, 1)), 0) << "no summary";
}

TEST_F(MessageConditionsTest, FunctionTests)
{
    // Element 1 of function 31 carries flags 0x5, so bit 0x4 is found and 0x2 is not. The flag
    // rows pass eid 0, so there the flag decides and not the element id.
    Select(31, 1);
    struct Case {
        SUSTCondition entry;
        int holds;
    };
    // clang-format off
    const Case cases[] = {
        {FunctionEntry(31, 1, -1), 1},               // the current element
        {FunctionEntry(31, 2, -1), 0},
        {FunctionEntry(31, 2, -1, 1), 1},
        {FunctionEntry(31, 0, -1, 0, 0x4), 1},       // a flag bit of the current element
        {FunctionEntry(31, 0, -1, 0, 0x2), 0},
        {FunctionEntry(31, 0, -1, 1, 0x2), 1},
        {FunctionEntry(14, 3, -1), 1},               // an integer function's value
        {FunctionEntry(30, 3, 1), 1},                // offered
        {FunctionEntry(30, 1, 1), 0},                // disabled
        {FunctionEntry(30, 1, 1, 0, 0x100), 1},      // all elements asked for
        {FunctionEntry(30, 1, 0), 1},
        {FunctionEntry(30, 3, 1, 1), 0},             // nothing else is offered
        {FunctionEntry(30, 3, 1, 1, 0x100), 1},      // unless all elements count
        {FunctionEntry(30, 3, 0, 1), 1},
        {FunctionEntry(30, 3, 0, 1, 0x100), 0},
        {FunctionEntry(26, 9, 1, 1), 1},             // other elements, eid offered or not
        {FunctionEntry(30, 3, 2), 0},                // no such mode
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Holds(cases[i].entry), cases[i].holds) << "case " << i;
}

TEST_F(MessageConditionsTest, ItemTests)
{
    // The source answers IsItemAvailable from this set, so 611 is available and 612 and 1200 are
    // not. Mode 1 holds for an available item and mode 0 for an unavailable one.
    source.available = {611};
    EXPECT_EQ(Holds(FunctionEntry(611, 0, 1)), 1);
    EXPECT_EQ(Holds(FunctionEntry(611, 0, 0)), 0);
    EXPECT_EQ(Holds(FunctionEntry(612, 0, 0)), 1);
    EXPECT_EQ(Holds(FunctionEntry(1200, 0, 0)), 1);
    // A negated result would be 0 here, since the plain entry above gives 1.
    EXPECT_EQ(Holds(FunctionEntry(611, 0, 1, 1)), 1) << "inversion is not used";
    EXPECT_EQ(Holds(FunctionEntry(600, 0, -1)), 0) << "no existence test never holds";
    EXPECT_EQ(Holds(FunctionEntry(600, 0, -1, 1)), 0);
}

TEST_F(MessageConditionsTest, ListsAndGroups)
{
    // Makes the group's first entry hold; the second holds because function 14 has the value 3 in
    // the model.
    Select(31, 1);
    SUSTCondition group;
    group.entries = {FunctionEntry(31, 1, -1), FunctionEntry(14, 3, -1)};
    EXPECT_EQ(EvaluateMessageConditions(&source, {group}), 1) << "both entries hold";
    group.entries.push_back(FunctionEntry(31, 2, -1));
    EXPECT_EQ(EvaluateMessageConditions(&source, {group}), 0) << "one entry does not";
    // Entries inside a group must all hold, while one holding record is enough for the list. The
    // first two records fail here, so the evaluation has to go on to the third.
    EXPECT_EQ(EvaluateMessageConditions(&source, {group, FunctionEntry(31, 2, -1), FunctionEntry(31, 1, -1)}), 1)
        << "any record of the list";
    EXPECT_EQ(EvaluateMessageConditions(&source, {}), 0) << "an empty list";
    EXPECT_EQ(EvaluateMessageConditions(&source, {SUSTCondition{}}), 0) << "a group of nothing";
    // The inverted entry holds in FunctionTests while an engine is there, so the 0 comes from the
    // missing engine and is not negated.
    source.engine = nullptr;
    EXPECT_EQ(EvaluateMessageConditions(&source, {FunctionEntry(31, 2, -1, 1)}), 0) << "no engine";
    EXPECT_EQ(EvaluateMessageConditions(nullptr, {FunctionEntry(31, 2, -1, 1)}), 0);
}

TEST_F(MessageConditionsTest, GatherItemAccessors)
{
    UICore::AccessorList list(3);
    // A fourth argument of 0 gathers only the offered elements, which for function 30 is element 3
    // alone.
    ASSERT_EQ(DataMgr::GatherItemAccessors(30, &list, 0, 0, engine.get()), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id2, 3u);
    ASSERT_EQ(DataMgr::GatherItemAccessors(30, &list, 0, 1, engine.get()), 1);
    // With 1 the disabled elements are gathered too. The size is 3 and not 4, so the call replaces
    // the earlier content instead of adding to it.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(DataMgr::GatherItemAccessors(900, &list, 0, 1, engine.get()), 0) << "not in the model";
    EXPECT_EQ(DataMgr::GatherItemAccessors(30, &list, 0, 1, nullptr), 0);
}
