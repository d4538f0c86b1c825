// The duplex list over functions 26, 117 and 202, the binding edge kept in
// step with it, and the binding controls: position radios, margins in
// millimetres or inches kept until OK, booklet and binding method.
#include <set>

#include "tests/ui_pages/LayoutControlsFixture.h"
#include "ui/pages/DuplexBindingMarginSpinText.h"
#include "ui/pages/DuplexCombo.h"

namespace {

using zq::test::DuplexModel;

constexpr WORD kDuplexBindingDialog = 3900;

// Ties the dialog's controls to functions. Box 3902 counts as ticked for element 1 or 2 of
// function 26, the radios 3903 to 3905 stand for elements 0 to 2 of function 27, and the margin
// fields 3975 and 3979 (functions 28 and 29) name each other as partners.
constexpr char kDuplexBindingControls[] = R"(
<CL f="26" CL="3901" T="422"/>
<CL f="26" CL="3902" T="320"><ON><E e="1"/><E e="2"/></ON><OF><E e="0"/></OF></CL>
<CL f="27" CL="3903" T="223"><ON><E e="0"/></ON></CL>
<CL f="27" CL="3904" T="223"><ON><E e="1"/></ON></CL>
<CL f="27" CL="3905" T="223"><ON><E e="2"/></ON></CL>
<CL f="27" CL="3906" T="224" IP="3930" IL="3931"/>
<CL f="28" CL="3975" T="225" BC="3976" II="3979"/>
<CL f="29" CL="3979" T="225" BC="3980" II="3975"/>
<CL f="28" CL="3977" T="226"/>
<CL f="150" CL="3907" T="227"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>
<CL f="31" CL="3908" T="228"><ON><E e="0"/></ON></CL>)";

// The test resources' decimal separator is a comma.
class DuplexBindingTest : public zq::test::LayoutControlsFixture {
protected:
    // Opens the duplex model with the control table above. The hook runs after a successful open,
    // because Set needs the opened engine, and before the caller runs the dialog, so the controls
    // come up with the prepared values.
    bool OpenDuplex(const std::function<void()>& before = {})
    {
        if (!OpenLayout(DuplexModel(), kDuplexBindingControls, kDuplexBindingDialog))
            return false;
        if (before)
            before();
        return true;
    }
    std::vector<std::u16string> DuplexList(HWND dialog) { return ComboTexts(GetDlgItem(dialog, 3901)); }
};

} // namespace

TEST_F(DuplexBindingTest, TheDuplexListMergesTheDuplexFunctionsUnderThePrinterCapabilities)
{
    struct Case {
        const char* name;
        std::vector<std::pair<DWORD, DWORD>> settings;
        std::vector<std::u16string> list;
        bool enabled;
    };
    // The order matters as well as the texts: the other tests choose entries by these positions, 0
    // for off up to 5 for the second duplex function.
    const std::vector<std::u16string> full = {
        u"Off", u"Long edge", u"Short edge", u"Booklet, long edge", u"Booklet, short edge", u"Second duplex"};
    // Each case gives the functions to set, the list they must lead to and whether the combo box
    // can be used. Value 2 of function 112 alone changes nothing in the list; the last part of the
    // test adds the capability it needs.
    const Case cases[] = {
        {"every entry", {}, full, true},
        {"a duplex-only printer", {{232, 1}}, {u"Duplex only"}, false},
        {"no automatic duplex", {{181, 1}}, {u"Off", u"Second duplex"}, true},
        {"the binding switch rules out the short-edge variant",
         {{31, 1}},
         {u"Off", u"Long edge", u"Booklet, long edge", u"Second duplex"},
         true},
        {"the special preview mode names the entries anew", {{112, 2}}, full, true},
        {"locked", {{170, 1}}, full, false},
    };
    for (const Case& c : cases) {
        package.reset();
        // The model is opened anew for each case, so the settings of one case do not reach the
        // next.
        ASSERT_TRUE(OpenDuplex());
        for (auto [fid, value] : c.settings)
            Set(fid, value);
        RunWith(kDuplexBindingDialog, [&](HWND dialog) {
            EXPECT_EQ(DuplexList(dialog), c.list) << c.name;
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 3901)) != 0, c.enabled) << c.name;
            // Function 26 is not set in these cases, so the first entry is the selected one. On
            // the duplex-only printer that is the single entry there is.
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 3901), CB_GETCURSEL, 0, 0), 0) << c.name;
        });
    }
    // With the special duplex capability the preview mode gives the special
    // names and drops the short-edge variants.
    package.reset();
    ASSERT_TRUE(OpenDuplex());
    // Set after OpenDuplex and before the dialog runs. Together with value 2 of function 112 this
    // bit shortens the list from six entries to four.
    data->logPrinter.capsCommon = 0x8000;
    Set(112, 2);
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        EXPECT_EQ(DuplexList(dialog),
                  (std::vector<std::u16string>{u"Off", u"Duplex only", u"Duplex only, short", u"Second duplex"}));
    });
}

