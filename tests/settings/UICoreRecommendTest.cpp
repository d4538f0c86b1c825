// Recommendations of elements: the element a recommendation gives for a
// function under its conditions, the entry lists, entries written from the
// current values and edited in place, and the logical rule of an element.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "settings/UICore.h"
#include "tests/settings/EngineFixture.h"

using namespace UICore;

namespace {

// Function 5 is a list function whose elements carry the recommendations;
// 7 and 9 are list functions they name, 20 an integer, 21 a string.
const char kRecommendModel[] = R"(
  <f>
    <F f="5" t="0">
      <E e="1" D="t"/>
      <E e="2"><R><E f="9" e="1"/></R><R><C><E f="7" e="2"/></C><E f="9" e="3"/></R></E>
      <E e="3"><R><E f="9" e="2"/></R><R><E f="9" e="1"/><E f="9" e="3"/></R></E>
      <E e="4"><R><C><E f="7" e="1" I="t"/></C><E f="9" e="2"/></R><R><E f="9" e="1"/></R></E>
      <E e="5"><R><E f="9" SG="2"/></R><R><E f="7" e="2"/></R></E>
      <E e="6"><R><E f="7" e="2"/><E f="9" e="1"/><E f="20" e="0"><V>42</V></E></R><R><E f="9" e="3"/></R></E>
      <E e="7"/>
      <E e="8"><R><C><E f="7" e="3"/></C><C/><E f="9" e="2"/></R></E>
    </F>
    <F f="7" t="0">
      <E e="1" D="t"/>
      <E e="2"/>
      <E e="3"/>
    </F>
    <F f="9" t="0">
      <E e="1" D="t"/>
      <E e="2"/>
      <E e="3"/>
    </F>
    <F f="20" t="2">
      <E e="0" D="t"><V n="0" x="100">7</V></E>
    </F>
    <F f="21" t="4">
      <E e="0" D="t" d="0"><S g="5">abcdefgh</S></E>
    </F>
    <F f="22" t="3">
      <E e="0" D="t"><V n="0" x="10">2.5</V></E>
    </F>
    <F f="23" t="4">
      <E e="0" D="t"><S g="2147483647">x</S></E>
    </F>
  </f>
  <y><F f="5"/><F f="7"/><F f="9"/><F f="20"/><F f="21"/><F f="22"/><F f="23"/></y>
)";

// Every test starts from a freshly opened kRecommendModel, and the helpers below fix the owner to
// function 5, so a test passes just the owner's element id. Selecting an element of 7 or 9 sets
// the state that the conditions and the written entries depend on.
class RecommendTest : public zq::test::EngineFixture {
protected:
    // ASSERT rather than EXPECT, because googletest skips the test body after a fatal failure in
    // SetUp, and without a model every body would fail for a misleading reason.
    void SetUp() override { ASSERT_EQ(OpenSections(kRecommendModel), S_OK); }

    // The recommended eid for function 9, or 0xFFFFFFFF with the result code.
    std::pair<HRESULT, DWORD> Recommended(DWORD ownerEid, DWORD functionId = 9, bool alternative = false)
    {
        // The sentinel is an id no element of the model has, so a call that reports success
        // without writing its result cannot pass for a real recommendation.
        DWORD eid = 0xFFFFFFFF;
        const CNodeDataAccessor owner = CNodeDataAccessor::Element(5, ownerEid);
        const HRESULT hr = alternative ? engine->GetRecommendedElementIdAlt(owner, functionId, &eid)
                                       : engine->GetRecommendedElementId(owner, functionId, &eid);
        return {hr, eid};
    }
    // The (fid, eid) entries of the element's recommendations, in order.
    std::vector<std::pair<DWORD, DWORD>> Entries(DWORD ownerEid)
    {
        // The entries of all recommendation nodes are put into one flat list, so a comparison
        // covers the order of nodes and of entries within them. Where one node ends and the next
        // begins is lost, which is why tests pair this with RecommendCount.
        std::vector<std::pair<DWORD, DWORD>> found;
        const CCoreBaseInfo* element = engine->FindElementNode(5, ownerEid);
        if (!element)
            return found;
        for (const auto& recommend : element->Children()) {
            if (recommend->Kind() != NodeKind::Recommend)
                continue;
            for (const auto& entry : recommend->Children()) {
                LONG fid = 0;
                // Conditions are skipped by their kind and entries without a function id by the
                // failed lookup. Element 2 therefore gives {9,1} and {9,3}, but not the {7,2}
                // inside its condition.
                if (entry->Kind() == NodeKind::Element && entry->GetAttribute(kSelfKind, NodeAttr::Fid, &fid))
                    found.emplace_back(static_cast<DWORD>(fid), GetNodeEid(entry.get()));
            }
        }
        return found;
    }
    std::size_t RecommendCount(DWORD ownerEid)
    {
        std::vector<CCoreBaseInfo*> recommends;
        // The node is used without a check, so the element has to exist. It counts emptied nodes
        // too, which Entries cannot show.
        engine->FindElementNode(5, ownerEid)->GetRecommendChildren(&recommends);
        return recommends.size();
    }
};

