// The layout and job controls: the scale edit of the reduce-or-enlarge
// feature, the zoom check box, the job type with its confidential-job check
// and settings button, the output bin's Ctrl+3 chord, the slip-sheet count
// and the page-order radios.
#include "platform/Identity.h"
#include "platform/WideString.h"
#include "tests/ui_pages/LayoutControlsFixture.h"
#include "ui/pages/NupOrderPushLikeRadio.h"
#include "ui/pages/SlipSheetSpinText.h"
#include "uires/USTCondition.h"

namespace {

using zq::test::IntegerFunction;
using zq::test::ListFunction;

constexpr WORD kLayoutJobControlsDialog = 3910;
// The controls' text below repeats these function numbers as literals, for instance 470 on control
// 3914, so a change here needs the same change there.
constexpr DWORD kJobTypeFid = 470;
constexpr DWORD kSlipSheetFid = 480;
constexpr DWORD kScaleFid = 36;
constexpr DWORD kOutputBinFid = 38;

// The limits describe the length, yet the tests also pass an empty value with a minimum of 1. That
// is how a model starts with no user name, job name or password.
std::string StringFunction(int fid, int minimum, int maximum, const std::string& value)
{
    return "<F f=\"" + std::to_string(fid) + "\" t=\"4\"><E e=\"0\" D=\"t\" U=\"1\" n=\"" + std::to_string(minimum) +
           "\" x=\"" + std::to_string(maximum) + "\"><S g=\"30\">" + value + "</S></E></F>";
}

// The defaults are the starting point of the tests: scaling off (34 at 0), output paper 9, job
// type 0, and the strings 445 and 446 empty. Function 21 is left out because the page-order test
// at the end brings its own version of it.
std::string JobModel(const std::string& userName = "")
{
    std::string f = "<F f=\"9\" t=\"0\"><E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\"/><E e=\"11\" w=\"1480\" "
                    "l=\"2100\"/></F>";
    // The value 250 is the upper limit that the slip-sheet test expects, well below the 999 that
    // function 480 itself allows.
    f += IntegerFunction(14, 0, 999, 250);
    f += ListFunction(16, {1, 2});
    f += ListFunction(20, {0, 1, 3});
    f += ListFunction(34, {0, 1, 2});
    f += "<F f=\"35\" t=\"0\"><E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\"/><E e=\"11\" w=\"1480\" l=\"2100\"/></F>";
    f += IntegerFunction(kScaleFid, 25, 400, 100);
    f += ListFunction(kOutputBinFid, {1, 2, 3});
    f += ListFunction(170, {0, 1});
    f += ListFunction(193, {0, 1, 2, 3});
    // Functions 443 and 449 start at 1, so a 0 read from 443 after a cancelled dialog was written
    // by the cancel.
    f += ListFunction(443, {0, 1}, 1);
    f += StringFunction(444, 1, 32, userName);
    f += StringFunction(445, 1, 16, ""); // the job name
    f += StringFunction(446, 1, 8, "");  // the job password
    f += ListFunction(448, {0, 1});
    f += ListFunction(449, {0, 1}, 1);
    f += ListFunction(466, {0, 3, 4});
    f += ListFunction(kJobTypeFid, {0, 1, 2, 3});
    f += IntegerFunction(kSlipSheetFid, 1, 999, 5);
    return f;
}

// The zoom box switches function 34 between 2 and 0, which is why tests set 34 to 2 to have
// scaling on. The settings button 3915 and the output bin 3916 both name dialog 3930, and the
// tests tell by the recorded id that it was opened.
constexpr char kLayoutJobControlsControls[] = R"(
<CL f="34" CL="3911" T="208"><ON><E e="2"/></ON><OF><E e="0"/></OF></CL>
<CL f="36" CL="3912" T="209" BC="3913"/>
<CL f="470" CL="3914" T="506"/>
<CL CL="3915" T="519" OI="3930"/>
<CL f="38" CL="3916" T="528" OI="3930"/>
<CL f="480" CL="3918" T="531" BC="3919"/>
<CL f="21" CL="3921" T="221" IP="3932" IL="3933" IM="3934"><ON><E e="1"/></ON></CL>
<CL f="21" CL="3922" T="221" IP="3932" IL="3933"><ON><E e="2"/></ON></CL>
<CL f="21" CL="3923" T="221" IP="3932"><ON><E e="3"/></ON></CL>)";