TEST_F(DuplexBindingTest, SwitchingDuplexOnClearsTheMarginAndRefitsTheBindingEdge)
{
    ASSERT_TRUE(OpenDuplex());
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 3901);
        // Before this step duplex is off, the margin in function 28 is 127 and the edge in
        // function 27 is 2. One choice changes all three, so a stale margin or edge would show up
        // in the checks below.
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 1)); // long edge
        EXPECT_EQ(Value(26), 1u);
        EXPECT_EQ(Value(28), 0u) << "duplex switched on";
        EXPECT_EQ(Value(27), 0u) << "the long-edge rule on a portrait page";
        EXPECT_EQ(Value(117), 2u) << "the variant is not written";

        // Entries 1 and 2 both store 1 in function 26. On this model they differ in the edge,
        // which goes from 0 back to 2.
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 2)); // short edge
        EXPECT_EQ(Value(26), 1u);
        EXPECT_EQ(Value(27), 2u) << "the short-edge rule";

        // The booklet entries store element 2 of the same function 26.
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 3)); // the other element, long edge
        EXPECT_EQ(Value(26), 2u);

        // Off has to clear both functions behind the list, 26 and 202, since either of them can
        // hold a two-sided choice.
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 0)); // off stays off
        EXPECT_EQ(Value(26), 0u);
        EXPECT_EQ(Value(202), 0u);

        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 5)); // the second duplex function
        EXPECT_EQ(Value(202), 1u);
        EXPECT_EQ(Value(26), 0u);
        // The selection must stay on row 5: with function 26 at 0, a list that read that function
        // alone would fall back to row 0.
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 5);
    });
}

TEST_F(DuplexBindingTest, ChoosingTheCurrentEntryAgainReportsNoChangedFunctions)
{
    ASSERT_TRUE(OpenDuplex());
    Set(26, 1);
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        // The control object is needed here because a click does not show what StoreValue returns
        // or reports.
        auto* combo = ControlOf<UIProc::CDuplexCombo>(dialog, 3901);
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(SendMessageW(GetDlgItem(dialog, 3901), CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(combo->IsValueChanged(), 0);
        // Filled with two function numbers beforehand, so the empty list at the end proves that
        // StoreValue clears what the caller passed in and does not merely add nothing.
        std::vector<DWORD> changed = {16, 20};
        EXPECT_EQ(combo->StoreValue(0, &changed, 0, 0, 0), 1);
        EXPECT_TRUE(changed.empty());
    });
}

TEST_F(DuplexBindingTest, APrinterThatKeepsItsBindingEdgeListsEveryEntryAndKeepsTheEdge)
{
    ASSERT_TRUE(OpenDuplex());
    // With this bit set the edge stays at its starting value 2 on a portrait page. Without it,
    // choosing entry 1 moves the edge to 0, as the tests around this one show.
    data->logPrinter.capsCommon = 0x400;
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        EXPECT_EQ(DuplexList(dialog).size(), 6u);
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 3901), 1));
        EXPECT_EQ(Value(26), 1u);
        EXPECT_EQ(Value(27), 2u);
        // The choice above has ticked the box, so this click unticks it. The edge must survive
        // switching off as well as switching on.
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3902))); // the check box switches duplex off
        EXPECT_EQ(Value(26), 0u);
        EXPECT_EQ(Value(27), 2u);
    });
}

TEST_F(DuplexBindingTest, TheDuplexCheckBoxRefitsTheBindingEdge)
{
    ASSERT_TRUE(OpenDuplex());
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        // Starts from duplex off. The box accepts elements 1 and 2, and ticking it stores 1, with
        // the same move of the edge from 2 to 0 as the list's long-edge entry makes.
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3902)));
        EXPECT_EQ(Value(26), 1u);
        EXPECT_EQ(Value(27), 0u);
    });
}

