// The control base: display states from node, conditions, UI information
// and engine states; the commit of a user change with the edit levels and the
// property sheet's change notice; scaled numbers; and how a dialog routes
// messages to its controls.
#include <cmath>
#include <string>

#include "platform/ui/CommCtrl.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/TestControls.h"
#include "ui/framework/DialogMessageHandler.h"

using namespace zq::test;
namespace ControlState = UIProc::ControlState;

namespace {

// Controls of every case, in dialog 700 (no window needed for their states).
constexpr char kStateTemplate[] = R"(<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3">
<DO/><DE/><DI><DG DI="700">
  <CL CL="1" S="f" f="20"/>
  <CL CL="2"><H><E f="20" e="2"/></H></CL>
  <CL CL="3"><D><E f="20" e="1"/></D></CL>
  <CL CL="4" f="21"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>
  <CL CL="5" f="22"><ON><E e="1"/></ON><OF><E e="0"/></OF></CL>
  <CL CL="6" f="23"/>
  <CL CL="7" f="23" F="0x1"/>
  <CL CL="8" f="23" F="0x80"/>
  <CL CL="9" f="24" F="0x8"/>
  <CL CL="10" f="20"><ON><E e="3"/></ON></CL>
  <CL CL="11" f="611"/>
  <CL CL="12" f="612"/>
  <CL CL="13" f="25"/>
  <CL CL="14" f="25" F="0x20"/>
  <CL CL="15" f="26"/>
  <CL CL="16" f="27" F="0x1"/>
  <CL CL="17" f="20"/>
</DG></DI><MI/></s>)";

// 20: three elements (3 hidden); 21: both check states selectable; 22:
// element 1 disabled; 23: one selectable element; 24: one element at all;
// 25: locked by 170; 26 hidden; 27 disabled; UI items 611 (hidden) and 612
// (disabled).
std::string StateModel()
{
    // Function 25 is the one feature list built without this attribute, and function 170 has
    // element 1 as its default. That pair makes control 13 come out as locked, so a new function
    // added here needs the attribute unless it is meant to be locked too.
    const std::string free = " F=\"0x40000\"";
    return "<i><u><J i=\"611\" S=\"f\"/><J i=\"612\" E=\"f\"/></u></i><f>"
           "<F f=\"20\" t=\"0\"" +
           free +
           "><E e=\"1\" D=\"t\"/><E e=\"2\"/><E e=\"3\" S=\"f\"/></F>"
           "<F f=\"21\" t=\"0\"" +
           free +
           "><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>"
           "<F f=\"22\" t=\"0\"" +
           free +
           "><E e=\"0\" D=\"t\"/><E e=\"1\" E=\"f\"/></F>"
           "<F f=\"23\" t=\"0\"" +
           free +
           "><E e=\"1\" D=\"t\"/><E e=\"2\" E=\"f\"/></F>"
           "<F f=\"24\" t=\"0\"" +
           free +
           "><E e=\"1\" D=\"t\"/></F>"
           "<F f=\"25\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>"
           "<F f=\"26\" t=\"0\" S=\"f\"" +
           free +
           "><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>"
           "<F f=\"27\" t=\"0\" E=\"f\"" +
           free +
           "><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>"
           "<F f=\"170\" t=\"0\"" +
           free + "><E e=\"0\"/><E e=\"1\" D=\"t\"/></F></f>";
}

// Differs from CComCtrl only in the type it reports, which is enough to switch GetDisplayState to
// the radio rules: node 10 is Disabled as a plain control but Hidden as a radio.
class RadioControl : public UIProc::CComCtrl {
public:
    using CComCtrl::CComCtrl;
    DWORD GetControlType() override { return UIProc::ControlType::Radio; }
};

