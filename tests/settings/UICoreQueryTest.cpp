// Reading a loaded engine: current elements, values, function and element
// states, element lists in their orders and filters, items, attributes and
// texts behind node accessors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "tests/settings/EngineFixture.h"

using namespace UICore;
using zq::test::EngineFixture;

namespace {

// Makes an element current the way a forced selection does, so that the
// live snapshot follows; the engine's own setters are tested elsewhere.
void ForceSelect(CUICore& engine, DWORD fid, DWORD eid)
{
    // The fatal assertions are the reason this helper returns void, and they leave only the
    // helper. After a failed lookup the calling test goes on with the old current element, so a
    // later mismatch there may be a consequence of the first failure printed here.
    CCoreFunction* function = engine.FindFunction(fid);
    ASSERT_NE(function, nullptr) << fid;
    CCoreBaseInfo* element = function->FindElement(eid);
    ASSERT_NE(element, nullptr) << fid << "/" << eid;
    ASSERT_EQ(function->SetCurrentElement(element, engine.Prohibit(), nullptr, 1), 1);
}

// Shared by the integer, double and string tests. The t attribute gives the value type: 4 is a
// string, 2 an integer, 3 a double, 0 an element list. Function 70 has a range and 71 deliberately
// has none. The second line of the text must stay at column 0, because in a raw literal any
// indentation would become part of the string.
const std::string kValueFunctions = R"(
  <f>
    <F f="60" t="4"><E e="0" D="t"><S g="12">Line1
Line2</S></E></F>
    <F f="70" t="2"><E e="0" D="t"><V n="1" x="999">5</V></E></F>
    <F f="71" t="2"><E e="0" D="t"><V>5</V></E></F>
    <F f="80" t="3"><E e="0" D="t"><V n="0" x="10">2.5</V></E></F>
    <F f="90" t="0"><E e="1" D="t"/></F>
  </f>)";

} // namespace

TEST_F(EngineFixture, QueriesBeforeLoadingAnswerNotAvailable)
{
    // A separate engine on which nothing has been opened. The out parameters below are valid, so
    // the answers come from the missing model and not from argument checks.
    CUICore fresh;
    DWORD eid = 0;
    LONG value = 0;
    AccessorList list;
    EXPECT_EQ(fresh.GetCurrentElementId(16, &eid, 0), kNotAvailable);
    EXPECT_EQ(fresh.GetElementList(16, &list, 0), kNotAvailable);
    EXPECT_EQ(fresh.GetIntValue(70, &value, nullptr, nullptr, 0), kNotAvailable);
    EXPECT_EQ(fresh.GetElementState(CNodeDataAccessor::Element(16, 1), 0, nullptr), NodeState::NotFound);
    EXPECT_EQ(fresh.GetFunctionState(CNodeDataAccessor::Function(16)), NodeState::NotFound);
    EXPECT_EQ(fresh.GetAttribute(CNodeDataAccessor::Function(16), NodeAttr::Flag, &value), kNotAvailable);
    EXPECT_EQ(fresh.SetAttribute(CNodeDataAccessor::Function(16), NodeAttr::Flag, 1), kNotAvailable);
    EXPECT_EQ(fresh.IsLoaded(), 0u);
    // The list starts with a stray entry so that the empty check proves the call clears its output
    // even when it fails.
    std::vector<DWORD> ids{7};
    EXPECT_EQ(fresh.GetFunctionIdList(&ids, 1, 0), E_FAIL) << "no priority list";
    EXPECT_TRUE(ids.empty());
    AccessorList accessors{CNodeDataAccessor::Function(7)};
    EXPECT_EQ(fresh.GetFunctionAccessorList(&accessors, 1), E_FAIL);
    EXPECT_TRUE(accessors.empty());
    // Without the priority flag, having no model is not an error: the result is an empty list and
    // S_OK, unlike the priority request above.
    EXPECT_EQ(fresh.GetFunctionIdList(&ids, 0, 0), S_OK);
    EXPECT_TRUE(ids.empty());
}

