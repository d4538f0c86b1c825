// The poster dialog: the tile geometry of every poster value, the tiles'
// picture, and clicks that leave tiles out of the print (function 24) but
// never all of them.
#include "ui/pages/DialogPoster.h"
#include "platform/gdi/WinGdi.h"
#include "tests/ui_pages/LayoutControlsFixture.h"
#include "ui/pages/PosterMaskPicture.h"
#include "ui/pages/PreviewDrawing.h"

namespace {

using zq::test::IntegerFunction;
using zq::test::ListFunction;

constexpr WORD kDialogPosterDialog = 1720;
constexpr DWORD kPicture = 1721;
// The fill of a tile whose bit is set in the mask, which means it is not printed.
constexpr COLORREF kLeftOut = RGB(128, 128, 128);

// Builds a layout request. The default client is square, so a test that cares about the shorter
// side passes its own rectangle.
UIProc::SPosterInput Input(DWORD poster, LONG p, LONG q, bool wide, RECT client = {0, 0, 200, 200})
{
    UIProc::SPosterInput in;
    in.client = client;
    in.poster = poster;
    in.p = p;
    in.q = q;
    in.wide = wide;
    return in;
}

TEST(PosterGeometryTest, TileCountsOfThePosterValues)
{
    // Value 1 is the special case with two tiles; 2 to 4 give a square grid of n times n. Values 0
    // and 5 lie outside and give none.
    const std::pair<DWORD, std::size_t> cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 9}, {4, 16}, {5, 0}};
    for (const auto& [poster, count] : cases) {
        EXPECT_EQ(UIProc::PosterTileCount(poster), count) << poster;
        // The layout must yield as many tiles as the count function promises, as the mask bits are
        // numbered by tile.
        EXPECT_EQ(UIProc::LayOutPoster(Input(poster, 2970, 2100, false)).tiles.size(), count) << poster;
    }
}

TEST(PosterGeometryTest, TwoTilesOnASheetThatIsNotWideStandOneAboveTheOther)
{
    const auto g = UIProc::LayOutPoster(Input(1, 2100, 2970, false));
    ASSERT_EQ(g.tiles.size(), 2u);
    const LONG d = g.sheet.bottom - g.sheet.top;
    EXPECT_EQ(g.tiles[0].left, g.tiles[1].left);
    EXPECT_EQ(g.tiles[0].top, g.sheet.top);
    EXPECT_EQ(g.tiles[1].top, g.sheet.top + d / 2);
    // Each tile gives up 5 pixels at its lower end, the last one too. On a sheet 190 high the
    // tiles span 0..90 and 95..185 from its top.
    EXPECT_EQ(g.tiles[0].bottom - g.tiles[0].top, d / 2 - 5) << "half the sheet less the gap";
    EXPECT_EQ(g.tiles[1].bottom, g.sheet.top + d - 5);
    // Side by side on a wide sheet.
    const auto wide = UIProc::LayOutPoster(Input(1, 2100, 2970, true));
    ASSERT_EQ(wide.tiles.size(), 2u);
    EXPECT_EQ(wide.tiles[0].top, wide.tiles[1].top);
    EXPECT_LT(wide.tiles[0].right, wide.tiles[1].left);
}

TEST(PosterGeometryTest, AProportionAboveThreeToOneIsDrawnAtThreeToOne)
{
    const auto longer = UIProc::LayOutPoster(Input(2, 5000, 1000, false));
    const auto three = UIProc::LayOutPoster(Input(2, 3000, 1000, false));
    // The limited value is handed back in the geometry: 5000 to 1000 becomes 3 * 1000 = 3000, and
    // the sheet comes out the same size as for 3000 to 1000.
    EXPECT_EQ(longer.p, 3000);
    EXPECT_EQ(longer.sheet.bottom - longer.sheet.top, three.sheet.bottom - three.sheet.top);
    EXPECT_EQ(longer.sheet.right - longer.sheet.left, three.sheet.right - three.sheet.left);
    const LONG across = longer.sheet.right - longer.sheet.left;
    // The ratio is kept as whole thousandths: 1000 * 1000 / 3000 gives 333, cut off, not rounded.
    // A sheet 190 across would be 333 * 190 / 1000 = 63 high.
    EXPECT_EQ(longer.sheet.bottom - longer.sheet.top, 333 * across / 1000);
    // The other way round too.
    const auto tall = UIProc::LayOutPoster(Input(3, 1000, 4000, false));
    EXPECT_EQ(tall.q, 3000);
}

TEST(PosterGeometryTest, FourTilesLieTwoByTwoInsideTheCentredSquare)
{
    // The client is 300 by 200, so the square takes its size from the height: 200 less 5 on both
    // sides is 190.
    const auto g = UIProc::LayOutPoster(Input(2, 2970, 2970, false, RECT{0, 0, 300, 200}));
    ASSERT_EQ(g.tiles.size(), 4u);
    EXPECT_EQ(g.area.right - g.area.left, 190) << "the square of the shorter side, 5 pixels in";
    // Tiles are numbered row by row: 0 and 1 on top, 2 below 0 and 3 below 1. The mask bits follow
    // this numbering.
    EXPECT_EQ(g.tiles[0].top, g.tiles[1].top);
    EXPECT_EQ(g.tiles[0].left, g.tiles[2].left);
    EXPECT_LT(g.tiles[0].right, g.tiles[1].left);
    EXPECT_LT(g.tiles[1].bottom, g.tiles[3].top);
}

