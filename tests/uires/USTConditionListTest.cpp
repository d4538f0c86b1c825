// Condition lists of style-template nodes: entries, groups, printer tests and
// malformed lists.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "settings/CoreBaseInfo.h"
#include "uires/USTInfoBase.h"

using UICore::CCoreBaseInfo;
using namespace UIRes;

namespace {

using USTConditionListAttributes = std::initializer_list<std::pair<SHORT, LONG>>;

// A node of a kind with integer attributes and children.
std::unique_ptr<CCoreBaseInfo> Node(SHORT kind, USTConditionListAttributes attributes,
                                    std::initializer_list<CCoreBaseInfo*> children = {})
{
    auto node = std::make_unique<CCoreBaseInfo>();
    node->SetKind(kind);
    for (auto [id, value] : attributes)
        node->SetAttributeInt(UICore::kSelfKind, id, value);
    for (CCoreBaseInfo* child : children)
        node->AddChild(child);
    return node;
}

CCoreBaseInfo* Child(SHORT kind, USTConditionListAttributes attributes,
                     std::initializer_list<CCoreBaseInfo*> children = {})
{
    // Gives up the unique_ptr because an initializer_list has const elements and cannot hand over
    // move-only ones. The raw pointer must go straight into a parent node, since nothing else here
    // deletes it.
    return Node(kind, attributes, children).release();
}

USTConditionList ListOf(const CCoreBaseInfo& node, SHORT kind, int* result)
{
    CUSTInfoBase record;
    record.SetNode(node);
    // Three outcomes can be told apart: one entry left means the list was not touched, an empty
    // list with result 0 means it was rejected, and result 1 means it was built.
    USTConditionList list(1); // a list that is not empty shows what the build leaves
    *result = record.GetConditionList(kind, &list);
    return list;
}

} // namespace

TEST(USTConditionListTest, EntriesGroupsAndPrinterTests)
{
    // Hide has four children that yield four entries: the Element gives one, the Condition one
    // with two nested entries, LogPrinterData adds its two printer tests directly, and Disable
    // gives none.
    const auto control = Node(
        USTKind::Control, {{USTAttr::Fid, 26}},
        {Child(USTKind::Hide, {},
               {Child(USTKind::Element, {{USTAttr::Eid, 3}, {USTAttr::Flag, 0x100}, {USTAttr::WhetherExist, 1}}),
                Child(USTKind::Condition, {},
                      {Child(USTKind::Element, {{USTAttr::Fid, 6}, {USTAttr::Eid, 2}}),
                       Child(USTKind::Element, {{USTAttr::Fid, 611}, {USTAttr::WhetherExist, 0}})}),
                Child(USTKind::LogPrinterData, {},
                      {Child(USTKind::PrinterType, {{USTAttr::Value, 2}, {USTAttr::Inversion, 1}}),
                       Child(USTKind::PrinterCapsInk2, {{USTAttr::Value, 0x40}})}),
                Child(USTKind::Disable, {}) /* not an entry kind */})});
    // Starts at a value that is neither of the two expected results, so a call that does not set
    // it is noticed.
    int result = -1;
    const USTConditionList list = ListOf(*control, USTKind::Hide, &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].fid, 26u) << "the owner's function";
    EXPECT_EQ(list[0].eid, 3u);
    EXPECT_EQ(list[0].flag, 0x100u);
    EXPECT_EQ(list[0].whetherExist, 1);
    ASSERT_EQ(list[1].entries.size(), 2u);
    // The group entry has no test of its own; its function and existence fields stay at their
    // defaults and the conditions sit in entries.
    EXPECT_EQ(list[1].fid, 0u);
    EXPECT_EQ(list[1].whetherExist, kNoExistenceTest);
    EXPECT_EQ(list[1].entries[0].fid, 6u);
    // A missing WhetherExist reads as kNoExistenceTest, while an explicit 0, as in the next entry,
    // is kept as 0.
    EXPECT_EQ(list[1].entries[0].whetherExist, kNoExistenceTest);
    EXPECT_EQ(list[1].entries[1].fid, 611u);
    EXPECT_EQ(list[1].entries[1].whetherExist, 0);
    EXPECT_EQ(list[2].printerType, 2u);
    EXPECT_EQ(list[2].inversion, 1u);
    // Printer tests do not take over the owner's function 26, unlike the Element entry without a
    // fid above.
    EXPECT_EQ(list[2].fid, 0u);
    EXPECT_EQ(list[3].capsInk2Mask, 0x40u);
    EXPECT_EQ(list[3].printerType, 0u);
}