using Entry = std::pair<DWORD, DWORD>;

} // namespace

TEST_F(RecommendTest, ConditionDecidesBetweenConditionalAndUnconditionalRecommend)
{
    // Function 7 opens on its default 1, while the condition in the second node asks for 2.
    EXPECT_EQ(Recommended(2), (std::pair<HRESULT, DWORD>{S_OK, 1})) << "condition false: the unconditional one";
    Select(7, 2);
    EXPECT_EQ(Recommended(2), (std::pair<HRESULT, DWORD>{S_OK, 3}))
        << "condition true: wins over the earlier unconditional one";
}

TEST_F(RecommendTest, LaterUnconditionalRecommendAndLaterEntryWin)
{
    // The first node gives 2 and the second gives 1 and then 3. Each answer stands for a different
    // rule: 2 would mean the first node wins, 1 the first entry of the last node, and 3 the last
    // entry of all.
    EXPECT_EQ(Recommended(3), (std::pair<HRESULT, DWORD>{S_OK, 3}));
}

TEST_F(RecommendTest, InvertedConditionHoldsWhileTheFunctionIsElsewhere)
{
    // The inverted condition names element 1 of function 7, so with 7 on 1 the plain second node
    // supplies the 1. Moving 7 to any other element makes the first node hold and win, although it
    // comes earlier.
    EXPECT_EQ(Recommended(4).second, 1u) << "7 is on 1: the inverted condition fails";
    Select(7, 3);
    EXPECT_EQ(Recommended(4).second, 2u);
}

TEST_F(RecommendTest, AnyHoldingConditionOfARecommendIsEnough)
{
    // Function 7 is on 1, so the first condition, which asks for 3, fails and the empty one has to
    // carry the node alone.
    EXPECT_EQ(Recommended(8), (std::pair<HRESULT, DWORD>{S_OK, 2})) << "an empty Condition holds";
}

TEST_F(RecommendTest, NoRecommendationForTheFunctionOrNothingToRead)
{
    // Two kinds of failure are kept apart from here on: kNotAvailable when the element exists but
    // recommends nothing for the function, E_FAIL when the element itself is missing.
    EXPECT_EQ(Recommended(1).first, kNotAvailable);
    EXPECT_EQ(Recommended(2, 20).first, kNotAvailable) << "no entry names function 20";
    EXPECT_EQ(Recommended(99).first, E_FAIL) << "missing element";
    DWORD eid = 0;
    EXPECT_EQ(engine->GetRecommendedElementId(CNodeDataAccessor::Element(20, 0), 9, &eid), kNotAvailable)
        << "not a list function's element";
    // Element 2 does have a recommendation for 9, so the failure can come from nothing but the
    // null result pointer.
    EXPECT_EQ(engine->GetRecommendedElementId(CNodeDataAccessor::Element(5, 2), 9, nullptr), E_FAIL);
    // An engine that never opened a model answers like one without a recommendation, not with
    // E_FAIL.
    CUICore unloaded;
    EXPECT_EQ(unloaded.GetRecommendedElementId(CNodeDataAccessor::Element(5, 2), 9, &eid), kNotAvailable);
}

TEST_F(RecommendTest, AlternativeReadsTheGroupMainElement)
{
    // Element 5's entry for 9 has SG="2" and no element id. The alternative call turns that group
    // value into element 2, while the plain call has no id to return.
    EXPECT_EQ(Recommended(5, 9, true), (std::pair<HRESULT, DWORD>{S_OK, 2}));
    EXPECT_EQ(Recommended(5, 9, false).first, kNotAvailable) << "the entry has no eid";
}

