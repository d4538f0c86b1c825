// Settings model nodes: typed attribute items, content conversion, children,
// default-element and exclusion criteria.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/WideString.h"
#include "settings/CoreBaseInfo.h"
#include "settings/CoreItemInfo.h"

using namespace UICore;

namespace {

// Builds an Element node that carries only what a case needs. A negative argument leaves its
// attribute out, so ElementWith(1) has an Eid and neither a default keyword nor a control value.
// Because the test is on the sign, a control value with its top bit set cannot be passed through
// here.
std::unique_ptr<CCoreItemInfo> ElementWith(LONG eid, LONG defaultKeyword = -1, LONG ctrlVal = -1)
{
    auto node = std::make_unique<CCoreItemInfo>();
    node->SetKind(NodeKind::Element);
    node->SetAttributeInt(kSelfKind, NodeAttr::Eid, eid);
    if (defaultKeyword >= 0)
        node->SetAttributeBool(NodeAttr::Default, defaultKeyword);
    if (ctrlVal >= 0)
        node->SetAttributeInt(kSelfKind, NodeAttr::DefaultCtrlVal, ctrlVal);
    return node;
}

} // namespace

// The type of an item is fixed by the setter that creates it. A setter of another type returns 0
// and leaves the stored value alone, while the same typed setter may replace the value.
TEST(CoreNodeTest, TypedSetterNeverConvertsAnExistingItem)
{
    CCoreBaseInfo node;
    ASSERT_EQ(node.SetAttributeBool(NodeAttr::Default, Keyword::True), 1);
    EXPECT_EQ(node.SetAttributeInt(kSelfKind, NodeAttr::Default, 5), 0);
    EXPECT_EQ(node.SetAttributeDouble(NodeAttr::Default, 1.5), 0);
    EXPECT_EQ(node.SetAttributeText(NodeAttr::Default, u"x"), 0);
    LONG value = -1;
    // The keyword is read back through the integer getter, which accepts an item written by
    // SetAttributeBool.
    ASSERT_EQ(node.GetAttribute(kSelfKind, NodeAttr::Default, &value), 1);
    EXPECT_EQ(value, Keyword::True);
    EXPECT_EQ(node.SetAttributeBool(NodeAttr::Default, Keyword::TrueJP), 1);
    ASSERT_EQ(node.GetAttribute(kSelfKind, NodeAttr::Default, &value), 1);
    EXPECT_EQ(value, Keyword::TrueJP);
    // The three refused setters must not have appended a second item under the same id.
    EXPECT_EQ(node.Items().size(), 1u);
}

// Removal closes the gap, so the Double item moves from index 2 to index 1 and has to take its
// type and its value along.
TEST(CoreNodeTest, RemovingMiddleItemKeepsFollowingItemsIntact)
{
    CCoreBaseInfo node;
    node.SetAttributeInt(kSelfKind, NodeAttr::Eid, 4);
    node.SetAttributeText(NodeAttr::Mid, u"middle");
    node.SetAttributeDouble(NodeAttr::Min, 2.75);
    ASSERT_EQ(node.RemoveAttribute(NodeAttr::Mid), 1);
    EXPECT_EQ(node.RemoveAttribute(NodeAttr::Mid), 0);
    ASSERT_EQ(node.Items().size(), 2u);
    EXPECT_EQ(node.Items()[1].type, ItemType::Double);
    double value = 0;
    ASSERT_EQ(node.GetAttributeDouble(kSelfKind, NodeAttr::Min, &value), 1);
    EXPECT_DOUBLE_EQ(value, 2.75);
    // Writing through the typed setter again shows that the moved item can still be updated in
    // place as a Double.
    EXPECT_EQ(node.SetAttributeDouble(NodeAttr::Min, 3.5), 1);
}

