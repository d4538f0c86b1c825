// The rules that pick the preview pictures' bitmaps from the 113-entry image
// table, and the scale the pictures enlarge their bitmaps by.
#include "ui/pages/PreviewImageRules.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using UIProc::PreviewImageTable;
using UIProc::SPreviewSettings;
using UIProc::TrayRule;

// The table as the UI manager hands it out.
PreviewImageTable SampleTable()
{
    // Value-initialised, so an entry that no put reaches stays 0.
    PreviewImageTable t{};
    std::size_t at = 0;
    // An entry's index is just its place in the sequence of puts. Inserting or dropping a value
    // shifts everything after it, and the entry numbers quoted in the tests move with it.
    const auto put = [&](std::initializer_list<int> values) {
        for (int v : values)
            t[at++] = static_cast<WORD>(v);
    };
    // Entry 0 is the base id. Entries 1 to 30 are offsets the sheet rule adds to it, not ids of
    // their own.
    put({31000, 1, 2, 3, 4, 5, 6});
    for (int v = 32; v <= 47; ++v)
        put({v});
    // Entries 23 to 30: 7 to 10 for posters 1 to 4, 11 and 12 for the binding switch, 20 for
    // landscape and 100 for not colour.
    put({7, 8, 9, 10, 11, 12, 20, 100});
    // Entries 31 to 72 hold complete ids in six groups of seven, starting at 31, 38, 45, 52, 59
    // and 66. The first of a group serves the plain binding rule; the finer rule steps into the
    // group by the N-up layout.
    for (int v : {0, 28, 29, 44, 45, 46, 47, 2, 36, 37, 60, 61, 62, 63, 1, 32, 33, 52, 53, 54, 55,
                  3, 26, 27, 40, 41, 42, 43, 5, 34, 35, 56, 57, 58, 59, 4, 30, 31, 48, 49, 50, 51})
        put({31200 + v});
    put({31206, 31207, 4028, 4030, 4029, 4031, 4033, 4032});
    // Entries 81 to 94 are seven pairs, the second id of a pair being 7 above the first.
    for (int v : {13, 20, 18, 25, 16, 23, 12, 19, 17, 24, 15, 22, 14, 21})
        put({31200 + v});
    // Entries 95 to 112. The 1, 2, 3, 4 and the 10, 20, 30 after 3500 are again offsets, added to
    // a tray id.
    put({31238, 31239, 3500, 1, 2, 3, 4, 10, 20, 30, 3540, 3580, 3620, 3630, 4641, 4642, 3645, 4644});
    EXPECT_EQ(at, UIProc::kPreviewImageEntries);
    return t;
}

// Colour, portrait, no N-up: the plain sheet.
SPreviewSettings Colour()
{
    // Only the colour is set here; the tests rely on the struct's own defaults for the rest, such
    // as a portrait layout.
    SPreviewSettings s;
    s.colour = 2;
    return s;
}

TEST(PreviewImageRulesTest, TheBaseSheetTakesTheLandscapeAndNotColourOffsets)
{
    const auto t = SampleTable();
    SPreviewSettings s = Colour();
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31000);
    s.portraitLayout = false;
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31020);
    s.colour = 1;
    // The offsets add up: 31000 + 20 for landscape + 100 for not colour.
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31120);
}

TEST(PreviewImageRulesTest, TheBindingSwitchTakesItsOwnOffsetAndNoNupOrPosterOffset)
{
    const auto t = SampleTable();
    SPreviewSettings s = Colour();
    // With the switch off, this N-up layout and order would add 5 and poster 2 would add 8; with
    // it on, both are ignored.
    s.bindingSwitch = 1;
    s.bindingEdge = 1;
    s.multiPage = 2;
    s.multiPageOrder = 1;
    s.poster = 2;
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31000 + 12) << "entry 28 alone";
    s.bindingEdge = 0;
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31000 + 11);
    s.bindingEdge = 2;
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31000) << "portrait with edge 2 adds nothing";
    // Landscape changes which edges count: edge 2 now adds 11 and edge 1 adds nothing, on top of
    // the landscape 20.
    s.portraitLayout = false;
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31020 + 11);
    s.bindingEdge = 1;
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31020);
}

TEST(PreviewImageRulesTest, NupLayoutsAndOrdersPickTheirOffsets)
{
    const auto t = SampleTable();
    struct Case {
        DWORD layout, order;
        int offset;
    };
    // Orders 1 and 2 cross over in layout 2, giving 5 and 4. Layouts from 3 up take four offsets
    // apiece starting at 32, so layout 6 starts at 32 + 3 * 4 = 44. An order or layout without an
    // entry, such as 2/7 or 7/1, adds 0.
    const Case cases[] = {
        {2, 0, 3},  {2, 1, 5},  {2, 2, 4},  {2, 3, 6}, {2, 7, 0}, {3, 0, 32}, {3, 1, 34}, {3, 3, 35},
        {6, 0, 44}, {6, 2, 45}, {6, 3, 47}, {1, 4, 1}, {1, 6, 1}, {1, 5, 2},  {1, 0, 0},  {7, 1, 0},
    };
    for (const Case& c : cases) {
        SPreviewSettings s = Colour();
        s.multiPage = c.layout;
        s.multiPageOrder = c.order;
        EXPECT_EQ(UIProc::SheetImageId(t, s), 31000 + c.offset) << c.layout << "/" << c.order;
    }
}

