// The colour-mode combo that drops down as a menu with greyed entries and a
// hover help, the colour text's help topic, the orientation radio that keeps
// the binding edge, the collate picture, the preview check box's store
// switch and the check box forced off for client-side printers.
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "tests/ui_pages/LayoutControlsFixture.h"
#include "ui/framework/MouseOverHelp.h"
#include "ui/pages/CheckDetectCancelPrinting.h"
#include "ui/pages/ColorMenuCombo.h"
#include "ui/pages/ColorStaticText.h"
#include "ui/pages/CopiesIcon.h"

namespace {

using zq::test::ListFunction;

// Opens a layout built from a model text and a control text, then drives the real windows and
// reads back the values stored for the model's functions. ColorAndSmallControlsModel says which
// functions and elements exist, the control text ties window controls to them, and OpenColour
// loads both before RunWith shows a dialog. Values, printer data and store entries are put in
// place between those two steps, so the controls find them when the dialog starts. A test that
// opens more than one layout drops the package first, so nothing carries over from the case
// before.
constexpr WORD kColorAndSmallControlsDialog = 3950;
// The second dialog, shown for the mirrored reading order; its two controls reuse the ids 3951 and
// 3955.
constexpr WORD kMirrored = 3960;

// Builds function 6 with elements 1 to count. Element 1 is the default, and elements from
// disabledFrom upwards are marked as not enabled; a disabledFrom above count disables none, as
// with (3, 2). The ampersand is written as an XML entity so that the parsed name is the plain text
// A&B.
std::string ColourFunction(int disabledFrom, int count, bool ampersand)
{
    std::string f = "<F f=\"6\" t=\"0\">";
    for (int e = 1; e <= count; ++e) {
        const std::string name = e == 1 && ampersand ? "A&amp;B" : "Mode " + std::to_string(e);
        f += "<E e=\"" + std::to_string(e) + "\"" + (e == 1 ? " D=\"t\"" : "") + (e >= disabledFrom ? " E=\"f\"" : "") +
             "><N li=\"1033\">" + name + "</N></E>";
    }
    return f + "</F>";
}

// With the defaults the colour function has three elements, of which the third is disabled. The
// tests count on functions 27 and 60 reading 1 until something changes them.
std::string ColorAndSmallControlsModel(int disabledFrom = 3, int count = 3, bool ampersand = true)
{
    std::string f = "<F f=\"9\" t=\"0\"><E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\"/></F>";
    f += ColourFunction(disabledFrom, count, ampersand);
    f += ListFunction(15, {0, 1});
    f += ListFunction(16, {1, 2});
    f += ListFunction(17, {0, 1});
    f += ListFunction(20, {0, 1});
    f += ListFunction(27, {0, 1, 2}, 1);
    f += ListFunction(60, {0, 1}, 1);
    f += ListFunction(112, {0, 1, 2});
    return f;
}

// The f attribute names the function a control belongs to. ON and OF give the element stored for
// the set and the cleared state: box 3956 writes 1 or 0 to function 112, and the radios 3953 and
// 3954 write 1 or 2 to function 16. The picture 3955 has no function of its own.
constexpr char kColorAndSmallControlsControls[] = R"(
<CL f="6" CL="3951" T="481"/>
<CL f="6" CL="3952" T="513" F="0x40000" HI="6700" SHI="6701"/>
<CL f="16" CL="3953" T="397"><ON><E e="1"/></ON></CL>
<CL f="16" CL="3954" T="397"><ON><E e="2"/></ON></CL>
<CL CL="3955" T="207"/>
<CL f="112" CL="3956" T="203"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>
<CL f="60" CL="3957" T="530"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>)";

constexpr char kMirroredDialog[] = R"(<DG DI="3960"><CL f="6" CL="3951" T="481"/><CL CL="3955" T="207"/></DG>)";

class ColorAndSmallControlsTest : public zq::test::LayoutControlsFixture {
protected:
    // Must succeed before RunWith. Both dialogs are loaded, so a test chooses between them just by
    // the id it passes on.
    bool OpenColour(const std::string& model = ColorAndSmallControlsModel())
    {
        return OpenLayout(model, kColorAndSmallControlsControls, kColorAndSmallControlsDialog, kMirroredDialog);
    }
};

} // namespace