TEST_F(EngineFixture, CurrentAndDefaultElementIds)
{
    CUICore& engine = LoadInk();
    ASSERT_EQ(engine.IsLoaded(), 1u);
    DWORD eid = 0;
    // Paper follows the North-America flag (inch default Letter); media its plain default.
    ASSERT_EQ(engine.GetCurrentElementId(16, &eid, 0), S_OK);
    EXPECT_EQ(eid, 2u);
    ASSERT_EQ(engine.GetCurrentElementId(26, &eid, 0), S_OK);
    EXPECT_EQ(eid, 1u);

    // Moving function 26 off its default makes the two readings differ. With a last argument of 0
    // the query now gives 2, while 1 still gives the default 1.
    ForceSelect(engine, 26, 2);
    ASSERT_EQ(engine.GetCurrentElementId(26, &eid, 0), S_OK);
    EXPECT_EQ(eid, 2u);
    ASSERT_EQ(engine.GetCurrentElementId(26, &eid, 1), S_OK);
    EXPECT_EQ(eid, 1u) << "the default stays the model's";

    // Three kinds of refusal are kept apart: a function that exists but has no element choice, a
    // function that does not exist, and a null output pointer.
    EXPECT_EQ(engine.GetCurrentElementId(70, &eid, 0), kNotAvailable) << "an integer function";
    EXPECT_EQ(engine.GetCurrentElementId(999, &eid, 0), E_FAIL) << "a missing function";
    EXPECT_EQ(engine.GetCurrentElementId(26, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(engine.GetCurrentElementNode(999), nullptr);
    DWORD current = 0;
    // GetCurrentEid answers 1 or 0 instead of an HRESULT, so its result must not be tested with
    // the usual success macros: 0 means failure here, yet equals S_OK.
    EXPECT_EQ(engine.GetCurrentEid(26, &current), 1);
    EXPECT_EQ(current, 2u);
    EXPECT_EQ(engine.GetCurrentEid(999, &current), 0);
    EXPECT_EQ(GetNodeEid(engine.GetDefaultElementNode(16)), 2u);
}

TEST_F(EngineFixture, FunctionQueriesAndLists)
{
    CUICore& engine = LoadInk();
    EXPECT_EQ(engine.HasFunction(16), 1);
    EXPECT_EQ(engine.HasFunction(17), 0);
    EXPECT_EQ(engine.GetFunctionType(60), FunctionValueType::String);
    EXPECT_EQ(engine.GetFunctionType(70), FunctionValueType::Integer);
    // A missing function reports the list type, so the type alone does not show that a function
    // exists; HasFunction does. The flags of a missing function likewise read as 0.
    EXPECT_EQ(engine.GetFunctionType(999), FunctionValueType::List);
    EXPECT_EQ(engine.GetFunctionFlags(16), 0x80u);
    EXPECT_EQ(engine.GetFunctionFlags(999), 0u);
    EXPECT_EQ(engine.GetFunctionFlags2(16), 0u);

    // The stray 42 shows that the list is replaced, not appended to.
    std::vector<DWORD> ids{42};
    ASSERT_EQ(engine.GetFunctionIdList(&ids, 0, 0), S_OK);
    EXPECT_EQ(ids, (std::vector<DWORD>{12, 16, 26, 30, 40, 50, 60, 70}));
    // The second argument switches from all the model's functions to the priority list, which has
    // its own order and here holds just four of the eight. The third argument reverses it, so 26,
    // 30, 16, 12 becomes 12, 16, 30, 26.
    ASSERT_EQ(engine.GetFunctionIdList(&ids, 1, 0), S_OK);
    EXPECT_EQ(ids, (std::vector<DWORD>{26, 30, 16, 12}));
    ASSERT_EQ(engine.GetFunctionIdList(&ids, 1, 1), S_OK);
    EXPECT_EQ(ids, (std::vector<DWORD>{12, 16, 30, 26}));

    AccessorList accessors;
    // Accessors come in the same order as the ids above, so index 6 is function 60, the string
    // function. The unused id fields must hold kUnusedId for the comparison to succeed.
    ASSERT_EQ(engine.GetFunctionAccessorList(&accessors, 0), S_OK);
    ASSERT_EQ(accessors.size(), 8u);
    EXPECT_EQ(accessors[6],
              CNodeDataAccessor(AccessorKind::Function, FunctionValueType::String, 60, 0, kUnusedId, kUnusedId));
}

TEST_F(EngineFixture, PriorityAccessorOfAFunctionTheModelLacksHasValueTypeZero)
{
    // The priority section names functions 5 and 6, but the function section defines just 5. Entry
    // 6 is still listed, so being in the priority list does not prove that a function can be
    // looked up.
    ASSERT_EQ(OpenSections(R"(<f><F f="5" t="2"><E e="0" D="t"><V>1</V></E></F></f>
                             <y><F f="5"/><F f="6"/></y>)"),
              S_OK);
    AccessorList accessors;
    ASSERT_EQ(engine->GetFunctionAccessorList(&accessors, 1), S_OK);
    ASSERT_EQ(accessors.size(), 2u);
    EXPECT_EQ(accessors[0].valueType, FunctionValueType::Integer);
    EXPECT_EQ(accessors[1].id1, 6u);
    EXPECT_EQ(accessors[1].valueType, 0u);
}

TEST_F(EngineFixture, FunctionStates)
{
    // Three mechanisms meet in this model. S and E set to f hide and disable, D holds a disabling
    // condition, and the flags govern locking: 0x20 makes the function named by ff a lock, while
    // 0x40000 exempts a function from the general lock of function 170. Function 16 carries both
    // bits, 0x40020, so it ignores 170 but still obeys 27.
    const std::string model = R"(
      <f>
        <F f="10" t="0" S="f" E="f"><E e="1" D="t"/></F>
        <F f="11" t="0" E="f"><E e="1" D="t"/></F>
        <F f="12" t="0"><D><C><E f="26" e="1"/></C></D><E e="1" D="t"/></F>
        <F f="13" t="0"><D><C><E f="26" e="3"/></C></D><D><C><E f="26" e="1"/></C></D><E e="1" D="t"/></F>
        <F f="14" t="0" F="0x40000"><E e="1" D="t"/></F>
        <F f="15" t="0" F="0x20" ff="26"><E e="1" D="t"/></F>
        <F f="16" t="0" F="0x40020" ff="27"><E e="1" D="t"/></F>
        <F f="26" t="0" F="0x40000"><E e="1" D="t"/><E e="3"/></F>
        <F f="27" t="0" F="0x40000"><E e="1"/><E e="2" D="t"/></F>
        <F f="170" t="0" F="0x40000"><E e="0" D="t"/><E e="1"/></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    struct Case {
        // Each row holds the state before and after function 170 moves to element 1. Function 16
        // is the exception, because its own lock function 27 is moved in the same step; the second
        // loop overrides its expected value.
        DWORD fid;
        LONG unlocked;
        LONG locked; // with function 170 on element 1
    };
    const Case cases[] = {
        {10, NodeState::Hidden, NodeState::Hidden},     // show 0 wins over enable 0; hidden is never locked
        {11, NodeState::Disabled, NodeState::Disabled}, // enable 0
        {12, NodeState::Disabled, NodeState::Disabled}, // its Disable condition holds
        {13, NodeState::Selectable, NodeState::Locked}, // only the first Disable child counts
        {14, NodeState::Selectable, NodeState::Selectable},
        {15, NodeState::Locked, NodeState::Locked}, // function 26 on element 1 locks it
        {16, NodeState::Selectable, NodeState::Selectable},
        {999, NodeState::NotFound, NodeState::NotFound},
    };
    // In this pass 26 stands on element 1, 27 on 2 and 170 on 0. Function 13 stays selectable
    // because its first condition asks for 26 on element 3; the second condition would hold but is
    // not consulted.
    for (const Case& c : cases)
        EXPECT_EQ(engine->GetFunctionState(CNodeDataAccessor::Function(c.fid)), c.unlocked) << c.fid;
    // Both locks are engaged before the second pass. Function 14 must remain selectable through
    // its 0x40000 flag, whereas 13, which has no flags, becomes locked.
    ForceSelect(*engine, 170, 1);
    ForceSelect(*engine, 27, 1);
    for (const Case& c : cases)
        EXPECT_EQ(engine->GetFunctionState(CNodeDataAccessor::Function(c.fid)),
                  c.fid == 16 ? NodeState::Locked : c.locked)
            << c.fid;
    // Moving 26 releases the condition on function 12, which uncovers the lock of 170 beneath it.
    // This shows that a disabled state outranks a locked one.
    ForceSelect(*engine, 26, 3);
    EXPECT_EQ(engine->GetFunctionState(CNodeDataAccessor::Function(12)), NodeState::Locked)
        << "condition no longer holds";
    // Its own lock function 26 has left element 1, but 170 is still on element 1 and function 15
    // lacks the 0x40000 exemption, so the state does not change.
    EXPECT_EQ(engine->GetFunctionState(CNodeDataAccessor::Function(15)), NodeState::Locked);
    // The accessor kind is checked: an element accessor gets no function state, even though
    // function 15 exists.
    EXPECT_EQ(engine->GetFunctionState(CNodeDataAccessor::Element(15, 1)), NodeState::NotFound);
}

TEST_F(EngineFixture, ElementStates)
{
    // With function 26 on its default element 1, the first rule prohibits element 2 of function 30
    // and the second, with flag 0x1, prohibits element 9 softly. Elements 6 and 7 carry opposite
    // conditions on 26, so moving it swaps their states.
    const std::string model = R"(
      <f>
        <F f="26" t="0"><E e="1" D="t"/><E e="3"/></F>
        <F f="30" t="0">
          <E e="1" D="t"/><E e="2"/><E e="4" S="f" E="f"/><E e="5" E="f"/>
          <E e="6"><D><C><E f="26" e="1"/></C></D></E>
          <E e="7"><D><C><E f="26" e="3"/></C></D></E>
          <E e="8" ie="80" se="81"/><E e="9"/>
        </F>
      </f>
      <p>
        <P F="0x0" m="120"><E f="26" e="1"/><E f="30" e="2"/></P>
        <P F="0x1" m="121"><E f="26" e="1"/><E f="30" e="9"/></P>
      </p>
      <y><F f="26"/><F f="30"/></y>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    // The soft column also reveals the order of the checks. Elements 4 and 5 are decided by their
    // own S and E attributes and leave the flag untouched, while element 6 has it set to 0
    // although its condition disables it, so the rules were asked before that answer was given.
    struct Case {
        DWORD eid;
        DWORD ignoreHidden;
        LONG state;
        DWORD soft;
    };
    // The soft flag is only written once the prohibition rules are asked.
    constexpr DWORD kUntouched = 0xFEED;
    // clang-format off
    const Case cases[] = {
        {1, 0, NodeState::Selectable, 0},
        {2, 0, NodeState::Prohibited, 0},
        {9, 0, NodeState::Prohibited, 1}, // a rule that allows its elements as a last resort
        {4, 0, NodeState::Hidden, kUntouched},
        {4, 1, NodeState::Disabled, kUntouched},
        {5, 0, NodeState::Disabled, kUntouched},
        {6, 0, NodeState::Disabled, 0},
        {7, 0, NodeState::Selectable, 0},
        {80, 0, NodeState::Selectable, 0}, // found by isotope id
        {81, 0, NodeState::Selectable, 0}, // found by sub id
        {55, 0, NodeState::NotFound, kUntouched},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The marker is set again for each row; otherwise a value written for an earlier row could
        // pass for one written now.
        DWORD soft = kUntouched;
        EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(30, c.eid), c.ignoreHidden, &soft), c.state)
            << c.eid;
        EXPECT_EQ(soft, c.soft) << c.eid;
    }
    // The soft flag is optional: a null pointer gives the same state. A function accessor, by
    // contrast, is not accepted in place of an element.
    EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(30, 2), 0, nullptr), NodeState::Prohibited);
    EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Function(30), 0, nullptr), NodeState::NotFound);

    // One move changes three answers. The rule on element 2 needs 26 on element 1 and no longer
    // applies, the condition of element 6 stops holding, and that of element 7 starts to hold.
    ForceSelect(*engine, 26, 3);
    EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(30, 2), 0, nullptr), NodeState::Selectable);
    EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(30, 6), 0, nullptr), NodeState::Selectable);
    EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(30, 7), 0, nullptr), NodeState::Disabled);
}