// Both dialogs hold nothing but an OK button. They exist to be opened by the controls and ended by
// the scripts of AnswerDialog.
constexpr char kMoreDialogs[] = R"(<DG DI="3930"><CL CL="1" T="17"/></DG><DG DI="6260"><CL CL="1" T="17"/></DG>)";
constexpr char kMessages[] = R"(<MG m="7" CI="3940" TI="3941" BT="0" c="-3"/>
<MG m="180" CI="3940" TI="3942" BT="0" c="-3"/>)";

// A test opens the model with OpenJob, says with AnswerDialog how dialogs opened by the controls
// are to end, and then drives the main dialog through RunWith. The ids of the dialogs that came up
// collect in the fixture, so a test that runs several rounds has to empty that list between them.
class LayoutJobControlsTest : public zq::test::LayoutControlsFixture {
protected:
    bool OpenJob(const std::string& userName = "", const std::function<void()>& before = {})
    {
        if (!OpenLayout(JobModel(userName) + ListFunction(21, {1, 2, 3}), kLayoutJobControlsControls,
                        kLayoutJobControlsDialog, kMoreDialogs, kMessages))
            return false;
        // The changes are made after the model is open and before a dialog exists, so the controls
        // find them when they are created. Messages are cleared after this step, and the tests
        // count just those that the dialog causes. If the model does not open, the changes are not
        // made.
        if (before)
            before();
        zq::ui::ClearMessageBoxes();
        return true;
    }
    std::u16string StringOf(DWORD fid)
    {
        WCHAR buffer[64] = {};
        engine->GetStringValue(fid, buffer, 64, nullptr, 0);
        return buffer;
    }
    // The dialogs the controls opened, in order, each ended with the answer.
    std::vector<WORD> opened;
    void AnswerDialog(WORD id, int answer)
    {
        // The id and the answer are captured by value because the script runs long after this
        // function has returned. It records the id before it ends the dialog, so the opening is
        // noted whatever the answer is.
        zq::ui::SetDialogScript(id, [this, id, answer](HWND dialog) {
            opened.push_back(id);
            EndDialog(dialog, answer);
        });
    }
};

// The name is asked for at run time, which keeps the expectation right under whatever account the
// tests run.
std::u16string WindowsUser()
{
    WCHAR buffer[260] = {};
    DWORD size = 260;
    GetUserNameW(buffer, &size);
    return buffer;
}

} // namespace

TEST_F(LayoutJobControlsTest, AnEmptiedScaleBecomesFullSizeWithAMessageWhenScaling)
{
    // Scaling has to be on, as the edit is empty while function 34 is at 0.
    ASSERT_TRUE(OpenJob("", [&] { Set(34, 2); }));
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        HWND edit = GetDlgItem(dialog, 3912);
        EXPECT_EQ(Text(dialog, 3912), u"100");
        ASSERT_TRUE(zq::ui::FocusControl(edit));
        ASSERT_TRUE(zq::ui::ReplaceText(edit, u""));
        // Moving the focus to another control is what makes the edit check its text. An empty text
        // becomes 100, with exactly one message.
        ASSERT_TRUE(zq::ui::FocusControl(GetDlgItem(dialog, 3914)));
        EXPECT_EQ(Text(dialog, 3912), u"100");
        ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
        EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"The scale was set into its range.");

        // A number inside the range passes without a message.
        zq::ui::ClearMessageBoxes();
        ASSERT_TRUE(zq::ui::FocusControl(edit));
        // Pasted whole: typed key by key, the numeric text clamps every prefix.
        SetDlgItemTextW(dialog, 3912, u"150");
        EXPECT_EQ(Text(dialog, 3912), u"150");
        auto* scale = ControlOf<UIProc::CSpinText>(dialog, 3912);
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->GetMin(), 25);
        EXPECT_EQ(scale->GetMax(), 400);
        ASSERT_TRUE(zq::ui::FocusControl(GetDlgItem(dialog, 3914)));
        // The value is read once the focus has left the edit: 150 lies within 25 to 400, so it is
        // stored unchanged and no message appears.
        EXPECT_EQ(Value(kScaleFid), 150u);
        EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
    });
}

