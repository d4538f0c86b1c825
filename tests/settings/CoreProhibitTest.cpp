// Prohibition rules, the priority tie-break, skip cases, conditions and the
// priority list moves.
#include <gtest/gtest.h>

#include <initializer_list>

#include "settings/CoreDevmode.h"
#include "settings/CoreItemInfo.h"
#include "settings/CorePriority.h"
#include "settings/CoreProhibit.h"

using namespace UICore;

namespace {

// One function and element pair of a rule or condition. A non-zero inversion makes the entry match
// when the element differs from eid.
struct EntrySpec {
    LONG fid;
    LONG eid;
    LONG inversion = 0;
};

// Builds a rule with one Element child per entry. A negative flag leaves the Flag attribute out,
// and Inversion is written only when it is set.
std::unique_ptr<CCoreProhibitInfo> Rule(std::initializer_list<EntrySpec> entries, LONG flag = -1)
{
    auto rule = std::make_unique<CCoreProhibitInfo>();
    if (flag >= 0)
        rule->SetAttributeInt(kSelfKind, NodeAttr::Flag, flag);
    for (const auto& e : entries) {
        auto child = new CCoreBaseInfo;
        child->SetKind(NodeKind::Element);
        child->SetAttributeInt(kSelfKind, NodeAttr::Fid, e.fid);
        child->SetAttributeInt(kSelfKind, NodeAttr::Eid, e.eid);
        if (e.inversion)
            child->SetAttributeInt(kSelfKind, NodeAttr::Inversion, e.inversion);
        rule->AddChild(child);
    }
    // Runs after the loop, because the entries are made from the children and a child added later
    // would not be among them.
    rule->BuildEntries();
    return rule;
}

// Makes a node with just an eid, used both as a candidate to be judged and as the current element
// of a function.
std::unique_ptr<CCoreItemInfo> Element(LONG eid)
{
    auto node = std::make_unique<CCoreItemInfo>();
    node->SetKind(NodeKind::Element);
    node->SetAttributeInt(kSelfKind, NodeAttr::Eid, eid);
    return node;
}

// An evaluator with live snapshot and priority list, owning the current nodes.
struct Model {
    // The evaluator keeps pointers to the snapshot and the priority list. Both are declared before
    // it and so outlive it, and a Model must stay where it was built, since moving it would leave
    // those pointers aimed at the old object.
    CCoreDevmode snapshot;
    CCorePriority priority;
    CCoreProhibit evaluator;
    std::vector<std::unique_ptr<CCoreItemInfo>> currents;

    Model()
    {
        evaluator.SetSnapshot(&snapshot);
        evaluator.SetPriority(&priority);
    }
    // The snapshot only borrows the node and currents keeps it alive. Growth of the vector moves
    // the unique_ptr objects but not the nodes, so earlier slots and the returned pointer stay
    // valid.
    CCoreItemInfo* SetCurrent(DWORD fid, LONG eid)
    {
        currents.push_back(Element(eid));
        snapshot.SetSlot(fid, currents.back().get());
        return currents.back().get();
    }
    void Rules(std::vector<std::unique_ptr<CCoreProhibitInfo>> rules) { evaluator.SetRules(std::move(rules)); }
};

// Wraps one rule in a vector. A braced list would not work, because initializer_list elements can
// only be copied and unique_ptr cannot be.
std::vector<std::unique_ptr<CCoreProhibitInfo>> One(std::unique_ptr<CCoreProhibitInfo> rule)
{
    std::vector<std::unique_ptr<CCoreProhibitInfo>> rules;
    rules.push_back(std::move(rule));
    return rules;
}

} // namespace

// When a rule matches on both functions, only the one further back in the priority list is
// prohibited. With the order 26, 16 that is function 16.
TEST(CoreProhibitTest, LowerPriorityFunctionGivesWay)
{
    Model m;
    m.priority.SetOrder({26, 16});
    m.SetCurrent(26, 1);
    m.SetCurrent(16, 1);
    m.Rules(One(Rule({{16, 1}, {26, 1}})));
    auto candidate = Element(1);
    EXPECT_EQ(m.evaluator.IsProhibited(16, candidate.get(), nullptr, nullptr), 1);
    EXPECT_EQ(m.evaluator.IsProhibited(26, candidate.get(), nullptr, nullptr), 0);
    // Eid 2 does not match the entry {16, 1}, so the rule does not apply and priority plays no
    // part.
    auto other = Element(2);
    EXPECT_EQ(m.evaluator.IsProhibited(16, other.get(), nullptr, nullptr), 0);

    // Moving 16 to the front reverses both answers with the same rule and the same current nodes,
    // so the order is looked up at each call.
    ASSERT_EQ(m.priority.MoveToFront(16), 1);
    EXPECT_EQ(m.evaluator.IsProhibited(16, candidate.get(), nullptr, nullptr), 0);
    EXPECT_EQ(m.evaluator.IsProhibited(26, candidate.get(), nullptr, nullptr), 1);
}

