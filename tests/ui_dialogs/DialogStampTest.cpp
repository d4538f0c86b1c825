// The stamp dialog: the picture file checks, the text and picture controls by
// the stamp type, the built-in stamp's resource text, the lines a text style
// shows, the count placeholder in a special mode, the style list of the tile
// styles and the preview's layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/CommDlg.h"
#include "settings/EngineNodeUtil.h"
#include "tests/stamp/StampTestSupport.h"
#include "tests/ui_dialogs/StampDialogFixture.h"
#include "ui/dialogs/StampMarkPicture.h"
#include "ui/dialogs/StampStringText.h"

namespace zq::test {
namespace {

// The single-line field and the multi-line field are separate controls; which one carries the text
// depends on the text style.
constexpr int kDialogStampTextRadio = 2961, kDialogStampPictureRadio = 2962, kDialogStampLine = 2963, kLines = 2964,
              kPath = 2965, kBrowse = 2966;
constexpr int kTextTitle = 2967, kPathTitle = 2968, kStyles = 2969;

// Returns at most 299 characters, as the buffer also holds the terminator.
std::u16string Text(HWND dialog, int id)
{
    WCHAR buffer[300] = {};
    GetDlgItemTextW(dialog, id, buffer, 300);
    return buffer;
}

class DialogStampTest : public StampDialogFixture {
protected:
    void SetUp() override
    {
        StampDialogFixture::SetUp();
        ASSERT_TRUE(OpenStamps());
    }
    // A picture file of exactly the size: a small BMP padded at its end.
    std::u16string PictureOfSize(const char* name, std::size_t size)
    {
        // A real picture comes first so that only the file's size, not its content, can be the
        // reason for a refusal.
        std::string bytes = stamptest::Bmp8(8, 8, RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 255, 0});
        // Resizing also shortens: a size below the length of the generated BMP would cut the
        // picture instead of padding it.
        bytes.resize(size, '\0');
        const auto file = dir.path() / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller opens the path.
        std::ofstream(file, std::ios::binary) << bytes;
        return file.u16string();
    }
    // Returns everything shown since the last ClearMessageBoxes, which is why tests clear first
    // when they compare the whole list.
    std::vector<std::u16string> Messages()
    {
        std::vector<std::u16string> texts;
        for (const auto& box : zq::ui::ShownMessageBoxes())
            texts.push_back(box.text);
        return texts;
    }
    std::vector<std::u16string> StyleNames(HWND dialog)
    {
        std::vector<std::u16string> names;
        HWND list = GetDlgItem(dialog, kStyles);
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR name[64] = {};
            // LB_GETTEXT takes no buffer length, so a style name must fit in 63 characters plus
            // the terminator.
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
            names.push_back(name);
        }
        return names;
    }
};

// The limit is inclusive: 0xF00000 is 15 * 1024 * 1024 = 15728640 bytes and passes, 15728641 does
// not. Both files differ only in padding.
TEST_F(DialogStampTest, APictureUpToTheLimitIsTakenAndOneByteMoreIsRefused)
{
    // Type 3 is the picture type; under the text type the browse button is disabled and could not
    // be clicked.
    Set(43, 3);
    const std::u16string limit = PictureOfSize("limit.bmp", 0xF00000);
    const std::u16string over = PictureOfSize("over.bmp", 0xF00001);
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        zq::ui::ClearMessageBoxes();
        zq::ui::QueueFileAnswer(limit);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kBrowse)));
        EXPECT_EQ(String(42), limit);
        EXPECT_TRUE(Messages().empty());
        // The second answer is queued only after the first was used, so each click on the browse
        // button meets its own file.
        zq::ui::QueueFileAnswer(over);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kBrowse)));
        EXPECT_EQ(String(42), limit) << "the refused file is not stored";
        EXPECT_EQ(Messages(), std::vector<std::u16string>{u"The picture file is too large."});
    });
    // Asserted before front(), which must not be called on an empty container. The first entry is
    // the dialog that returned the file at the limit.
    ASSERT_FALSE(zq::ui::ShownFileDialogs().empty());
    const auto& shown = zq::ui::ShownFileDialogs().front();
    EXPECT_EQ(shown.filter.front(), u"BMP Files(*.bmp)") << "the built-in filter without a UI string";
    EXPECT_EQ(shown.flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY));
    EXPECT_EQ(shown.defaultExtension, u"bmp");
}

