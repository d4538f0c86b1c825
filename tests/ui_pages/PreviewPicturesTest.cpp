// The preview pictures in a dialog: what the simple, sheet and all-overlay
// pictures draw from the sample bitmaps, where, at which scale, and that the
// masked copy used without the image library draws the same pixels.
#include "ui/pages/PreviewPictures.h"
#include "platform/Module.h"
#include "platform/gdi/WinGdi.h"
#include "tests/ui_pages/LayoutControlsFixture.h"
#include "tests/ui_pages/PaintedCanvas.h"
#include "ui/pages/PreviewDrawing.h"

#include <array>
#include <vector>

namespace {

using zq::test::ListFunction;

constexpr WORD kPreviewPicturesDialog = 1710;
constexpr DWORD kSimple = 1711, kCollate = 1712, kEx = 1713, kSheet = 1714, kTray = 1715, kMachine = 1716;
// The size of the sample sheet bitmap; the expected positions and scales below are worked out from
// it.
constexpr SIZE kSheetBitmap{20, 28};
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The all-overlay picture's own background. Its surface is filled with the same colour before
// painting, so the border the picture leaves alone does not widen the measured box.
constexpr COLORREF kExBackground = RGB(200, 220, 240);
constexpr COLORREF kTrayGreen = RGB(0, 160, 0);

// The image table of both product lines.
UIProc::PreviewImageTable Table()
{
    UIProc::PreviewImageTable t{};
    std::size_t at = 0;
    // Values land in call order, so the order of the loops below fixes the entry numbers that the
    // image rules look up.
    const auto put = [&](int v) { t[at++] = static_cast<WORD>(v); };
    for (int v : {31000, 1, 2, 3, 4, 5, 6})
        put(v);
    for (int v = 32; v <= 47; ++v)
        put(v);
    for (int v : {7, 8, 9, 10, 11, 12, 20, 100})
        put(v);
    for (int v : {0, 28, 29, 44, 45, 46, 47, 2, 36, 37, 60, 61, 62, 63, 1, 32, 33, 52, 53, 54, 55,
                  3, 26, 27, 40, 41, 42, 43, 5, 34, 35, 56, 57, 58, 59, 4, 30, 31, 48, 49, 50, 51})
        put(31200 + v);
    for (int v : {31206, 31207, 4028, 4030, 4029, 4031, 4033, 4032})
        put(v);
    for (int v : {13, 20, 18, 25, 16, 23, 12, 19, 17, 24, 15, 22, 14, 21})
        put(31200 + v);
    for (int v : {31238, 31239, 3500, 1, 2, 3, 4, 10, 20, 30, 3540, 3580, 3620, 3630, 4641, 4642, 3645, 4644})
        put(v);
    return t;
}

// Supplies the id tables the pictures read. A getter copies no more than the record holds, so a
// short record is cut off and the rest of a longer one is left as it was.
class PreviewSubManager : public zq::test::TestSubManager {
public:
    PreviewSubManager() : TestSubManager(1, &kActive) {}
    void GetPreviewLayoutTable(UIProc::IdRecord r) override
    {
        const auto t = Table();
        std::copy_n(t.begin(), std::min(t.size(), r.size()), r.begin());
    }
    void GetPageOrderIconIds(UIProc::IdRecord r) override
    {
        const WORD ids[] = {3203, 3205, 3202, 3204, 3209, 3211, 3208, 3210};
        std::copy_n(ids, std::min<std::size_t>(8, r.size()), r.begin());
    }
    void GetFinishingPreviewIds(UIProc::IdRecord r) override
    {
        const WORD ids[] = {57451, 57452, 33, 4643, 4642};
        std::copy_n(ids, std::min<std::size_t>(5, r.size()), r.begin());
    }

private:
    // Static because its address goes to the base constructor, which runs before any non-static
    // member of this class exists.
    static constexpr bool kActive = true;
};

constexpr char kPreviewPicturesControls[] = R"(
<CL CL="1711" T="331"/>
<CL CL="1712" T="367"/>
<CL CL="1713" T="449"/>
<CL CL="1714" T="452"/>
<CL CL="1715" T="451"/>
<CL CL="1716" T="493"/>)";

// A colour printer, portrait paper, N-up off; zoom on when asked.
std::string Functions(int zoom = 0)
{
    // The zoom value becomes the last argument of function 34's list; 0 leaves the zoom mark off.
    return "<F f=\"9\" t=\"0\"><E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\"/></F>" + ListFunction(6, {1, 2}, 2) +
           ListFunction(16, {1, 2}) + ListFunction(20, {0, 1, 2}) + ListFunction(34, {0, 1, 2}, zoom);
}