TEST_F(RecommendTest, EntryListComesFromTheFirstRecommendOnly)
{
    // The stale address put in beforehand shows that a successful call replaces the contents of
    // the list: it does not appear in the expected result.
    AccessorList list{CNodeDataAccessor::Element(1, 1)};
    ASSERT_EQ(engine->GetRecommendEntryList(CNodeDataAccessor::Element(5, 6), &list), S_OK);
    // In the model the entry for 20 has element id 0 and the value 42, and the address carries the
    // 42 in the place of the id. The entry {9,3} of the second node is absent.
    const AccessorList expected{CNodeDataAccessor::RecommendEntry(7, 2, 5, 6),
                                CNodeDataAccessor::RecommendEntry(9, 1, 5, 6),
                                CNodeDataAccessor::RecommendEntry(20, 42, 5, 6)};
    EXPECT_EQ(list, expected) << "an integer function's entry carries its value";

    AccessorList elements;
    // This call gives the same entries in the same order, but as plain element addresses that no
    // longer name the owner (5, 6).
    ASSERT_EQ(engine->GetRecommendedElementList(CNodeDataAccessor::Element(5, 6), &elements), S_OK);
    const AccessorList expectedElements{CNodeDataAccessor::Element(7, 2), CNodeDataAccessor::Element(9, 1),
                                        CNodeDataAccessor::Element(20, 42)};
    EXPECT_EQ(elements, expectedElements);
}

TEST_F(RecommendTest, EntryListWithoutRecommendLeavesTheListAlone)
{
    // The list starts with one address so that a call which cleared it before failing would be
    // noticed.
    AccessorList list{CNodeDataAccessor::Element(1, 1)};
    EXPECT_EQ(engine->GetRecommendEntryList(CNodeDataAccessor::Element(5, 7), &list), kNotAvailable);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(engine->GetRecommendEntryList(CNodeDataAccessor::Element(5, 77), &list), E_FAIL);
    EXPECT_EQ(engine->GetRecommendEntryList(CNodeDataAccessor::Function(5), &list), kNotAvailable);
}

TEST_F(RecommendTest, MergeKeepsEntriesOfOtherFunctionsAndRewritesTheListedOnes)
{
    Select(9, 2);
    // The last argument 1 asks for merging. The first node held 7, 9 and 20 and the second just
    // {9,3}; both entries for 9 go, and the current {9,2} is written to the second node.
    ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(5, 6), {9}, 1), S_OK);
    EXPECT_EQ(Entries(6), (std::vector<Entry>{{7, 2}, {20, 0}, {9, 2}}))
        << "7 and 20 kept, 9 removed from both nodes and written to the last";
    // The second node stays in place although its one old entry was removed, so the merge neither
    // drops it nor adds a third.
    EXPECT_EQ(RecommendCount(6), 2u);
}

TEST_F(RecommendTest, WithoutMergeTheRecommendationsAreReplaced)
{
    Select(7, 3);
    // Function 9 was not touched, so its default element 1 is what gets written for it. The entry
    // for 20 and the whole second node disappear because nothing is merged.
    ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(5, 6), {7, 9}, 0), S_OK);
    EXPECT_EQ(Entries(6), (std::vector<Entry>{{7, 3}, {9, 1}}));
    EXPECT_EQ(RecommendCount(6), 1u);
    DWORD eid = 0;
    ASSERT_EQ(engine->GetRecommendedElementId(CNodeDataAccessor::Element(5, 6), 7, &eid), S_OK);
    EXPECT_EQ(eid, 3u);
}