// The check returns 0 for a good file and otherwise a message number. Slot 0 separates missing
// (11), too large (12) and unreadable (13), while slot 1 answers 209 for both faults tried here.
TEST_F(DialogStampTest, PictureFaultsHaveTheirOwnMessages)
{
    const auto broken = dir.path() / "broken.bmp";
    std::ofstream(broken) << "BMbroken";
    // The dialogs are only constructed, not run: CheckPictureFile is called directly and needs no
    // window. The last argument picks the slot.
    UIProc::CDialogStamp slot0(kStampDialog, package.get(), 0, 0);
    UIProc::CDialogStamp slot1(kStampDialog, package.get(), 0, 1);
    EXPECT_EQ(slot0.CheckPictureFile(PictureOfSize("ok.bmp", 1000)), 0u);
    EXPECT_EQ(slot0.CheckPictureFile((dir.path() / "missing.bmp").u16string()), 11u);
    EXPECT_EQ(slot0.CheckPictureFile(broken.u16string()), 13u);
    EXPECT_EQ(slot0.CheckPictureFile(PictureOfSize("big.bmp", 0xF00001)), 12u);
    EXPECT_EQ(slot1.CheckPictureFile(PictureOfSize("big1.bmp", 0xF00001)), 209u);
    EXPECT_EQ(slot1.CheckPictureFile(broken.u16string()), 209u);
}

// Both a text and a picture path are stored up front, so the test can see that OK empties only the
// one the chosen type does not use.
TEST_F(DialogStampTest, SwitchingToAPictureSwapsTheControlsAndEmptiesTheTextOnClose)
{
    SetString(41, u"Draft");
    SetString(42, PictureOfSize("p.bmp", 200));
    const INT_PTR result = RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        // The dialog opens as a text stamp, so the line is usable and the picture controls are
        // disabled, with the path title hidden.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kDialogStampLine)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kPath)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kBrowse)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kPathTitle)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kDialogStampPictureRadio)));
        // The click writes the type to the engine at once, without waiting for OK.
        EXPECT_EQ(Value(43), 3u);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDialogStampLine)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kPath)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kBrowse)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kPathTitle)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kTextTitle)));
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 1)));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(String(41), u"") << "the text a picture stamp does not use";
    EXPECT_FALSE(String(42).empty());
}

// The type is set to picture while no path is given. The script sees the message, and the result
// checked afterwards shows that the click on OK did not end the dialog with IDOK.
TEST_F(DialogStampTest, OKRefusesAPictureStampWithoutAFile)
{
    Set(43, 3);
    const INT_PTR result = RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        zq::ui::ClearMessageBoxes();
        EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 1)));
        EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Enter the stamp text or choose a picture."});
    });
    EXPECT_NE(result, IDOK);
}

// The resource id attribute on element 0 of function 41 makes the dialog show the resource's text
// in place of the stored string, so window and engine differ on purpose here.
TEST_F(DialogStampTest, ABuiltInStampShowsItsResourceTextAndTypingKeepsTheStoredOne)
{
    Set(43, 1);
    SetString(41, u"stored");
    ASSERT_GE(engine->SetAttribute(UICore::CNodeDataAccessor::Element(41, 0), UICore::EngineAttr::DataRscid, 5930), 0);
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, kDialogStampLine), u"CONFIDENTIAL");
        EXPECT_EQ(SendDlgItemMessageW(dialog, kDialogStampTextRadio, BM_GETCHECK, 0, 0), BST_CHECKED)
            << "a built-in text shows as a text stamp";
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogStampLine), u"typed"));
        // The typed text reaches the control but is not written to function 41, which would
        // overwrite the user's own text.
        EXPECT_EQ(String(41), u"stored");
    });
}

