// The paper source information dialog and the paper mismatch alert, driven
// through the window layer.
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/ui/UiDriver.h"
#include "tests/ui_framework/TestControls.h"
#include "tests/ui_productline/PaperFixture.h"
#include "ui/dialogs/MessageNotShowFlags.h"
#include "ui/framework/controls/Combo.h"
#include "ui/productline/DialogPaperSourceInfo.h"
#include "ui/productline/DialogPaperSourceInfoControls.h"
#include "ui/productline/DialogPaperUnMatchAlert.h"
#include "ui/productline/PaperInfoFactories.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq::test;
using namespace UIProc;

namespace {

// The first test checks the dimension text by itself; the others run real dialogs over the
// fixture's package. A dialog test opens the package, sets the job's paper values, reports what
// the trays hold, registers a script and then calls Run. The script is called with the open
// dialog, looks at or clicks its controls and has to bring the dialog to an end, after which Run
// returns the result. Values taken over by a button are therefore checked after Run. Time stands
// still on a fake clock, so the refresh timer moves only when a test advances it.
constexpr LCID kEnglish = 1033, kGerman = 1031, kJapanese = 1041;

// The buffer starts zeroed, so a control without text gives an empty string. Text beyond 127
// characters is cut off.
std::u16string Text(HWND dialog, int id)
{
    WCHAR buffer[128] = {};
    GetDlgItemTextW(dialog, id, buffer, 128);
    return buffer;
}

// Dispatches what is pending and returns once the queue is empty, without waiting. A script needs
// it because the dialog's own message loop does not run while the script does.
void PaperDialogsPump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

class PaperDialogsTest : public PaperFixture {
protected:
    void SetUp() override
    {
        PaperFixture::SetUp();
        // Done after the base SetUp and before a test calls OpenPaper, so the package is opened
        // with the paper dialogs' rows already in the table.
        RegisterPaperInfoFactories(InkLineFactories());
        zq::SetFakeClock(1'797'242'400'000);
    }
    void TearDown() override
    {
        // The fake clock is process-wide, so it is removed here to keep later tests from running
        // on frozen time.
        zq::SetFakeClock(std::nullopt);
        PaperFixture::TearDown();
    }
    // Blocks until the dialog ends and returns its result. A suppressed alert returns IDCANCEL
    // without any script being called.
    int Run(WORD dialogId) { return manager->RunDialog(nullptr, package.get(), dialogId); }
    // A control that does not exist counts as not visible.
    static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
};

} // namespace

// Sizes are whole numbers in the entry's unit: 2100 tenths of a millimetre read 210.0, and 805
// hundredths of an inch read 8.05. The row with 12345 and 5 covers digit grouping and the leading
// zero, giving 1,234.5 and 0.5. Unit 7 is written as hundredths of an inch.
TEST(PaperDimensionTextTest, NumbersFollowTheLocale)
{
    const struct {
        LCID locale;
        WORD unit, width, length;
        const char16_t* expected;
    } cases[] = {
        {kEnglish, kUnitTenthMm, 2100, 2970, u"(210.0 x 297.0 mm)"},
        {kEnglish, kUnitHundredthInch, 805, 1100, u"(8.05 x 11.00 inch)"},
        {kEnglish, kUnitTenthMm, 12345, 5, u"(1,234.5 x 0.5 mm)"},
        {kGerman, kUnitTenthMm, 2100, 2970, u"(210,0 x 297,0 mm)"},
        {kGerman, kUnitHundredthInch, 805, 1100, u"(8,05 x 11,00 inch)"},
        {kJapanese, kUnitTenthMm, 2100, 2970, u"(210.0 x 297.0 mm)"},
        {kEnglish, 7, 805, 1100, u"(8.05 x 11.00 inch)"},
    };
    for (const auto& c : cases) {
        SReportedPaper entry{1, 1, 256, c.unit, c.width, c.length};
        EXPECT_EQ(std::u16string(c.expected), PaperDimensionText(c.locale, entry)) << c.locale << " " << c.width;
    }
}

