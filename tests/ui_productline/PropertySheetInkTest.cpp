// The ink page's paper check when the settings are applied.
#include "ui/productline/PropertySheetInk.h"
#include "platform/ui/UiDriver.h"
#include "tests/ui_productline/PaperFixture.h"
#include "ui/dialogs/MessageNotShowFlags.h"
#include "ui/productline/DialogPaperUnMatchAlert.h"
#include "ui/productline/PaperInfoFactories.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zq::test;
using namespace UIProc;

namespace {

constexpr WORD kPageId = 600;

// Each test opens the paper package first, then sets the job and the tray report, scripts the
// dialogs and calls Apply. The two counters tell an apply that passed without asking from one that
// the alert's answer let through.
class PropertySheetInkTest : public PaperFixture {
protected:
    void SetUp() override
    {
        PaperFixture::SetUp();
        RegisterPaperInfoFactories(InkLineFactories());
    }
    // A job asking for A5 plain while the only tray reports A4 plain.
    void MismatchedJob()
    {
        Set(PaperFunction::JobSize, Paper::A5);
        Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}});
    }
    // The alert answers with the script's result; the shows are counted.
    void AlertAnswers(INT_PTR result)
    {
        // The result is captured by value, so a later call replaces the answer, while the counters
        // keep running through the whole test.
        zq::ui::SetDialogScript(kPaperAlert, [this, result](HWND dialog) {
            ++alerts;
            EndDialog(dialog, result);
        });
        zq::ui::SetDialogScript(kPaperInfoDialog, [this](HWND dialog) {
            ++infos;
            EndDialog(dialog, IDOK);
        });
    }
    // Applies a fresh page of the package; whether the apply went through.
    bool Apply()
    {
        // The page lives for one apply only, so anything a second Apply remembers must be held
        // outside it, as the manager's pending check is.
        CPropertySheetInk page(nullptr, nullptr, kPageId, package.get());
        page.OnApply(nullptr);
        return page.IsApplied() != 0;
    }

    int alerts = 0;
    int infos = 0;
};

} // namespace

TEST_F(PropertySheetInkTest, TheInkPageTableMakesTheCheckingPage)
{
    ASSERT_TRUE(OpenPaper());
    CProductLineFactories& ink = InkLineFactories();
    const auto page = ink.MakePage(data, nullptr, nullptr, kPageId, package.get());
    EXPECT_NE(nullptr, dynamic_cast<CPropertySheetInk*>(page.get())) << "a page node of type 301";
    EXPECT_EQ(nullptr, ink.MakePage(data, nullptr, nullptr, 610, package.get())) << "a dialog, not a page node";
}

TEST_F(PropertySheetInkTest, AnAnswerOfOneAppliesAndStopsCheckingWhileTheSheetIsOpen)
{
    ASSERT_TRUE(OpenPaper());
    MismatchedJob();
    AlertAnswers(IDOK);
    EXPECT_TRUE(Apply());
    EXPECT_EQ(1, alerts);
    EXPECT_EQ(0u, manager->IsPaperSourceCheckPending());
    // The job is still A5 against A4 here; only the cleared pending check keeps the count at 1.
    EXPECT_TRUE(Apply());
    EXPECT_EQ(1, alerts) << "confirmed once, never asked again";
}

TEST_F(PropertySheetInkTest, TheAlertsOtherAnswersRefuseTheApply)
{
    ASSERT_TRUE(OpenPaper());
    MismatchedJob();
    AlertAnswers(kAlertShowPaperInfo);
    EXPECT_FALSE(Apply());
    EXPECT_EQ(1, alerts);
    EXPECT_EQ(1, infos) << "100 opens the paper source information";
    // The counts are not reset: this answer takes alerts from 1 to 2 and leaves infos at 1.
    AlertAnswers(kAlertClosed);
    EXPECT_FALSE(Apply());
    EXPECT_EQ(2, alerts);
    EXPECT_EQ(1, infos) << "101 refuses without it";
    EXPECT_EQ(1u, manager->IsPaperSourceCheckPending()) << "the next apply checks again";
}

TEST_F(PropertySheetInkTest, MatchingPaperOrAnAlertNotShownAppliesAtOnce)
{
    ASSERT_TRUE(OpenPaper());
    // No job size is set first, so the job keeps the paper it opened with, and that has to match
    // A4 plain.
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}});
    // A refusing answer is scripted so that an unexpected alert would fail the apply as well as
    // raise the count.
    AlertAnswers(kAlertClosed);
    EXPECT_TRUE(Apply()) << "the paper matches";
    MismatchedJob();
    // The job is now A5 against A4, so the stored flag alone has to hold the alert back.
    ASSERT_TRUE(WriteMessageNotShowFlag(kPaperDriver, kPaperAlertMid, 1));
    EXPECT_TRUE(Apply()) << "the user asked not to see the alert again";
    EXPECT_EQ(0, alerts);
}

TEST_F(PropertySheetInkTest, ASheetWithoutTheRightToChangeSettingsNeverChecks)
{
    // With a mismatched job and a refusing alert scripted below, the apply can succeed with no
    // alerts only if the check is skipped.
    mayChange = 0;
    ASSERT_TRUE(OpenPaper());
    MismatchedJob();
    AlertAnswers(kAlertClosed);
    EXPECT_TRUE(Apply());
    EXPECT_EQ(0, alerts);
}