// Four lines are stored. Style 2 shows the first three in the multi-line field, and style 1 shows
// only the first in the single-line field.
TEST_F(DialogStampTest, TheTextStyleDecidesHowManyLinesShow)
{
    SetString(41, u"one\r\ntwo\r\nthree\r\nfour");
    Set(44, 51);
    ASSERT_EQ(Stamps()->slot0.SetItem(stamptest::Int(2), Stamp::Style), 1);
    ASSERT_EQ(Stamps()->slot0.SetItem(stamptest::Int(2), Stamp::Type), 1);
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) { EXPECT_EQ(Text(dialog, kLines), u"one\r\ntwo\r\nthree"); });
    // Checked between the two runs: if the cut text had been written back, the fourth line would
    // be gone before the second run.
    EXPECT_EQ(String(41), u"one\r\ntwo\r\nthree\r\nfour") << "showing the lines stores nothing";
    // Only the style changes here; the type set above stays in force for the second run.
    ASSERT_EQ(Stamps()->slot0.SetItem(stamptest::Int(1), Stamp::Style), 1);
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) { EXPECT_EQ(Text(dialog, kDialogStampLine), u"one"); });
}

// With function 825 at 1, both placeholders are taken out, so A'col'B'col' is stored as AB. With
// 825 at 0 the same kind of text is stored unchanged.
TEST_F(DialogStampTest, AStoredTextLosesTheCountPlaceholderInASpecialMode)
{
    Set(825, 1);
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogStampLine), u"A'col'B'col'"));
        EXPECT_EQ(String(41), u"AB");
    });
    Set(825, 0);
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kDialogStampLine), u"A'col'"));
        EXPECT_EQ(String(41), u"A'col'");
    });
}

// The full list has five names; with type 2 and style 2 or 3 the last two are dropped. The names
// before them keep their positions.
TEST_F(DialogStampTest, TheTileStylesOfferNeitherFrameNorCircle)
{
    Set(53, 1);
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        EXPECT_EQ(StyleNames(dialog),
                  (std::vector<std::u16string>{u"Bold", u"Italic", u"Underline", u"Frame", u"Circle"}));
        // Position 1 in the list belongs to function 53 and position 0 to function 52, which was
        // left off.
        EXPECT_EQ(SendDlgItemMessageW(dialog, kStyles, LB_GETSEL, 1, 0), 1) << "function 53 is on";
        EXPECT_EQ(SendDlgItemMessageW(dialog, kStyles, LB_GETSEL, 0, 0), 0);
    });
    ASSERT_EQ(Stamps()->slot0.SetItem(stamptest::Int(2), Stamp::Type), 1);
    for (LONG style : {2, 3}) {
        ASSERT_EQ(Stamps()->slot0.SetItem(stamptest::Int(style), Stamp::Style), 1);
        RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
            EXPECT_EQ(StyleNames(dialog), (std::vector<std::u16string>{u"Bold", u"Italic", u"Underline"})) << style;
        });
    }
}

// List positions map to the switches 52, 53, 54, so selecting position 2 turns on 54 and leaves 52
// at 0.
TEST_F(DialogStampTest, SelectingAStyleWritesTheSwitchesThatDiffer)
{
    RunStampDialog(kStampDialog, 0, [&](HWND dialog) {
        // A click on an item of a multiple-selection list toggles it.
        HWND list = GetDlgItem(dialog, kStyles);
        SendMessageW(list, LB_SETSEL, TRUE, 2);
        // LB_SETSEL does not notify the parent, so the selection change is sent by hand, with the
        // control id in the low word and the notification in the high word.
        SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(kStyles | (LBN_SELCHANGE << 16)),
                     reinterpret_cast<LPARAM>(list));
        EXPECT_EQ(Value(54), 1u);
        EXPECT_EQ(Value(52), 0u);
    });
}

