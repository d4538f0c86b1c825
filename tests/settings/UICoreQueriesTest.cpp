// The fixed questions the converters, the capability answers and the
// PrintTicket provider ask: the binding element under the special media rule,
// paper shape and size, default margins, two-sided and special modes.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "settings/UICore.h"
#include "tests/settings/EngineFixture.h"

using namespace UICore;

namespace {

// 9 document paper (1 and 5 portrait, 3 landscape, 4 without size, 256 user
// size from 10 and 11), 34 zoom, 35 output paper (1 landscape, 2 portrait),
// 150 binding side, 463 staple, 473 punch, 26 two-sided (element 1 is
// prohibited while 40 is on 2), 39 margin mode, 132 options, and the special
// mode functions 821, 825, 474, 1010.
std::string QueryModel(const char* capabilities = "0x80",
                       const char* side = R"(<F f="150" t="0"><E e="1" D="t"/><E e="2"/></F>)")
{
    // Both arguments are spliced into the XML as they are: capabilities becomes the value of PC,
    // and side takes the place of the whole definition of function 150. The element sizes and
    // margins below are the numbers the tests expect back, so changing one here means changing the
    // expectations too.
    return std::string(R"(
  <i><l><PC v=")") +
           capabilities + R"("/></l></i>
  <f>
    <F f="9" t="0" MD="30" M1="40" M2="50" MP="60">
      <E e="1" D="t" w="2100" l="2970" X="50"/>
      <E e="3" w="2970" l="2100" Q="70" ML="5"/>
      <E e="4"/>
      <E e="5" w="2000" l="3000" F="0x80000" X2="11" W2="12"/>
      <E e="256" W="7"/>
    </F>
    <F f="10" t="2"><E e="0" D="t"><V n="100" x="6000">2100</V></E></F>
    <F f="11" t="2"><E e="0" D="t"><V n="100" x="6000">2970</V></E></F>
    <F f="34" t="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="35" t="0"><E e="1" D="t" w="2970" l="2100"/><E e="2" w="2100" l="2970"/></F>
    )" + side +
           R"(
    <F f="463" t="0"><E e="0" D="t"/><E e="4"/><E e="6"/></F>
    <F f="473" t="0"><E e="0" D="t"/><E e="7"/><E e="9"/></F>
    <F f="40" t="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="26" t="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="39" t="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="132" t="0"><E e="0" D="t"/><E e="32"/></F>
    <F f="821" t="0"><E e="0"/><E e="1" D="t"/></F>
    <F f="825" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="474" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="1010" t="0"><E e="0" D="t"/><E e="1"/></F>
  </f>
  <p><P m="301"><E f="40" e="2"/><E f="26" e="1"/></P></p>
  <y><F f="40"/><F f="26"/><F f="9"/><F f="34"/><F f="35"/><F f="150"/><F f="463"/><F f="473"/></y>)";
}

using Sides = std::array<LONG, 4>;

// Opens the default QueryModel, with capability 0x80, before each test. Tests that need another
// capability or a missing function open their own sections over it.
class QueriesTest : public zq::test::EngineFixture {
protected:
    void SetUp() override { ASSERT_EQ(OpenSections(QueryModel()), S_OK); }

    // Left, top, right, bottom.
    std::array<LONG, 4> Margins(DWORD eid)
    {
        // No margin in the model is -9, so a side that the engine leaves unwritten shows up in the
        // comparison.
        RECT margins{-9, -9, -9, -9};
        // EXPECT is used because gtest's ASSERT macros cannot return from a function with a
        // result; after a failure the caller still compares whatever is in the rectangle.
        EXPECT_EQ(engine->GetDefaultMargins(9, eid, &margins), S_OK) << "element " << eid;
        return {margins.left, margins.top, margins.right, margins.bottom};
    }
};

} // namespace

