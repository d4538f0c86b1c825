// zqspool on the stamp dialogs: a picture stamp chosen through a queued file
// answer (taken, or refused with its message), the user stamp dialogs of both
// slots and the security-string dialog written as PNGs, and the header and
// footer page of both sample printers.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/WindowRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UiDriverInstall.h"
#include "tests/ui_dialogs/StampPreviewPixels.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Zqspool;

// The stamp of both slots with the new stamp and room for ten user stamps, a
// text stamp "DRAFT" chosen in slot 0, the picture path, and the size and
// density the preview draws the stamp with.
constexpr char kStampModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <f>
    <F f="9" t="0"><E e="1" D="t" w="2159" l="2794"/></F>
    <F f="40" t="0" y="10" AE="2"><E e="0"/><E e="1" D="t"/><E e="9999"/></F>
    <F f="41" t="4"><E e="0" D="t"><S g="64">DRAFT</S></E></F>
    <F f="42" t="4"><E e="0" D="t"><S g="288"></S></E></F>
    <F f="43" t="0"><E e="1"/><E e="2" D="t"/><E e="3"/></F>
    <F f="47" t="2"><E e="0" D="t"><V n="10" x="100">50</V></E></F>
    <F f="48" t="2"><E e="0" D="t"><V n="0" x="100">100</V></E></F>
    <F f="110" t="0"><E e="0"/><E e="1" D="t"/></F>
    <F f="411" t="0" y="10" AE="2"><E e="0"/><E e="1" D="t"/><E e="9999"/></F>
    <F f="412" t="4"><E e="0" D="t"><S g="64">COPY</S></E></F>
    <F f="439" t="0"><E e="1"/><E e="2" D="t"/><E e="3"/></F>
  </f>
</c>
)";

fs::path SamplesFile(const char* name) { return fs::path(ZQ_TEST_DATA_DIR) / ".." / ".." / "samples" / name; }

// Where a sample stamp dialog places its preview, in dialog units: the ink
// printer's stamp editor (300) and the page printer's stamp dialog (302).
struct StampDialogLayout {
    double width, height;
    RECT preview;
};
constexpr StampDialogLayout kInkStampDialog{330, 236, {115, 97, 213, 173}};
constexpr StampDialogLayout kPageStampDialog{220, 160, {115, 87, 213, 135}};

// The printable part of the preview in a screenshot of a stamp dialog: the
// grey frame inside the preview control. False when no frame is drawn.
bool FindPrintable(const zq::PixelBuffer& image, const StampDialogLayout& layout, RECT& printable)
{
    const double x = image.width / layout.width;
    const double y = (image.height - zq::ui::kCaptionBarHeight) / layout.height;
    const int top = zq::ui::kCaptionBarHeight;
    const RECT& p = layout.preview;
    const RECT control{static_cast<LONG>(p.left * x) - 2, top + static_cast<LONG>(p.top * y) - 2,
                       static_cast<LONG>(p.right * x) + 2, top + static_cast<LONG>(p.bottom * y) + 2};
    const zq::test::PixelBox frame = zq::test::PixelsOf(image, control, zq::test::kPreviewFrameGrey, true);
    if (frame.Width() < 10 || frame.Height() < 10)
        return false;
    printable = {frame.box.left, frame.box.top, frame.box.right + 1, frame.box.bottom + 1};
    return true;
}

// The ink of the stamp in the preview of the screenshot.
zq::test::PixelBox PreviewInk(const std::string& file, const StampDialogLayout& layout)
{
    zq::PixelBuffer image;
    RECT printable{};
    if (!zq::LoadPng(file, image) || !FindPrintable(image, layout, printable))
        return {};
    return zq::test::StampInk(image, printable);
}

class ZqspoolStampDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::test::InstallUiPrinter("Ink Printer", zq::test::SampleTemplateWithStampButton(), kStampModel,
                                   zq::test::SampleUiModules());
    }
    std::string Picture(const std::string& name) const { return (dir.path() / name).string(); }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

} // namespace