TEST_F(LayoutJobControlsTest, TheScaleIsEmptyWhileTheFeatureIsOff)
{
    ASSERT_TRUE(OpenJob());
    // Function 36 still holds 100; the empty text reflects the switch, not a missing value.
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) { EXPECT_EQ(Text(dialog, 3912), u""); });
}

TEST_F(LayoutJobControlsTest, ZoomSwitchedOffGivesTheOutputPaperBackAndResetsIt)
{
    // The paper is moved from its default 9 to 11 first, so that the return to 9 can be seen. The
    // box starts checked because 34 is at 2, and one click switches it off.
    ASSERT_TRUE(OpenJob("", [&] {
        Set(34, 2);
        Set(35, 11);
    }));
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3911)));
        EXPECT_EQ(Value(34), 0u);
        EXPECT_EQ(Value(35), 9u) << "the output paper size returns to its default";
    });
}

TEST_F(LayoutJobControlsTest, AJobWithAUserNameGetsTheWindowsUserWhenItHasNone)
{
    ASSERT_TRUE(OpenJob());
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        // Function 470 has the elements 0 to 3 in order, so the position in the combo equals the
        // element it stores.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 3914), 1));
        EXPECT_EQ(Value(kJobTypeFid), 1u);
        EXPECT_EQ(StringOf(444), WindowsUser());
    });
    package.reset();
    // The package of the first round is released before this one opens. Here a name is already
    // stored, and the choice of a job type must not replace it with the Windows user.
    ASSERT_TRUE(OpenJob("kept"));
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 3914), 2));
        EXPECT_EQ(StringOf(444), u"kept");
    });
}

TEST_F(LayoutJobControlsTest, AConfidentialJobWithoutAPasswordOpensItsDialogWhoseCancelTakesItBack)
{
    // The job starts at type 1 and not at the default 0. A 1 after the cancel then proves that the
    // previous type was restored and not merely reset.
    ASSERT_TRUE(OpenJob("alice", [&] { Set(kJobTypeFid, 1); }));
    AnswerDialog(6260, IDCANCEL);
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        // Entry 3 is the confidential job. The model's password is empty, so the choice opens
        // dialog 6260 before SelectComboItem returns, and the results can be checked straight
        // away.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 3914), 3));
        EXPECT_EQ(opened, std::vector<WORD>{6260});
        EXPECT_EQ(Value(443), 0u) << "the confidential job is switched off";
        EXPECT_EQ(Value(kJobTypeFid), 1u) << "the previous job type is back";
    });
    // Accepted, the job type stays.
    package.reset();
    opened.clear();
    ASSERT_TRUE(OpenJob("alice", [&] { Set(kJobTypeFid, 1); }));
    // The script answers OK without storing a password. The type stays at 3 on that answer alone,
    // and the dialog comes up just once.
    AnswerDialog(6260, IDOK);
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 3914), 3));
        EXPECT_EQ(opened, std::vector<WORD>{6260});
        EXPECT_EQ(Value(kJobTypeFid), 3u);
        EXPECT_EQ(Value(443), 1u);
    });
}

TEST_F(LayoutJobControlsTest, AConfidentialJobWithValidNamesGetsTheUserAndNoDialog)
{
    ASSERT_TRUE(OpenJob("", [&] {
        // The lengths count characters without the closing zero: 6 for the job name and 4 for the
        // password, both inside the limits of the model.
        engine->SetStringValue(445, u"report", 6, nullptr, 0);
        engine->SetStringValue(446, u"1234", 4, nullptr, 0);
        Set(448, 0);
    }));
    // The dialog is not expected, but it gets an answer all the same: if it did open, it would be
    // recorded and cancelled, and the checks would fail instead of the test waiting for input.
    AnswerDialog(6260, IDCANCEL);
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 3914), 3));
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(Value(kJobTypeFid), 3u);
        // The user name was left empty on purpose. It is filled in even though no dialog asks for
        // it.
        EXPECT_EQ(StringOf(444), WindowsUser());
    });
}

