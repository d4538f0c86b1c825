// The paper size combo in its roles: the custom size with the user paper size
// dialog, the fit-to-page dialog, the output paper size list
// with its pseudo entry, and the decorated text of the closed main list.
#include "ui/pages/PaperSizeCombo.h"
#include "tests/ui_pages/PrintSettingsFixture.h"
#include "ui/productline/PaperSizeComboCIJP.h"

using namespace zq::test;

namespace {

// Drives the paper size combo by choosing entries in opened dialogs and reading back function 9,
// the paper, function 34, the scaling mode, and function 35, the output paper. Starting values are
// set with Select between opening the package and RunPages. Dialogs that a choice opens are
// answered by scripts, which have to be registered before the choice, since the results are
// checked as soon as SelectComboItem returns. List positions and element numbers differ: Letter is
// element 2 but stands at index 1 of the main list.
constexpr int kCustomItem = 3;

class PaperSizeComboTest : public PrintSettingsFixture {
protected:
    // The ink combo is fetched through this as well and then cast down, so it has to remain a kind
    // of CPaperSizeCombo.
    UIProc::CPaperSizeCombo* Main(HWND dialog)
    {
        return ControlOf<UIProc::CPaperSizeCombo>(dialog, PagesId::PaperSize);
    }
    // Reads a single entry through the CCombo base. Without such a combo the text stays empty, so
    // a comparison with a paper name fails instead of a null pointer being used.
    static std::u16string ItemText(HWND dialog, int id, int index)
    {
        std::u16string text;
        if (auto* combo = ControlOf<UIProc::CCombo>(dialog, static_cast<DWORD>(id)))
            combo->GetItemText(index, text);
        return text;
    }
};

} // namespace

TEST_F(PaperSizeComboTest, RolesComeFromTheControlIdsAndTheNodeFlags)
{
    ASSERT_TRUE(OpenPages());
    RunPages([&](HWND dialog) {
        ASSERT_NE(Main(dialog), nullptr);
        EXPECT_EQ(Main(dialog)->GetRole(), UIProc::CPaperSizeCombo::Role::A);
        auto* output = ControlOf<UIProc::CPaperSizeCombo>(dialog, PagesId::OutputPaper);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->GetRole(), UIProc::CPaperSizeCombo::Role::C);
    });
}

// The custom size opens the user paper size dialog at once, with no notice
// of its lengths before anything is typed (the dialog refuses a size outside
// them, in words, when one is typed).
TEST_F(PaperSizeComboTest, TheCustomSizeOpensTheUserPaperDialogAtOnceWhoseCancelKeepsThePaper)
{
    ASSERT_TRUE(OpenPages());
    // Letter is not the paper the model starts with, so a cancel that fell back to the default
    // would show up as element 1.
    Select(9, 2);
    int opened = 0;
    AnswerDialog(PagesId::UserPaperDialog, IDCANCEL, &opened);
    RunPages([&](HWND dialog) {
        EXPECT_EQ(Items(dialog, PagesId::PaperSize),
                  (std::vector<std::u16string>{u"A4", u"Letter", u"Ledger", u"Custom"}));
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSize), kCustomItem));
        EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
        EXPECT_EQ(opened, 1) << "the user paper size dialog opens";
        EXPECT_EQ(Value(9), 2u);
        EXPECT_EQ(Selection(dialog, PagesId::PaperSize), 1);
    });
}