// Capacity starts at 0, becomes 5 with the first items and 10 when the sixth arrives. Values are
// checked after the growth because the items have to survive it.
TEST(CoreNodeTest, ItemArrayGrowsInBlocksOfFive)
{
    CCoreBaseInfo node;
    EXPECT_EQ(node.ItemCapacity(), 0u);
    // Ids 100 to 104 fill the first block exactly. Each value equals its id, so a mixed-up item
    // would show in the final loop.
    for (SHORT id = 100; id < 105; ++id)
        ASSERT_EQ(node.SetAttributeInt(kSelfKind, id, id), 1);
    EXPECT_EQ(node.ItemCapacity(), 5u);
    ASSERT_EQ(node.SetAttributeInt(kSelfKind, 105, 105), 1);
    EXPECT_EQ(node.ItemCapacity(), 10u);
    for (SHORT id = 100; id < 106; ++id) {
        LONG value = 0;
        ASSERT_EQ(node.GetAttribute(kSelfKind, id, &value), 1);
        EXPECT_EQ(value, id);
    }
}

// With content type 1 the text is parsed as an integer whose prefix chooses the base: 0x1F is 16 +
// 15 = 31, 010 is octal 8, and text without a prefix is decimal, with a sign allowed.
TEST(CoreNodeTest, SetTextConvertsByContentType)
{
    struct Case {
        const char16_t* text;
        LONG expected;
    };
    const Case cases[] = {{u"0x1F", 31}, {u"010", 8}, {u"42", 42}, {u"-7", -7}};
    for (const auto& c : cases) {
        CCoreBaseInfo node;
        // The type is set before the text, since it decides how SetText converts what it is given.
        node.SetContentType(1);
        ASSERT_EQ(node.SetText(kSelfKind, c.text), 1);
        LONG value = 0;
        ASSERT_EQ(node.GetIntValue(kSelfKind, &value), 1);
        EXPECT_EQ(value, c.expected) << zq::WideToUtf8(c.text);
        double d = 0;
        // Integer content is not widened for a double read. This differs from attribute items,
        // where GetValueRangeDouble accepts integer bounds.
        EXPECT_EQ(node.GetDoubleValue(kSelfKind, &d), 0);
    }
}

// SetText on a known kind adds the missing child, while an unknown kind fails and adds nothing.
TEST(CoreNodeTest, SetTextOnMissingChildCreatesItFromVocabulary)
{
    CCoreBaseInfo node;
    // No content type is set here, yet 0x10 reads back as 16, so the new Value child gets its
    // integer type on creation.
    ASSERT_EQ(node.SetText(NodeKind::Value, u"0x10"), 1);
    LONG value = 0;
    ASSERT_EQ(node.GetIntValue(NodeKind::Value, &value), 1);
    EXPECT_EQ(value, 16);
    ASSERT_EQ(node.Children().size(), 1u);
    EXPECT_EQ(node.Children().front()->Kind(), NodeKind::Value);
    EXPECT_FALSE(node.Children().front()->Name().empty());
    // 9999 is not a known kind. Both setters must fail before a child is added, which the
    // unchanged count of 1 confirms.
    EXPECT_EQ(node.SetText(9999, u"x"), 0);
    EXPECT_EQ(node.SetIntValue(9999, 1), 0);
    EXPECT_EQ(node.Children().size(), 1u);
    // Attribute setters do not create children: String is a kind SetText can create, but here its
    // absence makes the call fail.
    EXPECT_EQ(node.SetAttributeInt(NodeKind::String, NodeAttr::Eid, 3), 0);
}