// The pixels a picture painted into a surface of its client size.
using zq::test::Painted;

// The surface starts in the fill colour; the picture leaves its outermost
// pixels alone.
Painted Paint(UIProc::CPreviewPicture* picture, COLORREF fill)
{
    // The null check in PaintAll does not stop the test, so an empty result keeps one entry per id
    // and lets the other pictures still be painted.
    if (!picture)
        return Painted{};
    zq::test::PaintedCanvas canvas(picture->ClientRect(), fill);
    EXPECT_TRUE(canvas.Paint([&](HDC dc) { return picture->Paint(dc); }));
    return canvas.Pixels();
}

// A test calls OpenPreview once and then PaintAll or Scale, which run the dialog anew on each
// call. The controls are reached from inside the dialog script, and just pixels or a number are
// handed out.
class PreviewPicturesTest : public zq::test::LayoutControlsFixture {
protected:
    bool OpenPreview(const std::string& uiItems, const std::string& functions = Functions())
    {
        WriteStyle(zq::test::LayoutTemplate(
            kPreviewPicturesDialog, zq::test::DialogNode(kPreviewPicturesDialog, kPreviewPicturesControls), ""));
        // The manager and the style are both in place before Open, which builds the package from
        // them.
        pendingSubManagers.push_back(std::make_unique<PreviewSubManager>());
        return Open("<i><u><J i=\"611\"/>" + uiItems + "</u></i><f>" + functions + "</f>");
    }
    // The pixels of the pictures of the ids, painted while the dialog runs.
    std::vector<Painted> PaintAll(std::initializer_list<DWORD> ids, COLORREF fill = kWhite)
    {
        std::vector<Painted> out;
        RunWith(kPreviewPicturesDialog, [&](HWND dialog) {
            for (DWORD id : ids) {
                auto* picture = ControlOf<UIProc::CPreviewPicture>(dialog, id);
                EXPECT_NE(picture, nullptr) << id;
                out.push_back(Paint(picture, fill));
            }
        });
        return out;
    }
    // Works out the expected scale from the control's real client area, so the tests do not depend
    // on fixed control sizes.
    double Scale(DWORD id, double factor)
    {
        double s = 0;
        RunWith(kPreviewPicturesDialog, [&](HWND dialog) {
            auto* picture = ControlOf<UIProc::CPreviewPicture>(dialog, id);
            // ASSERT leaves the lambda, not Scale, so a missing control returns 0.
            ASSERT_NE(picture, nullptr);
            s = UIProc::PreviewScale(picture->ClientRect(), kSheetBitmap.cx, kSheetBitmap.cy, factor);
        });
        return s;
    }
};

TEST_F(PreviewPicturesTest, WithoutTheTrayEntryTheSimplePreviewShowsTheSheetAloneCentred)
{
    ASSERT_TRUE(OpenPreview(""));
    const Painted p = PaintAll({kSimple})[0];
    // Centring means something only if the picture is wider than the sheet.
    ASSERT_GT(p.width, kSheetBitmap.cx);
    const RECT box = p.Box(kWhite);
    // The memory bitmap lands one pixel in from the control's corner.
    const LONG left = 1 + (p.width - kSheetBitmap.cx) / 2, top = 1 + (p.height - kSheetBitmap.cy) / 2;
    EXPECT_EQ(box.left, left);
    EXPECT_EQ(box.top, top);
    EXPECT_EQ(box.right - box.left, kSheetBitmap.cx) << "at its natural size";
    EXPECT_EQ(box.bottom - box.top, kSheetBitmap.cy);
    EXPECT_EQ(p.at(left + 5, top + 5), RGB(0, 0, 255));
    EXPECT_EQ(p.at(left + 9, top + 13), kWhite) << "the key colour lets the background through";
    for (const COLORREF c : p.pixels)
        EXPECT_NE(c, kTrayGreen) << "no tray";
}

TEST_F(PreviewPicturesTest, AHiddenTrayEntryAlsoShowsTheSheetAlone)
{
    // S="f" hides the entry, which must count the same as having no entry at all.
    ASSERT_TRUE(OpenPreview("<J i=\"513\" S=\"f\"/>"));
    const Painted p = PaintAll({kSimple})[0];
    const RECT box = p.Box(kWhite);
    EXPECT_EQ(box.left, 1 + (p.width - kSheetBitmap.cx) / 2);
    EXPECT_EQ(box.right - box.left, kSheetBitmap.cx);
}