TEST_F(PaperDialogsTest, TheInformationDialogShowsTheReportedPaperAndRefreshesOnItsTimer)
{
    ASSERT_TRUE(OpenPaper());
    const WORD unknownMedia = 9;
    // The upper tray is left out on purpose, so its line has to keep the text it came with.
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::Cassette, unknownMedia, Paper::A5, 0, 0, 0}});
    bool ran = false;
    zq::ui::SetDialogScript(kPaperInfoDialog, [&](HWND dialog) {
        ran = true;
        WCHAR caption[64] = {};
        GetWindowTextW(dialog, caption, 64);
        EXPECT_EQ(std::u16string(u"Office"), caption);
        EXPECT_EQ(u"Rear Tray", Text(dialog, 2151)) << "a source's name stands alone";
        EXPECT_EQ(u": Plain Paper", Text(dialog, 2152));
        EXPECT_EQ(u": A4", Text(dialog, 2153));
        EXPECT_EQ(u"Cassette", Text(dialog, 2154));
        EXPECT_EQ(u": -", Text(dialog, 2155)) << "a media with no element";
        EXPECT_EQ(u": A5", Text(dialog, 2156));
        EXPECT_EQ(u"(upper size)", Text(dialog, 2157)) << "a source the printer does not report";

        // The report changes under the open dialog, and the texts must not follow until the timer
        // fires.
        Report({{Tray::Rear, Paper::Photo, Paper::A5, 0, 0, 0}});
        // One millisecond short of the interval nothing may change; the single millisecond added
        // below completes it and triggers the refresh.
        zq::AdvanceFakeClock(kPaperRefreshMs - 1);
        PaperDialogsPump();
        EXPECT_EQ(u": Plain Paper", Text(dialog, 2152));
        zq::AdvanceFakeClock(1);
        PaperDialogsPump();
        EXPECT_EQ(u": Photo Paper", Text(dialog, 2152)) << "timer 201 refreshed the texts";
        EXPECT_EQ(u": A5", Text(dialog, 2153));

        Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}});
        zq::AdvanceFakeClock(kPaperRefreshMs);
        PaperDialogsPump();
        EXPECT_EQ(u": Plain Paper", Text(dialog, 2152)) << "the timer is armed again after each tick";
        EndDialog(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, Run(kPaperInfoDialog));
    // The expectations sit inside the script, so the test must also prove that the script was
    // called.
    EXPECT_TRUE(ran);
}

TEST_F(PaperDialogsTest, TheAlertEndsWithItsButtonsResults)
{
    ASSERT_TRUE(OpenPaper());
    // A5 differs from the A4 in the rear tray, so a button that took over the tray's paper would
    // show up in the job size checked below.
    Set(PaperFunction::JobSize, Paper::A5);
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}});
    const struct {
        int button;
        int result;
    } cases[] = {{2164, static_cast<int>(kAlertShowPaperInfo)}, {2167, static_cast<int>(kAlertClosed)}};
    for (const auto& c : cases) {
        // The script does not end the dialog itself; the clicked button has to do that with its
        // own result.
        zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) { zq::ui::ClickButton(GetDlgItem(dialog, c.button)); });
        EXPECT_EQ(c.result, Run(kPaperAlert)) << c.button;
        EXPECT_EQ(Paper::A5, Value(PaperFunction::JobSize));
    }
}

TEST_F(PaperDialogsTest, ASetPaperButtonTakesItsTraysPaperOver)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::SizeTarget, 1);
    Set(PaperFunction::JobSize, Paper::A5);
    Set(PaperFunction::Media, Paper::Photo);
    // Button 2166 belongs to the cassette, so the job size should go from A5 to Letter. The media
    // is Photo before and after, which leaves the size as the value that shows the change.
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::Cassette, Paper::Photo, Paper::Letter, 0, 0, 0}});
    zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) { zq::ui::ClickButton(GetDlgItem(dialog, 2166)); });
    EXPECT_EQ(IDOK, Run(kPaperAlert));
    EXPECT_EQ(Paper::Letter, Value(PaperFunction::JobSize));
    EXPECT_EQ(Paper::Photo, Value(PaperFunction::Media));
}

TEST_F(PaperDialogsTest, TheSourceComboTakesTheSelectedSourcesPaperOverAtOK)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::Source, Tray::Auto);
    Set(PaperFunction::SizeTarget, 1);
    Set(PaperFunction::JobSize, Paper::Letter);
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::Cassette, Paper::Photo, Paper::A5, 0, 0, 0}});
    zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 2163);
        // An automatic source lists every reported source, in element order.
        ASSERT_EQ(2, SendMessageW(combo, CB_GETCOUNT, 0, 0));
        // The item data carries the source's id, which is how an entry is matched to its tray
        // whatever its text says.
        EXPECT_EQ(Tray::Rear, static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, 0, 0)));
        EXPECT_EQ(Tray::Cassette, static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, 1, 0)));
        EXPECT_EQ(0, SendMessageW(combo, CB_GETCURSEL, 0, 0));
        // Picks the cassette in place of the preselected rear tray. The values are checked only
        // after OK, and they must be the cassette's Photo and A5.
        zq::ui::SelectComboItem(combo, 1);
        zq::ui::ClickButton(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(IDOK, Run(kPaperAlert));
    EXPECT_EQ(Paper::A5, Value(PaperFunction::JobSize));
    EXPECT_EQ(Paper::Photo, Value(PaperFunction::Media));
}

