// The print-quality mode controls, the ink line's variant and the name
// statics.
#include "ui/pages/QualityModeCombo.h"
#include "tests/ui_pages/PrintSettingsFixture.h"
#include "ui/pages/QualityModeStatic.h"
#include "ui/pages/ResElementName.h"
#include "ui/pages/ResQualityName.h"

using namespace zq::test;

namespace {

// Drives the settings pages through their live controls and checks both what function 5 stores and
// what the controls then show. Each test opens the pages with OpenPages, some with changed model
// functions or a rule, sets starting values with Select where it needs them, and does its checks
// in the callback given to RunPages. Tests that open the pages once per case reset the package
// first, so that no case inherits settings from the one before.
class QualityModeComboTest : public PrintSettingsFixture {};

// Quality 2 conflicts with function 40 on, which gives way and raises
// message 178, held back for the conditional switch.
const char* const kQualityRule =
    R"(<p><P F="0x0" m="178" sm="179"><E f="5" e="2"/><E f="40" e="1"/></P></p><y><F f="5"/><F f="40"/></y>)";

} // namespace

TEST_F(QualityModeComboTest, TheCustomQualityOpensItsDialogAndACancelStoresNothing)
{
    ASSERT_TRUE(OpenPages());
    int opened = 0;
    // The answer must be in place before the entry is picked, because the dialog opens and closes
    // inside SelectComboItem.
    AnswerDialog(PagesId::CustomQualityDialog, IDCANCEL, &opened);
    RunPages([&](HWND dialog) {
        EXPECT_EQ(Items(dialog, PagesId::QualityCombo), (std::vector<std::u16string>{u"Custom", u"Standard", u"Fine"}));
        EXPECT_EQ(Selection(dialog, PagesId::QualityCombo), 1);
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::QualityCombo), 0));
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(Value(5), 1u);
        EXPECT_EQ(Selection(dialog, PagesId::QualityCombo), 1) << "the refresh shows the kept quality";

        // The same counter goes on from the cancelled run, so the second opening brings it to 2.
        AnswerDialog(PagesId::CustomQualityDialog, IDOK, &opened);
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::QualityCombo), 0));
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(Value(5), 0u);
        auto* combo = ControlOf<UIProc::CQualityModeCombo>(dialog, PagesId::QualityCombo);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->IsValueChanged(), 1) << "the custom quality always goes to its dialog";
    });
}

TEST_F(QualityModeComboTest, ASingleFixedQualityIsShownDisabled)
{
    // The elements replace the model's list for function 5; the node flag is put into the style
    // nodes of the controls.
    struct Case {
        const char* elements;
        const char* nodeFlag;
        bool enabled;
    };
    // clang-format off
    const Case cases[] = {
        {R"(<E e="1" D="t"/>)", "", false},
        {R"(<E e="1" D="t"/>)", " F=\"0x80\"", true},           // the node keeps it enabled
        {R"(<E e="0" D="t"/>)", "", false},                      // only the custom quality, no second quality
        {R"(<E e="1" D="t"/><E e="2"/>)", "", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.elements) + c.nodeFlag);
        package.reset();
        // A fresh copy for each case, so a flag inserted for an earlier case does not stay in the
        // style.
        std::string style = PagesStyleTemplate();
        for (const char* node : {R"(<CL f="5" CL="7603" T="328")", R"(<CL f="5" CL="7604" T="423")"}) {
            const std::string from(node);
            // Appends the flag after the matched attributes, giving T="328" F="0x80"; an empty
            // flag leaves the node as it was. The node text must occur in the template, since
            // replace throws when find returns npos.
            style.replace(style.find(from), from.size(), from + c.nodeFlag);
        }
        WriteStyle(style);
        auto functions = PagesModelFunctions();
        functions[5] = c.elements;
        ASSERT_TRUE(OpenPages(functions));
        RunPages([&](HWND dialog) {
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, PagesId::QualityCombo)) != FALSE, c.enabled);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, PagesId::QualityStatic)) != FALSE, c.enabled);
        });
    }
}

TEST_F(QualityModeComboTest, TheInkVariantShowsHeldBackMessagesOnlyWhenDuplexChangedTheQuality)
{
    for (const DWORD duplex : {1u, 0u}) {
        SCOPED_TRACE(duplex);
        package.reset();
        // Without this the message from the duplex 1 case would still be counted in the duplex 0
        // case, which expects none.
        zq::ui::ClearMessageBoxes();
        auto functions = PagesModelFunctions();
        // Function 40 needs both elements, so that it can start at 1 and fall back to 0 when the
        // rule makes it give way.
        functions[40] = R"(<E e="0" D="t"/><E e="1"/>)";
        ASSERT_TRUE(OpenPages(functions, kQualityRule));
        Select(26, duplex);
        Select(40, 1);
        RunPages([&](HWND dialog) {
            ASSERT_NE(ControlOf<UIProc::CQualityModeComboInternalCIJ>(dialog, PagesId::InkQualityCombo), nullptr);
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::InkQualityCombo), 2));
            EXPECT_EQ(Value(5), 2u);
            EXPECT_EQ(Value(40), 0u) << "function 40 gave way";
            // Function 40 gives way in both cases; the duplex setting decides only whether the
            // message is shown.
            EXPECT_EQ(zq::ui::ShownMessageBoxes().size(), duplex == 1 ? 1u : 0u);
            // The choice was made in the ink combo, so entry 2 here proves that the other combo on
            // the dialog was reloaded.
            EXPECT_EQ(Selection(dialog, PagesId::QualityCombo), 2) << "the dialog's controls were refreshed";
        });
    }
}

TEST_F(QualityModeComboTest, TheNameStaticsShowTheCurrentElementAndKeepTheirTextWithoutAName)
{
    ASSERT_TRUE(OpenPages());
    Select(7, 3);
    RunPages([&](HWND dialog) {
        ASSERT_NE(ControlOf<UIProc::CResElementName>(dialog, PagesId::ElementName), nullptr);
        EXPECT_EQ(Text(dialog, PagesId::ElementName), u"Manual");
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 1));
        EXPECT_EQ(Text(dialog, PagesId::ElementName), u"Tray") << "the name follows the refresh";

        auto* name = ControlOf<UIProc::CResQualityName>(dialog, PagesId::QualityName);
        ASSERT_NE(name, nullptr);
        // The marker text makes an unwanted write visible: a LoadValue that stored an empty name
        // would erase it.
        SetWindowTextW(GetDlgItem(dialog, PagesId::QualityName), u"kept");
        name->LoadValue();
        EXPECT_EQ(Text(dialog, PagesId::QualityName), u"kept") << "a data manager without a line builds no name";
    });
}