TEST(PosterGeometryTest, APaperWithoutASizeHasNoTiles)
{
    // No ratio can be formed from a zero side, so either side being zero must end in an empty
    // layout.
    EXPECT_TRUE(UIProc::LayOutPoster(Input(2, 0, 2100, false)).tiles.empty());
    EXPECT_TRUE(UIProc::LayOutPoster(Input(1, 2970, 0, true)).tiles.empty());
}

TEST(PosterGeometryTest, AClickNeverLeavesEveryTileOut)
{
    // The arguments are the mask, the tile and the poster value. Mask 7 already leaves out tiles 0
    // to 2 of four; adding bit 3 would give 15, all of them, so the mask comes back unchanged.
    EXPECT_EQ(UIProc::TogglePosterTile(7, 3, 2), 7u) << "the fourth of four";
    EXPECT_EQ(UIProc::TogglePosterTile(7, 0, 2), 6u);
    EXPECT_EQ(UIProc::TogglePosterTile(6, 0, 2), 7u);
    EXPECT_EQ(UIProc::TogglePosterTile(1, 1, 1), 1u) << "the second of two";
    // Tile 8 is the last of nine, so its bit is 1 << 8 = 256. With no other tile left out, this is
    // allowed.
    EXPECT_EQ(UIProc::TogglePosterTile(0, 8, 3), 256u);
    // The same limit for 16 tiles: bit 15 would complete 0xFFFF.
    EXPECT_EQ(UIProc::TogglePosterTile(0x7FFF, 15, 4), 0x7FFFu);
    // Poster value 2 has tiles 0 to 3, so index 4 must leave the mask alone instead of setting a
    // bit that belongs to no tile.
    EXPECT_EQ(UIProc::TogglePosterTile(5, 4, 2), 5u) << "no such tile";
}

// Builds the functions the dialog works on. Function 23 holds the poster value and function 24 the
// mask, whose range up to 65535 gives the 16 bits that the largest poster needs.
std::string PosterModel(int poster, int mask, int orientation = 1)
{
    return "<F f=\"9\" t=\"0\"><E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\"/></F>"
           "<F f=\"35\" t=\"0\"><E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\"/></F>" +
           ListFunction(16, {1, 2}, orientation) + ListFunction(23, {0, 1, 2, 3, 4}, poster) +
           ListFunction(34, {0, 1}) + IntegerFunction(24, 0, 65535, mask);
}

constexpr char kPosterDialog[] =
    R"(<DG DI="1720" T="293"><CL CL="1721" T="222" IP="1725" IL="1726"/><CL CL="1" T="17"/></DG>)";

class DialogPosterTest : public zq::test::LayoutControlsFixture {
protected:
    bool OpenPoster(int poster, int mask)
    {
        // The style with the dialog's template is written before the model is opened.
        WriteStyle(zq::test::LayoutTemplate(kDialogPosterDialog, kPosterDialog, ""));
        return Open("<f>" + PosterModel(poster, mask) + "</f>");
    }
    static POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
};

TEST_F(DialogPosterTest, AClickOnATileFlipsItsBitButNeverLeavesEveryTileOut)
{
    // Mask 7 leaves one tile in the print, the last, so the first click meets the limit and the
    // second can clear a bit.
    ASSERT_TRUE(OpenPoster(2, 7));
    RunWith(
        kDialogPosterDialog,
        [&](HWND dialog) {
            ASSERT_NE(zq::test::DialogOf(dialog), nullptr);
            EXPECT_NE(dynamic_cast<UIProc::CDialogPoster*>(zq::test::DialogOf(dialog)), nullptr);
            auto* picture = ControlOf<UIProc::CPosterMaskPicture>(dialog, kPicture);
            ASSERT_NE(picture, nullptr);
            ASSERT_EQ(picture->Geometry().tiles.size(), 4u);
            HWND window = GetDlgItem(dialog, kPicture);
            EXPECT_TRUE(zq::ui::ClickAt(window, Centre(picture->Geometry().tiles[3])));
            EXPECT_EQ(Value(24), 7u) << "the last tile stays in";
            EXPECT_TRUE(zq::ui::ClickAt(window, Centre(picture->Geometry().tiles[0])));
            // Clicking a tile that was left out takes it back into the print: 7 without bit 0 is
            // 6.
            EXPECT_EQ(Value(24), 6u);
            // Tile 1 is the right one of the upper row, so two pixels past its right edge there is
            // no tile to hit.
            const RECT& t = picture->Geometry().tiles[1];
            EXPECT_TRUE(zq::ui::ClickAt(window, POINT{t.right + 2, t.top + 2})) << "in the gap";
            EXPECT_EQ(Value(24), 6u) << "a click outside every tile does nothing";
        },
        true);
    EXPECT_EQ(Value(24), 6u) << "kept with OK";
}