TEST(PreviewImageRulesTest, PosterValuesAddTheirOffsetsAfterTheNupOffset)
{
    const auto t = SampleTable();
    SPreviewSettings s = Colour();
    for (DWORD poster = 1; poster <= 4; ++poster) {
        s.poster = poster;
        EXPECT_EQ(UIProc::SheetImageId(t, s), 31000 + 6 + static_cast<int>(poster)) << poster;
    }
    // Past the last poster value nothing is added, so the plain sheet comes back.
    s.poster = 5;
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31000);
    s.poster = 1;
    s.multiPage = 2;
    s.multiPageOrder = 1;
    EXPECT_EQ(UIProc::SheetImageId(t, s), 31000 + 5 + 7);
}

TEST(PreviewImageRulesTest, BindingEdgeImagesFollowTheLayoutAndThePageTurn)
{
    const auto t = SampleTable();
    SPreviewSettings s = Colour();
    // Portrait, no turn: group 45.
    s.bindingEdge = 1;
    EXPECT_EQ(UIProc::BindingImageId(t, s), 31201);
    s.bindingEdge = 0;
    EXPECT_EQ(UIProc::BindingImageId(t, s), 31200);
    s.bindingEdge = 2;
    EXPECT_EQ(UIProc::BindingImageId(t, s), 31202);
    // An edge above 2 has no group and yields 0, meaning no image.
    s.bindingEdge = 3;
    EXPECT_EQ(UIProc::BindingImageId(t, s), 0);
    // Portrait and turned (two-up on 1, 3 or 4): group 66.
    s.multiPage = 3;
    s.bindingEdge = 1;
    EXPECT_EQ(UIProc::BindingImageId(t, s), 31204);
    s.bindingEdge = 0;
    EXPECT_EQ(UIProc::BindingImageId(t, s), 31203);
    s.bindingEdge = 2;
    EXPECT_EQ(UIProc::BindingImageId(t, s), 31205);
}

TEST(PreviewImageRulesTest, TheFinerBindingRuleIndexesByLayoutAndEdge)
{
    const auto t = SampleTable();
    SPreviewSettings s = Colour();
    // Layout 2 picks the third id of a group: 31 + 2 = 33 for edge 0 and 45 + 2 = 47 for edge 1.
    s.multiPage = 2;
    s.bindingEdge = 0;
    EXPECT_EQ(UIProc::BindingImageIdEx(t, s), 31229) << "entry 33";
    s.bindingEdge = 1;
    EXPECT_EQ(UIProc::BindingImageIdEx(t, s), 31233) << "entry 47";
    s.portraitLayout = false;
    s.bindingEdge = 2;
    EXPECT_EQ(UIProc::BindingImageIdEx(t, s), 31235) << "entry 61";
    // A group has ids for layouts 0 to 6. Layout 7 would run from the group at 59 into the one at
    // 66, so the rule answers 0 instead.
    s.multiPage = 7;
    EXPECT_EQ(UIProc::BindingImageIdEx(t, s), 0);
}

TEST(PreviewImageRulesTest, OverlaysZoomMarksModesAndInks)
{
    const auto t = SampleTable();
    SPreviewSettings s = Colour();
    s.bindingEdge = 1;
    EXPECT_EQ(UIProc::TrayCoverImageId(t, s), 4029) << "entry 79";
    s.multiPage = 1;
    EXPECT_EQ(UIProc::TrayCoverImageId(t, s), 4032) << "entry 80";
    // The binding edge with duplex, the cover on a printer that has one, else none.
    s.duplex = 1;
    EXPECT_EQ(UIProc::SheetOverlayId(t, s, 11, 22), 11);
    s.duplex = 0;
    EXPECT_EQ(UIProc::SheetOverlayId(t, s, 11, 22), 0);
    s.capabilities = 0x8000000;
    EXPECT_EQ(UIProc::SheetOverlayId(t, s, 11, 22), 22);
    // A poster suppresses the cover even though the capability bit is still set.
    s.poster = 1;
    EXPECT_EQ(UIProc::SheetOverlayId(t, s, 11, 22), 0);
    // Zoom: portrait and turned is entry 74; portrait and not turned entry 73.
    EXPECT_EQ(UIProc::ZoomMarkId(t, s), 0);
    s.zoom = 2;
    EXPECT_EQ(UIProc::ZoomMarkId(t, s), 31207);
    s.multiPage = 0;
    EXPECT_EQ(UIProc::ZoomMarkId(t, s), 31206);
    s.portraitLayout = false;
    EXPECT_EQ(UIProc::ZoomMarkId(t, s), 31207);
    // Print modes in pairs, the second of a pair when the N-up layout is not portrait.
    EXPECT_EQ(UIProc::ModeImageId(t, s, 1), 31213);
    // Mode 7 starts at entry 81 + 2 * 6 = 93, the last pair. The layout is landscape by now and
    // the first id is still taken, so portraitWithNup alone chooses within the pair.
    EXPECT_EQ(UIProc::ModeImageId(t, s, 7), 31214);
    s.portraitWithNup = false;
    EXPECT_EQ(UIProc::ModeImageId(t, s, 1), 31220);
    // Mode 8 would land on entry 95, the first ink id, so it has to be turned away.
    EXPECT_EQ(UIProc::ModeImageId(t, s, 8), 0);
    EXPECT_EQ(UIProc::InkImageId(t, 2), 31238);
    EXPECT_EQ(UIProc::InkImageId(t, 1), 31239);
}