// Builds controls straight from template nodes, without a dialog or window, so each state follows
// from the node's attributes and the opened model alone. SetUp writes the style before opening the
// model, and a failed Open is fatal there, so no test body runs on a missing package.
class ControlStateTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        WriteStyle(kStateTemplate);
        ASSERT_TRUE(Open(StateModel()));
    }
    UIRes::CUSTControlInfo* Node(DWORD ctrlId)
    {
        // Scans dialog 700's nodes for the id. The returned pointer is borrowed from the dialog's
        // control list, so it must not be deleted or kept beyond the templates.
        for (auto& node : templates.FindDialogInfo(700, 0)->GetControls()) {
            DWORD id = 0;
            // The attribute's presence is tested as well as its value, so a node without an id
            // cannot match.
            if (node->GetAttribute(UIRes::USTAttr::CtrlId, &id) && id == ctrlId)
                return node.get();
        }
        return nullptr;
    }
    // The control is a temporary that lives for this one query; nothing carries over from one
    // state check to the next.
    int State(DWORD ctrlId) { return UIProc::CComCtrl(nullptr, Node(ctrlId), package.get()).GetDisplayState(); }
};

} // namespace

TEST_F(ControlStateTest, DisplayStatesOfEveryCase)
{
    struct Row {
        DWORD ctrlId;
        int state;
        const char* why;
    };
    // The conditions are judged on current elements. Function 20 starts at element 1, so control
    // 2's Hide list, which names element 2, does not hold, while control 3's Disable list, which
    // names element 1, does. Control 5 is Disabled because function 22's element 1 has E="f",
    // leaving just its Off element to choose.
    const Row rows[] = {
        {1, ControlState::Hidden, "show false wins over the function's state"},
        {2, ControlState::Normal, "no function: its Hide list does not hold"},
        {3, ControlState::Disabled, "no function: its Disable list holds"},
        {4, ControlState::Normal, "On and Off elements both selectable"},
        {5, ControlState::Disabled, "only the Off element selectable"},
        {6, ControlState::Disabled, "a list with one selectable element"},
        {7, ControlState::Hidden, "flag 0x1 hides instead"},
        {8, ControlState::Normal, "flag 0x80 keeps it"},
        {9, ControlState::Hidden, "flag 0x8 and one element at all"},
        {10, ControlState::Disabled, "its On element is hidden"},
        {11, ControlState::Hidden, "UI item hidden"},
        {12, ControlState::Disabled, "UI item disabled"},
        {13, ControlState::Disabled, "locked function"},
        {14, ControlState::Normal, "locked, with flag 0x20"},
        {15, ControlState::Hidden, "hidden function"},
        {16, ControlState::Hidden, "a disabled function with flag 0x1 is hidden"},
        {17, ControlState::Normal, "a selectable list"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed id
    // and reason tell which row failed.
    for (const Row& row : rows)
        EXPECT_EQ(State(row.ctrlId), row.state) << row.ctrlId << ": " << row.why;
    // Node 1 carries S="f" and is Hidden in the table above, so Normal here shows that without a
    // package not even the node's own show flag is applied.
    EXPECT_EQ(UIProc::CComCtrl(nullptr, Node(1), nullptr).GetDisplayState(), ControlState::Normal)
        << "without a package";
}

// Uses nodes that the table also covers. Node 10 is the telling one: a radio stands for its On
// element, so a hidden element hides the button instead of disabling it.
TEST_F(ControlStateTest, RadioButtonsFollowTheirOwnElement)
{
    // 10's On element (3) is hidden: the radio for it is hidden too.
    EXPECT_EQ(RadioControl(nullptr, Node(10), package.get()).GetDisplayState(), ControlState::Hidden);
    // 5's On element (1) is disabled.
    EXPECT_EQ(RadioControl(nullptr, Node(5), package.get()).GetDisplayState(), ControlState::Disabled);
    // 4's On element (1) is selectable.
    EXPECT_EQ(RadioControl(nullptr, Node(4), package.get()).GetDisplayState(), ControlState::Normal);
}

TEST_F(ControlStateTest, ScaledNumbersUseTheUIsDecimalSeparator)
{
    UIProc::CComCtrl control(nullptr, Node(17), package.get());
    std::u16string text;
    // The last argument is a power of ten: 2575 with -2 gives 25,75. Parsing takes the opposite
    // sign to get back, so 25,75 with 2 gives 2575.
    control.FormatScaledNumber(2575, text, -2);
    EXPECT_EQ(text, u"25,75");
    LONG value = 0;
    control.ParseScaledNumber(text, &value, 2);
    EXPECT_EQ(value, 2575);
    // 77 is a marker that none of the parsed texts would produce, so finding it afterwards proves
    // that the value was not written.
    value = 77;
    control.ParseScaledNumber(u"0", &value, 2);
    EXPECT_EQ(value, 77) << "0 leaves the preset value";
    control.ParseScaledNumber(u"-25,75", &value, 2);
    EXPECT_EQ(value, -2575) << "halves round away from zero";
    value = 77;
    control.ParseScaledNumber(u"1e300", &value, 2);
    EXPECT_EQ(value, 77) << "too large for the value";
    // A positive exponent appends zeros and no separator: 12 with 2 gives 1200.
    control.FormatScaledNumber(12, text, 2);
    EXPECT_EQ(text, u"1200");
    // A negative count divides: 1234 with -2 is 12.34, which rounds to 12.
    control.ParseScaledNumber(u"1234", &value, -2);
    EXPECT_EQ(value, 12);
    // More decimals than asked for round on the digits as written, halves
    // away from zero: through a double, 0.145 would be 0.1449... and 1.005
    // 100.4999... .
    struct Rounded {
        const char16_t* text;
        int decimals;
        LONG value;
    };
    // 0,145 with two decimals is 14.5 and becomes 15; 2,549 with one is 25.49 and becomes 25. A
    // leading blank, a plus sign and a trailing separator are accepted. 0,04 rounds to 0 and that
    // 0 is written, unlike the plain text "0" above, which leaves the preset.
    for (const Rounded& r : {Rounded{u"0,145", 2, 15}, Rounded{u"-0,145", 2, -15}, Rounded{u"1,005", 2, 101},
                             Rounded{u"2,55", 1, 26}, Rounded{u"2,549", 1, 25}, Rounded{u" +3,05", 1, 31},
                             Rounded{u"0,04", 1, 0}, Rounded{u"7", 1, 70}, Rounded{u"7,", 2, 700}}) {
        // Reset for each row, so a result left by the previous row cannot pass for this one's.
        value = 77;
        control.ParseScaledNumber(r.text, &value, r.decimals);
        EXPECT_EQ(value, r.value) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    }
    // With neither node nor package there is no UI language to take a separator from.
    UIProc::CComCtrl bare(nullptr, nullptr, nullptr);
    bare.FormatScaledNumber(5, text, -1);
    EXPECT_EQ(text, u"0.5") << "without resources the point stays";
}

// A number too large for the value is told apart from one that is taken (or
// that is 0), so that a field can refuse it instead of keeping whatever the
// value held.
TEST_F(ControlStateTest, ANumberBeyondTheValueIsToldApart)
{
    UIProc::CComCtrl control(nullptr, Node(17), package.get());
    struct Row {
        const char16_t* text;
        int decimals;
        bool fits;
        LONG value;
    };
    // The two long fractions land exactly on the limits: 214748364,7 times 10 is 2147483647, and
    // the negative one reaches -2147483648. The text "0" returns true yet leaves 77, so callers
    // must go by the return value and not by whether the value changed. The minimum is written as
    // a subtraction because 2147483648 does not fit a 32-bit literal.
    for (const Row& r :
         {Row{u"99999999999", 1, false, 77}, Row{u"3000000000", 1, false, 77}, Row{u"-3000000000", 1, false, 77},
          Row{u"1e300", 2, false, 77}, Row{u"123456789012345678901234", 0, false, 77},
          Row{u"214748364,7", 1, true, 2147483647}, Row{u"-214748364,8", 1, true, -2147483647 - 1},
          Row{u"0", 1, true, 77}, Row{u"2,5", 1, true, 25}}) {
        LONG value = 77;
        const std::string text(r.text, r.text + std::char_traits<char16_t>::length(r.text));
        EXPECT_EQ(control.ParseScaledNumber(r.text, &value, r.decimals), r.fits) << text;
        EXPECT_EQ(value, r.value) << text;
    }
}

// A ratio of 64 to 32 gives 1.5, not 2, and an area smaller than the picture gives 1.0 rather than
// shrinking it. A zero picture width also gives 1.0, where a plain division would fail. In the
// last case the ratios are 4 and 2, and the 2 decides.
TEST_F(ControlStateTest, PreviewScale)
{
    using UIProc::CComCtrl;
    EXPECT_DOUBLE_EQ(CComCtrl::CalcPreviewScale(RECT{0, 0, 64, 64}, 32, 32), 1.5);
    EXPECT_DOUBLE_EQ(CComCtrl::CalcPreviewScale(RECT{0, 0, 16, 16}, 32, 32), 1.0);
    EXPECT_DOUBLE_EQ(CComCtrl::CalcPreviewScale(RECT{0, 0, 64, 64}, 0, 32), 1.0);
    EXPECT_DOUBLE_EQ(CComCtrl::CalcPreviewScale(RECT{0, 0, 128, 64}, 32, 32), 1.5) << "the smaller ratio";
}

namespace {

// Follows a click on check box 601 through to item 40. The factory puts a TestCheckBox in place of
// each type 5 control, so a test can count its stores; RunAsPage hosts the dialog as a page, while
// the other tests run it through the manager.
class CommitTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        TestSubManager* sub = AddSubManager(0);
        sub->makeControl = [this](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                                  UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
            // Stays 0 when the node has no type attribute, so such a node takes the nullptr path
            // below as well.
            DWORD type = 0;
            node->GetAttribute(UIRes::USTAttr::Type, &type);
            if (type != 5)
                return nullptr;
            auto box = std::make_unique<TestCheckBox>(dialog, node, p);
            // Taken before ownership moves to the caller; the fixture merely observes the control,
            // so tests should use the pointer while the dialog is open.
            checkBox = box.get();
            return box;
        };
        ASSERT_TRUE(Open(DialogModelSections()));
    }
    // The page's dialog 600 in a property-sheet frame that records PSM_CHANGED.
    void RunAsPage(const std::function<void(HWND)>& body)
    {
        // The window procedure is a captureless lambda turned into a plain function pointer, so it
        // cannot reach the fixture. A static can be used without capture, and it is set again on
        // each call because every test has a fresh fixture with its own vector.
        static std::vector<WPARAM>* seen = nullptr;
        seen = &changes;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            // The message's wParam is the page's window handle, which is what the test compares
            // later.
            if (m == PSM_CHANGED)
                seen->push_back(w);
            return DefWindowProcW(h, m, w, l);
        };
        wc.lpszClassName = u"ZqSheetFrame";
        WNDCLASSEXW existing{};
        // The class stays registered for the process, so a second call finds it and skips the
        // registration.
        if (!GetClassInfoExW(nullptr, u"ZqSheetFrame", &existing))
            RegisterClassExW(&wc);
        HWND frame = CreateWindowExW(0, u"ZqSheetFrame", u"", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr,
                                     nullptr);
        // The page and its host live on this stack frame, and the window gets the page's address
        // through the creation parameter. The window must therefore be destroyed before this
        // function returns.
        UIProc::CDialogCommon page(600, package.get());
        PageHost host;
        page.SetMessageHandler(&host);
        IUIResource* res = data->GetUIResource();
        // The frame is passed as the parent because a page sends its change notice to its parent
        // window.
        HWND window = CreateDialogParamW(res->GetStringModule(), MAKEINTRESOURCEW(600), frame,
                                         UIProc::CDialogCommon::DialogProc, reinterpret_cast<LPARAM>(&page));
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        body(window);
        // The page goes first, while the frame that receives its messages still exists.
        DestroyWindow(window);
        DestroyWindow(frame);
    }
    // Answers with fixed values and keeps no state, so what the tests see comes from the dialog
    // and its controls.
    struct PageHost : UIProc::IDialogMessageHandler {
        int OnInitDialog() override { return 1; }
        int OnDestroy() override { return 1; }
        LRESULT DefaultMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
        void OnRefresh() override {}
    };

    TestCheckBox* checkBox = nullptr;
    std::vector<WPARAM> changes;
};

} // namespace