TEST_F(ColorAndSmallControlsTest, TheColourMenuGreysDisabledModesAndShowsTheirAmpersands)
{
    ASSERT_TRUE(OpenColour());
    RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CColorMenuCombo>(dialog, 3951);
        ASSERT_NE(combo, nullptr);
        // The menu exists as soon as the dialog is up, so it can be examined without being opened.
        HMENU popup = combo->GetPopupMenu();
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(GetMenuItemCount(popup), 3);
        WCHAR text[32] = {};
        GetMenuStringW(popup, 0, text, 32, MF_BYPOSITION);
        EXPECT_EQ(std::u16string(text), u"A&&B") << "the ampersand shows instead of underlining";
        // Menu positions count from 0 and elements from 1, so the disabled element 3 stands at
        // position 2. The list of disabled indexes uses positions too.
        EXPECT_EQ(GetMenuState(popup, 2, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
        EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION) & MF_GRAYED, 0u);
        // Element 1 is the model's default and so carries the mark when the dialog opens.
        EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
        EXPECT_EQ(combo->GetDisabledIndexes(), std::vector<int>{2});
    });
}

TEST_F(ColorAndSmallControlsTest, ChoosingFromTheMenuStoresTheModeAndMovesTheMark)
{
    ASSERT_TRUE(OpenColour());
    RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
        HWND window = GetDlgItem(dialog, 3951);
        auto* combo = ControlOf<UIProc::CColorMenuCombo>(dialog, 3951);
        // Position 1 stands for element 2, so the value becomes 2 while the combo's selection
        // becomes 1. Menu, combo and stored value have to move together.
        ASSERT_EQ(zq::ui::ChooseMenuItem(window, 1), zq::ui::MenuOutcome::Chosen);
        EXPECT_EQ(Value(6), 2u);
        EXPECT_EQ(SendMessageW(window, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(GetMenuState(combo->GetPopupMenu(), 1, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
        // The old mark must go as well, otherwise two modes would look chosen.
        EXPECT_EQ(GetMenuState(combo->GetPopupMenu(), 0, MF_BYPOSITION) & MF_CHECKED, 0u);

        // The greyed mode shows the help while the user rests on it and
        // cannot be chosen.
        ASSERT_EQ(zq::ui::ChooseMenuItem(window, 2, false), zq::ui::MenuOutcome::Dismissed);
        // Resting on the greyed entry and leaving gives Dismissed, while trying to choose it gives
        // NotChoosable. In both cases the value stays at the 2 chosen before.
        ASSERT_EQ(zq::ui::ChooseMenuItem(window, 2), zq::ui::MenuOutcome::NotChoosable);
        EXPECT_EQ(Value(6), 2u);
        EXPECT_FALSE(combo->GetHelp()->IsShown()) << "hidden when the menu closes";
    });
}

TEST_F(ColorAndSmallControlsTest, RestingOnAGreyedModeShowsWhyItIsUnavailable)
{
    ASSERT_TRUE(OpenColour());
    RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CColorMenuCombo>(dialog, 3951);
        ASSERT_NE(combo->GetHelp(), nullptr);
        HWND window = GetDlgItem(dialog, 3951);
        // Sends what Windows sends while the highlight moves through an open menu: the item in the
        // low word, its state flags in the high word and the menu handle as the second parameter.
        // This tests the help without a menu loop.
        SendMessageW(window, WM_MENUSELECT, MAKEWPARAM(2, MF_GRAYED | MF_HILITE),
                     reinterpret_cast<LPARAM>(combo->GetPopupMenu()));
        EXPECT_TRUE(combo->GetHelp()->IsShown());
        EXPECT_EQ(std::u16string(combo->GetHelp()->GetText()), u"Not available with the current settings.");
        // Moving on to an entry that isn't greyed has to take the help away at once, before the
        // menu closes.
        SendMessageW(window, WM_MENUSELECT, MAKEWPARAM(1, MF_HILITE), reinterpret_cast<LPARAM>(combo->GetPopupMenu()));
        EXPECT_FALSE(combo->GetHelp()->IsShown());
    });
}

TEST_F(ColorAndSmallControlsTest, KeysAndClicksOpenTheMenuNeverThePlainList)
{
    ASSERT_TRUE(OpenColour());
    RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
        HWND window = GetDlgItem(dialog, 3951);
        ASSERT_TRUE(zq::ui::FocusControl(window));
        // Empties the record of shown menus, so the count of 3 below comes from these three keys
        // alone.
        zq::ui::ClearMenus();
        // F4 and Down would drop a plain combo's list, and the letter M would jump to an entry
        // starting with it, such as Mode 2. Here they have to open the menu instead.
        for (WORD key : {static_cast<WORD>(VK_F4), static_cast<WORD>('M'), static_cast<WORD>(VK_DOWN)})
            ASSERT_TRUE(zq::ui::PressKey(dialog, key, 0));
        EXPECT_EQ(zq::ui::ShownMenus().size(), 3u);
        // The control is still a combo box underneath, so its own list has to be shown to have
        // stayed closed.
        EXPECT_EQ(SendMessageW(window, CB_GETDROPPEDSTATE, 0, 0), 0);
        EXPECT_EQ(Value(6), 1u) << "a key opens the menu without choosing";
        for (const auto& shown : zq::ui::ShownMenus())
            EXPECT_EQ(shown.owner, window);
        // Tab is not a menu key.
        ASSERT_TRUE(zq::ui::PressKey(dialog, VK_TAB, 0));
        // The count is unchanged, so Tab keeps its usual job of moving the focus.
        EXPECT_EQ(zq::ui::ShownMenus().size(), 3u);
    });
}