// The order holds only function 5, so neither 30 nor 31 can be ranked behind the other. The rule
// matches, yet both calls return 0.
TEST(CoreProhibitTest, FunctionsMissingFromPriorityListProhibitNeither)
{
    Model m;
    m.priority.SetOrder({5});
    m.SetCurrent(30, 1);
    m.SetCurrent(31, 1);
    m.Rules(One(Rule({{30, 1}, {31, 1}})));
    auto candidate = Element(1);
    EXPECT_EQ(m.evaluator.IsProhibited(30, candidate.get(), nullptr, nullptr), 0);
    EXPECT_EQ(m.evaluator.IsProhibited(31, candidate.get(), nullptr, nullptr), 0);
}

// An entry with eid 10000 covers a range of ids: it matches 10000 and 20001 but not 5. Inversion
// reverses that, so 5 matches and 10000 does not. Other eids, such as 3, are compared for
// equality.
TEST(CoreProhibitTest, UserMadeWildcardAndInversion)
{
    struct Case {
        LONG entryEid;
        LONG inversion;
        LONG candidate;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {10000, 0, 10000, 1}, {10000, 0, 20001, 1}, {10000, 0, 5, 0},
        {10000, 1, 5, 1},     {10000, 1, 10000, 0}, {3, 1, 4, 1},
        {3, 1, 3, 0},         {3, 0, 3, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        Model m;
        // A rule with a single entry needs neither a current element nor a place in the priority
        // list to prohibit.
        m.Rules(One(Rule({{7, c.entryEid, c.inversion}})));
        auto candidate = Element(c.candidate);
        EXPECT_EQ(m.evaluator.IsProhibited(7, candidate.get(), nullptr, nullptr), c.expected)
            << c.entryEid << "/" << c.inversion << " vs " << c.candidate;
    }
}

// A skip case on the other function's current element can cancel a rule whose entries all match,
// depending on the bits of the rule's flag.
TEST(CoreProhibitTest, SkipCases)
{
    struct Case {
        LONG flag;
        LONG skipCase; // on the other function's current element; -1 none
        int prohibited;
    };
    // Flag 0x0102 is skipped by 0x0100, which it contains, but not by 0x0200. Flag 0x0100 alone
    // still prohibits although the bits are equal, and 0x0001 prohibits even against 0xffffff, so
    // a shared bit is not enough by itself.
    const Case cases[] = {
        {0x0102, 0x0100, 0},   {0x0100, 0x0100, 1}, {0x10100, 0x10100, 0},
        {0x0001, 0xffffff, 1}, {0x0102, 0x0200, 1}, {0x0102, -1, 1},
    };
    for (const auto& c : cases) {
        Model m;
        // Puts function 1 behind function 2, so that without a skip the candidate for function 1
        // is the one that gives way.
        m.priority.SetOrder({2, 1});
        CCoreItemInfo* other = m.SetCurrent(2, 4);
        if (c.skipCase >= 0)
            other->SetAttributeInt(kSelfKind, NodeAttr::SkipProhibitCase, c.skipCase);
        m.Rules(One(Rule({{1, 3}, {2, 4}}, c.flag)));
        auto candidate = Element(3);
        EXPECT_EQ(m.evaluator.IsProhibited(1, candidate.get(), nullptr, nullptr), c.prohibited)
            << std::hex << c.flag << " " << c.skipCase;
    }
}

// Checks what a call writes to its two optional outputs. They change only when a rule prohibits
// the candidate.
TEST(CoreProhibitTest, MessagesAndSoftFlag)
{
    Model m;
    auto rule = Rule({{9, 2}}, 0x1);
    rule->SetAttributeInt(kSelfKind, NodeAttr::Mid, 120);
    rule->SetAttributeInt(kSelfKind, NodeAttr::SubMid2, 7);
    m.Rules(One(std::move(rule)));
    // Starts with an entry to show that message ids are appended: 120 from Mid and 7 from SubMid2
    // follow the existing 1.
    std::vector<DWORD> messages{1};
    // The starting value 9 tells an overwritten result from an untouched one; flag 0x1 turns it
    // into 1.
    DWORD soft = 9;
    auto candidate = Element(2);
    ASSERT_EQ(m.evaluator.IsProhibited(9, candidate.get(), &messages, &soft), 1);
    EXPECT_EQ(messages, (std::vector<DWORD>{1, 120, 7}));
    EXPECT_EQ(soft, 1u);

    std::vector<DWORD> untouched{5};
    // A null candidate counts as prohibited, but no rule is reported and the messages stay as they
    // were.
    EXPECT_EQ(m.evaluator.IsProhibited(9, nullptr, &untouched, nullptr), 1);
    EXPECT_EQ(untouched, std::vector<DWORD>{5});
    auto allowed = Element(3);
    DWORD keep = 9;
    EXPECT_EQ(m.evaluator.IsProhibited(9, allowed.get(), &untouched, &keep), 0);
    EXPECT_EQ(keep, 9u);
}

// The index maps a function to the positions of the rules that name it. Rule 0 names function 4
// with eids 1 and 2 and is listed twice; rule 1 repeats the same pair and is listed once, giving
// 0, 0, 1.
TEST(CoreProhibitTest, IndexListsRuleOncePerEntry)
{
    Model m;
    std::vector<std::unique_ptr<CCoreProhibitInfo>> rules;
    rules.push_back(Rule({{4, 1}, {4, 2}}));
    rules.push_back(Rule({{4, 1}, {4, 1}, {6, 1}}));
    m.Rules(std::move(rules));
    ASSERT_NE(m.evaluator.IndexOf(4), nullptr);
    EXPECT_EQ(m.evaluator.IndexOf(4)->Rules(), (std::vector<DWORD>{0, 0, 1}));
    EXPECT_EQ(m.evaluator.IndexOf(6)->Rules(), std::vector<DWORD>{1});
    EXPECT_EQ(m.evaluator.IndexOf(8), nullptr);
    // Resetting the rules empties the old index.
    m.Rules(One(Rule({{6, 2}})));
    // Function 4 keeps an index object after the reset, now with no rules, whereas function 8,
    // which no rule ever named, gives null.
    EXPECT_TRUE(m.evaluator.IndexOf(4)->Rules().empty());
}

// An entry for another function matches against that function's current element. With none set,
// the entry fails and the whole rule does not apply.
TEST(CoreProhibitTest, EntryOnEmptySnapshotSlotDoesNotMatch)
{
    Model m;
    m.priority.SetOrder({2, 1});
    m.Rules(One(Rule({{1, 3}, {2, 4}})));
    auto candidate = Element(3);
    EXPECT_EQ(m.evaluator.IsProhibited(1, candidate.get(), nullptr, nullptr), 0);
    // 2000 lies outside the ids that have a snapshot slot, and is treated like an empty one.
    m.Rules(One(Rule({{1, 3}, {2000, 4}})));
    EXPECT_EQ(m.evaluator.IsProhibited(1, candidate.get(), nullptr, nullptr), 0);
}

// Function 12 has current eid 3 throughout, and conditions are judged against that. An entry that
// cannot be compared counts as fulfilled here, the opposite of a prohibition rule.
TEST(CoreProhibitTest, Conditions)
{
    Model m;
    CCoreItemInfo* current = m.SetCurrent(12, 3);
    // Builds a Condition node. With omitEid the eid of each entry is ignored, which gives a child
    // that names a function and no element.
    auto condition = [](std::initializer_list<EntrySpec> entries, bool omitEid = false) {
        auto node = std::make_unique<CCoreBaseInfo>();
        node->SetKind(NodeKind::Condition);
        for (const auto& e : entries) {
            auto child = new CCoreBaseInfo;
            child->SetKind(NodeKind::Element);
            child->SetAttributeInt(kSelfKind, NodeAttr::Fid, e.fid);
            if (!omitEid)
                child->SetAttributeInt(kSelfKind, NodeAttr::Eid, e.eid);
            child->SetAttributeInt(kSelfKind, NodeAttr::Inversion, e.inversion);
            node->AddChild(child);
        }
        return node;
    };
    EXPECT_EQ(m.evaluator.IsConditionTrue(condition({{12, 3}}).get(), 1), 1);
    EXPECT_EQ(m.evaluator.IsConditionTrue(condition({{12, 4}}).get(), 1), 0);
    EXPECT_EQ(m.evaluator.IsConditionTrue(condition({{12, 4, 1}}).get(), 1), 1);
    // Function 40 has no current element, so its entry does not stand in the way.
    EXPECT_EQ(m.evaluator.IsConditionTrue(condition({{40, 4}}).get(), 1), 1);
    EXPECT_EQ(m.evaluator.IsConditionTrue(condition({{12, 4}}, true).get(), 1), 1);
    // A condition without entries holds, but a null node does not.
    EXPECT_EQ(m.evaluator.IsConditionTrue(condition({}).get(), 1), 1);
    EXPECT_EQ(m.evaluator.IsConditionTrue(nullptr, 1), 0);

    // Value children compare integers in place of eids; String children must match too.
    current->SetText(NodeKind::Value, u"600");
    // Eid 99 differs from the current 3, yet the condition holds because both sides have a Value
    // of 600.
    auto byValue = condition({{12, 99}});
    byValue->Children().front()->SetText(NodeKind::Value, u"600");
    EXPECT_EQ(m.evaluator.IsConditionTrue(byValue.get(), 1), 1);
    // The values still agree at 600, so the differing strings alone make the condition fail.
    current->SetText(NodeKind::String, u"Plain");
    byValue->Children().front()->SetText(NodeKind::String, u"Glossy");
    EXPECT_EQ(m.evaluator.IsConditionTrue(byValue.get(), 1), 0);

    // Any other node holds when one Condition child holds or when it has none.
    CCoreItemInfo holder;
    // A default node is not of kind Condition, so its Condition children are alternatives and
    // having none counts as true.
    EXPECT_EQ(m.evaluator.IsConditionTrue(&holder, 1), 1);
    // The holder takes ownership of the released node. Eid 5 does not match 3, and one failing
    // alternative is not enough.
    holder.AddChild(condition({{12, 5}}).release());
    EXPECT_EQ(m.evaluator.IsConditionTrue(&holder, 1), 0);
    holder.AddChild(condition({{12, 3}}).release());
    EXPECT_EQ(m.evaluator.IsConditionTrue(&holder, 1), 1);
}

// UpdateCurrent replaces an existing pointer but does not fill an empty slot or clear a set one.
TEST(CoreProhibitTest, UpdateCurrentRepointsOnlySetSlots)
{
    Model m;
    m.SetCurrent(3, 1);
    // The test keeps ownership of this node; the snapshot in Model only stores its address.
    auto next = Element(2);
    m.evaluator.UpdateCurrent(3, next.get());
    EXPECT_EQ(m.snapshot.GetSlot(3), next.get());
    m.evaluator.UpdateCurrent(4, next.get());
    EXPECT_EQ(m.snapshot.GetSlot(4), nullptr);
    m.evaluator.UpdateCurrent(3, nullptr);
    EXPECT_EQ(m.snapshot.GetSlot(3), next.get());
    EXPECT_EQ(GetSnapshotEid(&m.snapshot, 3), 2u);
}

// Two id ranges have slots: 1 to 499 map to id - 1, and 801 to 1199 map to id - 301, so 801 gives
// 500 and 1199 gives 898. The ids between and beyond them give -1.
TEST(CoreProhibitTest, SnapshotSlots)
{
    struct Case {
        DWORD fid;
        int slot;
    };
    for (const Case& c : {Case{1, 0}, Case{499, 498}, Case{500, -1}, Case{800, -1}, Case{801, 500}, Case{1199, 898},
                          Case{1200, -1}, Case{0, -1}})
        EXPECT_EQ(CCoreDevmode::SlotIndex(c.fid), c.slot) << c.fid;
    // This snapshot deletes its nodes, so they are handed over with release(), unlike the borrowed
    // ones in Model.
    CCoreDevmode owning(true);
    EXPECT_EQ(owning.SetSlot(900, Element(5).release()), 1);
    EXPECT_EQ(owning.SetSlot(900, Element(6).release()), 1); // the first copy is deleted
    EXPECT_EQ(GetSnapshotEid(&owning, 900), 0u);             // only ids 1 to 499
    EXPECT_EQ(GetNodeEid(owning.GetSlot(900)), 6u);
    auto orphan = Element(1);
    // Id 600 has no slot. The call is refused, so the node is passed with get() and remains with
    // its unique_ptr.
    EXPECT_EQ(owning.SetSlot(600, orphan.get()), 0);
    EXPECT_EQ(owning.SetSlot(5, nullptr), 0);
}

// MoveAfter takes the id out and puts it back right behind the other one: 5, 3, 9, 2 becomes 3, 9,
// 5, 2. GetOrder replaces what the vector held.
TEST(CorePriorityTest, Moves)
{
    CCorePriority priority;
    priority.SetOrder({5, 3, 9, 2});
    ASSERT_EQ(priority.MoveAfter(5, 9), 1);
    std::vector<DWORD> order;
    priority.GetOrder(&order);
    EXPECT_EQ(order, (std::vector<DWORD>{3, 9, 5, 2}));
    ASSERT_EQ(priority.MoveToFront(9), 1);
    priority.GetOrder(&order);
    EXPECT_EQ(order, (std::vector<DWORD>{9, 3, 5, 2}));
    EXPECT_EQ(priority.MoveToFront(77), 0);
    EXPECT_EQ(priority.MoveAfter(3, 77), 0);
    // Besides the reversal, this shows that the two refused moves with the unknown id 77 left the
    // order at 9, 3, 5, 2.
    priority.GetReverseOrder(&order);
    EXPECT_EQ(order, (std::vector<DWORD>{2, 5, 3, 9}));
    EXPECT_TRUE(priority.StandsBefore(3, 2));
    EXPECT_FALSE(priority.StandsBefore(2, 3));
    // An id that is not in the list stands before nothing.
    EXPECT_FALSE(priority.StandsBefore(77, 3));
}