TEST_F(DialogPosterTest, CancellingRollsTheMaskBack)
{
    ASSERT_TRUE(OpenPoster(2, 7));
    // Without the final argument the dialog ends by cancelling. The click changes the model at
    // once, to 6 while the dialog is open, so cancelling has to restore the value from before.
    RunWith(kDialogPosterDialog, [&](HWND dialog) {
        auto* picture = ControlOf<UIProc::CPosterMaskPicture>(dialog, kPicture);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(zq::ui::ClickAt(GetDlgItem(dialog, kPicture), Centre(picture->Geometry().tiles[0])));
        EXPECT_EQ(Value(24), 6u);
    });
    EXPECT_EQ(Value(24), 7u);
}

TEST_F(DialogPosterTest, TheTilesArePaintedGreyWhenLeftOutWithTheirPieceOfThePage)
{
    // Just bit 0 is set, so the picture shows one grey tile beside three white ones.
    ASSERT_TRUE(OpenPoster(2, 1));
    RunWith(kDialogPosterDialog, [&](HWND dialog) {
        auto* picture = ControlOf<UIProc::CPosterMaskPicture>(dialog, kPicture);
        ASSERT_NE(picture, nullptr);
        RECT client{};
        GetClientRect(picture->GetHwnd(), &client);
        HDC screen = GetDC(nullptr);
        UIProc::CMemoryCanvas canvas(screen, client.right, client.bottom);
        // The screen context is needed just to create the canvas, which keeps a memory context of
        // its own.
        ReleaseDC(nullptr, screen);
        canvas.Fill(RGB(255, 255, 255));
        ASSERT_TRUE(picture->Paint(canvas.dc()));
        const auto& tiles = picture->Geometry().tiles;
        // The memory bitmap lands one pixel in: tile corners move by one.
        const auto at = [&](LONG x, LONG y) { return GetPixel(canvas.dc(), x + 1, y + 1); };
        EXPECT_EQ(at(tiles[0].left, tiles[0].top), RGB(0, 0, 0)) << "the outline";
        // This corner is clear of the outline, of the number at the upper left and of the page
        // piece, so it shows the tile's own fill.
        EXPECT_EQ(at(tiles[0].right - 2, tiles[0].top + 1), kLeftOut) << "tile 0 is left out";
        EXPECT_EQ(at(tiles[1].right - 2, tiles[1].top + 1), RGB(255, 255, 255)) << "tile 1 is kept";
        // Red, green, blue and yellow quarters of the page, ANDed onto white tiles.
        EXPECT_EQ(at(tiles[1].right - 6, tiles[1].bottom - 6), RGB(0, 160, 0));
        EXPECT_EQ(at(tiles[2].right - 6, tiles[2].bottom - 6), RGB(0, 0, 255));
        EXPECT_EQ(at(tiles[3].right - 6, tiles[3].bottom - 6), RGB(255, 200, 0));
        // ANDing keeps the bits both colours share: white leaves the page colour as it is, while
        // grey reduces red to 255 & 128 = 128.
        EXPECT_EQ(at(tiles[0].right - 6, tiles[0].bottom - 6), RGB(128, 0, 0)) << "red ANDed onto grey";
        // Counted on tile 1 because its page piece is green, so a pure blue pixel there must come
        // from the number. One pixel is enough, as the exact shape depends on the font.
        int blue = 0;
        for (LONG y = tiles[1].top; y < tiles[1].top + 20; ++y)
            for (LONG x = tiles[1].left; x < tiles[1].left + 20; ++x)
                blue += at(x, y) == RGB(0, 0, 255);
        EXPECT_GT(blue, 0) << "the tile number in blue";
    });
}

TEST_F(DialogPosterTest, WithoutAPosterThereAreNoTilesAndTheFieldIsPaintedAlone)
{
    ASSERT_TRUE(OpenPoster(0, 0));
    RunWith(kDialogPosterDialog, [&](HWND dialog) {
        auto* picture = ControlOf<UIProc::CPosterMaskPicture>(dialog, kPicture);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->Geometry().tiles.empty());
        RECT client{};
        GetClientRect(picture->GetHwnd(), &client);
        HDC screen = GetDC(nullptr);
        UIProc::CMemoryCanvas canvas(screen, client.right, client.bottom);
        ReleaseDC(nullptr, screen);
        // Painting must still succeed without tiles. The canvas is not filled first here, so the
        // colour at the centre comes from this call.
        ASSERT_TRUE(picture->Paint(canvas.dc()));
        EXPECT_EQ(GetPixel(canvas.dc(), client.right / 2, client.bottom / 2), RGB(240, 255, 255));
        // The click lands on the control but on no tile, so the mask must stay at 0.
        EXPECT_TRUE(zq::ui::ClickAt(GetDlgItem(dialog, kPicture), POINT{client.right / 2, client.bottom / 2}));
        EXPECT_EQ(Value(24), 0u);
    });
}

} // namespace