TEST_F(EngineFixture, ElementListOrders)
{
    // The h attribute is the sort key and flag 0x10 turns sorting on. Function 20 has keys 30,
    // none and 10, which gives the order 3, 1, 2, since an element without a key goes last. In
    // function 23, hpf names another function whose current position selects a bit of hpc; a set
    // bit switches the sorting off.
    const std::string model = R"(
      <f>
        <F f="20" t="0" F="0x10"><E e="1" h="30" D="t"/><E e="2"/><E e="3" h="10"/></F>
        <F f="21" t="0" F="0x10"><E e="1" h="5" D="t"/><E e="2" h="5"/><E e="3" h="1"/></F>
        <F f="22" t="0"><E e="1" h="30" D="t"/><E e="2"/><E e="3" h="10"/></F>
        <F f="23" t="0" F="0x10" hpf="24" hpc="0x2"><E e="1" h="30" D="t"/><E e="2"/><E e="3" h="10"/></F>
        <F f="24" t="0"><E e="7" D="t"/><E e="8"/></F>
        <F f="25" t="0"><E e="1" D="t"/><E e="2" u="t"/><E/><E e="4" u="t"/></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    struct Case {
        // Modes used here: 0 is the normal list, 10 the raw model order, 20 the normal list
        // reversed, 1 only elements marked u="t" and 2 only those without that mark.
        DWORD fid;
        DWORD mode;
        std::vector<DWORD> eids;
    };
    // clang-format off
    const Case cases[] = {
        {20, 0, {3, 1, 2}},  // keys 10, 30, 10001
        {20, 10, {1, 2, 3}}, // raw order
        {20, 20, {2, 1, 3}}, // the sorted list reversed
        {21, 0, {3, 1}},     // a repeated key drops the later element
        {22, 0, {1, 2, 3}},  // no sorting without flag 0x10
        {23, 0, {3, 1, 2}},  // function 24 at position 0: bit 0 of the case is clear
        {25, 0, {1, 2, 4}},  // an element without eid is never listed
        {25, 1, {2, 4}},
        {25, 2, {1}},
        {20, 1, {}},         // no user-made elements: empty, but a success
    };
    // clang-format on
    for (const Case& c : cases) {
        // The stray accessor must be gone after the call. If it stayed, the loop below would
        // compare it with an element accessor and fail, even in the row that expects an empty
        // list.
        AccessorList list{CNodeDataAccessor::Function(1)};
        ASSERT_EQ(engine->GetElementList(c.fid, &list, c.mode), S_OK) << c.fid << " mode " << c.mode;
        EXPECT_EQ(ListedEids(c.fid, c.mode), c.eids) << c.fid << " mode " << c.mode;
        for (const auto& accessor : list)
            EXPECT_EQ(accessor, CNodeDataAccessor::Element(c.fid, accessor.id2));
    }
    // Element 8 is at position 1 of function 24, and the case mask 0x2 has bit 1 set. Function 23
    // therefore falls back from the sorted order 3, 1, 2 to the model order.
    ForceSelect(*engine, 24, 8);
    EXPECT_EQ(ListedEids(23), (std::vector<DWORD>{1, 2, 3})) << "position 1 has its case bit: list order kept";

    // A missing function also empties the list, though the call reports that nothing is available.
    AccessorList list{CNodeDataAccessor::Function(1)};
    EXPECT_EQ(engine->GetElementList(999, &list, 0), kNotAvailable);
    EXPECT_TRUE(list.empty());
    // GetNodeList chooses by accessor kind: a function accessor yields its elements, while an
    // element accessor has no list behind it.
    EXPECT_EQ(engine->GetNodeList(CNodeDataAccessor::Function(20), &list, 0), S_OK);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(engine->GetNodeList(CNodeDataAccessor::Element(20, 1), &list, 0), kNotAvailable);
}