TEST_F(ColorAndSmallControlsTest, TheTableOfDisabledModesGrowsWithTheModel)
{
    // Forty modes disabled from the third on leave 40 - 3 + 1 = 38 greyed ones, at positions 2 to
    // 39, so the table can't have a small fixed size.
    ASSERT_TRUE(OpenColour(ColorAndSmallControlsModel(3, 40, false)));
    RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CColorMenuCombo>(dialog, 3951);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetDisabledIndexes().size(), 38u);
        EXPECT_EQ(GetMenuItemCount(combo->GetPopupMenu()), 40);
        EXPECT_EQ(GetMenuState(combo->GetPopupMenu(), 39, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
        // Position 30 lies well inside the greyed range. Refusing it shows that the later entries
        // of the table are consulted, not merely counted.
        EXPECT_EQ(zq::ui::ChooseMenuItem(GetDlgItem(dialog, 3951), 30), zq::ui::MenuOutcome::NotChoosable);
    });
}

TEST_F(ColorAndSmallControlsTest, TheCollatePictureFollowsFunctions15And17AndTheReadingOrder)
{
    struct Case {
        DWORD collate;
        DWORD group;
        WORD dialog;
        std::size_t entry;
    };
    // The entry number is collate + 2 * group + 4 for the mirrored dialog: 1 + 2 + 4 = 7 in the
    // fifth row, and 0 + 0 + 4 = 4 in the last.
    const Case cases[] = {{0, 0, kColorAndSmallControlsDialog, 0},
                          {1, 0, kColorAndSmallControlsDialog, 1},
                          {0, 1, kColorAndSmallControlsDialog, 2},
                          {1, 1, kColorAndSmallControlsDialog, 3},
                          {1, 1, kMirrored, 7},
                          {0, 0, kMirrored, 4}};
    for (const Case& c : cases) {
        package.reset();
        ASSERT_TRUE(OpenColour());
        // Both values are set before the dialog runs, so the picture has to be right from the
        // start, without a change message to prompt it.
        Set(15, c.collate);
        Set(17, c.group);
        RunWith(c.dialog, [&](HWND dialog) {
            auto* icon = ControlOf<UIProc::CCopiesIcon>(dialog, 3955);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->ImageEntry(), c.entry) << c.collate << c.group << c.dialog;
        });
    }
}

TEST_F(ColorAndSmallControlsTest, TheColourTextUsesItsSecondTopicWhenTheModelOffersElement3)
{
    ASSERT_TRUE(OpenColour());
    // Element 3 is greyed in this model and still brings the second topic: it is enough that the
    // element exists. The second model has two elements and gives the first topic.
    RunWith(kColorAndSmallControlsDialog,
            [&](HWND dialog) { EXPECT_EQ(ControlOf<UIProc::CColorStaticText>(dialog, 3952)->UseSubHelpID(), 1); });
    package.reset();
    ASSERT_TRUE(OpenColour(ColorAndSmallControlsModel(3, 2, false)));
    RunWith(kColorAndSmallControlsDialog,
            [&](HWND dialog) { EXPECT_EQ(ControlOf<UIProc::CColorStaticText>(dialog, 3952)->UseSubHelpID(), 0); });
}

TEST_F(ColorAndSmallControlsTest, TheOrientationKeepsTheBindingEdgeOnlyWhereThePrinterKeepsIt)
{
    ASSERT_TRUE(OpenColour());
    // Has to be set after the layout is opened and before the dialog runs. With this capability
    // the change to element 2 of function 16 must leave function 27, the binding edge, at its 1.
    data->logPrinter.capsCommon = 0x400;
    RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3954)));
        EXPECT_EQ(Value(16), 2u);
        EXPECT_EQ(Value(27), 1u);
    });
}