TEST_F(PreviewPicturesTest, AShownTrayEntrySplitsThePictureIntoSheetAndTray)
{
    ASSERT_TRUE(OpenPreview("<J i=\"513\"/>"));
    const Painted p = PaintAll({kSimple})[0];
    // The split by the bitmap widths: 20 of 20 + 30.
    const int split = p.width * 20 / 50;
    // Both boxes start inside out, so the first matching pixel sets all the sides it touches. A
    // colour that never appears leaves right at -1, which the check after the loop catches.
    RECT green{p.width, p.height, -1, -1};
    RECT blue{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            RECT* box = p.at(x, y) == kTrayGreen ? &green : p.at(x, y) == RGB(0, 0, 255) ? &blue : nullptr;
            if (!box)
                continue;
            box->left = std::min<LONG>(box->left, x);
            // Right is exclusive, hence x + 1.
            box->right = std::max<LONG>(box->right, x + 1);
        }
    ASSERT_GE(green.right, 0) << "the tray is drawn";
    EXPECT_GE(green.left, split) << "right of the split";
    EXPECT_LE(blue.right, split + 1) << "the sheet left of it";
    // For a width of 100 the split is 40 and the blue starts at 1 + 10 + 1 = 12. The first 1 is
    // the inset of the memory bitmap; the last steps over the sheet's first column, which is not
    // blue.
    EXPECT_EQ(blue.left, 1 + (split - kSheetBitmap.cx) / 2 + 1) << "the sheet centred in its part";
}

TEST_F(PreviewPicturesTest, LargeSheetAreasEnlargeTheSheetToEightyAndNinetyPercent)
{
    ASSERT_TRUE(OpenPreview(""));
    const double sheetScale = Scale(kSheet, 0.8), exScale = Scale(kEx, 0.9);
    // Guards the size checks below: at a scale of 1 they would pass without any enlarging.
    ASSERT_GT(sheetScale, 1.5) << "the sample areas are large";
    const Painted sheetPicture = PaintAll({kSheet})[0];
    const Painted exPicture = PaintAll({kEx}, kExBackground)[0];
    const RECT sheet = sheetPicture.Box(kWhite);
    // The cast drops the fraction, as the drawn size does: 20 * 4.33 = 86.6 becomes 86.
    EXPECT_EQ(sheet.right - sheet.left, static_cast<LONG>(kSheetBitmap.cx * sheetScale));
    EXPECT_EQ(sheet.bottom - sheet.top, static_cast<LONG>(kSheetBitmap.cy * sheetScale));
    const RECT ex = exPicture.Box(kExBackground);
    EXPECT_EQ(ex.right - ex.left, static_cast<LONG>(kSheetBitmap.cx * exScale));
    EXPECT_EQ(ex.bottom - ex.top, static_cast<LONG>(kSheetBitmap.cy * exScale));
    EXPECT_EQ(exPicture.at(2, 2), kExBackground) << "the all-overlay picture's background colour";
}

TEST_F(PreviewPicturesTest, TheAllOverlayPictureLaysTheInkImageOverTheScaledSheet)
{
    ASSERT_TRUE(OpenPreview(""));
    const Painted p = PaintAll({kEx}, kExBackground)[0];
    int yellow = 0, blue = 0, magenta = 0;
    for (const COLORREF c : p.pixels) {
        yellow += c == RGB(255, 255, 0);
        blue += c == RGB(0, 0, 255);
        magenta += c == RGB(255, 0, 255);
    }
    EXPECT_GT(yellow, 16) << "the colour-ink image, enlarged";
    // 20 * 28 = 560 is the area of the whole bitmap at its natural size, so more blue than that
    // proves the sheet was enlarged.
    EXPECT_GT(blue, 20 * 28) << "the sheet stays under it";
    EXPECT_EQ(magenta, 0) << "the sheet key colour never shows";
}

TEST_F(PreviewPicturesTest, TheZoomMarkIsLaidOverTheSheetThroughItsKeyColour)
{
    ASSERT_TRUE(OpenPreview("", Functions(1)));
    const Painted p = PaintAll({kSimple})[0];
    const LONG left = 1 + (p.width - kSheetBitmap.cx) / 2, top = 1 + (p.height - kSheetBitmap.cy) / 2;
    EXPECT_EQ(p.at(left + 3, top + 3), RGB(255, 0, 0)) << "the mark's red square";
    // Blue this close to the red square shows that the mark's own background was left out rather
    // than painted over the sheet.
    EXPECT_EQ(p.at(left + 10, top + 3), RGB(0, 0, 255)) << "the sheet around it";
}