TEST_F(DuplexBindingTest, TheInchMarginStepsFromTheTypedNumberAndIsWrittenAtOK)
{
    // Function 109 at 1 selects inches. The stored margins stay in tenths of a millimetre whatever
    // the unit shown.
    ASSERT_TRUE(OpenDuplex([&] { Set(109, 1); }));
    RunWith(
        kDuplexBindingDialog,
        [&](HWND dialog) {
            // The stored 127 is 12.7 mm, which is half an inch.
            EXPECT_EQ(Text(dialog, 3975), u"0,50");
            HWND edit = GetDlgItem(dialog, 3975);
            ASSERT_TRUE(zq::ui::ReplaceText(edit, u"1,00"));
            // The step of 0.01 inch starts from the typed 1,00. Starting from the stored 0,50
            // would give 0,51 and lose the typed number.
            ASSERT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, 3976), true));
            EXPECT_EQ(Text(dialog, 3975), u"1,01");
            EXPECT_EQ(Value(28), 127u) << "nothing is written before OK";
            auto* spin = ControlOf<UIProc::CDuplexBindingMarginSpinText>(dialog, 3975);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->MarginHundredthsInch(), 101);
            // 101 hundredths of an inch are 256.54 tenths of a millimetre, rounded to 257. This is
            // the number written at OK.
            EXPECT_EQ(spin->MarginTenthsMm(), 257);
        },
        true);
    // Read after RunWith has returned. Its last argument, true, ends the dialog with OK; the runs
    // without it leave the pending margins unwritten.
    EXPECT_EQ(Value(28), 257u);
    EXPECT_EQ(Value(29), 200u) << "without the binding switch the partner keeps its margin";
}

TEST_F(DuplexBindingTest, ACancelledDialogWritesNoMargin)
{
    ASSERT_TRUE(OpenDuplex());
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        // In millimetres the field shows one decimal and steps by 0.1, so the stored 127 reads
        // 12,7.
        EXPECT_EQ(Text(dialog, 3975), u"12,7");
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, 3975), u"30,0"));
        ASSERT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, 3976), true));
        EXPECT_EQ(Text(dialog, 3975), u"30,1");
    });
    // The typed and stepped 30,1 is dropped and the stored margin is unchanged.
    EXPECT_EQ(Value(28), 127u);
}

TEST_F(DuplexBindingTest, TheBindingSwitchLinksTheMarginsAndLeavesTheFittingEdges)
{
    // Function 31 is the binding switch, and 2 in function 16 makes the page landscape. Both are
    // set before the dialog opens.
    ASSERT_TRUE(OpenDuplex([&] {
        Set(31, 1);
        Set(16, 2);
    }));
    RunWith(
        kDuplexBindingDialog,
        [&](HWND dialog) {
            ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, 3975), u"20,0"));
            ASSERT_TRUE(zq::ui::ClickUpDown(GetDlgItem(dialog, 3976), true));
            // The first field is stepped from 20,0 to 20,1, and the partner must follow to 201
            // tenths of a millimetre at once, before OK writes the two functions.
            auto* partner = ControlOf<UIProc::CDuplexBindingMarginSpinText>(dialog, 3979);
            ASSERT_NE(partner, nullptr);
            EXPECT_EQ(partner->MarginTenthsMm(), 201);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 3903)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 3904)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 3905))) << "only edge 2 fits a landscape page";
        },
        true);
    EXPECT_EQ(Value(28), 201u);
    EXPECT_EQ(Value(29), 201u);
    package.reset();
    // The second half leaves function 16 at its default, portrait, so the fitting edges are the
    // reverse: the radio for edge 0 can be used and the one for edge 2 cannot.
    ASSERT_TRUE(OpenDuplex([&] { Set(31, 1); }));
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 3903)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 3905))) << "edge 2 does not fit a portrait page";
    });
}

TEST_F(DuplexBindingTest, ThePositionTextsFollowWhetherTheLayoutTurnsThePage)
{
    struct Case {
        DWORD layout;
        std::u16string texts[3];
    };
    // The radios keep their elements, and what changes with function 20 is the wording: the edge
    // called Left on an unturned page is called Top when the layout turns the page.
    const Case cases[] = {{0, {u"Left", u"Left, turned", u"Bottom"}}, {1, {u"Top", u"Top, turned", u"Right"}}};
    for (const Case& c : cases) {
        package.reset();
        ASSERT_TRUE(OpenDuplex([&] { Set(20, c.layout); }));
        RunWith(kDuplexBindingDialog, [&](HWND dialog) {
            // The three position radios have consecutive control numbers from 3903, in the order
            // of the expected texts.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Text(dialog, 3903 + i), c.texts[i]) << c.layout;
            EXPECT_NE(SendMessageW(GetDlgItem(dialog, 3906), STM_GETICON, 0, 0), 0) << "the position picture";
        });
    }
}