TEST_F(PaperSizeComboTest, APaperWhoseLogicalRuleHoldsOpensTheFitToPageDialog)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        package.reset();
        // Each pass opens the package anew, so the confirmed pass also starts from paper 1,
        // scaling 0 and output paper 1.
        ASSERT_TRUE(OpenPages());
        int opened = 0;
        // The script holds opened and confirm by reference, and both live for one pass only.
        // Registering it again in each pass keeps it from using variables that are gone.
        zq::ui::SetDialogScript(PagesId::FitToPageDialog, [&](HWND dialog) {
            ++opened;
            auto* combo = ControlOf<UIProc::CPaperSizeCombo>(dialog, PagesId::FitToPageCombo);
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->GetRole(), UIProc::CPaperSizeCombo::Role::D);
            // Role D writes nothing at selection, only at OK.
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::FitToPageCombo), 1));
            // Letter is already selected in the dialog here, yet function 35 still has its old
            // value; the 2 arrives only with OK.
            EXPECT_EQ(Value(35), 1u);
            if (confirm)
                zq::ui::ClickButton(GetDlgItem(dialog, IDOK));
            else
                EndDialog(dialog, IDCANCEL);
        });
        RunPages([&](HWND dialog) {
            // Index 2 is Ledger, element 3. OK leaves paper 3, scaling 1 and output paper 2, while
            // Cancel leaves 1, 0 and 1, so the choice of paper itself is taken back too.
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSize), 2));
            EXPECT_EQ(opened, 1);
            EXPECT_EQ(Value(9), confirm ? 3u : 1u);
            EXPECT_EQ(Value(34), confirm ? 1u : 0u);
            EXPECT_EQ(Value(35), confirm ? 2u : 1u);
        });
    }
}

TEST_F(PaperSizeComboTest, TheOutputListStartsWithThePseudoEntryWhileScalingIsOff)
{
    ASSERT_TRUE(OpenPages());
    RunPages([&](HWND dialog) {
        EXPECT_EQ(Items(dialog, PagesId::OutputPaper),
                  (std::vector<std::u16string>{u"Same as paper size", u"A4", u"Letter", u"Custom"}))
            << "the output list leaves out the paper its logical rule excludes";
        EXPECT_EQ(Selection(dialog, PagesId::OutputPaper), 0);
        auto* output = ControlOf<UIProc::CPaperSizeCombo>(dialog, PagesId::OutputPaper);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->IsValueChanged(), 0) << "the pseudo entry changes nothing";

        // With the pseudo entry at index 0, Letter is at index 2. Choosing it also turns scaling
        // on, the pseudo entry drops out, and Letter moves up to index 1 with element 2 still in
        // function 35.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::OutputPaper), 2));
        EXPECT_EQ(Value(34), 1u);
        EXPECT_EQ(Value(35), 2u);
        EXPECT_EQ(Items(dialog, PagesId::OutputPaper), (std::vector<std::u16string>{u"A4", u"Letter", u"Custom"}))
            << "with scaling on the pseudo entry goes";
        EXPECT_EQ(Selection(dialog, PagesId::OutputPaper), 1);
    });
}

TEST_F(PaperSizeComboTest, AScalingModeWithOneChoiceLeavesOnlyThePseudoEntry)
{
    auto functions = PagesModelFunctions();
    // With element 0 alone, scaling cannot be turned on, so no real output paper can be offered.
    functions[34] = R"(<E e="0" D="t"/>)";
    ASSERT_TRUE(OpenPages(functions));
    RunPages([&](HWND dialog) {
        EXPECT_EQ(Items(dialog, PagesId::OutputPaper), (std::vector<std::u16string>{u"Same as paper size"}));
    });
}

TEST_F(PaperSizeComboTest, TheClosedMainListReadsPaperSeparatorAndOutputPaper)
{
    ASSERT_TRUE(OpenPages());
    Select(34, 1);
    Select(35, 2);
    RunPages([&](HWND dialog) {
        auto* combo = Main(dialog);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(ItemText(dialog, PagesId::PaperSize, 0), u"A4 > Letter");
        // This is the element number of A4, not its position, which is 0.
        EXPECT_EQ(combo->GetDecoratedElement(), 1u);
        EXPECT_EQ(Selection(dialog, PagesId::PaperSize), 0);
        // The notification is handed straight to the control, so no list really drops down. The
        // name is swapped in place, and the selection has to survive that.
        combo->OnNotify(CBN_DROPDOWN);
        EXPECT_EQ(ItemText(dialog, PagesId::PaperSize, 0), u"A4") << "the open list shows the plain name";
        EXPECT_EQ(Selection(dialog, PagesId::PaperSize), 0);
        combo->OnNotify(CBN_CLOSEUP);
        EXPECT_EQ(ItemText(dialog, PagesId::PaperSize, 0), u"A4 > Letter");

        // A right-to-left dialog gets no decoration at all.
        combo->OnNotify(CBN_DROPDOWN);
        HWND window = combo->GetDialog()->GetHwnd();
        // The flag goes on the dialog's window, not the combo's, and is added with OR so that the
        // other extended style bits stay.
        SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_RTLREADING);
        combo->LoadValue();
        EXPECT_EQ(ItemText(dialog, PagesId::PaperSize, 0), u"A4");
    });
}