TEST_F(PreviewPicturesTest, TheTrayAndMachinePicturesDrawTheirBitmaps)
{
    ASSERT_TRUE(OpenPreview(""));
    const auto painted = PaintAll({kTray, kMachine, kCollate});
    const RECT tray = painted[0].Box(kWhite);
    EXPECT_EQ(tray.right - tray.left, 30) << "the tray at its natural size";
    // The tray's green of 160 is 0xA0 and the result of 128 is 0x80, so the AND cleared one bit of
    // it. A plain copy would have brought in the grey's red and blue.
    EXPECT_EQ(painted[0].at(tray.right - 2, tray.bottom - 2), RGB(0, 128, 0))
        << "the grey sheet ANDed onto the tray's green at its bottom-right corner";
    EXPECT_EQ(painted[0].at(tray.left + 5, tray.bottom - 2), kTrayGreen);
    const RECT machine = painted[1].Box(kWhite);
    EXPECT_GT(machine.right - machine.left, 0) << "the base image";
    const RECT collate = painted[2].Box(kWhite);
    // Wider than the sheet alone, so something is drawn beside it.
    EXPECT_GT(collate.right - collate.left, kSheetBitmap.cx) << "the sheet and the collate icon";
}

TEST_F(PreviewPicturesTest, WithoutTheImageLibraryThePicturesLookTheSame)
{
    ASSERT_TRUE(OpenPreview("<J i=\"513\"/>", Functions(2)));
    const auto withLibrary = PaintAll({kSimple, kEx, kSheet, kTray});
    // msimg32.dll is the system library that exports TransparentBlt; with it reported missing, the
    // pictures have to use the masked copy.
    zq::SetMissingSystemLibrary(u"msimg32.dll");
    const auto fallback = PaintAll({kSimple, kEx, kSheet, kTray});
    zq::SetMissingSystemLibrary(u"");
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same number.
    ASSERT_EQ(withLibrary.size(), fallback.size());
    for (std::size_t i = 0; i < withLibrary.size(); ++i) {
        EXPECT_EQ(withLibrary[i].pixels, fallback[i].pixels) << "picture " << i;
        // Two blank pictures would also compare equal, so each must differ somewhere from its own
        // corner pixel.
        EXPECT_GT(withLibrary[i].Box(withLibrary[i].at(0, 0)).right, 0) << "picture " << i << " drew something";
    }
}

TEST(PreviewDrawingTest, TheMaskedCopyRunsOnlyWithoutTheLibraryAndDrawsTheSamePixels)
{
    HDC screen = GetDC(nullptr);
    UIProc::CMemoryCanvas source(screen, 6, 4);
    UIProc::CMemoryCanvas first(screen, 16, 12), second(screen, 16, 12);
    // The screen DC serves only to create the canvases and can go back before they are drawn on.
    ReleaseDC(nullptr, screen);
    source.Fill(UIProc::kPreviewKeyColour);
    SetPixel(source.dc(), 1, 1, RGB(255, 0, 0));
    // Black is the hard case for a masked copy: ORing it in changes nothing, so it shows only if
    // the destination was cleared there first.
    SetPixel(source.dc(), 4, 2, RGB(0, 0, 0));
    for (auto* target : {&first, &second}) {
        target->Fill(RGB(10, 200, 30));
        SetPixel(target->dc(), 3, 3, RGB(1, 2, 3));
    }
    // Six by four pixels go onto twelve by eight, exactly double. The red pixel at (1, 1) covers x
    // 4 to 5 and y 3 to 4, and the black one at (4, 2) covers x 10 to 11 and y 5 to 6.
    const RECT from{0, 0, 6, 4}, to{2, 1, 14, 9};
    // Reports whether the library did the copy. It is still true from the first call when the
    // second one starts, so the later false must come from that call.
    bool used = false;
    ASSERT_TRUE(UIProc::KeyedCopy(first.dc(), to, source.dc(), from, UIProc::kPreviewKeyColour, &used));
    EXPECT_TRUE(used);
    zq::SetMissingSystemLibrary(u"msimg32.dll");
    ASSERT_TRUE(UIProc::KeyedCopy(second.dc(), to, source.dc(), from, UIProc::kPreviewKeyColour, &used));
    zq::SetMissingSystemLibrary(u"");
    EXPECT_FALSE(used);
    int red = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // The whole surface is compared, so a copy that strays outside the target rectangle
            // fails too.
            EXPECT_EQ(GetPixel(first.dc(), x, y), GetPixel(second.dc(), x, y)) << x << "," << y;
            red += GetPixel(first.dc(), x, y) == RGB(255, 0, 0);
        }
    EXPECT_EQ(red, 4) << "one source pixel, doubled each way";
    // (3, 3) maps back to source pixel (0, 1), which holds the key colour, so the value set before
    // the copy must survive.
    EXPECT_EQ(GetPixel(second.dc(), 3, 3), RGB(1, 2, 3)) << "under the key the destination stays";
}

} // namespace