TEST_F(ZqspoolStampDialogTest, APictureChosenByAFileAnswerIsTakenAndOKKeepsIt)
{
    const std::vector<std::string> choose = {
        "dialog",  "Ink Printer", "300", "--click", "3008", "--file-answer", SamplesFile("sample-image.png"),
        "--click", "3010"};
    std::vector<std::string> shot = choose;
    shot.insert(shot.end(), {"--screenshot", Picture("picture.png")});
    const ProcessResult shown = Zqspool(shot);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, "result: 2\n") << "no message: the picture passes the browse check";
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::LoadPng(Picture("picture.png"), image));
    EXPECT_EQ(image.width, 495) << "330 dialog units";
    EXPECT_GT(PreviewInk(Picture("picture.png"), kInkStampDialog).count, 0) << "the preview shows the picture";

    std::vector<std::string> ok = choose;
    ok.insert(ok.end(), {"--click", "3003"});
    const ProcessResult closed = Zqspool(ok);
    ASSERT_EQ(closed.exitCode, 0) << closed.err;
    EXPECT_EQ(closed.out, "result: 1\n") << "the stamp dialog's OK check takes the stored picture";
}

TEST_F(ZqspoolStampDialogTest, AFileThatIsNoPictureIsRefusedWithItsMessage)
{
    const ProcessResult r = Zqspool({"dialog", "Ink Printer", "300", "--click", "3008", "--file-answer",
                                     SamplesFile("sample-document.txt"), "--click", "3010", "--click", "3003"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("message: Stamp: The file is not a picture. -> ok\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("message: Stamp: Enter the stamp text or choose a picture. -> ok\n"), std::string::npos)
        << "nothing was stored, so OK finds no picture: " << r.out;
}

TEST_F(ZqspoolStampDialogTest, TheUserStampAndSecurityStringDialogsAreWritten)
{
    const struct {
        const char* dialog;
        int width;
    } dialogs[] = {{"1900", 390}, {"1901", 390}, {"1902", 195}};
    for (const auto& d : dialogs) {
        const std::string file = Picture(std::string(d.dialog) + ".png");
        const ProcessResult r = Zqspool({"dialog", "Ink Printer", d.dialog, "--screenshot", file});
        ASSERT_EQ(r.exitCode, 0) << d.dialog << ": " << r.err;
        zq::PixelBuffer image;
        ASSERT_TRUE(zq::LoadPng(file, image)) << d.dialog;
        EXPECT_EQ(image.width, d.width) << d.dialog;
    }
}

TEST_F(ZqspoolStampDialogTest, TheSecurityStringButtonPutsThePlaceholderIntoTheUserStampText)
{
    // The user name button (1920) of the security-string dialog the user
    // stamp dialog's button (1916) opens; OK then saves the new stamp.
    const ProcessResult r = Zqspool(
        {"dialog", "Ink Printer", "1900", "--text", "1911=Mine", "--click", "1916", "--click", "1920", "--ok"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "result: 1\n");
}

// The header and footer page of the sample printers, found by its title.
class ZqspoolHeaderFooterPageTest : public zq::test::SamplePrintersTest {};

TEST_F(ZqspoolHeaderFooterPageTest, BothSamplePrintersWriteThePage)
{
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const ProcessResult opened = Zqspool({"properties", printer});
        ASSERT_EQ(opened.exitCode, 0) << opened.err;
        std::istringstream lines(opened.out);
        std::string line;
        int page = 0;
        for (int n = 1; std::getline(lines, line);) {
            if (line.rfind("page ", 0) != 0)
                continue;
            if (line.find("Header and Footer") != std::string::npos)
                page = n;
            ++n;
        }
        ASSERT_GT(page, 0) << opened.out;
        const std::string file = (dir.path() / (printer + ".png")).string();
        const ProcessResult shot = Zqspool(
            {"properties", printer, "--page", std::to_string(page), "--screenshot", file});
        ASSERT_EQ(shot.exitCode, 0) << shot.err;
        zq::PixelBuffer image;
        ASSERT_TRUE(zq::LoadPng(file, image));
        EXPECT_GT(image.width, 0);
    }
}

// The stamp dialogs of both sample printers, a stamp chosen from the list
// (the entries: no stamp, the two built-in stamps, the new stamp); the page
// printer's sample stamp has no text of its own, so one is typed.
class ZqspoolSampleStampDialogTest : public zq::test::SamplePrintersTest {};

TEST_F(ZqspoolSampleStampDialogTest, ThePreviewHoldsTheChosenStampOnBothPrinters)
{
    const struct {
        const char* printer;
        const char* dialog;
        const StampDialogLayout& layout;
        std::vector<std::string> text;
    } cases[] = {{"Ink", "300", kInkStampDialog, {}}, {"Page", "302", kPageStampDialog, {"--text", "3002=COPY"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        const std::string none = (dir.path() / (std::string(c.printer) + "-none.png")).string();
        const std::string chosen = (dir.path() / (std::string(c.printer) + ".png")).string();
        // The stamp's text is typed once a stamp is chosen: without one it is
        // greyed.
        std::vector<std::string> blank = {"dialog", c.printer, c.dialog};
        std::vector<std::string> stamp = {"dialog", c.printer, c.dialog, "--select", "3001=1"};
        stamp.insert(stamp.end(), c.text.begin(), c.text.end());
        blank.insert(blank.end(), {"--screenshot", none});
        stamp.insert(stamp.end(), {"--screenshot", chosen});
        const ProcessResult shownBlank = Zqspool(blank);
        ASSERT_EQ(shownBlank.exitCode, 0) << shownBlank.err;
        const ProcessResult shown = Zqspool(stamp);
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        zq::PixelBuffer image;
        RECT printable{};
        ASSERT_TRUE(zq::LoadPng(none, image));
        ASSERT_TRUE(FindPrintable(image, c.layout, printable)) << "the preview draws its page";
        EXPECT_EQ(zq::test::StampInk(image, printable).count, 0) << "no stamp chosen: a blank page";
        EXPECT_GT(PreviewInk(chosen, c.layout).count, 0) << "the chosen stamp is drawn";
    }
}

TEST_F(ZqspoolSampleStampDialogTest, TheTextWaitsForAStampAndIsDrawnWithIt)
{
    // The dialog opens with no stamp chosen: the text box is greyed until a
    // stamp of the user's own text is chosen (on the ink printer the new
    // stamp: its built-in stamps have texts of their own), and the text
    // typed then is drawn.
    const struct {
        const char* printer;
        const char* dialog;
        const StampDialogLayout& layout;
        const char* stamp;
    } cases[] = {{"Ink", "300", kInkStampDialog, "3001=3"}, {"Page", "302", kPageStampDialog, "3001=1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        const std::string file = (dir.path() / (std::string(c.printer) + "-typed-first.png")).string();
        const ProcessResult early = Zqspool({"dialog", c.printer, c.dialog, "--type", "3002=HELLO"});
        EXPECT_EQ(early.exitCode, 1);
        EXPECT_NE(early.err.find("refuses --type 3002=HELLO"), std::string::npos) << early.err;
        const ProcessResult shown = Zqspool(
            {"dialog", c.printer, c.dialog, "--select", c.stamp, "--type", "3002=HELLO", "--screenshot", file});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_GT(PreviewInk(file, c.layout).count, 0) << "the chosen stamp is drawn with the typed text";
    }
}

TEST_F(ZqspoolSampleStampDialogTest, ThePagePrintersUserStampAndSecurityStringDialogsAreWritten)
{
    const struct {
        const char* dialog;
        int width;
    } dialogs[] = {{"1901", 390}, {"1902", 195}};
    for (const auto& d : dialogs) {
        const std::string file = (dir.path() / (std::string(d.dialog) + ".png")).string();
        const ProcessResult r = Zqspool({"dialog", "Page", d.dialog, "--screenshot", file});
        ASSERT_EQ(r.exitCode, 0) << d.dialog << ": " << r.err;
        EXPECT_EQ(zq::test::PngSize(file).first, static_cast<unsigned>(d.width)) << d.dialog;
    }
}

TEST_F(ZqspoolSampleStampDialogTest, AStampPutInACornerIsDrawnThereWhenTheSheetIsOpenedAgain)
{
    // The ink printer's stamp page: a stamp chosen (1101), the position
    // combo (8134) on the top left corner, OK; the page opened again draws
    // the stamp where it was put, not at the page centre.
    const std::string centred = (dir.path() / "centred.png").string();
    const std::string put = (dir.path() / "top-left.png").string();
    const std::string reopened = (dir.path() / "reopened.png").string();
    const ProcessResult first = Zqspool(
        {"properties", "Ink", "--page", "2", "--select", "1101=1", "--screenshot", centred});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_NE(first.out.find("page 2: Stamp\n"), std::string::npos) << first.out;
    const ProcessResult stored = Zqspool(
        {"properties", "Ink", "--page", "2", "--select", "1101=1", "--select", "8134=2", "--screenshot", put, "--ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    ASSERT_NE(stored.out.find("stored: printing preferences"), std::string::npos) << stored.out;
    const ProcessResult again = Zqspool({"properties", "Ink", "--page", "2", "--screenshot", reopened});
    ASSERT_EQ(again.exitCode, 0) << again.err;

    zq::PixelBuffer a, b, c;
    ASSERT_TRUE(zq::LoadPng(centred, a));
    ASSERT_TRUE(zq::LoadPng(put, b));
    ASSERT_TRUE(zq::LoadPng(reopened, c));
    ASSERT_EQ(b.width, c.width);
    ASSERT_EQ(b.height, c.height);
    const auto differing = [](const zq::PixelBuffer& x, const zq::PixelBuffer& y) {
        int count = 0;
        for (std::size_t i = 0; i < x.rgba.size() && i < y.rgba.size(); i += 4)
            count += x.rgba[i] != y.rgba[i] || x.rgba[i + 1] != y.rgba[i + 1] || x.rgba[i + 2] != y.rgba[i + 2];
        return count;
    };
    EXPECT_GT(differing(a, b), 0) << "the corner moves the stamp away from the centre";
    EXPECT_EQ(differing(b, c), 0) << "the page opened again shows the stamp where it was put";

    // The place is kept in the document's settings as the stamp's offsets.
    const std::string record = (dir.path() / "document.dev").string();
    ASSERT_EQ(Zqspool({"devmode", "document", "Ink", "--out", record}).exitCode, 0);
    const ProcessResult settings = Zqspool({"settings", "Ink", "--devmode", record});
    ASSERT_EQ(settings.exitCode, 0) << settings.err;
    EXPECT_NE(settings.out.find("function 44 \"Stamp Position\": element 3 \"Top Left\""), std::string::npos)
        << settings.out;
    for (const char* offset :
         {"function 45 \"Stamp Horizontal Offset\": value -", "function 46 \"Stamp Vertical Offset\": value -"})
        EXPECT_NE(settings.out.find(offset), std::string::npos) << offset << "\n" << settings.out;
}

TEST_F(ZqspoolSampleStampDialogTest, EveryColourChosenInTheInkStampEditorIsKeptInTheDocumentsSettings)
{
    // The ink printer's stamp page: a stamp chosen (1101), its editor opened
    // (1103), a colour chosen from the colour combo (8114) and the editor's
    // OK (3003), then the sheet's OK. Each colour of the list is tried; the
    // document's settings name the colour that was shown.
    int tried = 0;
    for (int index = 0;; ++index) {
        const ProcessResult chosen = Zqspool({"properties", "Ink", "--page", "2", "--select", "1101=1", "--click",
                                              "1103", "--select", "8114=" + std::to_string(index), "--show-text",
                                              "8114", "--click", "3003", "--ok"});
        if (chosen.exitCode != 0 && chosen.err.find("refuses --select 8114=") != std::string::npos)
            break; // past the list's last colour
        ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
        const std::size_t at = chosen.out.find("text 8114: ");
        ASSERT_NE(at, std::string::npos) << chosen.out;
        const std::string name = chosen.out.substr(at + 11, chosen.out.find('\n', at) - at - 11);
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        ASSERT_NE(chosen.out.find("stored: printing preferences"), std::string::npos) << chosen.out;

        const std::string record = (dir.path() / "colour.dev").string();
        ASSERT_EQ(Zqspool({"devmode", "document", "Ink", "--out", record}).exitCode, 0);
        const ProcessResult settings = Zqspool({"settings", "Ink", "--devmode", record});
        ASSERT_EQ(settings.exitCode, 0) << settings.err;
        const std::size_t row = settings.out.find("function 51 \"Stamp Color\": element ");
        ASSERT_NE(row, std::string::npos) << settings.out;
        EXPECT_NE(settings.out.substr(row, settings.out.find('\n', row) - row).find("\"" + name + "\""),
                  std::string::npos)
            << settings.out.substr(row, settings.out.find('\n', row) - row);
        const ProcessResult reopened = Zqspool(
            {"properties", "Ink", "--page", "2", "--click", "1103", "--show-text", "8114"});
        ASSERT_EQ(reopened.exitCode, 0) << reopened.err;
        EXPECT_NE(reopened.out.find("text 8114: " + name + "\n"), std::string::npos) << reopened.out;
        ++tried;
    }
    EXPECT_GE(tried, 3) << "the sample's stamp offers several colours";
}

// Both sample printers use one driver and so one user data file. A user stamp
// saved on the ink printer is there for every ink printer of the driver, and
// the page printer, whose model has no such stamp function, shows no function
// without a name for it.
TEST_F(ZqspoolSampleStampDialogTest, AnInkUserStampIsSharedByInkPrintersAndUnknownToThePagePrinter)
{
    const ProcessResult saved = Zqspool({"properties", "Ink",       "--page",  "2",          "--select", "1101=1",
                                         "--click",    "1103",      "--click", "3006",       "--click",  "1912",
                                         "--text",     "1911=Mine", "--text",  "4373=HELLO", "--click",  "1918",
                                         "--click",    "4289",      "--click", "3003",       "--ok"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    zq::test::InstallSamplePrinter("Ink2", "ink");
    const ProcessResult shared = Zqspool(
        {"properties", "Ink2", "--page", "2", "--select", "1101=4", "--show-text", "1101"});
    EXPECT_NE(shared.out.find("text 1101: Mine\n"), std::string::npos) << shared.out << shared.err;

    const ProcessResult page = Zqspool({"settings", "Page"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    EXPECT_EQ(page.out.find("function 40 "), std::string::npos) << page.out;
    EXPECT_EQ(page.out.find(" -: "), std::string::npos) << "a function without a name:\n" << page.out;
}

// The page printer's stamp dialog offers its user stamps: one is saved there
// and then chosen on the stamp page, as on the ink printer.
TEST_F(ZqspoolSampleStampDialogTest, AUserStampIsSavedOnThePagePrinter)
{
    const ProcessResult saved = Zqspool({"properties", "Page",      "--page",  "2",          "--select", "1101=1",
                                         "--click",    "1103",      "--click", "3006",       "--click",  "1912",
                                         "--text",     "1911=Mine", "--text",  "6184=HELLO", "--click",  "1918",
                                         "--click",    "6151",      "--click", "3003",       "--ok"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.out.find("message:"), std::string::npos) << saved.out;
    const ProcessResult chosen = Zqspool(
        {"properties", "Page", "--page", "2", "--select", "1101=2", "--show-text", "1101"});
    EXPECT_NE(chosen.out.find("text 1101: Mine\n"), std::string::npos) << chosen.out << chosen.err;
}

// The ink printer's built-in stamps carry their own texts: CONFIDENTIAL
// chosen on the stamp page is stored as a built-in text (the record names
// the UI string, the text is not the model's own), and the page's preview,
// the stamp editor's preview and the driver's stamp bitmap draw it exactly
// as the same word typed as a stamp of one's own.
TEST_F(ZqspoolSampleStampDialogTest, ABuiltInStampIsStoredAndDrawnWithItsOwnText)
{
    struct Drawn {
        zq::test::PixelBox page, editor;
        std::string bitmap, shown, settings;
    };
    const auto draw = [&](const std::string& name, const std::vector<std::string>& choice) {
        Drawn drawn;
        const std::string page = (dir.path() / (name + "-page.png")).string();
        const std::string editor = (dir.path() / (name + "-editor.png")).string();
        const std::string record = (dir.path() / (name + ".dev")).string();
        const std::string bitmap = (dir.path() / (name + ".bmp")).string();
        std::vector<std::string> args = {"properties", "Ink", "--page", "2"};
        args.insert(args.end(), choice.begin(), choice.end());
        args.insert(args.end(), {"--screenshot", page, "--ok"});
        const ProcessResult chosen = Zqspool(args);
        EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
        EXPECT_NE(chosen.out.find("stored: printing preferences"), std::string::npos) << chosen.out;
        const ProcessResult opened = Zqspool(
            {"properties", "Ink", "--page", "2", "--click", "1103", "--screenshot", editor});
        EXPECT_EQ(opened.exitCode, 0) << opened.err;
        EXPECT_EQ(Zqspool({"devmode", "document", "Ink", "--out", record}).exitCode, 0);
        drawn.shown = Zqspool({"devmode", "show", record}).out;
        drawn.settings = Zqspool({"settings", "Ink", "--devmode", record}).out;
        const ProcessResult stamped = Zqspool(
            {"stamp-bitmap", "Ink", "--devmode", record, "--slot", "0", "--out", bitmap, "--size", "600x400"});
        EXPECT_EQ(stamped.exitCode, 0) << stamped.err;
        drawn.bitmap = zq::test::ReadFileBytes(bitmap);
        zq::PixelBuffer image;
        RECT printable{};
        if (zq::LoadPng(page, image) && zq::test::FindGreyFramedPart(image, printable))
            drawn.page = zq::test::StampInk(image, printable);
        drawn.editor = PreviewInk(editor, kInkStampDialog);
        return drawn;
    };
    // From the defaults (a stamp text "DRAFT" of the model's), CONFIDENTIAL;
    // then the new stamp (the list's fourth entry) with the word typed.
    const Drawn builtIn = draw("built-in", {"--select", "1101=2"});
    EXPECT_NE(builtIn.shown.find("stamp0.type=1\nstamp0.textResourceId="), std::string::npos) << builtIn.shown;
    const Drawn own = draw("own", {"--select", "1101=3", "--text", "8131=CONFIDENTIAL"});
    ASSERT_NE(own.shown.find("stamp0.type=2\nstamp0.text=CONFIDENTIAL\n"), std::string::npos) << own.shown;
    ASSERT_GT(own.page.count, 0) << "the page previews the stamp";
    ASSERT_GT(own.editor.count, 0);
    ASSERT_GT(own.bitmap.size(), 54u);
    EXPECT_EQ(builtIn.page.Width(), own.page.Width()) << "the page's preview draws CONFIDENTIAL";
    EXPECT_EQ(builtIn.page.Height(), own.page.Height());
    EXPECT_EQ(builtIn.editor.Width(), own.editor.Width()) << "the editor's preview draws CONFIDENTIAL";
    EXPECT_EQ(builtIn.editor.Height(), own.editor.Height());
    EXPECT_TRUE(builtIn.bitmap == own.bitmap) << "the stamp bitmap draws CONFIDENTIAL";
    for (const char* line : {"function 40 \"Stamp\": element 2 \"CONFIDENTIAL\"",
                             "function 41 \"Stamp Text\": value \"CONFIDENTIAL\" (text ",
                             "function 43 \"Stamp Type\": element 1 \"Built-in Text\""})
        EXPECT_NE(builtIn.settings.find(line), std::string::npos) << line << "\n" << builtIn.settings;
}

// A picture stamp chosen in the stamp editor is drawn by the stamp page's
// preview as by the editor's.
TEST_F(ZqspoolSampleStampDialogTest, APictureStampIsDrawnByTheStampPagesPreview)
{
    const std::string picture = SamplesFile("sample-image.png").string();
    const std::string page = (dir.path() / "page.png").string();
    const std::string reopened = (dir.path() / "reopened.png").string();
    const ProcessResult chosen = Zqspool({"properties", "Ink", "--page", "2", "--select", "1101=3", "--click", "1103",
                                          "--click", "3008", "--file-answer", picture, "--click", "3010", "--click",
                                          "3003", "--screenshot", page, "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    ASSERT_EQ(Zqspool({"properties", "Ink", "--page", "2", "--screenshot", reopened}).exitCode, 0);
    for (const std::string& file : {page, reopened}) {
        SCOPED_TRACE(file);
        zq::PixelBuffer image;
        RECT printable{};
        ASSERT_TRUE(zq::LoadPng(file, image));
        ASSERT_TRUE(zq::test::FindGreyFramedPart(image, printable)) << "the page previews its paper";
        EXPECT_GT(zq::test::StampInk(image, printable).count, 100) << "the picture is drawn";
    }
}