TEST_F(EngineFixture, OptionalAndLogicallyExcludedElements)
{
    // Flag 0x20000 turns on filtering of the elements marked op="t", and of names the function
    // whose integer value is the mask. Elements with op="f" or no op are kept whatever the mask
    // says. The L attribute marks elements for logical exclusion, which mode 3 applies.
    const std::string model = R"(
      <f>
        <F f="30" t="0" F="0x20000" of="31">
          <E e="1" D="t"/><E e="2" op="t"/><E e="3" op="t"/><E e="4" op="f"/>
        </F>
        <F f="31" t="2"><E e="0" D="t"><V>4</V></E></F>
        <F f="32" t="0" F="0x20000"><E e="1" D="t"/><E e="2" op="t"/></F>
        <F f="33" t="0"><E e="1" D="t"/><E e="2" L="t"/><E e="3" L="f"/></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    // Mask 4 allows only position 2 among the optional elements.
    EXPECT_EQ(ListedEids(30, 0), (std::vector<DWORD>{1, 3, 4}));
    // Mode 4 skips the option mask, so element 2 returns although its bit is clear.
    EXPECT_EQ(ListedEids(30, 4), (std::vector<DWORD>{1, 2, 3, 4}));
    // Bits are counted over the whole list from zero, not over the optional elements alone. The
    // value 6 has bits 1 and 2 set, which admits elements 2 and 3, where the earlier value 4 had
    // just bit 2 and admitted element 3.
    ASSERT_EQ(engine->GetCurrentElementNode(31)->SetIntValue(NodeKind::Value, 0x6), 1);
    EXPECT_EQ(ListedEids(30, 0), (std::vector<DWORD>{1, 2, 3, 4}));
    EXPECT_EQ(ListedEids(32, 0), (std::vector<DWORD>{1, 2})) << "no option function: every option allowed";
    // Mode 3 drops element 2, marked L="t", and keeps element 3, whose L="f" counts as not
    // excluded. Mode 0 does not look at the mark.
    EXPECT_EQ(ListedEids(33, 3), (std::vector<DWORD>{1, 3}));
    EXPECT_EQ(ListedEids(33, 0), (std::vector<DWORD>{1, 2, 3}));
}