// The capacity counts the terminator, so four places hold "abc" and a zero. The reported length is
// the full need, 6 characters plus the terminator = 7, and not the number copied.
TEST(CoreNodeTest, BoundedTextGettersTruncateAndTerminate)
{
    CCoreBaseInfo node;
    node.SetAttributeText(NodeAttr::Mid, u"abcdef");
    // Prefilled with x so that a terminator can only come from the getter.
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    DWORD length = 0;
    ASSERT_EQ(node.GetAttributeText(kSelfKind, NodeAttr::Mid, buffer, 4, &length), 1);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(length, 7u);
    // With no room even for a terminator the call fails.
    EXPECT_EQ(node.GetAttributeText(kSelfKind, NodeAttr::Mid, buffer, 0, nullptr), 0);
    EXPECT_EQ(node.GetAttributeText(kSelfKind, NodeAttr::Eid, buffer, 4, nullptr), 0);
    // A missing child is a failure, but the node itself without text succeeds and yields an empty
    // string.
    EXPECT_EQ(node.GetText(NodeKind::String, buffer, 4), 0);
    EXPECT_EQ(node.GetText(kSelfKind, buffer, 4), 1);
    EXPECT_EQ(buffer[0], 0);
}

// A language without an entry gets the name that was added first, so the order of the AddChild
// calls matters: 1031 is not present and yields "Paper".
TEST(CoreNodeTest, LocalizedNameFallsBackToFirstName)
{
    CCoreBaseInfo node;
    for (auto [lang, text] : {std::pair<LONG, const char16_t*>{1033, u"Paper"}, {1041, u"Yoshi"}}) {
        auto name = new CCoreBaseInfo;
        name->SetKind(NodeKind::Name);
        name->SetAttributeInt(kSelfKind, NodeAttr::LangId, lang);
        name->SetText(kSelfKind, text);
        // The node takes over the raw pointer, which is why nothing here deletes it.
        node.AddChild(name);
    }
    WCHAR buffer[kLocalizedNameCapacity];
    ASSERT_EQ(node.GetLocalizedName(buffer, 1041), 1);
    EXPECT_EQ(std::u16string(buffer), u"Yoshi");
    ASSERT_EQ(node.GetLocalizedName(buffer, 1031), 1);
    EXPECT_EQ(std::u16string(buffer), u"Paper");
    // The fallback needs at least one Name child; without one the call returns 0.
    CCoreBaseInfo empty;
    EXPECT_EQ(empty.GetLocalizedName(buffer, 1033), 0);
}

// Covers grouping by kind and a copy from a base node into a derived one. The three children are
// the String and Value made by SetText and the Value added by hand.
TEST(CoreNodeTest, ChildrenByKindAndDeepCopy)
{
    CCoreBaseInfo node;
    node.SetKind(NodeKind::Element);
    node.SetAttributeInt(kSelfKind, NodeAttr::Eid, 12);
    node.SetText(NodeKind::String, u"second");
    node.SetText(NodeKind::Value, u"5");
    auto extra = new CCoreBaseInfo;
    extra->SetKind(NodeKind::Value);
    node.AddChild(extra);
    std::multimap<WORD, CCoreBaseInfo*> byKind;
    node.GetChildrenByKind(&byKind);
    ASSERT_EQ(byKind.size(), 3u);
    EXPECT_EQ(byKind.begin()->first, NodeKind::Value);
    // A multimap keeps equal keys in insertion order, so the Value made by SetText comes first and
    // the one added later follows it.
    EXPECT_EQ(std::next(byKind.begin())->second, extra);

    CCoreItemInfo copy;
    copy.CopyFrom(node);
    EXPECT_EQ(GetNodeEid(&copy), 12u);
    EXPECT_EQ(copy.Children().size(), 3u);
    std::u16string text;
    ASSERT_EQ(copy.GetStringChildText(&text), 1);
    EXPECT_EQ(text, u"second");
    // The copy is independent of the source.
    ASSERT_EQ(node.RemoveChild(extra), 1);
    EXPECT_EQ(node.RemoveChild(extra), 0);
    EXPECT_EQ(copy.Children().size(), 3u);
}