TEST_F(ColorAndSmallControlsTest, TickingThePreviewClearsTheStoresSwitchAtEveryTick)
{
    zq::test::UsageLog log;
    ASSERT_TRUE(OpenColour());
    log.Attach(printer, *data, framePaths);
    constexpr char16_t kDriver[] = u"ORVIX Universal Driver";
    // The switch starts at 1, so a 0 read after the first tick must have been written by the check
    // box.
    ASSERT_TRUE(log.store.SetDWORDValue(kAUDFPrinterRoot, kDriver, nullptr, u"PRINTPREVIEWOFF", 1));
    RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
        HWND box = GetDlgItem(dialog, 3956);
        ASSERT_TRUE(zq::ui::ClickButton(box));
        DWORD value = 9;
        ASSERT_TRUE(log.store.QueryDWORDValue(kAUDFPrinterRoot, kDriver, nullptr, u"PRINTPREVIEWOFF", &value));
        EXPECT_EQ(value, 0u);
        // Sets the switch again, which lets the next two clicks tell apart what they do: unticking
        // must leave the 1 alone, and ticking once more must clear it. A box that cleared the
        // switch just once, or at every click, would fail here.
        ASSERT_TRUE(log.store.SetDWORDValue(kAUDFPrinterRoot, kDriver, nullptr, u"PRINTPREVIEWOFF", 1));
        ASSERT_TRUE(zq::ui::ClickButton(box)); // unticked: left alone
        ASSERT_TRUE(log.store.QueryDWORDValue(kAUDFPrinterRoot, kDriver, nullptr, u"PRINTPREVIEWOFF", &value));
        EXPECT_EQ(value, 1u);
        ASSERT_TRUE(zq::ui::ClickButton(box)); // ticked again
        ASSERT_TRUE(log.store.QueryDWORDValue(kAUDFPrinterRoot, kDriver, nullptr, u"PRINTPREVIEWOFF", &value));
        EXPECT_EQ(value, 0u);
    });
}

TEST_F(ColorAndSmallControlsTest, TheArrangersPreviewValueSurvivesAReset)
{
    ASSERT_TRUE(OpenColour());
    // 2 is neither the box's ON element 1 nor its OFF element 0, so the box can't express it. A
    // reset that wrote either of its own values would lose it, hence the check for 2 afterwards.
    Set(112, 2);
    RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
        UIProc::CDialogCommon* object = zq::test::DialogOf(dialog);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->FindControl(3956)->ResetToDefault(), 1);
        EXPECT_EQ(Value(112), 2u);
    });
}

TEST_F(ColorAndSmallControlsTest, ACLientPrinterOfATerminalSessionForcesTheDetectCancelBoxOff)
{
    struct Case {
        const char16_t* name;
        const char16_t* port;
        DWORD attributes;
        bool forced;
    };
    // Two different signs force the box off: a terminal-session printer on a client port, and a
    // printer whose name starts with a server, even with no attributes set. The third row is an
    // ordinary local printer and must stay free.
    const Case cases[] = {{u"Office", u"Client:1", PRINTER_ATTRIBUTE_TS | PRINTER_ATTRIBUTE_LOCAL, true},
                          {u"\\\\faraway\\Office", u"IP_1", 0, true},
                          {u"Office", u"IP_1", PRINTER_ATTRIBUTE_LOCAL, false}};
    for (const Case& c : cases) {
        package.reset();
        ASSERT_TRUE(OpenColour());
        // The structure holds non-const pointers, and these point at string literals, so nothing
        // may write through them. They are set after OpenColour and before the dialog runs, since
        // the box decides while it is being set up.
        data->printerInfo.pPrinterName = const_cast<LPWSTR>(c.name);
        data->printerInfo.pPortName = const_cast<LPWSTR>(c.port);
        data->printerInfo.Attributes = c.attributes;
        RunWith(kColorAndSmallControlsDialog, [&](HWND dialog) {
            HWND box = GetDlgItem(dialog, 3957);
            EXPECT_EQ(IsWindowEnabled(box) == 0, c.forced) << zq::WideToUtf8(c.name);
            // Forcing the box off also changes the stored value from 1 to 0. Window state, check
            // mark, value and IsForcedOff must agree, or the job would be sent with a setting that
            // the page doesn't show.
            EXPECT_EQ(Value(60), c.forced ? 0u : 1u);
            EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), c.forced ? BST_UNCHECKED : BST_CHECKED);
            EXPECT_EQ(ControlOf<UIProc::CCheckDetectCancelPrinting>(dialog, 3957)->IsForcedOff(), c.forced ? 1u : 0u);
        });
    }
}