TEST_F(LayoutJobControlsTest, TheSettingsButtonFollowsTheJobTypeMode)
{
    struct Case {
        // Stored in function 466, which decides what the button does.
        DWORD mode;
        // Stored in function 193; the tests need it together with mode 4.
        DWORD login;
        std::vector<WORD> dialogs;
        std::size_t messages;
    };
    // Mode 3 opens the dialog 6260, mode 4 with function 193 at 3 opens none and shows one
    // message, and mode 0 opens 3930, the dialog the button names in the template.
    const Case cases[] = {{3, 0, {6260}, 0}, {4, 3, {}, 1}, {0, 0, {3930}, 0}};
    for (const Case& c : cases) {
        package.reset();
        opened.clear();
        ASSERT_TRUE(OpenJob("", [&] {
            Set(466, c.mode);
            Set(193, c.login);
        }));
        // Both dialogs get an answer in each round, so a wrong one is recorded and reported by its
        // id.
        AnswerDialog(6260, IDCANCEL);
        AnswerDialog(3930, IDCANCEL);
        RunWith(kLayoutJobControlsDialog,
                [&](HWND dialog) { ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 3915))); });
        EXPECT_EQ(opened, c.dialogs) << c.mode;
        EXPECT_EQ(zq::ui::ShownMessageBoxes().size(), c.messages) << c.mode;
    }
}

TEST_F(LayoutJobControlsTest, AnOutputBinChosenWithCtrlAndThreeHeldOpensItsDialogInstead)
{
    ASSERT_TRUE(OpenJob());
    // The dialog is answered with OK, and still no bin may be stored: the chord replaces the
    // choice instead of asking for its confirmation.
    AnswerDialog(3930, IDOK);
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 3916);
        zq::ui::SetKeyDown(VK_CONTROL, true);
        zq::ui::SetKeyDown('3', true);
        // Position 2 would store element 3. The value stays at 1, the default, and the combo goes
        // back to position 0, which shows that element.
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 2));
        // Key states outlast the selection, so they are released before the second half holds Ctrl
        // alone.
        zq::ui::ReleaseAllKeys();
        EXPECT_EQ(opened, std::vector<WORD>{3930});
        EXPECT_EQ(Value(kOutputBinFid), 1u) << "nothing stored";
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0) << "the list shows the stored bin again";

        zq::ui::SetKeyDown(VK_CONTROL, true); // Ctrl alone is no chord
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 1));
        zq::ui::ReleaseAllKeys();
        EXPECT_EQ(Value(kOutputBinFid), 2u);
        // The count is still 1 from the first half: the ordinary choice stored element 2 and
        // opened nothing.
        EXPECT_EQ(opened.size(), 1u);
    });
}

TEST_F(LayoutJobControlsTest, TheSlipSheetCountRunsUpToFunction14)
{
    ASSERT_TRUE(OpenJob());
    RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
        auto* slip = ControlOf<UIProc::CSlipSheetSpinText>(dialog, 3918);
        ASSERT_NE(slip, nullptr);
        EXPECT_EQ(slip->GetRange(0), 1);
        // Function 480 allows up to 999, but the control takes the 250 of function 14 as its upper
        // limit. The text length of 3 fits that number.
        EXPECT_EQ(slip->GetRange(1), 250);
        EXPECT_EQ(slip->GetMaximumLength(), 3);
        EXPECT_EQ(Text(dialog, 3918), u"5");
        // A count typed key by key is stored as typed.
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, 3918), u"123"));
        // While typing, the text passes through 1, 12 and 123. All three lie between 1 and 250, so
        // no step is pulled into the range and the last one is what is stored.
        EXPECT_EQ(Value(kSlipSheetFid), 123u);
        EXPECT_EQ(Text(dialog, 3918), u"123");
    });
}

TEST_F(LayoutJobControlsTest, PageOrderRadiosFollowTheLayoutsOrientation)
{
    // The flag first covers the radios 3921 and 3922, which are enabled and greyed together; third
    // covers 3923.
    struct Case {
        DWORD orientation;
        bool first;
        bool third;
    };
    // Orientation 1 leaves the first two radios usable and greys the third; orientation 2 does the
    // reverse.
    const Case cases[] = {{1, true, false}, {2, false, true}};
    for (const Case& c : cases) {
        package.reset();
        ASSERT_TRUE(OpenJob("", [&] { Set(16, c.orientation); }));
        RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 3921)) != 0, c.first) << c.orientation;
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 3922)) != 0, c.first) << c.orientation;
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 3923)) != 0, c.third) << c.orientation;
            auto* radio = ControlOf<UIProc::CNupOrderPushLikeRadio>(dialog, 3921);
            ASSERT_NE(radio, nullptr);
            // Radio 3921 is greyed when the orientation is 2 but still has to change its picture,
            // so the attribute is checked in both rounds.
            EXPECT_EQ(radio->ImageAttribute(),
                      c.orientation == 2 ? UIRes::USTAttr::ImageIdLandscape : UIRes::USTAttr::ImageIdPortrait);
        });
    }
}

