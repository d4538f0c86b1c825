// Paper shapes and size limits, user paper defaults, inch conversion,
// ranges set by other functions, printable size, the layout rules and
// corrections, the recommended input bin and the finishing states, each on a
// small model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/UICore.h"
#include "tests/settings/EngineFixture.h"

using namespace UICore;

namespace {

constexpr DWORD kUnreadable = 0xFFFFFFFF;

// 7 carries the user paper limits (1 all of them, 2 none, 3 only a maximum
// width); 9 the document paper (1 A4, 2 its landscape twin, 3 without width,
// 4 fit-to-page document, 5 narrower than its margins, 256 user size);
// 35 the output paper (1 portrait, 2 landscape, 3 fit-to-page output).
const char* const kPaperModel = R"(
  <f>
    <F f="7" t="0">
      <E e="1" D="t" j="890" J="3290" k="1480" K="4318" Dw="1000" DW="2970" Dh="1480" DH="4200"/>
      <E e="2"/>
      <E e="3" J="2000"/>
    </F>
    <F f="9" t="0" MD="30">
      <E e="1" D="t" w="2100" l="2970" X="50"/>
      <E e="2" w="2970" l="2100"/>
      <E e="3" l="2970"/>
      <E e="4" w="2060" l="2860"/>
      <E e="5" w="50" l="3000"/>
      <E e="256"/>
    </F>
    <F f="10" t="2"><E e="0" D="t"><V n="100" x="6000">1000</V></E></F>
    <F f="11" t="2"><E e="0" D="t"><V n="100" x="6000">3000</V></E></F>
    <F f="16" t="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="20" t="0"><E e="0" D="t"/><E e="1"/><E e="2"/><E e="3"/><E e="4"/></F>
    <F f="26" t="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="27" t="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="28" t="2"><E e="0" D="t"><V n="-20" x="20">0</V></E></F>
    <F f="29" t="2"><E e="0" D="t"><V x="20">0</V></E></F>
    <F f="31" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="33" t="2"><E e="0" D="t"><V n="0" x="10">5</V></E></F>
    <F f="34" t="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="35" t="0" MD="30">
      <E e="1" D="t" w="2100" l="2970"/>
      <E e="2" w="2970" l="2100"/>
      <E e="3" w="1060" l="1460"/>
    </F>
    <F f="105" t="2"><E e="0" D="t"><V n="-99" x="99">0</V></E></F>
    <F f="117" t="0"><E e="1" D="t"/><E e="2"/><E e="3"/></F>
    <F f="142" t="0"><E e="0" D="t"/><E e="1" v="15"/><E e="2" v="0"/><E e="3"/></F>
    <F f="150" t="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="463" t="0"><E e="0" D="t"/><E e="3"/><E e="4"/><E e="6"/></F>
    <F f="473" t="0"><E e="0" D="t"/><E e="7"/></F>
    <F f="474" t="0"><E e="0" D="t"/><E e="1" A="7" n="2" x="9"/><E e="2" A="3"/></F>
  </f>
  <y><F f="7"/><F f="9"/><F f="16"/><F f="20"/><F f="26"/><F f="27"/><F f="31"/><F f="34"/><F f="35"/>
     <F f="117"/><F f="142"/><F f="150"/><F f="463"/><F f="473"/><F f="474"/></y>)";

// Shared base of the paper, input bin, finishing and stamp fixtures. It opens no model itself:
// each derived fixture does so in SetUp, and the engine must have a model before SelectAll is
// used, because Select works on functions of the opened one.
class PaperLayoutFixture : public zq::test::EngineFixture {
protected:
    // Makes the selections one at a time in the order listed, so when a function appears twice the
    // later pair wins.
    void SelectAll(const std::vector<std::pair<DWORD, DWORD>>& choices)
    {
        for (const auto& [functionId, eid] : choices)
            Select(functionId, eid);
    }
};

// GoogleTest builds a new fixture object for each test, so selections do not carry over between
// tests. They do carry over between the rows of a table inside one test, so a row has to select
// everything its expected value depends on.
class PaperLayoutTest : public PaperLayoutFixture {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so a model that does not open is
    // reported once instead of as a string of wrong values.
    void SetUp() override { ASSERT_EQ(OpenSections(kPaperModel), S_OK); }
};

} // namespace

// A plain TEST, because the conversion is static and needs neither an engine nor a model. One inch
// is 254 tenths of a millimetre, so the exact result is value * 100 / 254, and the rounding mode
// only decides what happens to the remainder.
TEST(PaperLayoutConversion, TenthsOfMillimetresBecomeHundredthsOfInches)
{
    using R = CUICore::InchRounding;
    struct Case {
        LONG value;
        R rounding;
        LONG expected;
    };
    // 890 gives 350.39, hence 351 up and 350 down or nearest; 254 divides evenly and is the same
    // in both directions. Up means away from zero and Down towards it, so -890 mirrors 890 instead
    // of moving to the next larger number. The two rows of 2000000000 guard the intermediate
    // product: times 100 it no longer fits 32 bits, while the result, 787401574.8 before rounding,
    // does.
    const Case cases[] = {
        {0, R::Up, 0},
        {0, R::Nearest, 0},
        {254, R::Down, 100},
        {254, R::Up, 100},
        {890, R::Up, 351},
        {890, R::Down, 350},
        {890, R::Nearest, 350},
        {3290, R::Down, 1295},
        {3290, R::Up, 1296},
        {2970, R::Nearest, 1169},
        {1, R::Up, 1},
        {1, R::Down, 0},
        {1, R::Nearest, 0},
        {2, R::Nearest, 1},
        {-890, R::Up, -351},
        {-890, R::Down, -350},
        {-2970, R::Nearest, -1169},
        {2000000000, R::Down, 787401574},
        {-2000000000, R::Up, -787401575},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUICore::TenthsMmToHundredthsInch(c.value, c.rounding), c.expected)
            << c.value << " rounding " << static_cast<int>(c.rounding);
}