TEST_F(EngineFixture, IntegerAndDoubleValues)
{
    ASSERT_EQ(OpenSections(kValueFunctions), S_OK);
    LONG value = 0, low = 0, high = 0;
    ASSERT_EQ(engine->GetIntValue(70, &value, &low, &high, 0), S_OK);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 999);
    // The value is written straight into the live node, without the engine's setter. That
    // separates the live value 42 from the model's 5, which the last argument of 1 must still
    // return.
    ASSERT_EQ(engine->GetCurrentElementNode(70)->SetIntValue(NodeKind::Value, 42), 1);
    ASSERT_EQ(engine->GetIntValue(70, &value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(value, 42);
    ASSERT_EQ(engine->GetIntValue(70, &value, nullptr, nullptr, 1), S_OK);
    EXPECT_EQ(value, 5) << "the default comes from the model";

    // At least one output has to be requested. Each of the three pointers may be null on its own,
    // as the calls around this one show.
    EXPECT_EQ(engine->GetIntValue(70, nullptr, nullptr, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(engine->GetIntValue(80, &value, nullptr, nullptr, 0), kNotAvailable);
    EXPECT_EQ(engine->GetIntValue(71, &value, nullptr, nullptr, 0), S_OK) << "no range needed for the value alone";
    // Asking for a bound makes the range mandatory: the same function that just gave its value is
    // refused when the low limit is wanted.
    EXPECT_EQ(engine->GetIntValue(71, nullptr, &low, nullptr, 0), kNotAvailable) << "the model has no range";

    // The bounds start at -1 because the expected low limit is 0, which a variable initialised to
    // zero would match without being written.
    double real = 0, realLow = -1, realHigh = -1;
    ASSERT_EQ(engine->GetDoubleValue(80, &real, &realLow, &realHigh, 0), S_OK);
    EXPECT_DOUBLE_EQ(real, 2.5);
    EXPECT_DOUBLE_EQ(realLow, 0.0);
    EXPECT_DOUBLE_EQ(realHigh, 10.0);
    ASSERT_EQ(engine->GetValueDouble(CNodeDataAccessor::Element(80, 0), 0, &real), S_OK);
    EXPECT_DOUBLE_EQ(real, 2.5);
    ASSERT_EQ(engine->GetCurrentElementNode(80)->SetDoubleValue(NodeKind::Value, 7.25), 1);
    ASSERT_EQ(engine->GetDoubleValue(80, &real, nullptr, nullptr, 0), S_OK);
    EXPECT_DOUBLE_EQ(real, 7.25);
    ASSERT_EQ(engine->GetDoubleValue(80, &real, nullptr, nullptr, 1), S_OK);
    EXPECT_DOUBLE_EQ(real, 2.5);
    EXPECT_EQ(engine->GetDoubleValue(70, &real, nullptr, nullptr, 0), kNotAvailable);

    // Reading through an accessor gives the live value, 42, not the model's 5. An unknown element
    // or an accessor of the wrong kind fails with E_FAIL, in contrast to the kNotAvailable given
    // for a value type mismatch above.
    ASSERT_EQ(engine->GetValueInt(CNodeDataAccessor::Element(70, 0), 0, &value), S_OK);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(engine->GetValueInt(CNodeDataAccessor::Element(70, 9), 0, &value), E_FAIL);
    EXPECT_EQ(engine->GetValueInt(CNodeDataAccessor::Function(70), 0, &value), E_FAIL);
    EXPECT_EQ(engine->GetValueInt(CNodeDataAccessor::Element(70, 0), 0, nullptr), E_INVALIDARG);
}

TEST_F(EngineFixture, StringValues)
{
    ASSERT_EQ(OpenSections(kValueFunctions), S_OK);
    WCHAR text[32];
    DWORD maxLength = 0;
    // The stored text has 11 characters with a bare line feed. Normalising inserts a carriage
    // return, which makes 12, just the maximum length the model declares.
    ASSERT_EQ(engine->GetStringValue(60, text, 32, &maxLength, 0), S_OK);
    EXPECT_EQ(std::u16string(text), u"Line1\r\nLine2");
    EXPECT_EQ(maxLength, 12u);
    // The text buffer may be null when the maximum length is requested; with neither output, as at
    // the end of this test, the call is refused.
    EXPECT_EQ(engine->GetStringValue(60, nullptr, 0, &maxLength, 0), S_OK);

    // Four cells take three characters and the terminator, so a buffer that is too short still
    // ends up holding "Lin" although the call fails. The filling of x shows that the terminator is
    // really written.
    WCHAR shortBuffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(engine->GetStringValue(60, shortBuffer, 4, nullptr, 0), E_FAIL);
    EXPECT_EQ(std::u16string(shortBuffer), u"Lin");

    // Changing the live node leaves the default untouched: the call with a last argument of 1
    // still returns the model text, normalised as before.
    ASSERT_EQ(engine->GetCurrentElementNode(60)->SetText(NodeKind::String, u"Changed"), 1);
    ASSERT_EQ(engine->GetStringValue(60, text, 32, nullptr, 0), S_OK);
    EXPECT_EQ(std::u16string(text), u"Changed");
    ASSERT_EQ(engine->GetStringValue(60, text, 32, nullptr, 1), S_OK);
    EXPECT_EQ(std::u16string(text), u"Line1\r\nLine2");

    EXPECT_EQ(engine->GetStringValue(60, nullptr, 0, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(engine->GetStringValue(70, text, 32, nullptr, 0), kNotAvailable);
}

TEST(NormalizeLineBreaksTest, BareLineFeedsGetCarriageReturns)
{
    // The capacity counts the terminator. For "ab", a line feed and "cd" in 6 cells, the full
    // result would need 6 characters plus the terminator, 7 cells, so the final d is lost and the
    // function still returns 1. Empty text returns -1.
    struct Case {
        std::u16string in;
        DWORD capacity;
        int result;
        std::u16string out;
    };
    const Case cases[] = {
        {u"a\nb\r\nc", 16, 1, u"a\r\nb\r\nc"},
        {u"\n\n", 16, 1, u"\r\n\r\n"},
        {u"ab\ncd", 6, 1, u"ab\r\nc"}, // the buffer is full: the inserted return costs the last letter
        {u"abc", 16, 1, u"abc"},
        {u"", 16, -1, u""},
    };
    for (const Case& c : cases) {
        // The function works in place and may lengthen the text, so the buffer is widened to the
        // full capacity first. The added zeros terminate the input, and c_str below stops at the
        // first zero when the result is compared.
        std::u16string buffer = c.in;
        buffer.resize(c.capacity, u'\0');
        EXPECT_EQ(NormalizeLineBreaks(buffer.data(), c.capacity), c.result);
        EXPECT_EQ(std::u16string(buffer.c_str()), c.out);
    }
    WCHAR text[] = u"a\nb";
    EXPECT_EQ(NormalizeLineBreaks(text, 0), -1);
    EXPECT_EQ(std::u16string(text), u"a\nb");
    EXPECT_EQ(NormalizeLineBreaks(nullptr, 4), -1);
}

TEST_F(EngineFixture, ItemsAndTheirAttributes)
{
    // In the accessors below, PC items appear as kind 64, PT as 65 and J as 71, and attribute 21
    // reads v. The PT and CM entries have no i attribute, which keeps them out of the lists.
    const std::string model = R"(
      <i>
        <l><PC i="1" v="0x10"/><PC i="2" v="0x20"/><PT v="2"/></l>
        <u><J i="5" v="1">Tool</J><J i="6" v="0"/><CM>Name</CM></u>
      </i>
      <f><F f="1" t="0"><E e="1" D="t"/></F></f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    AccessorList list;
    ASSERT_EQ(engine->GetLogPrinterItemList(64, &list), S_OK);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], CNodeDataAccessor::LogItem(64, 2));
    // The kind is present but has nothing to list, so the call succeeds with an empty list.
    // LogItem(65) in the table below still reaches the same entry, because an accessor without an
    // item id takes the first of its kind.
    ASSERT_EQ(engine->GetLogPrinterItemList(65, &list), S_OK);
    EXPECT_TRUE(list.empty()) << "an item without iid is not listed";
    ASSERT_EQ(engine->GetUIInfoItemList(0, &list), S_OK);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], CNodeDataAccessor::UIItem(71, 5));

    struct Case {
        CNodeDataAccessor accessor;
        HRESULT result;
        LONG value;
    };
    const Case cases[] = {
        {CNodeDataAccessor::LogItem(64), S_OK, 0x10}, // the first item of the kind
        {CNodeDataAccessor::LogItem(64, 2), S_OK, 0x20},
        {CNodeDataAccessor::LogItem(65), S_OK, 2},
        {CNodeDataAccessor::LogItem(64, 9), kNotAvailable, 0}, // the section itself, which has no value
        {CNodeDataAccessor::UIItem(71, 6), S_OK, 0},
        {CNodeDataAccessor::UIItem(99), kNotAvailable, 0},
        {CNodeDataAccessor(), kNotAvailable, 0},
    };
    for (const Case& c : cases) {
        // The start value of -1 is in no row, so an expected 0, as for item 6, can be met only by
        // a real write. After a failure the output is not checked.
        LONG value = -1;
        EXPECT_EQ(engine->GetAttribute(c.accessor, 21, &value), c.result) << c.accessor.id1 << "/" << c.accessor.id2;
        if (c.result == S_OK) {
            EXPECT_EQ(value, c.value) << c.accessor.id1 << "/" << c.accessor.id2;
        }
    }
    WCHAR text[16];
    DWORD capacity = 16;
    ASSERT_EQ(engine->GetNodeText(CNodeDataAccessor::UIItem(71, 5), text, &capacity), S_OK);
    EXPECT_EQ(std::u16string(text), u"Tool");
    EXPECT_EQ(engine->SetAttribute(CNodeDataAccessor::LogItem(64, 1), 21, 3), E_FAIL) << "items are read-only";
}

TEST_F(EngineFixture, ItemQueriesWithoutSections)
{
    // With no item section at all the list calls report kNotAvailable, which a caller can tell
    // from the successful empty list of a section that merely has no listed items.
    ASSERT_EQ(OpenSections(R"(<f><F f="1" t="0"><E e="1" D="t"/></F></f>)"), S_OK);
    AccessorList list;
    EXPECT_EQ(engine->GetLogPrinterItemList(64, &list), kNotAvailable);
    EXPECT_EQ(engine->GetUIInfoItemList(0, &list), kNotAvailable);
    LONG value = 0;
    EXPECT_EQ(engine->GetAttribute(CNodeDataAccessor::LogItem(64), 21, &value), kNotAvailable);
}

TEST_F(EngineFixture, AttributesOfFunctionsElementsAndRecommendationEntries)
{
    CUICore& engine = LoadInk();
    struct Case {
        CNodeDataAccessor accessor;
        SHORT attribute;
        HRESULT result;
        LONG value;
    };
    // For functions and elements, E_FAIL means the node was not found and kNotAvailable that the
    // node lacks the attribute. Recommendation entries differ: a missing entry also gives
    // kNotAvailable. Their ids are the recommended function and element, followed by the function
    // and element that hold the recommendation, here element 4 of function 50.
    const Case cases[] = {
        {CNodeDataAccessor::Function(16), NodeAttr::Flag, S_OK, 0x80},
        {CNodeDataAccessor::Function(999), NodeAttr::Flag, E_FAIL, 0},
        {CNodeDataAccessor::Element(26, 3), NodeAttr::Eid, S_OK, 3},
        {CNodeDataAccessor::Element(26, 9), NodeAttr::Eid, E_FAIL, 0},
        {CNodeDataAccessor::Element(26, 3), NodeAttr::Mid, kNotAvailable, 0},
        {CNodeDataAccessor::RecommendEntry(12, 2, 50, 4), NodeAttr::Eid, S_OK, 2},
        {CNodeDataAccessor::RecommendEntry(12, 3, 50, 4), NodeAttr::Eid, kNotAvailable, 0},
        {CNodeDataAccessor::RecommendEntry(12, 2, 50, 1), NodeAttr::Eid, kNotAvailable, 0},
        {CNodeDataAccessor(3, kNoValueType, 1, 1, 1, 1), NodeAttr::Eid, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        LONG value = -1;
        EXPECT_EQ(engine.GetAttribute(c.accessor, c.attribute, &value), c.result)
            << c.accessor.kind << ":" << c.accessor.id1 << "/" << c.accessor.id2;
        if (c.result == S_OK) {
            EXPECT_EQ(value, c.value);
        }
    }
    LONG value = 0;
    // GetAttribute accepts both LONG and DWORD pointers, so a bare nullptr would be ambiguous; the
    // cast selects the overload.
    EXPECT_EQ(engine.GetAttribute(CNodeDataAccessor::Function(16), NodeAttr::Flag, static_cast<LONG*>(nullptr)),
              E_INVALIDARG);
    DWORD unsignedValue = 0;
    ASSERT_EQ(engine.GetAttribute(CNodeDataAccessor::Function(16), NodeAttr::Flag, &unsignedValue), S_OK);
    EXPECT_EQ(unsignedValue, 0x80u);
    double real = 0;
    // The double variant also converts an attribute that other calls read as an integer.
    ASSERT_EQ(engine.GetAttributeDouble(CNodeDataAccessor::Element(26, 3), NodeAttr::Eid, &real), S_OK);
    EXPECT_DOUBLE_EQ(real, 3.0);

    const CNodeDataAccessor envelope = CNodeDataAccessor::Element(26, 3);
    // The attribute was absent in the table above, so this set creates it. Removing it restores
    // the absent state, and a second removal reports that nothing was there.
    ASSERT_EQ(engine.SetAttribute(envelope, NodeAttr::Mid, 500), S_OK);
    ASSERT_EQ(engine.GetAttribute(envelope, NodeAttr::Mid, &value), S_OK);
    EXPECT_EQ(value, 500);
    ASSERT_EQ(engine.RemoveAttribute(envelope, NodeAttr::Mid), S_OK);
    EXPECT_EQ(engine.GetAttribute(envelope, NodeAttr::Mid, &value), kNotAvailable);
    EXPECT_EQ(engine.RemoveAttribute(envelope, NodeAttr::Mid), kNotAvailable) << "nothing to remove";
    ASSERT_EQ(engine.SetAttributeBool(envelope, NodeAttr::UserDef, 1), S_OK);
    EXPECT_EQ(engine.IsUserDefinedElement(envelope), 1);
    EXPECT_EQ(engine.IsUserDefinedElement(CNodeDataAccessor::Element(26, 2)), 0);
    // Writing is limited to nodes that can be found and changed: a missing element and a
    // recommendation entry both give E_FAIL, while an empty accessor gives kNotAvailable.
    EXPECT_EQ(engine.SetAttribute(CNodeDataAccessor::Element(26, 9), NodeAttr::Mid, 1), E_FAIL);
    EXPECT_EQ(engine.SetAttribute(CNodeDataAccessor::RecommendEntry(12, 2, 50, 4), NodeAttr::Mid, 1), E_FAIL);
    EXPECT_EQ(engine.SetAttribute(CNodeDataAccessor(), NodeAttr::Mid, 1), kNotAvailable);
}

TEST_F(EngineFixture, AttributeStringsReportTheirLength)
{
    // The vendor attribute is read back by its number, 9, in the calls below.
    ASSERT_EQ(OpenSections(R"(<f><F f="1" t="0"><E e="1" D="t" vendor="abcdef"/></F></f>)"), S_OK);
    const CNodeDataAccessor element = CNodeDataAccessor::Element(1, 1);
    WCHAR text[16];
    // The length is used both ways: the buffer capacity goes in, and the length including the
    // terminator comes out, 7 for the six letters of "abcdef". It has to be set again before each
    // call, since a missing attribute turns it into 0.
    DWORD length = 16;
    ASSERT_EQ(engine->GetAttributeString(element, 9, text, &length), S_OK);
    EXPECT_EQ(std::u16string(text), u"abcdef");
    EXPECT_EQ(length, 7u);
    length = 16;
    EXPECT_EQ(engine->GetAttributeString(element, NodeAttr::Mid, text, &length), kNotAvailable);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(engine->GetAttributeString(element, 9, text, nullptr), E_INVALIDARG);
    EXPECT_EQ(engine->GetAttributeString(element, 9, nullptr, &length), E_INVALIDARG);
}

TEST_F(EngineFixture, NodeTextHonoursMaxLength)
{
    // The text is "ab", a line feed and "c", with a declared maximum of 4 cells including the
    // terminator. The line holding c starts at column 0 so that no indentation enters the text.
    ASSERT_EQ(OpenSections(R"(<f><F f="1" t="0"><E e="1" D="t" g="4">ab
c</E><E e="2">plain</E></F></f>)"),
              S_OK);
    WCHAR text[16];
    // A capacity of 3 is below the declared maximum of 4, and the call is refused instead of
    // cutting the text further.
    DWORD capacity = 3;
    EXPECT_EQ(engine->GetNodeText(CNodeDataAccessor::Element(1, 1), text, &capacity), kNotAvailable);
    capacity = 16;
    // The cut to 4 cells leaves "ab" and the line feed. Normalising then puts a carriage return
    // before the line feed, which no longer fits and drops out, so the text ends in a lone
    // carriage return.
    ASSERT_EQ(engine->GetNodeText(CNodeDataAccessor::Element(1, 1), text, &capacity), S_OK);
    EXPECT_EQ(capacity, 4u);
    EXPECT_EQ(std::u16string(text), u"ab\r") << "cut to the maximum, then the line break normalised";
    // The previous call lowered the capacity to 4, too few cells for "plain" and its terminator,
    // so it is set again.
    capacity = 16;
    ASSERT_EQ(engine->GetNodeText(CNodeDataAccessor::Element(1, 2), text, &capacity), S_OK);
    EXPECT_EQ(std::u16string(text), u"plain");
    // Here a missing element is reported as kNotAvailable, but a missing function as E_FAIL.
    EXPECT_EQ(engine->GetNodeText(CNodeDataAccessor::Element(1, 9), text, &capacity), kNotAvailable);
    EXPECT_EQ(engine->GetNodeText(CNodeDataAccessor::Function(9), text, &capacity), E_FAIL);
    EXPECT_EQ(engine->GetNodeText(CNodeDataAccessor::RecommendEntry(1, 1, 1, 1), text, &capacity), E_FAIL);
    EXPECT_EQ(engine->GetNodeText(CNodeDataAccessor::Element(1, 1), text, nullptr), E_INVALIDARG);
}

TEST_F(EngineFixture, DisplayNamesFollowTheLanguageFunction)
{
    // Element 1 has a name in language 1033 alone and element 2 has none, which covers the
    // fallback and the case with nothing to fall back on.
    const std::string names = R"(
        <F f="16" t="0"><N li="1033">Paper Size</N><N li="1041">Yoshi Size</N>
          <E e="1" D="t"><N li="1033">A4</N></E><E e="2"/></F>)";
    ASSERT_EQ(OpenSections("<f>" + names + "</f>"), S_OK);
    WCHAR name[kDisplayNameCapacity];
    ASSERT_EQ(engine->GetDisplayName(CNodeDataAccessor::Function(16), name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Paper Size") << "no language function: the first name";

    // The model is opened again with function 114 added. The id of its current element, 1041 by
    // default, is taken as the language and matched against li.
    ASSERT_EQ(OpenSections("<f>" + names + R"(<F f="114" t="0"><E e="1033"/><E e="1041" D="t"/></F></f>)"), S_OK);
    ASSERT_EQ(engine->GetDisplayName(CNodeDataAccessor::Function(16), name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Yoshi Size");
    ASSERT_EQ(engine->GetDisplayName(CNodeDataAccessor::Element(16, 1), name), S_OK);
    EXPECT_EQ(std::u16string(name), u"A4") << "no name in that language: the first";
    // An element without names clears the buffer as well, so the name from the previous call
    // cannot be mistaken for its own.
    EXPECT_EQ(engine->GetDisplayName(CNodeDataAccessor::Element(16, 2), name), kNotAvailable);
    EXPECT_EQ(name[0], u'\0');
    EXPECT_EQ(engine->GetDisplayName(CNodeDataAccessor::Element(16, 7), name), E_FAIL);
    EXPECT_EQ(engine->GetDisplayName(CNodeDataAccessor::Function(17), name), E_FAIL);
    EXPECT_EQ(engine->GetDisplayName(CNodeDataAccessor::RecommendEntry(1, 1, 16, 1), name), E_FAIL);
    EXPECT_EQ(engine->GetDisplayName(CNodeDataAccessor::Function(16), nullptr), E_INVALIDARG);
}

TEST_F(EngineFixture, ValuesBehindRecommendationEntries)
{
    // Element 4 of function 50 recommends a value for function 70 and an element for function 12.
    // The first entry has no e attribute and is addressed with element id 0. The second has a text
    // but no value, and its text contains a bare line feed.
    const std::string model = R"(
      <f>
        <F f="50" t="0"><E e="1" D="t"/>
          <E e="4"><S>four</S><R><E f="70"><V>300</V></E><E f="12" e="2"><S>two
lines</S></E></R></E>
        </F>
        <F f="12" t="0"><E e="1" D="t"/><E e="2"/></F>
        <F f="70" t="2"><E e="0" D="t"><V>1</V></E></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    LONG value = 0;
    ASSERT_EQ(engine->GetValueInt(CNodeDataAccessor::RecommendEntry(70, 0, 50, 4), 0, &value), S_OK);
    EXPECT_EQ(value, 300);
    // A missing entry gives kNotAvailable, whereas an entry that is found but holds no integer
    // value gives E_FAIL in the next call.
    EXPECT_EQ(engine->GetValueInt(CNodeDataAccessor::RecommendEntry(71, 0, 50, 4), 0, &value), kNotAvailable);
    EXPECT_EQ(engine->GetValueInt(CNodeDataAccessor::RecommendEntry(12, 2, 50, 4), 0, &value), E_FAIL)
        << "the entry has no value";

    WCHAR text[16];
    ASSERT_EQ(engine->GetValueString(CNodeDataAccessor::RecommendEntry(12, 2, 50, 4), NodeKind::String, text, 16),
              S_OK);
    EXPECT_EQ(std::u16string(text), u"two\r\nlines");
    ASSERT_EQ(engine->GetValueString(CNodeDataAccessor::Element(50, 4), NodeKind::String, text, 16), S_OK);
    EXPECT_EQ(std::u16string(text), u"four");
    // Element 1 exists but has no string node: the result is kNotAvailable and the buffer is
    // emptied, so "four" does not linger. A missing element gives E_FAIL.
    EXPECT_EQ(engine->GetValueString(CNodeDataAccessor::Element(50, 1), NodeKind::String, text, 16), kNotAvailable);
    EXPECT_EQ(text[0], u'\0');
    EXPECT_EQ(engine->GetValueString(CNodeDataAccessor::Element(50, 9), NodeKind::String, text, 16), E_FAIL);
    EXPECT_EQ(engine->GetValueString(CNodeDataAccessor::RecommendEntry(12, 3, 50, 4), NodeKind::String, text, 16),
              kNotAvailable);
    EXPECT_EQ(engine->GetValueString(CNodeDataAccessor::Function(50), NodeKind::String, text, 16), E_FAIL);
}

TEST_F(EngineFixture, ElementLookupByIsotopeAndSubIds)
{
    // The ids overlap on purpose: 2 is both the eid of element 2 and the isotope id of element 1,
    // and 3 is both the eid of element 3 and the sub id of element 2. Each lookup must answer from
    // its own attribute alone.
    ASSERT_EQ(OpenSections(R"(<f><F f="30" t="0"><E e="1" D="t" ie="2"/><E e="2" se="3"/><E e="3"/></F></f>)"), S_OK);
    EXPECT_EQ(GetNodeEid(engine->FindElementNode(30, 2)), 2u);
    EXPECT_EQ(GetNodeEid(engine->FindElementByIsotopeEid(30, 2)), 1u);
    EXPECT_EQ(GetNodeEid(engine->FindElementBySubEid(30, 3)), 2u);
    EXPECT_EQ(engine->FindElementByIsotopeEid(30, 9), nullptr);
    EXPECT_EQ(engine->FindElementNode(31, 1), nullptr);
    LONG eid = 0;
    // By eid first: element 2 answers for id 2 although element 1 carries it as isotope id.
    ASSERT_EQ(engine->GetAttribute(CNodeDataAccessor::Element(30, 2), NodeAttr::Eid, &eid), S_OK);
    EXPECT_EQ(eid, 2);
    std::vector<CCoreBaseInfo*> nodes;
    // This call answers 1 or 0, not an HRESULT, and a missing function gives 0.
    EXPECT_EQ(engine->GetElementNodes(30, &nodes), 1);
    EXPECT_EQ(nodes.size(), 3u);
    EXPECT_EQ(engine->GetElementNodes(31, &nodes), 0);
}

namespace {

// Records which setter a reset reaches, so that the validating engine's
// overrides are known to run.
class RecordingEngine : public CUICore {
public:
    // One entry for each setter call: e for element, i for integer, d for double and s for string,
    // with the function and the restore argument. The defaulted comparison lets whole call
    // sequences be compared as vectors.
    struct Call {
        char setter;
        DWORD fid;
        DWORD restore;
        bool operator==(const Call&) const = default;
    };
    HRESULT SetCurrentElement(DWORD fid, DWORD eid, MessageList* messages, DWORD restore, DWORD dependency, DWORD front,
                              DWORD resolve, DWORD* allApplied, DWORD reserved, DWORD bypass) override
    {
        // Each override records before it forwards to the base class, so a call that the base then
        // rejects is logged too; the check on function 999 depends on this.
        calls.push_back({'e', fid, restore});
        return CUICore::SetCurrentElement(fid, eid, messages, restore, dependency, front, resolve, allApplied, reserved,
                                          bypass);
    }
    HRESULT SetIntValue(DWORD fid, LONG value, MessageList* messages, DWORD restore) override
    {
        calls.push_back({'i', fid, restore});
        return CUICore::SetIntValue(fid, value, messages, restore);
    }
    HRESULT SetDoubleValue(DWORD fid, double value, MessageList* messages, DWORD restore) override
    {
        calls.push_back({'d', fid, restore});
        return CUICore::SetDoubleValue(fid, value, messages, restore);
    }
    HRESULT SetStringValue(DWORD fid, const WCHAR* text, DWORD length, MessageList* messages, DWORD restore) override
    {
        calls.push_back({'s', fid, restore});
        return CUICore::SetStringValue(fid, text, length, messages, restore);
    }
    std::vector<Call> calls;
};

class ResetFixture : public EngineFixture {
protected:
    // Replacing the factory lets the inherited helpers work on the recording engine. The unchecked
    // cast in Recording relies on this factory having made the object, so the two must be changed
    // together.
    std::unique_ptr<CUICore> MakeEngine() override { return std::make_unique<RecordingEngine>(); }
    RecordingEngine& Recording() { return static_cast<RecordingEngine&>(*engine); }
};

} // namespace

TEST_F(ResetFixture, ResetRestoresEachValueTypeThroughItsVirtualSetter)
{
    ASSERT_EQ(OpenSections(R"(
      <f>
        <F f="26" t="0"><E e="1" D="t"/><E e="2"/></F>
        <F f="60" t="4"><E e="0" D="t"><S g="20">MODEL</S></E></F>
        <F f="70" t="2"><E e="0" D="t"><V n="1" x="999">5</V></E></F>
        <F f="80" t="3"><E e="0" D="t"><V n="0" x="10">2.5</V></E></F>
        <F f="95" t="1"><E e="0" D="t"/></F>
      </f>)"),
              S_OK);
    // Each value is moved away from its default first, or a reset that did nothing would pass.
    // These changes go straight to the nodes and not through the engine's setters, so the log
    // still holds nothing from them.
    ForceSelect(*engine, 26, 2);
    ASSERT_EQ(engine->GetCurrentElementNode(60)->SetText(NodeKind::String, u"changed"), 1);
    ASSERT_EQ(engine->GetCurrentElementNode(70)->SetIntValue(NodeKind::Value, 42), 1);
    ASSERT_EQ(engine->GetCurrentElementNode(80)->SetDoubleValue(NodeKind::Value, 7.25), 1);

    for (DWORD fid : {26u, 60u, 70u, 80u})
        EXPECT_EQ(engine->ResetFunction(fid), S_OK) << fid;
    EXPECT_EQ(CurrentEid(26), 1u);
    WCHAR text[32];
    ASSERT_EQ(engine->GetStringValue(60, text, 32, nullptr, 0), S_OK);
    EXPECT_EQ(std::u16string(text), u"MODEL");
    LONG value = 0;
    ASSERT_EQ(engine->GetIntValue(70, &value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(value, 5);
    double real = 0;
    ASSERT_EQ(engine->GetDoubleValue(80, &real, nullptr, nullptr, 0), S_OK);
    EXPECT_DOUBLE_EQ(real, 2.5);
    using Call = RecordingEngine::Call;
    // The log must match in order and number: one setter for each reset, each with restore set to
    // 1. A reset that bypassed the virtual setters would restore the values but leave the log
    // short.
    EXPECT_EQ(Recording().calls, (std::vector<Call>{{'e', 26, 1}, {'s', 60, 1}, {'i', 70, 1}, {'d', 80, 1}}));

    // Cleared so that the next checks see just their own calls: none for function 95, and then one
    // element call for the missing function 999, which is attempted before the failure is
    // returned.
    Recording().calls.clear();
    EXPECT_EQ(engine->ResetFunction(95), kNotAvailable) << "value type 1 has no setter";
    EXPECT_TRUE(Recording().calls.empty());
    EXPECT_EQ(engine->ResetFunction(999), kNotAvailable) << "a missing function counts as a list function";
    EXPECT_EQ(Recording().calls, (std::vector<Call>{{'e', 999, 1}}));
}

TEST_F(EngineFixture, ListsThatOrderOrMaskEachOtherDoNotRecurseForever)
{
    // Function 7 is masked by its own current position, 20 takes its ordering case from itself,
    // and 21 and 22 take theirs from each other. The mask 0xFFFF covers positions 0 to 15, so
    // either position in these two-element lists switches sorting off. Sorting by h would give 2,
    // 1, which makes the expected 1, 2 distinguishable.
    const std::string model = R"(
      <f>
        <F f="7" t="0" F="0x40000000"><E e="1" D="t" L="b" lc="0x1"/><E e="2"/></F>
        <F f="20" t="0" F="0x10" hpf="20" hpc="0xFFFF"><E e="1" h="2" D="t"/><E e="2" h="1"/></F>
        <F f="21" t="0" F="0x10" hpf="22" hpc="0xFFFF"><E e="1" h="2" D="t"/><E e="2" h="1"/></F>
        <F f="22" t="0" F="0x10" hpf="21" hpc="0xFFFF"><E e="1" h="2" D="t"/><E e="2" h="1"/></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    // Its own paper mask: the current paper at position 0 excludes the element bound to bit 0.
    EXPECT_EQ(ListedEids(7, 3), (std::vector<DWORD>{2}));
    EXPECT_EQ(ListedEids(20), (std::vector<DWORD>{1, 2})) << "its own current element sits at a case bit";
    EXPECT_EQ(ListedEids(21), (std::vector<DWORD>{1, 2}));
    EXPECT_EQ(ListedEids(22), (std::vector<DWORD>{1, 2}));
}

TEST_F(EngineFixture, PaperMaskFollowsThePositionOfTheCurrentPaper)
{
    // The position of function 7's current element selects the bit tested in lc for elements
    // marked L="b". Mask 0x2 covers position 1, and 0x5 covers positions 0 and 2. Function 31 has
    // the same elements as 30 but lacks flag 0x40000000, so it serves as the control.
    const std::string model = R"(
      <f>
        <F f="7" t="0"><E e="11" D="t"/><E e="12"/><E e="13"/></F>
        <F f="30" t="0" F="0x40000000">
          <E e="1" D="t"/><E e="2" L="b" lc="0x2"/><E e="3" L="b" lc="0x5"/>
        </F>
        <F f="31" t="0"><E e="1" D="t"/><E e="2" L="b" lc="0x2"/><E e="3" L="b" lc="0x5"/></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    struct Case {
        DWORD paper;
        std::vector<DWORD> listed; // mode 3
    };
    const Case cases[] = {
        {11, {1, 2}}, // position 0: bit 0 excludes element 3
        {12, {1, 3}}, // position 1: bit 1 excludes element 2
        {13, {1, 2}}, // position 2: bit 2 excludes element 3
    };
    for (const Case& c : cases) {
        // Each row selects its own paper, so the rows do not depend on what the previous one left
        // current.
        ForceSelect(*engine, 7, c.paper);
        EXPECT_EQ(ListedEids(30, 3), c.listed) << c.paper;
        EXPECT_EQ(ListedEids(30, 0), (std::vector<DWORD>{1, 2, 3})) << "only mode 3 filters";
        EXPECT_EQ(ListedEids(31, 3), (std::vector<DWORD>{1, 2, 3})) << "without the flag the mask stays 0";
    }
}