// A job name that passes does not stand in for the password: without one the
// dialog opens, whatever function 449 says; with the password, a missing job
// name opens it only when 449 asks for a typed name.
TEST_F(LayoutJobControlsTest, TheConfidentialJobChecksThePasswordAndTheJobNameEachByItsOwnFunction)
{
    struct Case {
        const char16_t* jobName;
        const char16_t* password;
        DWORD typedName; // function 449
        bool opens;
    };
    // The first two rows have no password and open the dialog with 449 at 0 and at 1. The next two
    // have a password but no job name, and there 449 decides: 0 lets the job pass, 1 opens the
    // dialog. The last row has both and passes even with 449 at 1.
    const Case cases[] = {{u"report", u"", 0, true},
                          {u"report", u"", 1, true},
                          {u"", u"1234", 0, false},
                          {u"", u"1234", 1, true},
                          {u"report", u"1234", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zq::WideToUtf8(c.jobName) + "/" + zq::WideToUtf8(c.password) + "/" + std::to_string(c.typedName));
        package.reset();
        opened.clear();
        ASSERT_TRUE(OpenJob("alice", [&] {
            Set(kJobTypeFid, 1);
            Set(448, 0);
            Set(449, c.typedName);
            // The length comes from the text itself, so an empty name is stored with a length of
            // 0.
            engine->SetStringValue(445, c.jobName, static_cast<DWORD>(std::u16string(c.jobName).size()), nullptr, 0);
            engine->SetStringValue(446, c.password, static_cast<DWORD>(std::u16string(c.password).size()), nullptr, 0);
        }));
        AnswerDialog(6260, IDCANCEL);
        RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 3914), 3));
            EXPECT_EQ(opened, c.opens ? std::vector<WORD>{6260} : std::vector<WORD>{});
            // An opened dialog is cancelled, which brings back type 1. Where none opens, the
            // chosen type 3 stays.
            EXPECT_EQ(Value(kJobTypeFid), c.opens ? 1u : 3u);
        });
    }
}