TEST_F(CommitTest, DeviceSheetPagesReportTheChangeAndDocumentPagesDoNot)
{
    RunAsPage([&](HWND page) {
        // The answer is queued before the click because the message box opens inside it and would
        // otherwise have no reply waiting.
        zq::ui::QueueMessageBoxAnswer(IDYES);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, 601)));
        EXPECT_EQ(data->GetItemValue(40, 0), 1u);
        EXPECT_TRUE(changes.empty()) << "the document sheets send no notice";
        // Switched while the page is open: the second click uses the same window and control, so
        // the caller kind alone accounts for the notice.
        data->callerKind = UIProc::CallerKind::DeviceSheets;
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, 601)));
        EXPECT_EQ(data->GetItemValue(40, 0), 0u);
        // Fatal on a wrong count, since the next line reads the first entry.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(reinterpret_cast<HWND>(changes[0]), page);
    });
}

TEST_F(CommitTest, AllTenLevelsTakenLeavesTheChangeUncommitted)
{
    // Occupies levels 0 to 9 before the dialog opens, so the click finds none to work in.
    for (int level = 0; level < 10; ++level)
        ASSERT_EQ(manager->BeginEditLevel(level, 1), 1);
    // Only registers the script; it runs inside RunDialog below. It has to end the dialog itself,
    // or the modal call would not return.
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        ASSERT_NE(checkBox, nullptr);
        zq::ui::ClickButton(GetDlgItem(dialog, 601));
        EXPECT_EQ(checkBox->stores, 0) << "nothing was stored";
        EXPECT_EQ(data->GetItemValue(40, 0), 0u);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 601), static_cast<UINT>(BST_UNCHECKED))
            << "the control shows the engine's value again";
        EndDialog(dialog, IDCANCEL);
    });
    manager->RunDialog(nullptr, package.get(), 600);
    // An undo that answers 1 shows that the level is still open, so the failed commit did not
    // close a level it had not begun.
    for (int level = 2; level < 10; ++level)
        EXPECT_EQ(manager->UndoEditLevel(level), 1) << "the levels in use are untouched: " << level;
}