TEST_F(RecommendTest, WrittenEntriesCarryTheValuesOfValueFunctions)
{
    ASSERT_EQ(engine->SetIntValue(20, 33, nullptr, 0), S_OK);
    // The length 5 takes in the terminating null of the four characters, and 5 is also this
    // function's maximum. The text stored ends before the null.
    ASSERT_EQ(engine->SetStringValue(21, u"wxyz", 5, nullptr, 0), S_OK);
    // Entries are written in the order of the ids passed, so after 404 is dropped the children are
    // 20, 21 and 22. The lookups below by front, next and back rely on that order.
    ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(5, 7), {20, 21, 404, 22}, 0), S_OK)
        << "an id without a function is skipped";
    const CCoreBaseInfo* recommend = engine->FindElementNode(5, 7)->FirstChildOfKind(NodeKind::Recommend);
    ASSERT_NE(recommend, nullptr);
    ASSERT_EQ(recommend->Children().size(), 3u);
    double real = 0;
    ASSERT_TRUE(recommend->Children().back()->GetDoubleValue(NodeKind::Value, &real));
    EXPECT_EQ(real, 2.5) << "the model's double keeps its fraction";
    LONG value = 0;
    const CCoreBaseInfo& integer = *recommend->Children().front();
    ASSERT_TRUE(integer.GetIntValue(NodeKind::Value, &value));
    EXPECT_EQ(value, 33);
    const CCoreBaseInfo& text = **std::next(recommend->Children().begin());
    const CCoreBaseInfo* string = text.FirstChildOfKind(NodeKind::String);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string->TextContent(), u"wxyz");
    // Attribute 35 is where the resource id would be found. A leftover one would compete with the
    // text typed by hand, so the copy must not have it.
    LONG rscid = 1;
    EXPECT_FALSE(text.GetAttribute(kSelfKind, 35, &rscid)) << "the value set by hand has no resource id";

    AccessorList list;
    ASSERT_EQ(engine->GetRecommendEntryList(CNodeDataAccessor::Element(5, 7), &list), S_OK);
    // The address is built from the value just written, 33, and not from the model's 7.
    EXPECT_EQ(list.front(), CNodeDataAccessor::RecommendEntry(20, 33, 5, 7));
}

TEST_F(RecommendTest, WritingRecommendationsNeedsAListElement)
{
    // An address that exists but is no element of a list function gives kNotAvailable. A missing
    // element or a missing function gives E_FAIL, as the last two calls show.
    EXPECT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(20, 0), {9}, 0), kNotAvailable);
    EXPECT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Function(5), {9}, 0), kNotAvailable);
    EXPECT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(5, 99), {9}, 0), E_FAIL);
    EXPECT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(404, 1), {9}, 0), E_FAIL);
}

TEST_F(RecommendTest, ResetEntryPointsItAtTheUserSizeAndDropsUserdef)
{
    const CNodeDataAccessor entry = CNodeDataAccessor::RecommendEntry(9, 1, 5, 6);
    // The test keeps a pointer to the entry's node, because after the reset the entry can no
    // longer be found under its old address (9, 1).
    CCoreBaseInfo* recommend = engine->FindElementNode(5, 6)->Addressed(NodeKind::Recommend);
    ASSERT_NE(recommend, nullptr);
    CCoreBaseInfo* target = nullptr;
    for (const auto& child : recommend->Children()) {
        LONG fid = 0;
        if (child->GetAttribute(kSelfKind, NodeAttr::Fid, &fid) && fid == 9)
            target = child.get();
    }
    ASSERT_NE(target, nullptr);
    // The model's entry has no such attribute, so it is set by hand to give the reset something to
    // remove.
    ASSERT_TRUE(target->SetAttributeBool(NodeAttr::UserDef, Keyword::True));

    ASSERT_EQ(engine->ResetRecommendElement(entry, 0, 0), S_OK);
    // The entry itself is changed in place: the pointer taken before the call now reads 256, so
    // the second reset with the old address finds no match.
    EXPECT_EQ(GetNodeEid(target), 256u);
    LONG userdef = 0;
    EXPECT_FALSE(target->GetAttribute(kSelfKind, NodeAttr::UserDef, &userdef));
    EXPECT_EQ(engine->ResetRecommendElement(entry, 0, 0), kNotAvailable) << "no entry (9, 1) any more";
    // An address that is not a recommendation entry is an error, while a well-formed entry address
    // whose owner, element 99, does not exist is merely not available.
    EXPECT_EQ(engine->ResetRecommendElement(CNodeDataAccessor::Element(5, 6), 0, 0), E_FAIL);
    EXPECT_EQ(engine->ResetRecommendElement(CNodeDataAccessor::RecommendEntry(9, 1, 5, 99), 0, 0), kNotAvailable);
}

