// The stamp page of each sample printer's printing preferences: the preview
// beside the stamp list shows the stamp chosen in the list, on the page as
// in the stamp dialog, and still does after the stamp dialog opened from the
// page has closed (both previews draw the one stamp image of the slot).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "settings/UICore.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_dialogs/StampPreviewPixels.h"
#include "tests/ui_productline/SampleSheetsTest.h"
#include "ui/dialogs/StampMarkPicture.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/PropertySheetsManagerUniv.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PageFactories.h"
#include "ui/productline/ProductLineFactories.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// The stamp page's list, preview and the button that opens the stamp dialog.
constexpr int kSampleStampPageList = 1101, kPreview = 1102, kEditStamp = 1103;

UIProc::CPropertySheetsManagerCommon* SampleStampPageG_sheets = nullptr;

LONG SampleStampPageSheetFunction(PPROPSHEETUI_INFO info, LPARAM)
{
    if (info->Reason != PROPSHEETUI_REASON_INIT)
        return 1;
    return SampleStampPageG_sheets->CreatePages(info->hComPropSheet, info->pfnComPropSheet) ? 1 : -1;
}

UIProc::CDialogCommon* SampleStampPageDialogOf(HWND window)
{
    return window ? static_cast<UIProc::CDialogCommon*>(GetPropW(window, UIProc::kDialogObjectProperty)) : nullptr;
}

class SampleStampPageTest : public SampleSheetsTest {
protected:
    void TearDown() override
    {
        SampleStampPageG_sheets = nullptr;
        SampleSheetsTest::TearDown();
    }

    // The ink of the stamp inside the preview's printable part, as the page
    // is drawn; -1 when the preview has no paper laid out or the page cannot
    // be drawn.
    static int StampInkOnThePage(HWND page)
    {
        auto* picture = dynamic_cast<UIProc::CStampMarkPicture*>(SampleStampPageDialogOf(page)->FindControl(kPreview));
        zq::PixelBuffer image;
        if (!picture || !picture->Layout().valid || !zq::ui::RenderWindow(page, image))
            return -1;
        POINT origin{0, 0};
        MapWindowPoints(GetDlgItem(page, kPreview), page, &origin, 1);
        const RECT& p = picture->Layout().printable;
        const RECT printable{p.left + origin.x, p.top + origin.y, p.right + origin.x, p.bottom + origin.y};
        return StampInk(image, printable).count;
    }
};

} // namespace

TEST_F(SampleStampPageTest, ThePreviewShowsTheChosenStampAlsoAfterTheStampDialogClosed)
{
    const struct {
        int code;
        DriverLine printer;
        const char16_t* name;
        WORD page, dialog;
        DWORD text;
    } lines[] = {{1, DriverLine::Ink, kInkPrinterName, 102, 300, 41},
                 {2, DriverLine::Page, kPagePrinterName, 104, 302, 412}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.page);
        auto sheets = std::make_unique<UIProc::CPropertySheetsManagerUniv>();
        sheets->SetProductLine(line.code);
        ASSERT_EQ(sheets->Initialize(driver.Printer(line.printer), line.name, 1, UIProc::CallerKind::DocumentSheets),
                  1);
        SampleStampPageG_sheets = sheets.get();
        // The stamp's text, which the page line's model leaves empty.
        UICore::CUICore* engine = sheets->GetPackage()->GetDataManager()->GetUICore();
        ASSERT_NE(engine, nullptr);
        const std::u16string text = u"HELLO";
        ASSERT_GE(engine->SetStringValue(line.text, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0), 0);
        bool shown = false;
        zq::ui::QueuePropertySheetScript([&](HWND sheet) {
            const auto& pages = sheets->Pages();
            for (std::size_t i = 0; i < pages.size(); ++i) {
                if (pages[i]->GetDialogId() == line.page)
                    SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
            }
            const auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            ASSERT_NE(SampleStampPageDialogOf(page), nullptr);
            ASSERT_EQ(SampleStampPageDialogOf(page)->GetDialogId(), line.page);
            shown = true;

            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(page, kSampleStampPageList), 0));
            EXPECT_EQ(StampInkOnThePage(page), 0) << "no stamp chosen: a blank paper";

            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(page, kSampleStampPageList), 1));
            const int ink = StampInkOnThePage(page);
            EXPECT_GT(ink, 0) << "the chosen stamp is previewed on the page";

            bool opened = false;
            zq::ui::SetDialogScript(line.dialog, [&](HWND dialog) {
                opened = true;
                EndDialog(dialog, IDCANCEL);
            });
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, kEditStamp)));
            EXPECT_TRUE(opened) << "the stamp dialog opens from the page";
            EXPECT_EQ(StampInkOnThePage(page), ink) << "the page's preview is drawn as before the dialog";
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        DWORD result = 0;
        EXPECT_EQ(CommonPropertySheetUIW(nullptr, SampleStampPageSheetFunction, 0, &result), CPSUI_CANCEL);
        EXPECT_TRUE(shown);
        SampleStampPageG_sheets = nullptr;
        zq::ui::ClearScripts();
    }
}