TEST_F(DuplexBindingTest, TheRangeAndTheBookletFollowTheUnitAndTheStoredMargins)
{
    ASSERT_TRUE(OpenDuplex([&] { Set(109, 1); }));
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        const std::u16string range = Text(dialog, 3977);
        EXPECT_NE(range.find(u"0,00"), std::u16string::npos) << zq::WideToUtf8(range);
        // The upper limit of 1,97 inch is about 50 mm. Searching for the numbers alone keeps the
        // test free of the words around them.
        EXPECT_NE(range.find(u"1,97"), std::u16string::npos) << zq::WideToUtf8(range);
        auto* first = ControlOf<UIProc::CDuplexBindingMarginSpinText>(dialog, 3975);
        auto* second = ControlOf<UIProc::CDuplexBindingMarginSpinText>(dialog, 3979);
        ASSERT_TRUE(first && second);
        // Both fields get a margin that differs from the stored one, so the checks after the
        // booklet click can tell a reload from fields left alone.
        first->SetMargin(10);
        second->SetMargin(10);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3907)));
        EXPECT_EQ(Value(150), 1u);
        // 127 tenths of a millimetre are exactly 50 hundredths of an inch.
        EXPECT_EQ(first->MarginHundredthsInch(), 50) << "function 28 in inches";
        // 200 tenths of a millimetre are 78.74 hundredths of an inch, rounded to 79.
        EXPECT_EQ(second->MarginHundredthsInch(), 79) << "function 29 in inches";
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 3908), BM_GETCHECK, 0, 0), BST_UNCHECKED)
            << "the binding method shows unchecked without the binding switch";
    });
}

namespace {

// The duplex model as the sample printers have it: two-sided printing plain
// (26 on 1) or as a booklet (26 on 2), which the booklet switch (function 30)
// follows either way, and one-sided printing returning the edge the sheet is
// turned over on (117) to 1; on paper of the given width and length.
std::string BookletModel(int width = 2100, int length = 2970)
{
    // The model is made by editing the XML text of the plain duplex model, so it depends on the
    // exact spelling of the parts it replaces.
    std::string model = DuplexModel();
    const auto replace = [&model](const std::string& from, const std::string& to) {
        // Replaces the first match. If the text is not found, find returns npos and
        // std::string::replace throws std::out_of_range, so a changed base model stops the test
        // instead of silently running it on the wrong one.
        model.replace(model.find(from), from.size(), to);
    };
    // With the default size this puts the same text back; a size of 2970 by 2100 gives the wider
    // sheet.
    replace("w=\"2100\" l=\"2970\"", "w=\"" + std::to_string(width) + "\" l=\"" + std::to_string(length) + "\"");
    // Sets function 117 to 2 when it stands at 1. Switching two-sided printing on thus gives the
    // long edge, while a 3 chosen earlier is kept.
    const std::string onFromOff = R"(<R><C><E f="117" e="1"/></C><E f="117" e="2"/></R>)";
    // Function 26 carries the booklet switch with it: elements 0 and 1 set function 30 to 0 and
    // element 2 sets it to 1. Element 0 also returns function 117 to 1.
    replace(zq::test::ListFunction(26, {0, 1, 2}),
            R"(<F f="26" t="0"><E e="0" D="t"><R><E f="117" e="1"/><E f="30" e="0"/></R></E>)"
            R"(<E e="1"><R><E f="30" e="0"/></R>)" +
                onFromOff + R"(</E><E e="2"><R><E f="30" e="1"/></R>)" + onFromOff + "</E></F>");
    // The way back from function 117: choosing 2 or 3 while function 26 is 0 sets it to 1, but a
    // booklet (2) is left as it is.
    const std::string twoSidedFromOff = R"(<R><C><E f="26" e="0"/></C><E f="26" e="1"/></R>)";
    // Element 1 of function 117 switches function 26 off, so the two functions agree on one-sided
    // printing from either side. Function 30, added below, likewise moves function 26 between 1
    // and 2.
    replace(zq::test::ListFunction(117, {1, 2, 3}, 2),
            R"(<F f="117" t="0"><E e="1"><R><E f="26" e="0"/></R></E><E e="2" D="t">)" + twoSidedFromOff +
                R"(</E><E e="3">)" + twoSidedFromOff + "</E></F>");
    // The paper's shape is read from function 9 while the page is not
    // scaled (function 34 off).
    return model +
           R"(<F f="30" t="0"><E e="0" D="t"><R><C><E f="26" e="2"/></C><E f="26" e="1"/></R></E>)"
           R"(<E e="1"><R><E f="26" e="2"/></R></E></F>)" +
           zq::test::ListFunction(34, {0, 1, 2});
}

// The list's entries on the booklet model.
enum BookletEntry { kOff, kLongEdge, kShortEdge, kBookletLongEdge, kBookletShortEdge, kSecondDuplex };

} // namespace