// Page-order buttons that name several orders stand for the one the model
// allows on the current layout: the sample models keep the orders of the
// 2-up sheet (4 left then right, 5 right then left, 6 top then bottom) on it
// and the other orders off it, and group the 2-up orders by the way they lay
// the pages out. On a 2-up sheet the engine keeps the way of the layout's
// orientation (side by side when upright, 4; one above the other when
// turned, 6) and a button of the other group is greyed. A model that numbers
// its 2-up orders otherwise is followed the same way.
TEST_F(LayoutJobControlsTest, PageOrderButtonsStandForTheOrderTheModelAllowsOnTheLayout)
{
    // The second set is not just shifted: top then bottom is 8 and lies between the other two. A
    // button that relied on 4 to 6, or on the sequence of the numbers, would store a wrong order.
    const struct {
        const char* name;
        int leftRight, rightLeft, topBottom; // the orders of the 2-up sheet
    } numberings[] = {{"the sample's numbers", 4, 5, 6}, {"other numbers", 7, 9, 8}};
    // A marker for the expectation tables that equals none of the orders used here.
    constexpr DWORD kGreyed = 0xFF;
    for (const auto& n : numberings) {
        SCOPED_TRACE(n.name);
        const auto e = [](int eid, const char* more = "") {
            return "<E e=\"" + std::to_string(eid) + "\"" + more + "/>";
        };
        // Each button names one order for ordinary layouts and one for the 2-up sheet: 3924 has 0
        // and left then right, 3925 has 1 and top then bottom, 3926 has 2 and right then left.
        // Order 3 is on no button.
        const std::string buttons = "<CL f=\"21\" CL=\"3924\" T=\"221\"><ON>" + e(0) + e(n.leftRight) +
                                    "</ON></CL><CL f=\"21\" CL=\"3925\" T=\"221\"><ON>" + e(1) + e(n.topBottom) +
                                    "</ON></CL><CL f=\"21\" CL=\"3926\" T=\"221\"><ON>" + e(2) + e(n.rightLeft) +
                                    "</ON></CL>";
        // The two side-by-side orders share group 1, and top then bottom is alone in group 2. This
        // grouping is what tells a button whether its 2-up order suits the layout.
        const std::string orders = "<F f=\"21\" t=\"0\">" + e(0, " D=\"t\"") + e(1) + e(2) + e(3) +
                                   e(n.leftRight, " gi=\"1\"") + e(n.rightLeft, " gi=\"1\"") +
                                   e(n.topBottom, " gi=\"2\"") + "</F>";
        // Each pair excludes a combination. The first loop bars orders 0 to 3 while function 20 is
        // at 1, the 2-up sheet; the second, with the layout inverted, bars the three 2-up orders
        // everywhere else. So exactly one of the two orders on each button is allowed by the rules
        // on a given layout.
        std::string rules = "<p>";
        for (int other : {0, 1, 2, 3})
            rules += "<P><E f=\"20\" e=\"1\"/><E f=\"21\" e=\"" + std::to_string(other) + "\"/></P>";
        for (int twoUp : {n.leftRight, n.rightLeft, n.topBottom})
            rules += "<P><E f=\"20\" e=\"1\" I=\"t\"/><E f=\"21\" e=\"" + std::to_string(twoUp) + "\"/></P>";
        rules += "</p><y><F f=\"20\"/><F f=\"21\"/></y>";
        // With the sample's numbers, the upright 2-up sheet keeps order 4, so the first button
        // stores 4, the third 5, and the second is greyed. Turned, it keeps 6, and just the second
        // button stays usable. On one or four pages the buttons store 0, 1 and 2.
        const struct {
            const char* name;
            DWORD pages, orientation;
            DWORD current;   // the order the engine keeps there
            DWORD orders[3]; // what each button stores, kGreyed where it is greyed
        } layouts[] = {
            {"one page", 0, 1, 0, {0, 1, 2}},
            {"four pages", 3, 2, 1, {0, 1, 2}},
            {"two pages upright",
             1,
             1,
             static_cast<DWORD>(n.leftRight),
             {static_cast<DWORD>(n.leftRight), kGreyed, static_cast<DWORD>(n.rightLeft)}},
            {"two pages turned",
             1,
             2,
             static_cast<DWORD>(n.topBottom),
             {kGreyed, static_cast<DWORD>(n.topBottom), kGreyed}},
        };
        for (const auto& layout : layouts) {
            SCOPED_TRACE(layout.name);
            package.reset();
            // OpenLayout puts its text inside the functions element, where the rules have no
            // place, so the template and the model are written here. The sub manager is added for
            // each package, as OpenLayout does.
            WriteStyle(zq::test::LayoutTemplate(
                kLayoutJobControlsDialog,
                zq::test::DialogNode(kLayoutJobControlsDialog, kLayoutJobControlsControls + buttons) + kMoreDialogs,
                kMessages));
            pendingSubManagers.push_back(std::make_unique<zq::test::LayoutIdsSubManager>());
            ASSERT_TRUE(Open("<f>" + JobModel() + orders + "</f>" + rules));
            // The layout is set before the order, because the rules allow the order just on that
            // layout. The check after it stops the round if the engine did not keep the value.
            Set(20, layout.pages);
            Set(16, layout.orientation);
            Set(21, layout.current);
            ASSERT_EQ(Value(21), layout.current);
            RunWith(kLayoutJobControlsDialog, [&](HWND dialog) {
                for (int i = 0; i < 3; ++i) {
                    HWND button = GetDlgItem(dialog, 3924 + i);
                    const bool usable = layout.orders[i] != kGreyed;
                    EXPECT_EQ(IsWindowEnabled(button) != 0, usable) << i;
                    if (!usable)
                        continue;
                    // The buttons are pressed one after another in the same dialog, so each starts
                    // from the order the previous one stored. On the upright 2-up sheet the third
                    // button has to turn a 4 into a 5 within the same group.
                    ASSERT_TRUE(zq::ui::ClickButton(button)) << i;
                    EXPECT_EQ(Value(21), layout.orders[i]) << i;
                    // After each click exactly one of the three is checked, the one pressed,
                    // whether the stored order is its ordinary or its 2-up one.
                    for (int j = 0; j < 3; ++j)
                        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 3924 + j), BM_GETCHECK, 0, 0) == BST_CHECKED, i == j)
                            << "button " << j << " after " << i;
                }
            });
        }
    }
}