TEST(USTConditionListTest, MalformedListsAreEmpty)
{
    struct Case {
        const char* what;
        std::unique_ptr<CCoreBaseInfo> node;
    };
    // In the second and third rows a valid PrinterType comes first, yet the whole list is dropped,
    // so entries already read do not survive a later failure. In the first and third rows the
    // Element has no fid and the Message above it has none to lend.
    Case cases[] = {
        {"an entry without fid under a node without one",
         Node(USTKind::Message, {}, {Child(USTKind::Hide, {}, {Child(USTKind::Element, {{USTAttr::Eid, 1}})})})},
        {"a capability test without value",
         Node(USTKind::Message, {},
              {Child(USTKind::Hide, {},
                     {Child(USTKind::PrinterType, {{USTAttr::Value, 1}}), Child(USTKind::PrinterCapsInk1, {})})})},
        {"a last group that failed", Node(USTKind::Message, {},
                                          {Child(USTKind::Hide, {},
                                                 {Child(USTKind::PrinterType, {{USTAttr::Value, 1}}),
                                                  Child(USTKind::Condition, {}, {Child(USTKind::Element, {})})})})},
    };
    for (const Case& c : cases) {
        int result = -1;
        EXPECT_TRUE(ListOf(*c.node, USTKind::Hide, &result).empty()) << c.what;
        EXPECT_EQ(result, 0) << c.what;
    }
}

TEST(USTConditionListTest, AnEarlierFailedGroupStaysEmpty)
{
    // Holds the same kind of failing group as the last malformed case, but followed by a good one.
    // The position decides: the list is accepted with two entries, and the failed group remains as
    // an empty one.
    const auto node = Node(
        USTKind::Message, {},
        {Child(USTKind::Hide, {},
               {Child(USTKind::Condition, {}, {Child(USTKind::Element, {})}),
                Child(USTKind::Condition, {}, {Child(USTKind::PrinterType, {{USTAttr::Value, 3}})})})});
    int result = -1;
    const USTConditionList list = ListOf(*node, USTKind::Hide, &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].entries.empty());
    ASSERT_EQ(list[1].entries.size(), 1u);
    EXPECT_EQ(list[1].entries[0].printerType, 3u);
}

TEST(USTConditionListTest, MissingChildAndAttributesLeaveTheCallersValues)
{
    // The message has an AppendFunctionInfo child but no Hide child, so one node serves both the
    // missing and the empty case.
    const auto node = Node(USTKind::Message, {{USTAttr::Mid, 7}}, {Child(USTKind::AppendFunctionInfo, {})});
    int result = -1;
    const USTConditionList list = ListOf(*node, USTKind::Hide, &result);
    // Result 0 also stands for a malformed list; the difference is that a missing child leaves the
    // caller's list as it was, while a malformed one empties it.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(list.size(), 1u) << "untouched";
    EXPECT_EQ(ListOf(*node, USTKind::AppendFunctionInfo, &result).size(), 0u);
    EXPECT_EQ(result, 1) << "an empty list is well formed";

    CUSTInfoBase record;
    record.SetNode(*node);
    // A preset value shows that a missing attribute returns 0 without writing, so callers can put
    // their default in the variable beforehand.
    DWORD value = 55;
    EXPECT_EQ(record.GetAttribute(USTAttr::ButtonType, &value), 0);
    EXPECT_EQ(value, 55u);
    EXPECT_NE(record.GetAttribute(USTAttr::Mid, &value), 0);
    EXPECT_EQ(value, 7u);
    // A record that was not given a node reports the attribute as missing.
    CUSTInfoBase empty;
    EXPECT_EQ(empty.GetAttribute(USTAttr::Mid, &value), 0);
}