TEST_F(PaperSizeComboTest, TheCustomSizeKeepsTheComboEnabledWhileTheFrameworkWouldDisableIt)
{
    ASSERT_TRUE(OpenPages());
    Select(9, 256);
    RunPages([&](HWND dialog) {
        auto* combo = Main(dialog);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->AdjustState(UIProc::ControlState::Disabled), UIProc::ControlState::Normal);
        // Only the custom size turns Disabled into Normal. With paper 1 the same request passes
        // through unchanged, and so does Hidden.
        Select(9, 1);
        EXPECT_EQ(combo->AdjustState(UIProc::ControlState::Disabled), UIProc::ControlState::Disabled);
        EXPECT_EQ(combo->AdjustState(UIProc::ControlState::Hidden), UIProc::ControlState::Hidden);
    });
}

// The ink line's combo in place of the main paper size list: a fit-to-page
// notice the settings left pending is shown once, before the dialog, and
// cleared; the next fitted paper opens the dialog without it.
TEST_F(PaperSizeComboTest, TheInkComboShowsAPendingFitToPageNoticeOnceBeforeTheDialog)
{
    std::string style = PagesStyleTemplate();
    const std::string plain = R"(<CL f="9" CL="7607" T="201"/>)";
    style.replace(style.find(plain), plain.size(), R"(<CL f="9" CL="7607" T="482"/>)");
    const std::string messages = "<MI>";
    // The replacement begins with the opening tag it replaces, so the new message goes in front
    // and the template's own messages stay in the list.
    style.replace(style.find(messages), messages.size(), R"(<MI><MG m="135" CI="5010" TI="7620" BT="0" c="-2"/>)");
    WriteStyle(style);
    auto sub = std::make_unique<PagesSubManager>();
    sub->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                          UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
        DWORD type = 0;
        // Only nodes of type 482, the number put into the style above, get the ink combo; for
        // other nodes the hook gives null.
        if (node->GetAttribute(UIRes::USTAttr::Type, &type) && type == 482)
            return std::make_unique<UIProc::CPaperSizeComboCIJP>(dialog, node, p);
        return nullptr;
    };
    // The sub manager has to be queued before Open, and sub is empty after the move.
    pendingSubManagers.push_back(std::move(sub));
    std::map<int, std::string> functions = PagesModelFunctions();
    // Element 1 is the default, so the notice is pending from the start without a Select.
    functions[UIProc::CPaperSizeComboCIJP::kPendingNoticeFunction] = R"(<E e="0"/><E e="1" D="t"/>)";
    ASSERT_TRUE(Open(PagesModelSections(functions)));
    int opened = 0;
    std::size_t boxesAtOpening = 0;
    zq::ui::SetDialogScript(PagesId::FitToPageDialog, [&](HWND dialog) {
        ++opened;
        // The count is taken while the dialog opens, because a count taken afterwards could not
        // tell which of the two came first.
        boxesAtOpening = zq::ui::ShownMessageBoxes().size();
        EndDialog(dialog, IDCANCEL);
    });
    RunPages([&](HWND dialog) {
        ASSERT_NE(dynamic_cast<UIProc::CPaperSizeComboCIJP*>(Main(dialog)), nullptr);
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSize), 2));
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(boxesAtOpening, 1u) << "the notice comes before the dialog";
        EXPECT_EQ(Value(UIProc::CPaperSizeComboCIJP::kPendingNoticeFunction), 0u) << "and is no longer pending";
        // The first dialog was cancelled, so the same paper can be chosen again. The total of one
        // box then shows that the second choice brought no notice.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSize), 2));
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(zq::ui::ShownMessageBoxes().size(), 1u) << "shown once";
    });
}
