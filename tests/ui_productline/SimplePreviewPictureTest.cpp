// The ink line's simple-preview list in a dialog: the ink table makes it,
// the lines are drawn and the sheet stands on the picture's line inside the
// band the list leaves for it, with the tray beside it when the model shows
// one.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Module.h"
#include "platform/gdi/WinGdi.h"
#include "tests/ui_pages/PaintedCanvas.h"
#include "tests/ui_productline/InkControlsFixture.h"
#include "ui/framework/DialogCommon.h"
#include "ui/pages/CurrentSettingsPicture.h"
#include "ui/pages/PreviewDrawing.h"
#include "ui/productline/CurrentSimplePreviewPictureCIJP.h"

using namespace zq::test;

namespace {

// Runs a dialog holding the simple-preview list, paints the list on a canvas and judges it by the
// colours found there. OpenList has to come first: it writes the dialog, opens an ink model and
// registers the control factories. PaintList then runs the dialog, finds the list in it and hands
// the list, its pixels and the device context to the test's check. The expected rows come from
// UIProc's own line functions, so the tests follow the font height instead of fixed coordinates.
constexpr WORD kListDialog = 36500;
constexpr DWORD kSimplePreviewPictureList = 36510;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSheetBlue = RGB(0, 0, 255);
constexpr COLORREF kTrayGreen = RGB(0, 160, 0);
constexpr SIZE kSheetBitmap{20, 28};

class SimplePreviewPictureTest : public ProductLineFixture {
protected:
    // The ink model with a sheet and orientation, the UI information items
    // and the list in a dialog of its own.
    bool OpenList(const std::string& uiItems)
    {
        WriteStyle(InkTemplate(kListDialog, "<CL CL=\"36510\" T=\"454\"/>"));
        // Both inserts go directly behind an opening tag, ahead of what the sections already hold.
        // The tags have to be there: with npos as the position, replace throws std::out_of_range.
        std::string sections = ProductLineSections(1);
        sections.replace(sections.find("<u>"), 3, "<u>" + uiItems);
        sections.replace(sections.find("<f>"), 3,
                         "<f><F f=\"9\" t=\"0\"><E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\"/></F>"
                         "<F f=\"16\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>");
        if (!OpenLineSections(sections))
            return false;
        overlay->strings[3770] = u"Paper and Quality";
        // Has to be done before the dialog runs, because PaintList casts the control the dialog
        // made to the list class these factories supply.
        UIProc::RegisterInkControlFactories(UIProc::InkLineFactories());
        return true;
    }
    // Runs the dialog and paints the list while it is open.
    void PaintList(const std::function<void(UIProc::CCurrentSimplePreviewPictureCIJP&, const Painted&, HDC)>& check)
    {
        // Set first thing in the script, so a failed ASSERT further down, which returns from the
        // lambda only, is not also reported as a dialog that was not shown.
        bool ran = false;
        zq::ui::SetDialogScript(kListDialog, [&](HWND dialog) {
            ran = true;
            UIProc::CDialogCommon* object = DialogOf(dialog);
            auto* list = object ? dynamic_cast<UIProc::CCurrentSimplePreviewPictureCIJP*>(
                                      object->FindControl(kSimplePreviewPictureList))
                                : nullptr;
            ASSERT_NE(list, nullptr) << "the ink table makes the simple-preview list";
            PaintedCanvas canvas(list->ClientRect(), kWhite);
            ASSERT_TRUE(canvas.Paint([&](HDC dc) { return list->Paint(dc); }));
            // The check runs while the dialog and the canvas are alive; the references and the
            // device context it gets end with this script. A test that needs the pixels later
            // copies them.
            check(*list, canvas.Pixels(), canvas.dc());
            EndDialog(dialog, IDCANCEL);
        });
        manager->RunDialog(nullptr, package.get(), kListDialog);
        EXPECT_TRUE(ran) << "the dialog was not shown";
    }
    // The top of a line of the list, as painted (one pixel in).
    LONG LineTop(HDC dc, const RECT& client, int number)
    {
        IUIResource* resources = data->GetUIResource();
        const LONG height = resources ? UIProc::CurrentSettingsLineHeight(dc, *resources) : 0;
        return 1 + UIProc::CurrentSettingsLineTop(client, number, height);
    }
    // Gives the number stored in the first picture line, not its index in the vector, and -1 when
    // there is none. The caller's ASSERT_GT(picture, 1) turns down both -1 and a picture with no
    // heading line above it.
    static int PictureLine(const std::vector<UIProc::SCurrentSettingsLine>& lines)
    {
        for (const auto& line : lines)
            if (line.kind == UIProc::CurrentSettingsLineKind::Picture)
                return line.number;
        return -1;
    }
};

} // namespace