// The bounds are attributes of the Value child, not of the node, and a single bound does not make
// a range.
TEST(CoreNodeTest, ValueRangeNeedsBothBounds)
{
    CCoreBaseInfo node;
    // Creates the Value child; Addressed then returns a pointer to it, through which the bounds
    // are set.
    node.SetText(NodeKind::Value, u"1");
    double low = 0, high = 0;
    EXPECT_EQ(node.GetValueRangeDouble(&low, &high), 0);
    auto* value = node.Addressed(NodeKind::Value);
    value->SetAttributeDouble(NodeAttr::Min, 0.5);
    EXPECT_EQ(node.GetValueRangeDouble(&low, &high), 0);
    value->SetAttributeDouble(NodeAttr::Max, 9.5);
    ASSERT_EQ(node.GetValueRangeDouble(&low, &high), 1);
    EXPECT_DOUBLE_EQ(low, 0.5);
    EXPECT_DOUBLE_EQ(high, 9.5);
}

// Each row pairs a default keyword with the settings it is judged against. The dependent keywords
// use the control value as a bit mask, and the settings choose the bit to test.
TEST(CoreNodeTest, DefaultElementCriteria)
{
    struct Case {
        LONG keyword;
        // -1 means that the element has no control value; TrueDupDefDep is then false whatever
        // e194 is.
        LONG ctrl;
        DWORD unit;
        WCHAR region;
        DWORD e155, e132, e194;
        bool expected;
    };
    // For TrueDupDefDep, e194 is the bit number: mask 2 holds bit 1, so e194 = 1 passes and 0
    // fails. For TrueMdlPdlDep, e155 = 3 tests bit 2 (0x0004) when e132 is 0, but bit 10 (0x0400)
    // when e132 is 8. With e155 = 9 the mask 0x0004 does not match.
    const Case cases[] = {
        {Keyword::True, -1, 0, u'W', 0, 0, 0, true},
        {Keyword::False, -1, 0, u'W', 0, 0, 0, false},
        {Keyword::TrueInch, -1, 1, u'W', 0, 0, 0, true},
        {Keyword::TrueInch, -1, 0, u'W', 0, 0, 0, false},
        {Keyword::TrueMili, -1, 0, u'W', 0, 0, 0, true},
        {Keyword::TrueJP, -1, 0, u'J', 0, 0, 0, true},
        {Keyword::TrueJP, -1, 0, u'W', 0, 0, 0, false},
        {Keyword::TrueQMR, -1, 0, u'A', 0, 0, 0, true},
        {Keyword::TrueDupDefDep, 2, 0, u'W', 0, 0, 1, true},
        {Keyword::TrueDupDefDep, 2, 0, u'W', 0, 0, 0, false},
        {Keyword::TrueDupDefDep, 1, 0, u'W', 0, 0, 0, true},
        {Keyword::TrueDupDefDep, -1, 0, u'W', 0, 0, 1, false},
        // lane byte 1 chosen for e155 = 6; its bit 0 needs e132 = 4
        {Keyword::TrueMrespPdlDep, 0x0100, 0, u'W', 6, 4, 0, true},
        {Keyword::TrueMrespPdlDep, 0x0001, 0, u'W', 6, 4, 0, false},
        {Keyword::TrueMcolPdlDep, 0x0080, 0, u'W', 1, 0, 0, true},
        {Keyword::TrueMdlPdlDep, 0x0004, 0, u'W', 3, 0, 0, true},
        {Keyword::TrueMdlPdlDep, 0x0400, 0, u'W', 3, 8, 0, true},
        {Keyword::TrueMdlPdlDep, 0x0004, 0, u'W', 9, 0, 0, false},
        {Keyword::TrueMsizPdlDep, 0xffff, 0, u'W', 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        auto element = ElementWith(1, c.keyword, c.ctrl);
        EXPECT_EQ(element->IsDefaultElement(c.unit, c.region, c.e155, c.e132, c.e194), c.expected)
            << "keyword " << c.keyword << " ctrl " << c.ctrl;
    }
    // An element without the Default attribute is not a default.
    EXPECT_FALSE(ElementWith(1)->IsDefaultElement(0, u'W', 0, 0, 0));
}

// The same idea as the default criteria, but with the Logical attributes and other bit layouts, so
// masks cannot be carried over from one table to the other.
TEST(CoreNodeTest, LogicalExclusionCriteria)
{
    struct Case {
        LONG keyword;
        LONG ctrl;
        DWORD e155, e132, e154, paper;
        bool expected;
    };
    // TrueInbinDep compares the mask with the paper bits: 0x6 and 0x2 overlap, 0x6 and 0x1 do not.
    // For TrueMdlPdlDep with e154 = 2, e132 = 0 and e155 = 1, bit 16 + 0 is tested, which is
    // 0x00010000. TrueJP is no exclusion keyword here and fails even with a full mask.
    const Case cases[] = {
        {Keyword::True, -1, 0, 0, 0, 0, true},
        // e154 = 1, e132 = 0, e155 = 3: bit 2
        {Keyword::TrueMdlPdlDep, 0x4, 3, 0, 1, 0, true},
        {Keyword::TrueMdlPdlDep, 0x8, 3, 0, 1, 0, false},
        {Keyword::TrueMdlPdlDep, 0x4, 0, 0, 1, 0, false},
        // e154 != 1 and e132 = 17: bit 24 + e155 - 1
        {Keyword::TrueMdlPdlDep, 0x01000000, 1, 17, 2, 0, true},
        {Keyword::TrueMdlPdlDep, 0x00010000, 1, 0, 2, 0, true},
        {Keyword::TrueInbinDep, 0x6, 0, 0, 0, 0x2, true},
        {Keyword::TrueInbinDep, 0x6, 0, 0, 0, 0x1, false},
        // lane byte 3 (e154 != 1, e155 = 4), bit 7 with e132 = 0
        {Keyword::TrueMsizPdlDep, static_cast<LONG>(0x80000000u), 4, 0, 2, 0, true},
        {Keyword::TrueMsizPdlDep, 0x80, 4, 0, 2, 0, false},
        {Keyword::TrueMsizPdlDep, -1, 4, 0, 2, 0, false},
        {Keyword::TrueJP, 0xff, 1, 0, 1, 0xff, false},
    };
    for (const auto& c : cases) {
        CCoreItemInfo element;
        element.SetAttributeBool(NodeAttr::Logical, c.keyword);
        // Compared with -1 and not tested for its sign, because the 0x80000000 mask is negative as
        // a LONG and still has to be stored.
        if (c.ctrl != -1)
            element.SetAttributeInt(kSelfKind, NodeAttr::LogicalCtrlVal, c.ctrl);
        EXPECT_EQ(element.IsLogicallyExcluded(c.e155, c.e132, c.e154, c.paper), c.expected)
            << "keyword " << c.keyword << " ctrl " << c.ctrl;
    }
}

// Being user defined depends on the UserDef attribute and not on the id: 10001 alone is not
// enough. A null node has eid 0.
TEST(CoreNodeTest, UserDefinedAndEidHelpers)
{
    EXPECT_EQ(GetNodeEid(nullptr), 0u);
    auto element = ElementWith(10001);
    EXPECT_EQ(GetNodeEid(element.get()), 10001u);
    EXPECT_FALSE(IsUserDefinedNode(element.get()));
    element->SetAttributeBool(NodeAttr::UserDef, Keyword::True);
    EXPECT_TRUE(IsUserDefinedNode(element.get()));
}

// Integer bounds are accepted where doubles are read, so 1 and 999 come back as 1.0 and 999.0.
TEST(CoreNodeTest, DoubleReadOfIntegerItemIsWidened)
{
    CCoreBaseInfo node;
    node.SetText(NodeKind::Value, u"1");
    auto* value = node.Addressed(NodeKind::Value);
    value->SetAttributeInt(kSelfKind, NodeAttr::Min, 1);
    value->SetAttributeInt(kSelfKind, NodeAttr::Max, 999);
    double low = 0, high = 0;
    ASSERT_EQ(node.GetValueRangeDouble(&low, &high), 1);
    EXPECT_DOUBLE_EQ(low, 1.0);
    EXPECT_DOUBLE_EQ(high, 999.0);
}