// Lengths are in tenths of a millimetre, so 254 make an inch, and the page is counted at 600 dots
// per inch. The expected values are written as formulas to pin the rounding, where half the
// divisor is added first.
TEST(StampPreviewLayout, ThePaperIsCentredInItsProportionsAndLandscapeLiesWide)
{
    UIProc::SStampPreviewInput input;
    input.client = {200, 200};
    input.paper = {2100, 2970};
    input.margins = {50, 100, 50, 100};
    UIProc::SStampPreviewLayout portrait = UIProc::LayOutStampPreview(input);
    ASSERT_TRUE(portrait.valid);
    EXPECT_EQ(portrait.paper.bottom - portrait.paper.top, 200);
    // The height fills the 200 pixels, and the width follows as 421485 / 2970 = 141. The 59 pixels
    // left over are halved to a left edge of 29.
    EXPECT_EQ(portrait.paper.right - portrait.paper.left, (2100 * 200 + 1485) / 2970);
    EXPECT_EQ(portrait.paper.left, (200 - (2100 * 200 + 1485) / 2970) / 2);
    // The margins are taken off first: 2100 - 50 - 50 = 2000 gives 4724 dots, and 2970 - 100 - 100
    // = 2770 gives 6543.
    EXPECT_EQ(portrait.pageDots.cx, (2000 * 600 + 127) / 254);
    EXPECT_EQ(portrait.pageDots.cy, (2770 * 600 + 127) / 254);
    EXPECT_GT(portrait.printable.top, portrait.paper.top);

    // The paper size stays as entered in portrait; the flag alone turns it. The width now fills
    // the 200 pixels, and the height of 141 leaves a top edge of 29.
    input.landscape = true;
    UIProc::SStampPreviewLayout landscape = UIProc::LayOutStampPreview(input);
    ASSERT_TRUE(landscape.valid);
    EXPECT_GT(landscape.paper.right - landscape.paper.left, landscape.paper.bottom - landscape.paper.top);
    EXPECT_EQ(landscape.paper.right - landscape.paper.left, 200);
    EXPECT_EQ(landscape.paper.top, (200 - (2100 * 200 + 1485) / 2970) / 2);
    EXPECT_GT(landscape.pageDots.cx, landscape.pageDots.cy);
    // The turned page has its top margin on the left: 100 units scale to 21485 / 2970 = 7 pixels.
    EXPECT_EQ(landscape.printable.left - landscape.paper.left, (1485 + 100 * 200) / 2970) << "the top margin";

    input.scalePercent = 50;
    const UIProc::SStampPreviewLayout scaled = UIProc::LayOutStampPreview(input);
    EXPECT_EQ(scaled.printable.left, scaled.paper.left) << "no margins while scaling";
    // Landscape is still set, so the height comes from 2100. Without margins that is 4961 dots,
    // and half of it rounds to 2481.
    EXPECT_EQ(scaled.pageDots.cy, ((2100 * 600 + 127) / 254 * 50 + 50) / 100);

    // A paper without width has no proportions to keep, so the layout reports itself as not valid.
    input.paper = {0, 2970};
    EXPECT_FALSE(UIProc::LayOutStampPreview(input).valid);
}

// The break after the last kept line is dropped too. A text with no more lines than asked for, or
// an empty one, comes back unchanged.
TEST(StampText, FirstLinesCutsBeforeTheLineBreak)
{
    EXPECT_EQ(UIProc::FirstLines(u"a\r\nb\r\nc\r\nd", 3), u"a\r\nb\r\nc");
    EXPECT_EQ(UIProc::FirstLines(u"a\r\nb", 3), u"a\r\nb");
    EXPECT_EQ(UIProc::FirstLines(u"a\r\nb", 1), u"a");
    EXPECT_EQ(UIProc::FirstLines(u"", 1), u"");
}

} // namespace
} // namespace zq::test