TEST_F(QueriesTest, SpecialMediaModeFollowsTheBindingRule)
{
    struct Case {
        DWORD staple, punch, side, paper; // current elements of 463, 473, 150 and 9
        // Orientation 1 is portrait and 2 landscape. A paperArg of 0 asks about the current
        // element of function 9.
        DWORD duplex, stored, pages, orientation, paperArg;
        DWORD expected;
        const char* why;
    };
    // Portrait agrees with 2 pages, landscape with 3 or 4. Code 2 takes rule A when they differ
    // and rule B when they agree; code 3 does the reverse. Rule A turns a stored 1 into 2 on
    // portrait paper; on landscape paper it keeps 1, and turns 2 into 0, or into 1 with the staple
    // or punch elements listed. Rule B keeps the stored element on portrait paper and turns 1 into
    // 2 on landscape paper.
    const Case cases[] = {
        {0, 0, 1, 1, 0, 5, 1, 2, 1, 5, "no two-sided code: the stored element"},
        {0, 0, 1, 1, 2, 1, 2, 2, 1, 2, "code 2, landscape against 2-up: rule A, portrait paper"},
        {0, 0, 1, 1, 2, 1, 2, 2, 3, 1, "rule A, landscape paper keeps the stored element"},
        {0, 0, 1, 1, 2, 2, 2, 2, 3, 0, "rule A, stored 2 without staple or punch"},
        {4, 0, 1, 1, 2, 2, 2, 2, 3, 1, "rule A, stored 2 with staple 4"},
        {6, 0, 1, 1, 2, 2, 2, 2, 3, 1, "rule A, stored 2 with staple 6"},
        {0, 9, 1, 1, 2, 2, 2, 2, 3, 1, "rule A, stored 2 with punch 9"},
        {0, 0, 1, 1, 2, 1, 2, 1, 1, 1, "code 2, portrait and 2-up agree: rule B, portrait paper"},
        {0, 0, 1, 1, 2, 1, 2, 1, 3, 2, "rule B, landscape paper"},
        {0, 0, 1, 1, 2, 1, 3, 2, 3, 2, "code 2, landscape and 3 agree: rule B"},
        {0, 0, 1, 1, 3, 1, 4, 2, 1, 2, "code 3, landscape and 4 agree: rule A"},
        {0, 0, 1, 1, 3, 3, 4, 1, 1, 3, "code 3, they differ: rule B keeps 3 on portrait paper"},
        {0, 0, 1, 1, 1, 1, 2, 2, 1, 2, "code 1 with side 1: as code 2"},
        {0, 0, 2, 1, 1, 1, 2, 2, 1, 1, "code 1 with side 2: as code 3, rule B"},
        {0, 0, 2, 1, 4, 1, 2, 2, 1, 1, "code 4 ignores the side: the stored element"},
        {0, 0, 1, 3, 2, 1, 2, 2, 0, 1, "paper 0: the current landscape paper"},
        {0, 0, 1, 1, 2, 1, 2, 2, 0, 2, "paper 0: the current portrait paper"},
        {0, 0, 1, 1, 2, 1, 2, 2, 256, 2, "user size 2100 x 2970 is portrait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Select(463, c.staple);
        Select(473, c.punch);
        Select(150, c.side);
        Select(9, c.paper);
        EXPECT_EQ(engine->IsSpecialMediaMode(c.duplex, c.stored, c.pages, c.orientation, c.paperArg), c.expected);
    }
    // The last row selected paper 1 and asked about 256, so a query that switched the paper to
    // answer would leave 256 here.
    EXPECT_EQ(CurrentEid(9), 1u) << "the query changes nothing";
}

TEST_F(QueriesTest, SpecialMediaModeReadsAnUnreadableSideAsOne)
{
    ASSERT_EQ(OpenSections(QueryModel("0x80", "")), S_OK);
    // The table above expects 2 for these arguments with side 1 and 1 with side 2, so this answer
    // tells the two apart.
    EXPECT_EQ(engine->IsSpecialMediaMode(1, 1, 2, 2, 1), 2u) << "as side 1: rule A on portrait paper";
}

TEST_F(QueriesTest, ZoomChoosesTheOutputPaper)
{
    struct Case {
        DWORD zoom;
        DWORD paper9;
        DWORD output35;
        DWORD paperArg;
        int portrait;
    };
    // With zoom 0 the asked element is looked up in function 9, otherwise in 35. So {1, 3, 2, 1,
    // 0} asks for element 1 of 35, which is 2970 x 2100 and landscape, although element 1 of 9 is
    // portrait. An asked 0 means the current element of whichever function applies. Element 4 has
    // no size and counts as portrait.
    const Case cases[] = {
        {0, 1, 1, 1, 1}, {0, 1, 1, 3, 0}, {0, 1, 1, 4, 1}, {0, 3, 1, 0, 0},   {0, 1, 1, 0, 1},
        {1, 1, 1, 0, 0}, {2, 1, 2, 0, 1}, {1, 3, 2, 1, 0}, {0, 1, 1, 256, 1},
    };
    for (const Case& c : cases) {
        Select(34, c.zoom);
        Select(9, c.paper9);
        Select(35, c.output35);
        EXPECT_EQ(engine->IsPaperPortrait(c.paperArg), c.portrait)
            << "zoom " << c.zoom << " paper " << c.paper9 << " output " << c.output35 << " asked " << c.paperArg;
    }
    // Only the width changes: 3000 is more than the length of 2970 from function 11, so the user
    // size becomes landscape.
    ASSERT_EQ(engine->SetIntValue(10, 3000, nullptr, 0), S_OK);
    Select(34, 0);
    EXPECT_EQ(engine->IsPaperPortrait(256), 0) << "user size 3000 x 2970";
}

TEST_F(QueriesTest, PaperPortraitWithoutZoomFunctionIsAssumed)
{
    // The paper is 2970 x 2100, plainly landscape, so the 1 below cannot come from its size;
    // without function 34 the answer is 1 regardless.
    ASSERT_EQ(OpenSections(R"(<f><F f="9" t="0"><E e="3" D="t" w="2970" l="2100"/></F></f>)"), S_OK);
    EXPECT_EQ(engine->IsPaperPortrait(3), 1);
}

TEST_F(QueriesTest, PaperDimensions)
{
    SIZE size{-1, -1};
    ASSERT_EQ(engine->GetPaperDimensions(9, 1, &size), S_OK);
    EXPECT_EQ(size.cx, 2100);
    EXPECT_EQ(size.cy, 2970);
    ASSERT_EQ(engine->GetPaperDimensions(35, 1, &size), S_OK);
    EXPECT_EQ(size.cx, 2970);
    EXPECT_EQ(size.cy, 2100);
    // The user size is read from the current values of 10 and 11, so the new width shows at once
    // while the length stays 2970.
    ASSERT_EQ(engine->SetIntValue(10, 1234, nullptr, 0), S_OK);
    ASSERT_EQ(engine->GetPaperDimensions(9, 256, &size), S_OK);
    EXPECT_EQ(size.cx, 1234);
    EXPECT_EQ(size.cy, 2970);

    // Resetting the size makes the check for untouched output meaningful, as the calls above have
    // filled it.
    size = SIZE{-1, -1};
    EXPECT_EQ(engine->GetPaperDimensions(9, 4, &size), kNotAvailable) << "an element without a size";
    EXPECT_EQ(engine->GetPaperDimensions(9, 99, &size), kNotAvailable) << "a missing element";
    EXPECT_EQ(size.cx, -1) << "left untouched";
    EXPECT_EQ(engine->GetPaperDimensions(9, 1, nullptr), S_OK);
}

TEST_F(QueriesTest, DefaultMarginsByMarginMode)
{
    // 30 comes from MD on the function, and the top of 50 from X on element 1.
    EXPECT_EQ(Margins(1), (Sides{30, 50, 30, 30})) << "normal default, the element's own top";
    Select(39, 1);
    // M1 gives 40 for the sides that element 3 does not set itself; its own ML of 5 and Q of 70
    // win for left and top. With margin mode 2 the same two stay and M2 gives 50 for the rest.
    EXPECT_EQ(Margins(3), (Sides{5, 70, 40, 40})) << "first expansion";
    Select(39, 2);
    EXPECT_EQ(Margins(3), (Sides{5, 70, 50, 50})) << "second expansion";
    Select(39, 0);
    // Margin mode is back on 0, yet element 5 gets the second expansion: W2 gives 12 on the left,
    // X2 gives 11 at the top and M2 fills the other two with 50.
    EXPECT_EQ(Margins(5), (Sides{12, 11, 50, 50})) << "the capability and the element ask for the second expansion";
    Select(132, 32);
    // MP replaces even the element's own top of 50, which applied in the first check.
    EXPECT_EQ(Margins(1), (Sides{60, 60, 60, 60})) << "PCL margins for all four";
}

TEST_F(QueriesTest, SecondExpansionNeedsThePrinterCapability)
{
    ASSERT_EQ(OpenSections(QueryModel("0x0")), S_OK);
    EXPECT_EQ(engine->PrinterCapabilities(), 0u);
    // Element 5 still carries its flag, W2 and X2, but without the capability bit none of them
    // counts and MD gives 30 on all sides.
    EXPECT_EQ(Margins(5), (Sides{30, 30, 30, 30}));
}

TEST_F(QueriesTest, UserMadePaperTakesTheMarginsOfTheUserSize)
{
    ASSERT_EQ(engine->AddCustomElement(9, 10001, nullptr), S_OK);
    // The left margin of 7 is W on element 256; the new element 10001 has no entry of its own in
    // the model, and the other sides fall back to MD.
    EXPECT_EQ(Margins(10001), (Sides{7, 30, 30, 30}));
}

TEST_F(QueriesTest, MissingMarginsFail)
{
    RECT margins{};
    // Missing margins and a missing function both give E_FAIL, while GetPaperDimensions answers
    // kNotAvailable for a missing size. The two also differ on a null output: E_INVALIDARG here,
    // S_OK there.
    EXPECT_EQ(engine->GetDefaultMargins(35, 1, &margins), E_FAIL) << "no default margins on function 35";
    EXPECT_EQ(engine->GetDefaultMargins(404, 1, &margins), E_FAIL);
    EXPECT_EQ(engine->GetDefaultMargins(9, 1, nullptr), E_INVALIDARG);
}

TEST_F(QueriesTest, DuplexSelectableWhileElementOneIsAllowed)
{
    EXPECT_EQ(engine->IsDuplexSelectable(), 1);
    // The rule in the model's p section forbids 40 on 2 together with 26 on 1.
    Select(40, 2);
    EXPECT_EQ(engine->IsDuplexSelectable(), 0) << "prohibited by the rule with function 40";
    ASSERT_EQ(OpenSections(R"(<f><F f="26" t="0"><E e="1" S="f"/><E e="2" D="t"/></F></f>)"), S_OK);
    EXPECT_EQ(engine->IsDuplexSelectable(), 0) << "hidden";
    ASSERT_EQ(OpenSections(R"(<f><F f="27" t="0"><E e="1" D="t"/></F></f>)"), S_OK);
    EXPECT_EQ(engine->IsDuplexSelectable(), 0) << "no two-sided function";
}

TEST_F(QueriesTest, AnySpecialMode)
{
    EXPECT_EQ(engine->IsAnySpecialModeOn(), 0);
    struct Case {
        DWORD functionId;
        DWORD on;
        DWORD off;
    };
    // 821 works the other way round: its element 0 turns the mode on and its default 1 turns it
    // off. For the others the off element is 0.
    const Case cases[] = {{821, 0, 1}, {825, 1, 0}, {463, 4, 0}, {474, 1, 0}, {1010, 1, 0}};
    for (const Case& c : cases) {
        Select(c.functionId, c.on);
        EXPECT_EQ(engine->IsAnySpecialModeOn(), 1) << c.functionId;
        // Switching back before the next row leaves one function at a time to account for the
        // answer, and also checks that the mode does not stick.
        Select(c.functionId, c.off);
        EXPECT_EQ(engine->IsAnySpecialModeOn(), 0) << c.functionId;
    }
    ASSERT_EQ(OpenSections(R"(<f><F f="27" t="0"><E e="1" D="t"/></F></f>)"), S_OK);
    EXPECT_EQ(engine->IsAnySpecialModeOn(), 0) << "none of the functions exists";
}