TEST_F(PaperDialogsTest, TheComboOfTheCurrentSourceHoldsThatSourceOnlyAndNothingWithoutAMismatch)
{
    ASSERT_TRUE(OpenPaper());
    // With a fixed source the combo offers that tray alone, although the rear tray is reported as
    // well.
    Set(PaperFunction::Source, Tray::Cassette);
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::Cassette, Paper::Photo, Paper::A4, 0, 0, 0}});
    zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 2163);
        ASSERT_EQ(1, SendMessageW(combo, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(Tray::Cassette, static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, 0, 0)));
        EndDialog(dialog, IDCANCEL);
    });
    Run(kPaperAlert);
    // Only the media changes between the two runs. Photo is what the cassette reports, so the
    // mismatch is gone and the combo stays empty.
    Set(PaperFunction::Media, Paper::Photo);
    zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) {
        EXPECT_EQ(0, SendMessageW(GetDlgItem(dialog, 2163), CB_GETCOUNT, 0, 0)) << "the paper matches";
        EndDialog(dialog, IDCANCEL);
    });
    Run(kPaperAlert);
}

TEST_F(PaperDialogsTest, TheAlertIsNeverShownWhenSuppressedOrWithoutItsValueName)
{
    ASSERT_TRUE(OpenPaper());
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}});
    int shown = 0;
    zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) {
        ++shown;
        EndDialog(dialog, kAlertClosed);
    });
    // No flag has been written yet, so this run shows the alert and counts as the first of the two
    // expected.
    EXPECT_EQ(static_cast<int>(kAlertClosed), Run(kPaperAlert));
    ASSERT_TRUE(WriteMessageNotShowFlag(kPaperDriver, kPaperAlertMid, 0));
    EXPECT_EQ(static_cast<int>(kAlertClosed), Run(kPaperAlert)) << "a value other than 1 shows it";
    ASSERT_TRUE(WriteMessageNotShowFlag(kPaperDriver, kPaperAlertMid, 1));
    // IDCANCEL cannot come from the script, which ends with kAlertClosed, so the result itself
    // shows that the alert did not open.
    EXPECT_EQ(IDCANCEL, Run(kPaperAlert));
    EXPECT_EQ(2, shown);
}

TEST_F(PaperDialogsTest, AnAlertNodeWithoutItsValueNameIsNeverShown)
{
    // Differs from the other tests in the two zeros, which leave the alert's node without its
    // value name. No flag is written here, so the missing name alone keeps the alert away.
    ASSERT_TRUE(OpenPaper(DefaultTrayFlags(), 0, 0));
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}});
    bool shown = false;
    zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) {
        shown = true;
        EndDialog(dialog, IDOK);
    });
    EXPECT_EQ(IDCANCEL, Run(kPaperAlert));
    EXPECT_FALSE(shown);
}

TEST_F(PaperDialogsTest, TwoTraysWithTheSamePaperHideTheSetButtonsOfTraysWithoutTheirOwnPaper)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::JobSize, Paper::A5);
    // Runs the alert once for a source and a set of trays. Buttons 2165, 2166 and 2168 are hidden
    // or shown together, while 2158 has to stay visible in every run.
    const auto runWith = [&](DWORD source, std::vector<ReportedTray> trays, bool hidden) {
        Set(PaperFunction::Source, source);
        Report(trays);
        zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) {
            EXPECT_EQ(!hidden, Visible(dialog, 2165)) << source;
            EXPECT_EQ(!hidden, Visible(dialog, 2166)) << source;
            EXPECT_TRUE(Visible(dialog, 2158)) << "the upper tray has its own paper";
            EXPECT_EQ(!hidden, Visible(dialog, 2168)) << "the rear button: another tray holds its paper";
            EndDialog(dialog, IDCANCEL);
        });
        Run(kPaperAlert);
    };
    const std::vector<ReportedTray> same = {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0},
                                            {Tray::Cassette, Paper::Plain, Paper::A4, 0, 0, 0}};
    // Hiding takes both conditions: an automatic source and two trays with the same paper. The
    // next two calls drop one condition each, first by choosing the rear tray, then by giving the
    // cassette Photo instead of Plain at the same size.
    runWith(Tray::Auto, same, true);
    runWith(Tray::Rear, same, false);
    runWith(Tray::Auto,
            {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::Cassette, Paper::Photo, Paper::A4, 0, 0, 0}},
            false);
}