TEST_F(CommitTest, FirstFreeLevelIsUsedAndEndedAgain)
{
    // With level 0 taken here, the dialog gets 1 and the change 2. Taking another level first
    // would shift the numbers the script checks.
    ASSERT_EQ(manager->BeginEditLevel(0, 1), 1);
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        // Levels 0 (taken) and 1 (the dialog): the change goes to level 2.
        zq::ui::QueueMessageBoxAnswer(IDNO);
        zq::ui::ClickButton(GetDlgItem(dialog, 601));
        EXPECT_EQ(data->GetItemValue(40, 0), 0u) << "rolled back within level 2";
        // Beginning the level again succeeds only if the commit released it, so this call is the
        // proof; the next line gives the level back.
        EXPECT_EQ(manager->BeginEditLevel(2, 1), 1) << "and level 2 was ended";
        manager->EndEditLevel(2);
        EndDialog(dialog, IDCANCEL);
    });
    manager->RunDialog(nullptr, package.get(), 600);
}

namespace {

// Dialog 750's controls, all recording: two buttons with the same id, a
// combo, a text, a spin text with its up-down buddy and a slider.
constexpr char kRoutingTemplate[] = R"(<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3">
<DO/><DE/><DI>
<DG DI="600"/>
<DG DI="610">
  <CL CL="612" T="11"/>
  <CL CL="612" T="9"/>
  <CL CL="611" T="3"/>
  <CL CL="1" T="8"/>
  <CL CL="1613" T="4" BC="1613"/>
</DG></DI><MI/></s>)";