TEST_F(DuplexBindingTest, TheSecondDuplexUnitTakesThePlaceOfAutomaticTwoSidedPrintingFromAnyState)
{
    const struct {
        const char* name;
        // Values set before the dialog opens. The last case starts with the booklet switch on, so
        // the checks also show that it is cleared.
        std::vector<std::pair<DWORD, DWORD>> start;
    } cases[] = {
        {"one-sided", {}},
        {"two-sided on the long edge", {{26, 1}}},
        {"a booklet on the short edge", {{26, 2}, {117, 3}, {30, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package.reset();
        ASSERT_TRUE(OpenLayout(BookletModel(), kDuplexBindingControls, kDuplexBindingDialog));
        for (auto [fid, value] : c.start)
            Set(fid, value);
        RunWith(kDuplexBindingDialog, [&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, 3901);
            // Makes sure the position really holds the second duplex entry, since the choice below
            // is made by position.
            ASSERT_EQ(DuplexList(dialog)[kSecondDuplex], u"Second duplex");
            ASSERT_TRUE(zq::ui::SelectComboItem(combo, kSecondDuplex));
            EXPECT_EQ(Value(202), 1u);
            EXPECT_EQ(Value(26), 0u) << "the unit prints both sides in place of automatic two-sided printing";
            EXPECT_EQ(Value(30), 0u) << "no booklet without automatic two-sided printing";
            EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), kSecondDuplex);
        });
    }
}

TEST_F(DuplexBindingTest, SwitchingTwoSidedPrintingOffSwitchesTheBookletOff)
{
    const struct {
        const char* name;
        // Both ways are given the same signature and drop the helpers' results. A way that failed
        // to act would be caught by the check that function 26 is 0.
        std::function<void(HWND)> off;
    } ways[] = {
        {"the list's off entry", [](HWND dialog) { zq::ui::SelectComboItem(GetDlgItem(dialog, 3901), kOff); }},
        {"the box unticked", [](HWND dialog) { zq::ui::ClickButton(GetDlgItem(dialog, 3902)); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        package.reset();
        ASSERT_TRUE(OpenLayout(BookletModel(), kDuplexBindingControls, kDuplexBindingDialog));
        // These three values make up a booklet on the long edge, the state the list must show as
        // entry 3 before it is switched off.
        Set(26, 2);
        Set(117, 2);
        Set(30, 1);
        RunWith(kDuplexBindingDialog, [&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, 3901);
            ASSERT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), kBookletLongEdge);
            way.off(dialog);
            EXPECT_EQ(Value(26), 0u);
            EXPECT_EQ(Value(30), 0u);
            // Ticking the box again prints both sides, not a booklet.
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3902)));
            EXPECT_EQ(Value(26), 1u);
            EXPECT_EQ(Value(30), 0u);
            // Switching off returned function 117 to 1, and switching on raised it to 2, the long
            // edge, so the list settles on entry 1 and not on the booklet it started from.
            EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), kLongEdge);
        });
    }
}