// Functions 10 and 11 give the width and length limits in tenths of a millimetre, 12 and 13 the
// same limits in hundredths of an inch. The minimum is rounded up and the maximum down, so the
// inch range never reaches outside the metric one: 890 to 3290 becomes 351 to 1295, not 350 to
// 1296.
TEST_F(PaperLayoutTest, PaperSizeRangesComeFromTheElementOfFunction7)
{
    struct Case {
        DWORD functionId, paperEid, twoSided;
        HRESULT result;
        LONG minimum, maximum;
    };
    // A missing minimum counts as 0, but a missing maximum means there is no range: element 3
    // gives 0 to 2000 for the width and result 1 for the length. Two-sided limits are read from
    // their own attributes without falling back on the one-sided ones, so element 3 has no
    // two-sided width range either. The last rows cover functions that are not paper sizes and an
    // element that does not exist.
    const Case cases[] = {
        {10, 1, 0, S_OK, 890, 3290}, {11, 1, 0, S_OK, 1480, 4318}, {12, 1, 0, S_OK, 351, 1295},
        {13, 1, 0, S_OK, 583, 1700}, {10, 1, 1, S_OK, 1000, 2970}, {12, 1, 1, S_OK, 394, 1169},
        {13, 1, 1, S_OK, 583, 1653}, {10, 3, 0, S_OK, 0, 2000},    {12, 3, 0, S_OK, 0, 787},
        {10, 2, 0, 1, -7, -7},       {11, 3, 0, 1, -7, -7},        {10, 3, 1, 1, -7, -7},
        {9, 1, 0, 1, -7, -7},        {14, 1, 0, 1, -7, -7},        {10, 99, 0, 1, -7, -7},
    };
    for (const Case& c : cases) {
        // -7 is a marker that no successful row expects. It is set again for each row, so finding
        // it afterwards proves that a call without a range left both outs untouched.
        LONG minimum = -7;
        LONG maximum = -7;
        EXPECT_EQ(engine->GetPaperSizeRange(c.functionId, c.paperEid, &minimum, &maximum, c.twoSided), c.result)
            << "function " << c.functionId << " paper " << c.paperEid << " two-sided " << c.twoSided;
        EXPECT_EQ(minimum, c.minimum) << "function " << c.functionId << " paper " << c.paperEid;
        EXPECT_EQ(maximum, c.maximum) << "function " << c.functionId << " paper " << c.paperEid;
    }
}

// Either out may be null when the caller wants only one limit. The other limit must still be
// filled with its own rounding, up for the minimum and down for the maximum.
TEST_F(PaperLayoutTest, PaperSizeRangeFillsOnlyTheOutsGiven)
{
    LONG maximum = 0;
    EXPECT_EQ(engine->GetPaperSizeRange(12, 1, nullptr, &maximum, 0), S_OK);
    EXPECT_EQ(maximum, 1295);
    LONG minimum = 0;
    EXPECT_EQ(engine->GetPaperSizeRange(12, 1, &minimum, nullptr, 0), S_OK);
    EXPECT_EQ(minimum, 351);
}

// The same limits as GetPaperSizeRange, but the element is the one currently selected in function
// 7 rather than an argument. The test moves 7 from its default element to 3 and then to 2 to show
// that the selection is read on each call.
TEST_F(PaperLayoutTest, CurrentPaperSizeRangeFollowsFunction7)
{
    LONG minimum = -7;
    LONG maximum = -7;
    EXPECT_EQ(engine->GetCurrentPaperSizeRange(11, &minimum, &maximum, 0), S_OK);
    EXPECT_EQ(minimum, 1480);
    EXPECT_EQ(maximum, 4318);
    Select(7, 3);
    EXPECT_EQ(engine->GetCurrentPaperSizeRange(10, &minimum, &maximum, 0), S_OK);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 2000);
    Select(7, 2);
    EXPECT_EQ(engine->GetCurrentPaperSizeRange(10, &minimum, &maximum, 0), 1) << "no limits on that element";

    // Opening a second model replaces the first, so function 7 is now absent altogether. The
    // answer is then the same result 1 as for an element without limits, not an error code.
    ASSERT_EQ(OpenSections(R"(<f><F f="9" t="0"><E e="1" D="t"/></F></f>)"), S_OK);
    EXPECT_EQ(engine->GetCurrentPaperSizeRange(10, &minimum, &maximum, 0), 1) << "no function 7";
}

// Inch defaults are rounded to the nearest value, unlike the limits, which are rounded inwards:
// 2100 is 826.77 and becomes 827, 2970 is 1169.29 and becomes 1169. Functions other than 10 to 13
// and a null out both give 1.
TEST_F(PaperLayoutTest, UserPaperDefaultsComeFromTheDefaultPaper)
{
    Select(9, 2); // the current paper does not count, only the default one
    struct Case {
        DWORD functionId;
        HRESULT result;
        LONG value;
    };
    const Case cases[] = {{10, S_OK, 2100}, {11, S_OK, 2970}, {12, S_OK, 827},
                          {13, S_OK, 1169}, {9, 1, -7},       {14, 1, -7}};
    for (const Case& c : cases) {
        LONG value = -7;
        EXPECT_EQ(engine->GetUserPaperDefault(c.functionId, &value), c.result) << "function " << c.functionId;
        EXPECT_EQ(value, c.value) << "function " << c.functionId;
    }
    EXPECT_EQ(engine->GetUserPaperDefault(10, nullptr), 1);
}

// Width and length are judged separately. The default element 3 lacks a width, so function 10 has
// no default, while the length still converts for function 13. Element 1 has both sizes but is not
// the default, and it must not be used as a substitute.
TEST_F(PaperLayoutTest, UserPaperDefaultNeedsTheSizeOnTheDefaultPaper)
{
    ASSERT_EQ(OpenSections(R"(<f><F f="9" t="0"><E e="1" w="2100" l="2970"/><E e="3" D="t" l="2970"/></F></f>)"), S_OK);
    LONG value = -7;
    EXPECT_EQ(engine->GetUserPaperDefault(10, &value), 1) << "the default paper has no width";
    EXPECT_EQ(engine->GetUserPaperDefault(13, &value), S_OK);
    EXPECT_EQ(value, 1169);
}

// The limit v of the current element of 142 replaces a function's own range in two ways. For 105
// and 108 it is symmetric, so 15 gives -15 to 15. For 28 and 29 only the maximum is replaced and
// the minimum stays their own: -20 for 28, and 0 for 29, which declares none. Element 0 and a
// limit of 0 both mean no restriction and give 1, whereas another element without a limit is an
// error.
TEST_F(PaperLayoutTest, Function142SetsTheRangeOfItsFunctions)
{
    struct Case {
        DWORD source; // element of 142
        DWORD functionId;
        HRESULT result;
        LONG minimum, maximum;
    };
    // clang-format off
    const Case cases[] = {
        {0, 105, 1, -7, -7},     {1, 105, S_OK, -15, 15}, {1, 108, S_OK, -15, 15},
        {1, 28, S_OK, -20, 15},  {1, 29, S_OK, 0, 15},    {2, 105, 1, -7, -7},
        {3, 105, E_FAIL, -7, -7},
    };
    // clang-format on
    for (const Case& c : cases) {
        Select(142, c.source);
        LONG minimum = -7;
        LONG maximum = -7;
        EXPECT_EQ(engine->GetRangeFromFunction142(c.functionId, &minimum, &maximum), c.result)
            << "142 on " << c.source << ", function " << c.functionId;
        EXPECT_EQ(minimum, c.minimum) << "142 on " << c.source << ", function " << c.functionId;
        EXPECT_EQ(maximum, c.maximum) << "142 on " << c.source << ", function " << c.functionId;
    }
    // A null minimum is accepted here as well. Function 106 is not declared in the model, so its
    // limit can only come from the element of 142.
    Select(142, 1);
    LONG maximum = 0;
    EXPECT_EQ(engine->GetRangeFromFunction142(106, nullptr, &maximum), S_OK);
    EXPECT_EQ(maximum, 15);
}