TEST_F(RecommendTest, EntryValueIsSetThroughTheAddressTheListGives)
{
    AccessorList list;
    ASSERT_EQ(engine->GetRecommendEntryList(CNodeDataAccessor::Element(5, 6), &list), S_OK);
    ASSERT_EQ(list.back(), CNodeDataAccessor::RecommendEntry(20, 42, 5, 6));
    // An integer entry is addressed by its value, so writing the value also changes the address.
    // After 42 becomes 64, the caller has to fetch the list again, and the old address with 42
    // fails below.
    ASSERT_EQ(engine->SetRecommendIntValue(list.back(), 64), S_OK);
    ASSERT_EQ(engine->GetRecommendEntryList(CNodeDataAccessor::Element(5, 6), &list), S_OK);
    EXPECT_EQ(list.back(), CNodeDataAccessor::RecommendEntry(20, 64, 5, 6));
    EXPECT_EQ(engine->SetRecommendIntValue(CNodeDataAccessor::RecommendEntry(20, 42, 5, 6), 1), kNotAvailable);
    EXPECT_EQ(engine->SetRecommendIntValue(CNodeDataAccessor::Element(5, 6), 1), E_FAIL);
}

TEST_F(RecommendTest, LogicalRuleOfAnElement)
{
    // Function 7's elements are the paper sizes whose position gives the
    // paper mask of the input-bin rule.
    ASSERT_EQ(OpenSections(R"(
      <f>
        <F f="7" t="0"><E e="11" D="t"/><E e="12"/><E e="13"/></F>
        <F f="30" t="0">
          <E e="1" D="t"/>
          <E e="2" L="t"/>
          <E e="3" L="f"/>
          <E e="4" L="b" lc="0x2"/>
          <E e="5" L="b"/>
          <E e="6" L="m" lc="0xff"/>
          <E e="7" ie="70" L="t"/>
        </F>
      </f>
      <y><F f="7"/><F f="30"/></y>)"),
              S_OK);
    // Each row selects an element of function 7 first and then asks about an element of function
    // 30. The paper matters just in the rows with the input bin rule.
    struct Case {
        DWORD eid;
        DWORD paper;
        int applies;
        const char* why;
    };
    // The mask bit is 1 shifted by the paper's position in function 7: element 11 is at 0 and
    // gives 0x1, which misses 0x2, while element 12 is at 1 and gives 0x2, which meets it.
    const Case cases[] = {
        {1, 11, 0, "no logical attribute"},
        {2, 11, 1, "true"},
        {3, 11, 0, "false"},
        {4, 11, 0, "input bin rule: paper at position 0 is not in mask 0x2"},
        {4, 12, 1, "input bin rule: paper at position 1 is in mask 0x2"},
        {5, 12, 0, "input bin rule without its control value"},
        {6, 11, 0, "a keyword the rule does not know"},
        {70, 11, 1, "found through its isotope id"},
        {99, 11, 0, "missing element"},
    };
    for (const Case& c : cases) {
        Select(7, c.paper);
        EXPECT_EQ(engine->EvaluateLogical(CNodeDataAccessor::Element(30, c.eid)), c.applies) << c.why;
    }
    // An address of a function has no element to carry a rule, and gives 0 like a missing element
    // does.
    EXPECT_EQ(engine->EvaluateLogical(CNodeDataAccessor::Function(30)), 0);
}

TEST_F(RecommendTest, WrittenTextsAreCutToTheirMaximumAndGetFullLineBreaks)
{
    // The text is set on the node directly, past the length check of SetStringValue, so that 7
    // characters can stand in function 21, whose maximum is 5.
    for (DWORD fid : {21u, 23u})
        ASSERT_TRUE(engine->GetCurrentElementNode(fid)->SetText(NodeKind::String, u"abc\ndef"));
    ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(5, 7), {21, 23}, 0), S_OK);
    const CCoreBaseInfo* recommend = engine->FindElementNode(5, 7)->FirstChildOfKind(NodeKind::Recommend);
    ASSERT_NE(recommend, nullptr);
    ASSERT_EQ(recommend->Children().size(), 2u);
    std::vector<std::u16string> texts;
    for (const auto& entry : recommend->Children())
        texts.push_back(entry->FirstChildOfKind(NodeKind::String)->TextContent());
    // Line breaks are completed before the cut. The 7 characters grow to 8 with the added carriage
    // return, and the first five are "abc", return and line feed. Cutting first would keep "abc",
    // line feed and "d", and the completed text would then be 6 long.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"abc\r\n", u"abc\r\ndef"}))
        << "maximum 5 keeps five characters; a maximum near 2^31 keeps the whole text";
}