// Function 27 names an edge of the paper: 0 left, 1 right, 2 top. Each
// entry of the list refits it with the engine's binding-edge rule for the
// edge its variant turns the sheet over on: the paper's top for the short
// edge (variant 3) on an upright sheet, its left or right on a wider one,
// and the other way round for the long edge. A binding radio stores its edge
// and nothing of the two-sided functions (what follows from the edge is the
// engine's).
TEST_F(DuplexBindingTest, TheListRefitsTheBindingEdgeForItsVariantAndARadioStoresOnlyItsEdge)
{
    const struct {
        const char* name;
        int width, length;
        // Sets, because left and right both run along the upright sheet's long side: edge 0 or 1
        // is a right answer there, while just edge 2 fits its short side.
        std::set<DWORD> shortEdges, longEdges;
    } papers[] = {{"an upright sheet", 2100, 2970, {2}, {0, 1}}, {"a wider sheet", 2970, 2100, {0, 1}, {2}}};
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.name);
        package.reset();
        ASSERT_TRUE(OpenLayout(BookletModel(paper.width, paper.length), kDuplexBindingControls, kDuplexBindingDialog));
        RunWith(kDuplexBindingDialog, [&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, 3901);
            const struct {
                int entry;
                DWORD twoSided;
                // Refers to the sets of the current paper, which outlive the dialog run.
                const std::set<DWORD>& edges;
            } choices[] = {{kShortEdge, 1, paper.shortEdges},
                           {kBookletLongEdge, 2, paper.longEdges},
                           {kBookletShortEdge, 2, paper.shortEdges},
                           {kLongEdge, 1, paper.longEdges}};
            for (const auto& choice : choices) {
                ASSERT_TRUE(zq::ui::SelectComboItem(combo, choice.entry));
                EXPECT_EQ(Value(26), choice.twoSided) << "entry " << choice.entry;
                EXPECT_EQ(choice.edges.count(Value(27)), 1u) << "entry " << choice.entry << ": edge " << Value(27);
            }
            // Taken after the last choice from the list, so a change found later can come only
            // from the radios.
            const DWORD turnedOver = Value(117);
            // Going down from 2 makes the upright sheet change its edge with each click, as the
            // long-edge entry left it on 0 or 1.
            for (DWORD edge : {2u, 1u, 0u}) {
                ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, static_cast<int>(3903 + edge))));
                EXPECT_EQ(Value(27), edge);
                EXPECT_EQ(Value(26), 1u) << "edge " << edge;
                EXPECT_EQ(Value(117), turnedOver) << "edge " << edge;
            }
        });
    }
}

// A printer that keeps its binding edge across layout changes keeps it
// across every two-sided choice too, and a binding radio stores its edge
// and nothing else of the two-sided controls.
TEST_F(DuplexBindingTest, APrinterThatKeepsItsBindingEdgeKeepsItAcrossTwoSidedChoices)
{
    ASSERT_TRUE(OpenLayout(BookletModel(), kDuplexBindingControls, kDuplexBindingDialog));
    data->logPrinter.capsCommon = 0x400;
    RunWith(kDuplexBindingDialog, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 3901);
        // Edge 2 is the top of the paper, so on this upright sheet the long-edge entries would
        // move it if the printer did not keep its edge.
        ASSERT_EQ(Value(27), 2u);
        // Ends on a two-sided entry, so the box below is ticked and its first click switches
        // duplex off.
        for (int entry : {kLongEdge, kShortEdge, kBookletLongEdge, kBookletShortEdge, kLongEdge}) {
            ASSERT_TRUE(zq::ui::SelectComboItem(combo, entry));
            EXPECT_EQ(Value(27), 2u) << "entry " << entry;
        }
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3902)));
        ASSERT_EQ(Value(26), 0u);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3902)));
        ASSERT_EQ(Value(26), 1u);
        EXPECT_EQ(Value(27), 2u) << "the check box";
        // Keeping the edge holds for the two-sided choices but does not block the user's own: the
        // radio still changes 2 to 0.
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3903)));
        EXPECT_EQ(Value(27), 0u);
        EXPECT_EQ(Value(26), 1u);
        EXPECT_EQ(Value(30), 0u);
    });
}

TEST(BindingMarginUnits, ConvertWithTheirRoundingAndKeepTheSign)
{
    // One tenth of a millimetre is 0.39 hundredths of an inch and becomes 0; two are 0.79 and
    // become 1. Negative values mirror the positive ones.
    const std::pair<LONG, LONG> toInch[] = {{0, 0}, {127, 50}, {-127, -50}, {254, 100}, {1, 0}, {2, 1}, {-2, -1}};
    for (auto [mm, inch] : toInch)
        EXPECT_EQ(UIProc::TenthsMmToHundredthsInch(mm), inch) << mm;
    // One hundredth of an inch is 2.54 tenths of a millimetre and becomes 3, so converting there
    // and back can change a value: 2 becomes 1 and then 3.
    const std::pair<LONG, LONG> toMm[] = {{0, 0}, {101, 257}, {-101, -257}, {50, 127}, {1, 3}, {-1, -3}};
    for (auto [inch, mm] : toMm)
        EXPECT_EQ(UIProc::HundredthsInchToTenthsMm(inch), mm) << inch;
}