// The current element of 474 can override the default and the range of 33, which on its own are 5
// and 0 to 10. Default and range are independent: element 2 carries only a default, so the default
// query succeeds with 3 while the range query reports nothing.
TEST_F(PaperLayoutTest, Function474SetsTheDefaultAndRangeOfFunction33)
{
    LONG value = -7, minimum = -7, maximum = -7;
    EXPECT_EQ(engine->GetDefaultFromFunction474(33, &value), 1) << "474 on element 0";
    EXPECT_EQ(engine->GetRangeFromFunction474(33, &minimum, &maximum), 1);

    Select(474, 1);
    EXPECT_EQ(engine->GetDefaultFromFunction474(33, &value), S_OK);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(engine->GetRangeFromFunction474(33, &minimum, &maximum), S_OK);
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(maximum, 9);
    EXPECT_EQ(engine->GetDefaultFromFunction474(34, &value), 1) << "only function 33";
    EXPECT_EQ(engine->GetRangeFromFunction474(28, &minimum, &maximum), 1) << "only function 33";
    EXPECT_EQ(engine->GetDefaultFromFunction474(33, nullptr), 1);

    Select(474, 2);
    // The earlier successful call left 2 and 9 in these variables. They go back to the marker so
    // that the checks below can tell an untouched out from a filled one.
    minimum = maximum = -7;
    EXPECT_EQ(engine->GetDefaultFromFunction474(33, &value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(engine->GetRangeFromFunction474(33, &minimum, &maximum), 1) << "min and max are both needed";
    EXPECT_EQ(minimum, -7);
    EXPECT_EQ(maximum, -7);
}

// The side margins come off the width, the top and bottom ones off the length. With the general
// margin of 30, and 50 at one end of the A4 length, A4 leaves 2100 - 60 = 2040 by 2970 - 80 =
// 2890. Element 5 would leave 50 - 60 = -10, and a result below zero is a failure, not a negative
// size. On failure the out keeps its marker.
TEST_F(PaperLayoutTest, PrintableSizeIsThePaperLessItsMargins)
{
    struct Case {
        DWORD functionId, eid;
        HRESULT result;
        LONG width, length;
    };
    const Case cases[] = {
        {9, 1, S_OK, 2040, 2890},  // A4 with margins (30, 50, 30, 30)
        {9, 256, S_OK, 940, 2940}, // the user size of functions 10 and 11
        {9, 4, S_OK, 2000, 2800},  // the fit-to-page document
        {35, 3, S_OK, 1000, 1400}, // and its output paper: half of it
        {9, 3, E_FAIL, -7, -7},    // no width: nothing left to print on
        {9, 5, E_FAIL, -7, -7},    // margins wider than the paper
        {9, 99, E_FAIL, -7, -7},   // no such paper
        {7, 1, E_FAIL, -7, -7},    // no size on a function-7 element
    };
    for (const Case& c : cases) {
        SIZE size{-7, -7};
        EXPECT_EQ(engine->GetPrintableSize(c.functionId, c.eid, &size), c.result)
            << "function " << c.functionId << " element " << c.eid;
        EXPECT_EQ(size.cx, c.width) << "function " << c.functionId << " element " << c.eid;
        EXPECT_EQ(size.cy, c.length) << "function " << c.functionId << " element " << c.eid;
    }
    EXPECT_EQ(engine->GetPrintableSize(9, 1, nullptr), E_INVALIDARG);
}

// The layout is portrait when orientation and paper shape agree: orientation 1 on portrait paper,
// or 2 on landscape paper. With the rotation argument set, elements 1, 3 and 4 of function 20
// invert that answer and element 2 does not. So A4 with orientation 2 is landscape, but with 20 on
// 3 and rotation asked for it becomes portrait. With 34 on 1 or 2 the paper shape is taken from 35
// instead of 9.
TEST_F(PaperLayoutTest, PortraitLayoutComparesOrientationWithThePaperShape)
{
    struct Case {
        DWORD paper9, zoom, paper35, orientation, pages, withRotation;
        int expected;
    };
    const Case cases[] = {
        {1, 0, 1, 1, 0, 0, 1}, {1, 0, 1, 2, 0, 0, 0}, {1, 0, 1, 2, 3, 1, 1}, {1, 0, 1, 2, 3, 0, 0},
        {2, 0, 1, 1, 0, 0, 0}, {2, 0, 1, 2, 0, 0, 1}, {2, 0, 1, 2, 1, 1, 0}, {2, 0, 1, 2, 2, 1, 1},
        {1, 0, 1, 1, 4, 1, 0}, {3, 0, 1, 2, 0, 0, 0}, // no width: taken as portrait
        {1, 1, 2, 1, 0, 0, 0}, {1, 2, 2, 2, 0, 0, 1}, // zoomed: the output paper decides
        {2, 1, 1, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SelectAll({{9, c.paper9}, {34, c.zoom}, {35, c.paper35}, {16, c.orientation}, {20, c.pages}});
        EXPECT_EQ(engine->IsPortraitLayout(c.withRotation), c.expected)
            << "paper " << c.paper9 << " zoom " << c.zoom << "/" << c.paper35 << " orientation " << c.orientation
            << " pages " << c.pages << " rotation " << c.withRotation;
    }
}

// A missing function 16 ends the decision early with portrait, before paper or rotation are looked
// at; otherwise the landscape paper or 20 on 3 in the first model could change the answer. The
// second model has 16 but lacks 20, so asking for rotation changes nothing there.
TEST_F(PaperLayoutTest, PortraitLayoutWithoutOrientationIsPortrait)
{
    ASSERT_EQ(OpenSections(R"(<f><F f="9" t="0"><E e="2" D="t" w="2970" l="2100"/></F>
                              <F f="20" t="0"><E e="3" D="t"/></F></f>)"),
              S_OK);
    EXPECT_EQ(engine->IsPortraitLayout(0), 1);
    EXPECT_EQ(engine->IsPortraitLayout(1), 1) << "not inverted either: nothing was read";

    ASSERT_EQ(OpenSections(R"(<f><F f="9" t="0"><E e="2" D="t" w="2970" l="2100"/></F>
                              <F f="34" t="0"><E e="0" D="t"/></F><F f="16" t="0"><E e="2" D="t"/></F></f>)"),
              S_OK);
    EXPECT_EQ(engine->IsPortraitLayout(0), 1) << "landscape paper, landscape orientation";
    EXPECT_EQ(engine->IsPortraitLayout(1), 1) << "no function 20: nothing turns the page";
}

// Orientation and page turning combine first: elements 1, 3 and 4 of 20 swap portrait and
// landscape, 0 and 2 do not. Binding 0 or 1 then matches the portrait outcome and binding 2 the
// landscape one. For example, orientation 1 with 20 on 4 counts as landscape, so binding 2
// matches. The rows with 5 and 7 expect what 0 or 1 would give.
TEST_F(PaperLayoutTest, LayoutRuleMatchesBindingAgainstTurnedPages)
{
    struct Case {
        DWORD orientation, eid27, eid20;
        int expected;
    };
    const Case cases[] = {
        {1, 0, 0, 1}, {1, 0, 3, 0}, {1, 1, 1, 0}, {1, 1, 2, 1}, {1, 2, 0, 0}, {1, 2, 4, 1},
        {1, 5, 0, 1}, {2, 0, 0, 0}, {2, 0, 1, 1}, {2, 2, 0, 1}, {2, 2, 3, 0}, {2, 7, 3, 1},
    };
    for (const Case& c : cases) {
        Select(16, c.orientation);
        EXPECT_EQ(engine->MatchesLayoutRule(c.eid27, c.eid20), c.expected)
            << "orientation " << c.orientation << " 27 on " << c.eid27 << " 20 on " << c.eid20;
    }
}

// The orientation, swapped when 20 turns the pages, picks the branch: long edge with portrait or
// short edge with landscape is B, the other two pairs are A. Branch A on portrait paper and B on
// landscape paper give 2. The remaining two keep the element passed in, except that 2 becomes the
// rotated flag, 1 when the current staple is 4 or 6 and 0 otherwise. A change to the branch rule
// must keep all these combinations in step.
TEST_F(PaperLayoutTest, LayoutElementFollowsTheBindingRule)
{
    struct Case {
        DWORD staple, side; // current 463 and 150
        DWORD mode, eid, eid20, eid16, paper;
        DWORD expected;
    };
    const Case cases[] = {
        {0, 1, 0, 5, 0, 1, 0, 5}, // no two-sided mode: unchanged
        {0, 1, 2, 1, 0, 1, 0, 1}, // long edge, branch B on portrait paper: kept
        {0, 1, 2, 2, 0, 1, 0, 0}, // ... 2 becomes the rotated flag (off)
        {4, 1, 2, 2, 0, 1, 0, 1}, // ... which stapling 4 turns on
        {0, 1, 2, 1, 0, 2, 0, 2}, // landscape orientation: branch A on portrait paper
        {0, 1, 2, 1, 0, 1, 2, 2}, // branch B on landscape paper
        {0, 1, 2, 1, 3, 1, 0, 2}, // turned pages swap the branch
        {0, 1, 3, 1, 0, 1, 0, 2}, // short edge: branch A on portrait paper
        {6, 1, 3, 2, 0, 2, 0, 1}, // ... branch B keeps r, 2 rotated by stapling 6
        {0, 1, 3, 1, 0, 1, 2, 1}, // ... branch A on landscape paper keeps r
        {0, 2, 1, 1, 0, 1, 0, 2}, // mode 1 takes the side of 150: 2 is short edge
        {0, 1, 1, 1, 0, 1, 0, 1}, // ... 1 is long edge
    };
    for (const Case& c : cases) {
        SelectAll({{463, c.staple}, {150, c.side}});
        EXPECT_EQ(engine->ComputeLayoutElement(c.mode, c.eid, c.eid20, c.eid16, c.paper), c.expected)
            << "staple " << c.staple << " side " << c.side << " mode " << c.mode << " r " << c.eid << " 20 " << c.eid20
            << " 16 " << c.eid16 << " paper " << c.paper;
    }
}

// With 26 switched on, 117 becomes 2 for a booklet or a matching layout rule and 3 otherwise, and
// 150 is left alone. With 26 on 0, 117 becomes 1 and the rule decides 150 instead, 1 for a match
// and 2 for none. The booklet setting then has no say: the last row has it on and still gets kind
// 1.
TEST_F(PaperLayoutTest, DuplexDependentsFollowTwoSidedPrinting)
{
    // 0 can serve as the mark for no change because function 150 has only elements 1 and 2 in this
    // model.
    constexpr DWORD kUntouched = 0;
    struct Case {
        DWORD duplex, booklet, binding, pages, orientation;
        DWORD kind117, side150; // expected
    };
    const Case cases[] = {
        {1, 1, 2, 0, 1, 2, kUntouched}, // booklet: long-edge kind whatever the layout
        {1, 0, 0, 0, 1, 2, kUntouched}, // layout matches
        {2, 0, 2, 0, 1, 3, kUntouched}, // it does not
        {2, 0, 2, 3, 1, 2, kUntouched}, // turned pages make it match
        {0, 0, 0, 0, 1, 1, 1},          // one-sided: kind 1, side from the rule
        {0, 0, 0, 3, 1, 1, 2},          {0, 1, 2, 0, 2, 1, 1},
    };
    // Two starting states, so that every expected element differs from one.
    const std::pair<DWORD, DWORD> starts[] = {{1, 1}, {3, 2}};
    for (const Case& c : cases) {
        for (const auto& [start117, start150] : starts) {
            SelectAll({{26, c.duplex},
                       {31, c.booklet},
                       {27, c.binding},
                       {20, c.pages},
                       {16, c.orientation},
                       {117, start117},
                       {150, start150}});
            engine->UpdateDuplexDependents();
            const std::string context = "26 on " + std::to_string(c.duplex) + " 31 on " + std::to_string(c.booklet) +
                                        " 27 on " + std::to_string(c.binding) + " 20 on " + std::to_string(c.pages) +
                                        " 16 on " + std::to_string(c.orientation) + " from 117 on " +
                                        std::to_string(start117);
            EXPECT_EQ(CurrentEid(117), c.kind117) << context;
            EXPECT_EQ(CurrentEid(150), c.side150 == kUntouched ? start150 : c.side150) << context;
        }
    }
}

// Function 26 is on 0, which would normally move 117 to 1. Starting 117 on 3 and 150 on 2 makes
// any such change visible, so the check fails if the update does part of its work before finding
// that 31 is missing.
TEST_F(PaperLayoutTest, DuplexDependentsNeedAllFourFunctions)
{
    ASSERT_EQ(OpenSections(R"(<f><F f="26" t="0"><E e="0" D="t"/></F><F f="20" t="0"><E e="0" D="t"/></F>
      <F f="27" t="0"><E e="0" D="t"/></F><F f="117" t="0"><E e="1"/><E e="3" D="t"/></F>
      <F f="150" t="0"><E e="1"/><E e="2" D="t"/></F></f>)"),
              S_OK);
    engine->UpdateDuplexDependents();
    EXPECT_EQ(CurrentEid(117), 3u) << "without 31 nothing is changed";
    EXPECT_EQ(CurrentEid(150), 2u);
}

// The expected values follow the same rule as ComputeLayoutElement, with 117 as the mode, the
// current 27 as the element and the rest read from the current settings. In the first row, long
// edge with landscape orientation is branch A, and on portrait A4 that gives 2 whatever 27 was
// before.
TEST_F(PaperLayoutTest, Function27FollowsTheDuplexKindAndStapling)
{
    struct Case {
        DWORD kind117, side150, staple, binding, pages, orientation;
        DWORD expected27;
    };
    const Case cases[] = {
        {2, 1, 0, 0, 0, 2, 2}, // long edge, landscape orientation on A4: 2
        {2, 1, 0, 1, 0, 1, 1}, // nothing to change
        {2, 1, 0, 2, 0, 1, 0}, // 2 without rotated finishing becomes 0
        {2, 1, 4, 2, 0, 1, 1}, // stapling 4 turns it to 1
        {2, 1, 6, 2, 0, 1, 1}, // so does 6
        {2, 1, 3, 2, 0, 1, 0}, // 3 does not
        {3, 1, 0, 0, 0, 1, 2}, // short edge, portrait: 2
        {1, 2, 0, 1, 0, 1, 2}, // one-sided kind: the side of 150 decides
        {1, 1, 0, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SelectAll(
            {{117, c.kind117}, {150, c.side150}, {463, c.staple}, {27, c.binding}, {20, c.pages}, {16, c.orientation}});
        engine->CorrectFunction27();
        EXPECT_EQ(CurrentEid(27), c.expected27)
            << "117 on " << c.kind117 << " 150 on " << c.side150 << " 463 on " << c.staple << " 27 on " << c.binding
            << " 20 on " << c.pages << " 16 on " << c.orientation;
    }
}

// Runs the two corrections in sequence on one engine, so each step starts from what the last one
// left. UpdateDuplexDependents has to come first, because CorrectFunction27 reads the kind in 117
// that it has just set.
TEST_F(PaperLayoutTest, SwitchingDuplexOnThenCorrectingBinding)
{
    SelectAll({{16, 2}, {27, 0}, {20, 0}, {31, 0}, {463, 4}});
    Select(26, 1);
    engine->UpdateDuplexDependents();
    EXPECT_EQ(CurrentEid(117), 3u) << "landscape orientation does not match binding 0";
    // Kind 3 with landscape orientation is the branch that keeps the element on portrait paper, so
    // 2 would become 0 without rotated stapling. Staple 4, selected at the start, makes it 1.
    Select(27, 2);
    engine->CorrectFunction27();
    EXPECT_EQ(CurrentEid(27), 1u) << "short edge, orientation differs from the pages: rotated by stapling";
    // Going back to one-sided printing now uses the corrected binding 1, not the 2 selected above.
    // With 2 the landscape orientation would match and 150 would end on 1.
    Select(26, 0);
    engine->UpdateDuplexDependents();
    EXPECT_EQ(CurrentEid(117), 1u);
    EXPECT_EQ(CurrentEid(150), 2u) << "binding 1 does not match a landscape layout without turned pages";
}

// Function 27 has an element 2, and landscape orientation on A4 is a combination that can lead to
// it, so a correction that went ahead without knowing the kind from 117 would have somewhere to
// go.
TEST_F(PaperLayoutTest, Function27CorrectionNeedsItsFunctions)
{
    ASSERT_EQ(OpenSections(R"(<f><F f="27" t="0"><E e="0" D="t"/><E e="2"/></F><F f="20" t="0"><E e="0" D="t"/></F>
      <F f="16" t="0"><E e="2" D="t"/></F><F f="9" t="0"><E e="1" D="t" w="2100" l="2970"/></F></f>)"),
              S_OK);
    engine->CorrectFunction27();
    EXPECT_EQ(CurrentEid(27), 0u) << "without 117 nothing is changed";
}

namespace {

// 7 the input bins (4 in the list); 9, 1 and 35 with elements that
// recommend a bin under their flag and case word.
const char* const kInputBinModel = R"(
  <f>
    <F f="7" t="0"><E e="1" D="t"/><E e="2"/><E e="3"/><E e="4"/></F>
    <F f="9" t="0">
      <E e="1" D="t"/>
      <E e="2" F="0x800000" RI="3"/>
      <E e="3" RI="3"/>
      <E e="4" F="0x800000"/>
      <E e="5" F="0x800000" RI="3" MC="0x20001"/>
      <E e="6" F="0x800000" RI="3" MC="0x30004"/>
      <E e="7" F="0x800000" RI="3" MC="0x30002" N="4" pp1="0x20000"/>
      <E e="8" F="0x800000" RI="3" MC="0x30002" N="5" pp1="0x20000"/>
      <E e="9" F="0x800000" RI="9"/>
      <E e="10" F="0x800000" RI="3" MC="0x30003" N="4" pp1="0x20000"/>
    </F>
    <F f="1" t="0"><E e="1" D="t"/><E e="2" F="64" RI="4"/><E e="3" F="0x800000" RI="4"/></F>
    <F f="35" t="0"><E e="1" D="t"/><E e="2" F="0x800000" RI="2"/></F>
    <F f="50" t="0"><E e="1" D="t" F="0xFFFFFFFF" RI="2"/></F>
  </f>
  <y><F f="7"/><F f="9"/><F f="1"/><F f="35"/><F f="50"/></y>)";

// Opens a model of its own in which function 7 means the input bins, not the paper limits of the
// paper layout model. Bins 1 to 4 stand at list positions 0 to 3, which the case word rows depend
// on.
class InputBinTest : public PaperLayoutFixture {
protected:
    void SetUp() override { ASSERT_EQ(OpenSections(kInputBinModel), S_OK); }
};

} // namespace

namespace {

// One row serves both the applying and the querying test, so the two calls cannot drift apart
// unnoticed. The upper half of a case word holds one bit per list position of the current bin:
// 0x30002 allows positions 0 and 1. When the bin count equals the element's own, 4 here, the bits
// 0x20000 are taken out and 0x10000 remains, so bin 1 still moves to 3 but bin 2 does not.
struct InputBinCase {
    DWORD functionId, eid, startBin;
    int result;
    DWORD bin; // function 7 after the recommendation was applied
};

// clang-format off
const InputBinCase kInputBinCases[] = {
    {9, 2, 1, 1, 3},  // plain recommendation
    {9, 2, 3, 0, 3},  // already there
    {9, 3, 1, 0, 1},  // flag lacks the paper bit
    {9, 4, 1, 0, 1},  // nothing recommended
    {9, 5, 2, 1, 3},  // case word allows list position 1
    {9, 5, 1, 0, 1},  // but not position 0
    {9, 6, 2, 0, 2},  // neither case bit
    {9, 7, 2, 0, 2},  // position bit withdrawn: the list has the element's number of bins
    {9, 7, 1, 1, 3},  // position 0 stays allowed
    {9, 8, 2, 1, 3},  // a different number keeps the bit
    {9, 10, 2, 1, 3}, // with bit 0x1 the withdrawal does not apply
    {9, 9, 1, 0, 1},  // the recommended bin does not exist
    {1, 2, 1, 1, 4},  // function 1 uses bit 64
    {1, 3, 1, 0, 1},
    {35, 2, 1, 1, 2},
    {50, 1, 1, 0, 1}, // no bit for other functions
};
// clang-format on

} // namespace

TEST_F(InputBinTest, RecommendedInputBinIsAppliedUnderFlagAndCaseWord)
{
    for (const InputBinCase& c : kInputBinCases) {
        // The starting bin is part of the condition, since the case word looks at its list
        // position. It also has to be set again for each row because a successful row leaves 7 on
        // the recommended bin.
        Select(7, c.startBin);
        EXPECT_EQ(engine->ApplyRecommendedInputBin(c.functionId, c.eid), c.result)
            << "function " << c.functionId << " element " << c.eid << " from bin " << c.startBin;
        EXPECT_EQ(CurrentEid(7), c.bin) << "function " << c.functionId << " element " << c.eid << " from bin "
                                        << c.startBin;
    }
}

TEST_F(InputBinTest, RecommendedInputBinQueryFollowsTheSameRuleWithoutSetting)
{
    for (const InputBinCase& c : kInputBinCases) {
        Select(7, c.startBin);
        // The query answers 0 when it has no bin to recommend. In such rows the bin column holds
        // the unchanged starting bin, so it cannot be used as the expected answer.
        const DWORD expected = c.result == 1 ? c.bin : 0;
        EXPECT_EQ(engine->GetRecommendedInputBin(c.functionId, c.eid), expected)
            << "function " << c.functionId << " element " << c.eid << " from bin " << c.startBin;
        EXPECT_EQ(CurrentEid(7), c.startBin) << "the query never sets the bin";
    }
}

// The effect passes through two functions: paper 2 recommends bin 3, and bin 3 in turn recommends
// element 2 of function 60. Function 60 starts on 1, so a bin set without processing its
// recommendations would leave it there.
TEST_F(InputBinTest, ChosenBinBringsItsRecommendations)
{
    ASSERT_EQ(OpenSections(R"(<f>
      <F f="7" t="0"><E e="1" D="t"/><E e="3"><R><E f="60" e="2"/></R></E></F>
      <F f="9" t="0"><E e="1" D="t"/><E e="2" F="0x800000" RI="3"/></F>
      <F f="60" t="0"><E e="1" D="t"/><E e="2"/></F></f>
      <y><F f="7"/><F f="9"/><F f="60"/></y>)"),
              S_OK);
    EXPECT_EQ(engine->ApplyRecommendedInputBin(9, 2), 1);
    EXPECT_EQ(CurrentEid(7), 3u);
    EXPECT_EQ(CurrentEid(60), 2u) << "the bin is set with its dependency pass";
}

namespace {

// An engine whose element setter answers as a validating engine may: the
// change made but a later correction failed, or the change refused.
class AnsweringEngine : public CUICore {
public:
    // Plain passes the base result on, FailAfterSetting reports an error although the element has
    // changed, and Refuse changes nothing.
    enum class Answer { Plain, FailAfterSetting, Refuse };
    Answer answer = Answer::Plain;

    // Works only as long as ApplyRecommendedInputBin sets the bin through this virtual method. The
    // arguments are handed on unchanged, so apart from the answer the behaviour is that of the
    // base engine.
    HRESULT SetCurrentElement(DWORD functionId, DWORD eid, MessageList* messages, DWORD restore, DWORD dependency,
                              DWORD front, DWORD resolve, DWORD* allApplied, DWORD reserved, DWORD lockBypass) override
    {
        // Returns before the base is called, so the current element stays as it was. The value 1
        // is not a failure code in HRESULT terms, so a caller that tests only with SUCCEEDED would
        // take the refusal for a success.
        if (answer == Answer::Refuse)
            return 1;
        const HRESULT result = CUICore::SetCurrentElement(functionId, eid, messages, restore, dependency, front,
                                                          resolve, allApplied, reserved, lockBypass);
        // Only a real success is turned into E_FAIL; any other result of the base passes through,
        // so a change that never happened is not presented as one that did.
        return answer == Answer::FailAfterSetting && result == S_OK ? E_FAIL : result;
    }
};

class InputBinAnswerTest : public InputBinTest {
protected:
    std::unique_ptr<CUICore> MakeEngine() override { return std::make_unique<AnsweringEngine>(); }
    // The cast is valid because MakeEngine of this fixture creates an AnsweringEngine. A derived
    // fixture that overrides MakeEngine must keep to that type.
    AnsweringEngine& Answering() { return static_cast<AnsweringEngine&>(*engine); }
};

} // namespace

// What counts is whether function 7 ends on the recommended bin, not the setter's return code. An
// E_FAIL after the bin was taken is therefore still reported as 1, while the refusal, which is no
// error code, is reported as 0.
TEST_F(InputBinAnswerTest, SuccessMeansTheBinWasTaken)
{
    struct Case {
        AnsweringEngine::Answer answer;
        int result;
        DWORD bin;
    };
    const Case cases[] = {
        {AnsweringEngine::Answer::Plain, 1, 3},
        {AnsweringEngine::Answer::FailAfterSetting, 1, 3},
        {AnsweringEngine::Answer::Refuse, 0, 1},
    };
    for (const Case& c : cases) {
        // The answer of the previous row must not be in force while 7 is put back on bin 1. With
        // it, the reset itself could be refused or reported as failed, and the row would start
        // from the wrong bin.
        Answering().answer = AnsweringEngine::Answer::Plain;
        Select(7, 1);
        Answering().answer = c.answer;
        EXPECT_EQ(engine->ApplyRecommendedInputBin(9, 2), c.result) << "answer " << static_cast<int>(c.answer);
        EXPECT_EQ(CurrentEid(7), c.bin) << "answer " << static_cast<int>(c.answer);
    }
}

namespace {

// 35 output paper elements with staple and punch bits (1 portrait bits,
// 2 landscape bits and rotated finishing, 3 staple 1 only, 4 the other
// finishing flag, 5 both finishing flags); 464 the finishing table.
const char* const kFinishingModel = R"(
  <f>
    <F f="9" t="0"><E e="1" D="t" w="2100" l="2970"/></F>
    <F f="16" t="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="20" t="0"><E e="0" D="t"/><E e="3"/></F>
    <F f="34" t="0"><E e="0" D="t"/></F>
    <F f="35" t="0">
      <E e="1" D="t" sf="0x7F" pf="0x1FF"/>
      <E e="2" sf="0x7F00" pf="0x1FF0000" F="0x20000000"/>
      <E e="3" sf="0x1"/>
      <E e="4" sf="0x7F7F" pf="0x1FF01FF" F="0x40000000"/>
      <E e="5" sf="0x7F7F" pf="0x1FF01FF" F="0x60000000"/>
    </F>
    <F f="463" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="464" t="0"><E e="0" D="t"/><E e="1"/><E e="2"/><E e="3"/><E e="4"/></F>
    <F f="473" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="474" t="0"><E e="0" D="t"/><E e="1"/></F>
  </f>
  <y><F f="9"/><F f="16"/><F f="20"/><F f="34"/><F f="35"/><F f="463"/><F f="464"/><F f="473"/><F f="474"/></y>)";

class FinishingTest : public PaperLayoutFixture {
protected:
    void SetUp() override { ASSERT_EQ(OpenSections(kFinishingModel), S_OK); }
};

} // namespace

// State 0 means the choice is available and 2 that it is not. Staple n uses bit n - 1 in portrait
// layout and the same bit eight places higher in landscape: staple 1 is 0x1 or 0x100, staple 7 is
// 0x40 or 0x4000. Paper 1 has only the lower group, so it loses staple 1 as soon as the
// orientation turns to 2. Function 464 stays on 0, so the finishing table adds nothing here.
TEST_F(FinishingTest, StapleStateNeedsTheOutputPaperBit)
{
    struct Case {
        DWORD paper, orientation, choice;
        LONG expected;
    };
    const Case cases[] = {
        {1, 1, 1, 0}, {1, 1, 7, 0}, {1, 1, 8, 2}, // beyond 7 there is no bit
        {3, 1, 1, 0}, {3, 1, 2, 2},               // only staple 1
        {2, 1, 1, 2}, {2, 2, 1, 0}, {2, 2, 7, 0}, // landscape bits count in landscape layout only
        {1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SelectAll({{35, c.paper}, {16, c.orientation}});
        EXPECT_EQ(engine->GetStapleElementState(c.choice), c.expected)
            << "paper " << c.paper << " orientation " << c.orientation << " staple " << c.choice;
    }
}

// Punch n uses bit n - 1 in portrait layout and bit n + 15 in landscape, so punch 1 is 0x1 or
// 0x10000 and punch 9 is 0x100 or 0x1000000. With 474 on 1 some of the choices the paper allows
// are withdrawn, and which ones depends on the layout: punch 4 survives in portrait and punch 1 in
// landscape.
TEST_F(FinishingTest, PunchStateNeedsTheOutputPaperBitLessThoseOf474)
{
    struct Case {
        DWORD paper, orientation, range474, choice;
        LONG expected;
    };
    const Case cases[] = {
        {1, 1, 0, 1, 0}, {1, 1, 0, 9, 0}, {1, 1, 0, 10, 2}, {3, 1, 0, 1, 2}, // paper 3 punches nothing
        {1, 1, 1, 1, 2}, {1, 1, 1, 3, 2}, {1, 1, 1, 4, 0},  {1, 1, 1, 7, 2}, // 474 leaves 4 to 6 in portrait
        {2, 2, 0, 1, 0}, {2, 2, 1, 4, 2}, {2, 2, 1, 1, 0},  {2, 2, 1, 9, 0}, // and 1 to 3, 7 to 9 in landscape
        {2, 1, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SelectAll({{35, c.paper}, {16, c.orientation}, {474, c.range474}});
        EXPECT_EQ(engine->GetPunchElementState(c.choice), c.expected)
            << "paper " << c.paper << " orientation " << c.orientation << " 474 on " << c.range474 << " punch "
            << c.choice;
    }
}

// The element of 464 names the table entry, and the layout and the rotated finishing of the paper
// each swap how a choice is read. Staple 1 with table 2 shows all four pairs: portrait unrotated
// gives 2, landscape unrotated 0, portrait rotated 0 and landscape rotated 2, because two swaps
// cancel out. Paper 5 behaves as rotated although it has the other flag too, while paper 4, with
// only that other flag, does not.
TEST_F(FinishingTest, FinishingTableDecidesByPositionAndLayout)
{
    struct Case {
        DWORD functionId, choice, table, paper, orientation;
        LONG expected;
    };
    // Paper 1 and 4: no rotated finishing; 2 and 5: rotated. Orientation 1
    // is a portrait layout on A4, 2 a landscape one.
    // clang-format off
    const Case cases[] = {
        {463, 1, 0, 1, 1, 0}, {463, 3, 0, 2, 1, 0}, // table off
        {463, 1, 1, 1, 1, 0}, {463, 1, 2, 1, 1, 2}, {463, 1, 2, 1, 2, 0}, {463, 1, 2, 2, 1, 0},
        {463, 1, 2, 2, 2, 2}, {463, 1, 4, 1, 1, 2}, {463, 3, 1, 1, 1, 0}, {463, 3, 1, 1, 2, 2},
        {463, 3, 3, 2, 1, 2}, {463, 3, 1, 5, 1, 2}, {463, 3, 1, 4, 1, 0}, {463, 4, 2, 2, 1, 0},
        {463, 4, 1, 1, 1, 2}, {463, 6, 2, 1, 1, 0}, {463, 6, 3, 2, 1, 2}, {463, 6, 3, 2, 2, 0},
        {463, 7, 3, 1, 1, 2}, {463, 7, 3, 2, 1, 0}, {463, 2, 4, 1, 1, 0}, {463, 5, 1, 2, 2, 0},
        {473, 2, 3, 1, 1, 0}, {473, 2, 3, 1, 2, 2}, {473, 2, 2, 1, 1, 2}, {473, 1, 1, 2, 1, 2},
        {473, 3, 3, 2, 1, 2}, {473, 5, 2, 1, 1, 2}, {473, 5, 2, 2, 1, 0}, {473, 6, 4, 1, 1, 2},
        {473, 8, 2, 1, 1, 0}, {473, 8, 2, 1, 2, 2}, {473, 9, 3, 2, 1, 2}, {473, 7, 1, 2, 1, 2},
        {473, 7, 3, 1, 1, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SelectAll({{464, c.table}, {35, c.paper}, {16, c.orientation}});
        EXPECT_EQ(engine->GetFinishingState(c.functionId, c.choice), c.expected)
            << "function " << c.functionId << " choice " << c.choice << " table " << c.table << " paper " << c.paper
            << " orientation " << c.orientation;
    }
}

// Paper 4 has the staple bits of both layouts, so the paper never rules a choice out and each 2
// here comes from the table. The orientation stays on 1 throughout; only function 20 changes the
// layout, and setting it back swaps the answers for staples 3 and 4.
TEST_F(FinishingTest, StapleThroughTheTableWithTurnedPages)
{
    // Pages turned by 20 make the layout landscape for the staple bits and
    // the table alike.
    SelectAll({{35, 4}, {16, 1}, {20, 3}, {464, 1}});
    EXPECT_EQ(engine->GetStapleElementState(1), 0);
    EXPECT_EQ(engine->GetStapleElementState(3), 2) << "pL in landscape";
    EXPECT_EQ(engine->GetStapleElementState(4), 0) << "pP in landscape";
    Select(20, 0);
    EXPECT_EQ(engine->GetStapleElementState(3), 0);
    EXPECT_EQ(engine->GetStapleElementState(4), 2);
}

// Choice 0 is answered with 0 before the output paper is looked up, so it works in a model without
// 35. The other choices need that paper and return -1, which is distinct from 2: the state is
// unknown, not forbidden. The table query does the same even though 464 is on an active element.
TEST_F(FinishingTest, NoOutputPaperMeansNoState)
{
    ASSERT_EQ(OpenSections(R"(<f><F f="463" t="0"><E e="0" D="t"/></F><F f="464" t="0"><E e="1" D="t"/></F></f>)"),
              S_OK);
    EXPECT_EQ(engine->GetStapleElementState(0), 0) << "staple 0 reads nothing";
    EXPECT_EQ(engine->GetStapleElementState(1), -1);
    EXPECT_EQ(engine->GetPunchElementState(0), 0);
    EXPECT_EQ(engine->GetPunchElementState(1), -1);
    EXPECT_EQ(engine->GetFinishingState(463, 1), -1);
}

namespace {

// 40 the stamp (9999 the text stamp), 41 its text, 43 its kind, 70 its
// colour, 825 the special mode, 170 the lock.
const char* const kStampModel = R"(
  <f>
    <F f="40" t="0"><E e="0" D="t"/><E e="1"/><E e="9999"/></F>
    <F f="41" t="4"><E e="0" D="t"><S g="200">Draft 'col' copy</S></E></F>
    <F f="43" t="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="70" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="825" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="170" t="0"><E e="0" D="t"/><E e="1"/></F>
  </f>
  <y><F f="40"/><F f="41"/><F f="43"/><F f="70"/><F f="825"/><F f="170"/></y>)";

class StampStateTest : public PaperLayoutFixture {
protected:
    void SetUp() override { ASSERT_EQ(OpenSections(kStampModel), S_OK); }

    // The length is passed in characters, without the terminator. A failed assertion in this
    // helper ends only the helper, so the calling test goes on with the old text.
    void SetText(const std::u16string& text)
    {
        ASSERT_EQ(engine->SetStringValue(41, text.c_str(), static_cast<DWORD>(text.size()), nullptr, 0), S_OK);
    }
    // A user-made stamp recommending the current kind and colour.
    void AddUserStamp(DWORD eid, const std::vector<DWORD>& recommended)
    {
        ASSERT_EQ(engine->AddCustomElement(40, eid, nullptr), S_OK);
        if (!recommended.empty()) {
            // The recommendations are copied from the elements current at this moment, so the
            // caller has to select the wanted elements of 43 and 70 before adding the stamp.
            ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(40, eid), recommended, 0), S_OK);
        }
    }
};

} // namespace

// The text stamp gets state 2 only when 43 is on 2, 825 is switched on and the text contains the
// colour placeholder. Only the first 64 characters are searched and the whole placeholder has to
// fit: its five characters after 59 others end exactly at 64, while after 61 they end at 66 and
// are not found.
TEST_F(StampStateTest, TextStampWithColourPlaceholderYieldsToSpecialModes)
{
    struct Case {
        DWORD kind, special;
        LONG expected;
    };
    const Case cases[] = {{2, 1, 2}, {2, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        SelectAll({{43, c.kind}, {825, c.special}});
        EXPECT_EQ(engine->GetFunction40ElementState(40, 9999), c.expected)
            << "43 on " << c.kind << " 825 on " << c.special;
    }
    // The last row left 43 on 0. Without the restricting pair selected again, the zeros expected
    // below would come from the kind and prove nothing about the stamp, the function or the text.
    SelectAll({{43, 2}, {825, 1}});
    EXPECT_EQ(engine->GetFunction40ElementState(40, 1), 0) << "model stamps are not concerned";
    EXPECT_EQ(engine->GetFunction40ElementState(41, 9999), 0) << "only function 40";
    SetText(u"Draft copy");
    EXPECT_EQ(engine->GetFunction40ElementState(40, 9999), 0) << "no placeholder";
    SetText(std::u16string(61, u'x') + u"'col'");
    EXPECT_EQ(engine->GetFunction40ElementState(40, 9999), 0) << "the placeholder beyond 64 characters";
    SetText(std::u16string(59, u'x') + u"'col'");
    EXPECT_EQ(engine->GetFunction40ElementState(40, 9999), 2) << "the placeholder within 64 characters";
}

TEST_F(StampStateTest, UserStampRecommendingColourTextYieldsToSpecialModes)
{
    SelectAll({{43, 2}, {70, 1}});
    AddUserStamp(10001, {43, 70});
    AddUserStamp(10002, {43});
    // Done between the stamps on purpose: the first two record kind 2, the third records kind 1.
    // Afterwards 43 stays on 1, so the 2 expected for stamp 10001 shows that its recorded kind and
    // colour decide, not the current ones as with the text stamp.
    SelectAll({{43, 1}, {70, 1}});
    AddUserStamp(10003, {43, 70});
    AddUserStamp(10004, {});

    struct Case {
        DWORD eid, special;
        LONG expected;
    };
    const Case cases[] = {
        {10001, 1, 2}, {10001, 0, 0}, // recommends kind 2 and colour 1
        {10002, 1, 0},                // only the kind
        {10003, 1, 0},                // another kind
        {10004, 1, 0},                // no recommendations at all
        {10005, 1, 0},                // no such stamp
    };
    for (const Case& c : cases) {
        Select(825, c.special);
        EXPECT_EQ(engine->GetFunction40ElementState(40, c.eid), c.expected)
            << "stamp " << c.eid << " 825 on " << c.special;
    }
}

// The selections are the ones that restrict the text stamp, plus 170 on 1, which locks function
// 40. The lock is checked first, so that the 0 after it can be put down to the locked state and
// not to a selection that failed to take effect.
TEST_F(StampStateTest, LockedStampFunctionIsNotRestricted)
{
    SelectAll({{43, 2}, {825, 1}, {170, 1}});
    EXPECT_EQ(engine->GetFunctionState(CNodeDataAccessor::Function(40)), NodeState::Locked);
    EXPECT_EQ(engine->GetFunction40ElementState(40, 9999), 0);
}