// Each control made for the dialog writes what it receives into one journal, so a test can check
// both the receiver and the order. The controls hold a pointer to the journal, which therefore
// belongs to the fixture and outlives the dialog.
class RoutingTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        WriteStyle(kRoutingTemplate);
        TestSubManager* sub = AddSubManager(0);
        sub->makeControl = RecordEveryControl(&journal);
        ASSERT_TRUE(Open(DialogModelSections()));
    }
    std::vector<std::string> journal;
};

} // namespace

TEST_F(RoutingTest, CommandsGoToTheFirstControlOfTheTypesInOrder)
{
    zq::ui::SetDialogScript(610, [&](HWND dialog) {
        // The template lists the type 11 control with id 612 before the type 9 one, yet the button
        // gets the click: the search goes by type, not by template order.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(612, BN_CLICKED), 0);
        SendMessageW(dialog, WM_COMMAND, MAKELONG(611, CBN_SELCHANGE), 0);
        SendMessageW(dialog, WM_COMMAND, MAKELONG(1, EN_CHANGE), 0);
        // CBN_DROPDOWN is 7 and EN_KILLFOCUS is 512, the numbers that appear in the journal's
        // notify lines.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(611, CBN_DROPDOWN), 0);
        SendMessageW(dialog, WM_COMMAND, MAKELONG(1, EN_KILLFOCUS), 0);
        // No control has id 999, so the message must leave no journal entry.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(999, BN_CLICKED), 0);
        // The low word, SB_LINEDOWN, is 1 and the high word is the position, giving "spin 1 3".
        // The sender is found from the handle in lParam.
        SendMessageW(dialog, WM_HSCROLL, MAKELONG(SB_LINEDOWN, 3), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1613)));
        // The handle belongs to the combo, which is no up-down control, so nothing is recorded for
        // this one either.
        SendMessageW(dialog, WM_VSCROLL, MAKELONG(SB_LINEUP, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 611)));
        DialogOf(dialog)->OnOK();
        EndDialog(dialog, IDCANCEL);
    });
    manager->RunDialog(nullptr, package.get(), 610);
    // The closing ok lines run through types 3, 4, 8, 9 and 11. Id 1 comes third, so the map is
    // ordered by type before id.
    const std::vector<std::string> expected = {
        "612/9 click",     // the button (9) before the static (11) with the same id
        "611/3 select",    // the combo box
        "1/8 change",      // the text
        "611/3 notify 7",  // any other code: the combo's notification
        "1/8 notify 512",  // and the text's
        "1613/4 spin 1 3", // the spin text whose up-down control sent it
        // OK handling of every control in map order
        "611/3 ok",
        "1613/4 ok",
        "1/8 ok",
        "612/9 ok",
        "612/11 ok",
    };
    // Comparing the whole vector also catches extra entries, which covers the two messages that
    // nobody should receive.
    EXPECT_EQ(journal, expected);
}

// Template 600 has no controls here, so both handlers must cope with an empty map and answer 0.
// The final check shows that RunDialog returns the code given to EndDialog.
TEST_F(RoutingTest, DialogWithoutControlsAnswersZero)
{
    zq::ui::SetDialogScript(600, [&](HWND dialog) {
        EXPECT_EQ(DialogOf(dialog)->OnCommand(MAKELONG(1, BN_CLICKED), 0), 0);
        EXPECT_EQ(DialogOf(dialog)->OnScroll(MAKELONG(SB_LINEUP, 0), GetDlgItem(dialog, 603)), 0);
        EXPECT_TRUE(DialogOf(dialog)->Controls().empty());
        EndDialog(dialog, IDCANCEL);
    });
    EXPECT_EQ(manager->RunDialog(nullptr, package.get(), 600), IDCANCEL);
}