TEST(PreviewImageRulesTest, TrayImagesFollowTheSourceFlagsOrientationAndFacing)
{
    const auto t = SampleTable();
    SPreviewSettings s = Colour();
    s.orientation = 1;
    // The settings build up from step to step in this test, so the order of the assignments
    // matters. The sheet id is the tray id plus a small offset, 1 here and 2 once reversed.
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).tray, 3500);
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).sheet, 3501);
    s.reversed = 1;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).sheet, 3502);
    s.paperFlag = 0x200000; // the paper's own facing cancels the reversal
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).sheet, 3501);
    s.paperPortrait = false;
    s.orientation = 2;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).tray, 3510);
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).sheet, 3510 + 3);
    s.paperPortrait = true;
    // The same orientation now adds 20 instead of 10, because the paper is portrait and
    // secondDuplex is set; further down the paper flag 0x100000 makes it 30.
    s.secondDuplex = 1;
    s.sourceFlag = 0x100000 | 0x400000;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).tray, 3630 + 20);
    s.sourceFlag = 0x2000000;
    s.secondDuplex = 0;
    s.paperFlag = 0x100000;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).tray, 3580 + 30);
    s.sourceFlag = 0x20000000;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).tray, 3500 + 30) << "only the ink simple preview";
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::InkSimple).tray, 3645) << "no orientation step";
    // The line feature wins over the source flag that is still set, takes no orientation step and
    // leaves out the sheet.
    s.lineFeature = true;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).tray, 3620);
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Simple).sheet, 0);
}

TEST(PreviewImageRulesTest, TheCollateTrayRuleComparesTheFacingWithTheCollateOrder)
{
    const auto t = SampleTable();
    SPreviewSettings s = Colour();
    // The sheet is 3503 when "reversed" and "order is 1" are both true or both false, and 3504
    // when they differ.
    s.orientation = 2;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Collate).sheet, 3503) << "not reversed, order not 1";
    s.collateOrder = 1;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Collate).sheet, 3504);
    s.reversed = 1;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Collate).sheet, 3503);
    s.sourceFlag = 0x1000000;
    s.sourceFlagRead = false;
    EXPECT_EQ(UIProc::TrayImageIds(t, s, TrayRule::Collate).tray, 3500) << "the source's flag is not read";
}

TEST(PreviewImageRulesTest, LargeAreasEnlargeToTheFactorOfTheFittingSizeAndSmallOnesNever)
{
    const RECT large{0, 0, 400, 300};
    // The width would allow 400 / 40 = 10 and the height 300 / 50 = 6. The smaller one keeps the
    // whole bitmap inside, and the factor then leaves a margin: 6 * 0.8 = 4.8.
    EXPECT_DOUBLE_EQ(UIProc::PreviewScale(large, 40, 50, UIProc::kPreviewScaleFactor), 6.0 * 0.8);
    EXPECT_DOUBLE_EQ(UIProc::PreviewScale(large, 40, 50, UIProc::kPreviewScaleFactorEx), 6.0 * 0.9);
    const RECT small{0, 0, 45, 60};
    // min(45 / 40, 60 / 50) * 0.8 = 0.9 would shrink the bitmap, so the scale stays at 1. An empty
    // bitmap or area gives 1 as well.
    EXPECT_DOUBLE_EQ(UIProc::PreviewScale(small, 40, 50, UIProc::kPreviewScaleFactor), 1.0);
    EXPECT_DOUBLE_EQ(UIProc::PreviewScale(large, 0, 50, UIProc::kPreviewScaleFactor), 1.0);
    EXPECT_DOUBLE_EQ(UIProc::PreviewScale(RECT{5, 5, 5, 90}, 40, 50, UIProc::kPreviewScaleFactor), 1.0);
}

} // namespace