TEST_F(SimplePreviewPictureTest, TheSheetStandsOnThePicturesLineInsideItsBandCentredAndEnlarged)
{
    ASSERT_TRUE(OpenList(""));
    PaintList([&](UIProc::CCurrentSimplePreviewPictureCIJP& list, const Painted& p, HDC dc) {
        const auto lines = list.CurrentPreviewLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().label, u"Paper and Quality") << "the ink line's first label";
        const int picture = PictureLine(lines);
        ASSERT_GT(picture, 1);
        const RECT client{0, 0, p.width, p.height};
        const LONG top = LineTop(dc, client, picture), below = LineTop(dc, client, picture + 7);
        const RECT sheet = Painted::Shifted(list.LastSheetRect());
        ASSERT_GT(sheet.right, sheet.left) << "the sheet is drawn";
        EXPECT_EQ(sheet.top, top) << "on the picture's line";
        EXPECT_LE(sheet.bottom, below) << "above the heading under the picture";
        EXPECT_GT(sheet.bottom - sheet.top, kSheetBitmap.cy) << "enlarged to the band";
        // The extra 1 is the one-pixel shift of the painted list, and the tolerance takes up the
        // integer halving: a width of 200 accepts centres from 100 to 102.
        EXPECT_NEAR((sheet.left + sheet.right) / 2, p.width / 2 + 1, 1) << "centred without a tray";
        EXPECT_TRUE(p.HasIn(kSheetBlue, sheet.top, sheet.bottom, sheet.left, sheet.right));
        // Only the sheet's own rows are searched, since headings are blue too.
        EXPECT_FALSE(p.HasIn(kSheetBlue, sheet.top, sheet.bottom, 0, sheet.left)) << "nothing beside the sheet";
        EXPECT_FALSE(p.HasIn(kTrayGreen, 0, p.height)) << "no tray";
        // The first heading is drawn above, in blue.
        EXPECT_TRUE(p.HasIn(kSheetBlue, LineTop(dc, client, 1), LineTop(dc, client, 2)));
    });
}

TEST_F(SimplePreviewPictureTest, AShownTrayStandsBesideTheSheetOnTheSameLine)
{
    ASSERT_TRUE(OpenList("<J i=\"513\"/>"));
    PaintList([&](UIProc::CCurrentSimplePreviewPictureCIJP& list, const Painted& p, HDC) {
        const RECT sheet = Painted::Shifted(list.LastSheetRect());
        ASSERT_GT(sheet.right, sheet.left);
        EXPECT_LT((sheet.left + sheet.right) / 2, p.width / 2) << "the sheet moves into the left part";
        EXPECT_TRUE(p.HasIn(kTrayGreen, sheet.top, p.height, sheet.right, p.width)) << "the tray right of it";
        EXPECT_FALSE(p.HasIn(kTrayGreen, 0, sheet.top)) << "not above the picture's line";
    });
}

TEST_F(SimplePreviewPictureTest, WithoutTheImageLibraryTheListLooksTheSame)
{
    ASSERT_TRUE(OpenList("<J i=\"513\"/>"));
    Painted first;
    PaintList([&](UIProc::CCurrentSimplePreviewPictureCIJP&, const Painted& p, HDC) { first = p; });
    zq::SetMissingSystemLibrary(u"msimg32.dll");
    Painted second;
    PaintList([&](UIProc::CCurrentSimplePreviewPictureCIJP&, const Painted& p, HDC) { second = p; });
    // Stands before the assertions because a failed ASSERT returns from the test and would skip
    // it.
    zq::SetMissingSystemLibrary(u"");
    // Two empty pixel vectors would compare equal and prove nothing.
    ASSERT_FALSE(first.pixels.empty());
    EXPECT_EQ(first.pixels, second.pixels);
}