// The buttons read the status and the sources' flags once, when the alert
// opens; the source the user selects meanwhile still counts at each refresh.
TEST_F(PaperDialogsTest, TheSetPaperButtonsFollowTheSourceSelectedWhileTheAlertIsOpen)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::JobSize, Paper::A5);
    Set(PaperFunction::Source, Tray::Auto);
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::Cassette, Paper::Plain, Paper::A4, 0, 0, 0}});
    bool ran = false;
    zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) {
        ran = true;
        EXPECT_FALSE(Visible(dialog, 2165));
        EXPECT_FALSE(Visible(dialog, 2168));
        // A report that changes now is not what the buttons go by.
        Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::Cassette, Paper::Photo, Paper::A5, 0, 0, 0}});
        // The trays now differ, so buttons that read the report again would appear at this
        // refresh. That they stay hidden shows the earlier status is still in use.
        DialogOf(dialog)->RefreshControls(nullptr);
        EXPECT_FALSE(Visible(dialog, 2165)) << "the status read at the alert's opening holds";
        // The source, unlike the report, is looked up at each refresh, so this change alone brings
        // the buttons back.
        Set(PaperFunction::Source, Tray::Rear);
        DialogOf(dialog)->RefreshControls(nullptr);
        EXPECT_TRUE(Visible(dialog, 2165)) << "a tray chosen by the user shows the buttons again";
        EXPECT_TRUE(Visible(dialog, 2166));
        EXPECT_TRUE(Visible(dialog, 2168));
        EndDialog(dialog, IDCANCEL);
    });
    Run(kPaperAlert);
    EXPECT_TRUE(ran);
}

TEST_F(PaperDialogsTest, ThePriorityNotesFollowWhichTraysHoldTheSamePaper)
{
    auto flags = DefaultTrayFlags();
    // The flags have to be passed to OpenPaper, so the rear tray gets its automatic choice before
    // the package is opened.
    flags[Tray::Rear] = SourceFlag::Checked | SourceFlag::ReportsPaper | SourceFlag::AutoFromTrays;
    ASSERT_TRUE(OpenPaper(flags));
    Set(PaperFunction::JobSize, Paper::A5);
    // bothShown is the expected state of note 2169 and cassetteShown that of note 2159. Trays
    // count as alike only when media and size both agree: in the last case the upper tray and the
    // cassette both hold Photo, but A4 against A5, so neither note appears.
    const struct {
        const char* name;
        std::vector<ReportedTray> trays;
        bool bothShown;
        bool cassetteShown;
    } cases[] = {
        {"first choice and own-paper tray alike",
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0},
          {Tray::Upper, Paper::Plain, Paper::A4, 0, 0, 0},
          {Tray::Cassette, Paper::Photo, Paper::A4, 0, 0, 0}},
         true,
         false},
        {"only the plain tray alike",
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0},
          {Tray::Upper, Paper::Photo, Paper::A4, 0, 0, 0},
          {Tray::Cassette, Paper::Plain, Paper::A4, 0, 0, 0}},
         false,
         true},
        {"nothing alike",
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0},
          {Tray::Upper, Paper::Photo, Paper::A4, 0, 0, 0},
          {Tray::Cassette, Paper::Photo, Paper::A5, 0, 0, 0}},
         false,
         false},
    };
    // The package stays open across the cases; each pass replaces the report and the script, and
    // the newly opened alert reads the new status.
    for (const auto& c : cases) {
        Report(c.trays);
        zq::ui::SetDialogScript(kPaperAlert, [&](HWND dialog) {
            EXPECT_EQ(c.bothShown, Visible(dialog, 2169)) << c.name;
            EXPECT_EQ(c.cassetteShown, Visible(dialog, 2159)) << c.name;
            EndDialog(dialog, IDCANCEL);
        });
        Run(kPaperAlert);
    }
}
