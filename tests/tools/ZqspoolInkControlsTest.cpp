// zqspool properties on the sample ink printer with the ink setting
// controls on the layout page: the page is written with them, and a method
// chosen in the colour-management combo is kept at OK only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UserPreferences.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// The number the run prints for the page of the title; empty when none.
std::string PageNumber(const std::string& out, const std::string& title)
{
    const std::string suffix = ": " + title + "\n";
    const auto at = out.find(suffix);
    if (at == std::string::npos)
        return {};
    const auto start = out.rfind("page ", at);
    return start == std::string::npos ? std::string() : out.substr(start + 5, at - start - 5);
}

bool Decode(const fs::path& file, zq::PixelBuffer& image)
{
    const std::string bytes = zq::test::ReadFileBytes(file);
    return zq::DecodePng(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), image);
}

// A binding margin typed into a field: on the main page (1406) or in the
// two-sided dialog (3975); the text typed and how (--type adds keys to the
// shown "0.0", --text replaces it); the margin stored afterwards; and the
// refusal the sheet shows, empty when it takes the margin without one.
struct TypedMargin {
    bool inDialog;
    const char* how;
    const char* typed;
    const char* stored;
    const char* refusal;
};

class ZqspoolInkControlsTest : public zq::test::SamplePrintersTest {
protected:
    // The layout page's number in the printer's sheet.
    std::string LayoutPage(const std::string& printer)
    {
        const ProcessResult listed = Zqspool({"properties", printer});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        const std::string page = PageNumber(listed.out, "Layout");
        EXPECT_FALSE(page.empty()) << listed.out;
        return page;
    }
    // The DEVMODE an application gets from the printer, written to a file of
    // the test's folder.
    std::string DocumentDevmode(const std::string& printer)
    {
        const std::string record = (dir.path() / (printer + ".dev")).string();
        const ProcessResult written = Zqspool({"devmode", "document", printer, "--out", record});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        return record;
    }

    // The settings of that DEVMODE, as `zqspool settings` lists them.
    std::string DocumentSettings(const std::string& printer)
    {
        const ProcessResult settings = Zqspool({"settings", printer, "--devmode", DocumentDevmode(printer)});
        EXPECT_EQ(settings.exitCode, 0) << settings.err;
        return settings.out;
    }
    void ExpectTypedMargins(const std::vector<TypedMargin>& cases);
};

// Types each margin on the sample ink printer, whose margin is the model's
// 0.0 (the user's printing preferences are taken away before each row, so
// that every row starts from the printer's defaults, as a printer just added
// does), with two-sided printing switched on first (the margin means nothing
// without it), confirms the sheet and reads what was stored.
void ZqspoolInkControlsTest::ExpectTypedMargins(const std::vector<TypedMargin>& cases)
{
    const ProcessResult listed = Zqspool({"properties", "Ink"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::string options = PageNumber(listed.out, "Ink Options");
    ASSERT_FALSE(options.empty()) << listed.out;
    const std::vector<std::string> mainPage = {"--page", "1", "--click", "1402"};
    const std::vector<std::string> dialog = {"--page", options, "--click", "8160", "--click", "8161"};
    for (const TypedMargin& c : cases) {
        const std::string field = c.inDialog ? "3975" : "1406";
        SCOPED_TRACE(field + " " + c.how + " " + c.typed);
        ASSERT_TRUE(zq::test::ClearUserPreferences("Ink"));
        std::vector<std::string> args = {"properties", "Ink"};
        const auto& where = c.inDialog ? dialog : mainPage;
        args.insert(args.end(), where.begin(), where.end());
        args.insert(args.end(), {c.how, field + "=" + c.typed});
        if (c.inDialog)
            args.insert(args.end(), {"--click", "8172"});
        args.push_back("--ok");
        const ProcessResult typed = Zqspool(args);
        ASSERT_EQ(typed.exitCode, 0) << typed.err;
        if (*c.refusal)
            EXPECT_NE(typed.out.find(c.refusal), std::string::npos) << typed.out;
        else
            EXPECT_EQ(typed.out.find("message:"), std::string::npos) << typed.out;
        const std::string settings = DocumentSettings("Ink");
        EXPECT_NE(settings.find(std::string("function 28 \"Binding Margin\": ") + c.stored), std::string::npos)
            << settings;
    }
}

} // namespace

TEST_F(ZqspoolInkControlsTest, TheLayoutPageCarriesTheColourManagementComboWhoseChoiceIsStoredAtOk)
{
    const std::string page = LayoutPage("Ink");
    ASSERT_FALSE(page.empty());
    const fs::path shot = dir.path() / "ink-layout.png";
    const ProcessResult shown = Zqspool(
        {"properties", "Ink", "--page", page, "--select", "2113=1", "--screenshot", shot.string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err << "the colour-management combo is on the page";
    zq::PixelBuffer image;
    ASSERT_TRUE(Decode(shot, image));
    EXPECT_GT(image.width, 0);

    const ProcessResult cancelled = Zqspool({"properties", "Ink", "--page", page, "--select", "2113=1"});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    EXPECT_NE(cancelled.out.find("stored: nothing"), std::string::npos) << cancelled.out;
    const ProcessResult stored = Zqspool({"properties", "Ink", "--page", page, "--select", "2113=1", "--ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(stored.out.find("stored: nothing"), std::string::npos) << "the method chosen is kept\n" << stored.out;
}

TEST_F(ZqspoolInkControlsTest, EveryInkControlOfTheLayoutPageIsShownAndTakesItsAction)
{
    // The status-monitor switch (the sample's region does not take it
    // away), the paper checks and selective composite black, the density
    // slider and the colour-management combo: a control that is hidden or
    // disabled refuses the action and the run fails.
    const std::string page = LayoutPage("Ink");
    ASSERT_FALSE(page.empty());
    const std::vector<std::vector<std::string>> actions = {
        {"--click", "2103"}, {"--click", "2104"},    {"--click", "2105"},
        {"--click", "2106"}, {"--slide", "2111=30"}, {"--select", "2113=0"},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action[0] + " " + action[1]);
        const ProcessResult r = Zqspool({"properties", "Ink", "--page", page, action[0], action[1]});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("result: cancel\nstored: nothing\n"), std::string::npos) << r.out;
    }
}

// The layout page's density slider stores the density it is moved to, and
// its move sets the density's mode to the slider's own setting (element 3):
// the mode is another setting than the density, so the position is kept.
TEST_F(ZqspoolInkControlsTest, TheDensitySliderKeepsThePositionItIsMovedTo)
{
    const std::string page = LayoutPage("Ink");
    ASSERT_FALSE(page.empty());
    const ProcessResult slid = Zqspool({"properties", "Ink", "--page", page, "--slide", "2111=100", "--ok"});
    ASSERT_EQ(slid.exitCode, 0) << slid.err;
    const std::string settings = DocumentSettings("Ink");
    EXPECT_NE(settings.find("function 208 \"Density\": value 100 "), std::string::npos) << settings;
    EXPECT_NE(settings.find("function 207 \"Density Setting\": element 3 \"Custom\""), std::string::npos) << settings;
}

TEST_F(ZqspoolInkControlsTest, TheScaleIsKeptWhileScalingIsOffAndShownOnceItIsManual)
{
    // On both sample printers: the layout page opened and OK pressed keeps
    // the model's scale (100) although its field stands empty while scaling
    // is off; the "Scale:" box (1213) turns manual scaling on and the field
    // (1211) then shows the scale.
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const std::string page = LayoutPage(printer);
        ASSERT_FALSE(page.empty());
        const ProcessResult shown = Zqspool(
            {"properties", printer, "--page", page, "--show-text", "1211", "--click", "1213", "--show-text", "1211"});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_NE(shown.out.find("text 1211: \ntext 1211: 100\n"), std::string::npos) << shown.out;

        const ProcessResult stored = Zqspool({"properties", printer, "--page", page, "--ok"});
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        const std::string settings = DocumentSettings(printer);
        EXPECT_NE(settings.find("function 36 \"Scale (%)\": value 100 "), std::string::npos) << settings;
        EXPECT_NE(settings.find("function 34 \"Scaling\": element 0 "), std::string::npos) << settings;
    }
}

// A scale typed on the layout page is the job's: the document DEVMODE
// carries it in its two scale words.
TEST_F(ZqspoolInkControlsTest, AManualScaleReachesTheDocumentsDevmode)
{
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const std::string page = LayoutPage(printer);
        ASSERT_FALSE(page.empty());
        const ProcessResult stored = Zqspool(
            {"properties", printer, "--page", page, "--click", "1213", "--text", "1211=150", "--ok"});
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        const std::string bytes = zq::test::ReadFileBytes(DocumentDevmode(printer));
        ASSERT_GE(bytes.size(), 1520u);
        const auto word = [&](std::size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        };
        EXPECT_EQ(word(1516), 150u);
        EXPECT_EQ(word(1518), 150u);
    }
}

// The colour adjustment of the ink printer's main page starts on the colour
// circle: a click in its upper right quarter is the balance point, kept with
// the balance it gives at OK.
TEST_F(ZqspoolInkControlsTest, AClickOnTheColourCircleIsTheBalanceKeptAtOk)
{
    const ProcessResult clicked = Zqspool({"properties", "Ink", "--page", "1", "--click", "36520", "--click-at",
                                           "1770=110,40", "--click", "4205", "--ok"});
    ASSERT_EQ(clicked.exitCode, 0) << clicked.err;
    const std::string settings = DocumentSettings("Ink");
    const auto value = [&](int function) {
        const std::string key = "function " + std::to_string(function) + " ";
        const std::size_t at = settings.find(key);
        const std::size_t number = at == std::string::npos ? at : settings.find(": value ", at);
        return number == std::string::npos ? 0 : std::stoi(settings.substr(number + 8));
    };
    EXPECT_NE(settings.find("function 91 \"Color Balance Method\": element 2 "), std::string::npos) << settings;
    EXPECT_GT(value(92), 20) << settings;
    EXPECT_GT(value(93), 20) << settings;
    EXPECT_NE(value(88) - value(90), 0) << "the cyan and yellow balance differ for a point off the centre";
}

TEST_F(ZqspoolInkControlsTest, TheJobStatusCheckOfTheLayoutPageIsStoredAtOk)
{
    // The job status check (8496) sits on the layout page of both sample
    // printers; cleared and OK pressed, the document's settings have it off.
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const std::string page = LayoutPage(printer);
        ASSERT_FALSE(page.empty());
        const ProcessResult stored = Zqspool({"properties", printer, "--page", page, "--click", "8496", "--ok"});
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        const std::string settings = DocumentSettings(printer);
        EXPECT_NE(settings.find("function 820 \"Show Job Status\": element 0 "), std::string::npos) << settings;
    }
}

// The main page and the two-sided dialog of the ink options page both show
// the binding margin (function 28). A margin typed in the dialog and
// confirmed there is what the sheet's OK stores and what the main page shows
// when the sheet is opened again; the main page, whose margin was not
// touched, does not put its old margin back. The margins mean something only
// for two-sided printing, which the dialog's box switches on first.
TEST_F(ZqspoolInkControlsTest, TheBindingMarginOfTheTwoSidedDialogIsKeptAtTheSheetsOk)
{
    const ProcessResult listed = Zqspool({"properties", "Ink"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::string options = PageNumber(listed.out, "Ink Options");
    ASSERT_FALSE(options.empty()) << listed.out;
    const auto stored = [&] { return DocumentSettings("Ink"); };

    const ProcessResult typed = Zqspool({"properties", "Ink", "--page", options, "--click", "8160", "--click", "8161",
                                         "--text", "3975=3.5", "--text", "3979=1.5", "--click", "8172", "--ok"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    ASSERT_NE(typed.out.find("stored: printing preferences"), std::string::npos) << typed.out;
    std::string settings = stored();
    EXPECT_NE(settings.find("function 28 \"Binding Margin\": value 35 "), std::string::npos) << settings;
    EXPECT_NE(settings.find("function 29 \"Binding Margin Shift\": value 15 "), std::string::npos) << settings;

    const ProcessResult main = Zqspool({"properties", "Ink", "--page", "1", "--show-text", "1406"});
    ASSERT_EQ(main.exitCode, 0) << main.err;
    EXPECT_NE(main.out.find("text 1406: 3.5\n"), std::string::npos) << main.out;
    const ProcessResult reopened = Zqspool(
        {"properties", "Ink", "--page", options, "--click", "8160", "--show-text", "3975"});
    ASSERT_EQ(reopened.exitCode, 0) << reopened.err;
    EXPECT_NE(reopened.out.find("text 3975: 3.5\n"), std::string::npos) << reopened.out;

    // Cancelled in the dialog, the margin stays as it was stored.
    const ProcessResult cancelled = Zqspool(
        {"properties", "Ink", "--page", options, "--click", "8160", "--text", "3975=-2.0", "--click", "8173", "--ok"});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    settings = stored();
    EXPECT_NE(settings.find("function 28 \"Binding Margin\": value 35 "), std::string::npos) << settings;
}

// A binding margin typed into the field of the main page (1406) or of the
// two-sided dialog (3975) is taken as typed, rounded to the field's one
// decimal: a margin in range is stored, and a text that is no number (keys
// typed after the shown "0.0") or a margin outside the range is refused with
// a message saying why, storing nothing.
TEST_F(ZqspoolInkControlsTest, ATypedBindingMarginIsTakenOrRefusedInWords)
{
    ExpectTypedMargins({
        {false, "--type", "-1.5", "value 0 ",
         "The binding margin \"0.0-1.5\" is not a number. Type a binding margin from -5.0 mm to 5.0 mm."},
        {false, "--text", "-1.5", "value -15 ", ""},
        {false, "--text", "9", "value 0 ",
         "A binding margin of 9.0 mm is outside the range the printer binds with. Type a binding margin from "
         "-5.0 mm to 5.0 mm."},
        {true, "--type", "-1.5", "value 0 ",
         "The binding margin \"0.0-1.5\" is not a number. Type a binding margin from -5.0 mm to 5.0 mm."},
        {true, "--text", "2.5", "value 25 ", ""},
        {true, "--text", "-7.5", "value 0 ",
         "A binding margin of -7.5 mm is outside the range the printer binds with."},
        // More decimals than the field shows are rounded to its one decimal,
        // halves away from zero; a margin that rounds out of range is refused.
        {false, "--text", "2.55", "value 26 ", ""},
        {true, "--text", "-2.55", "value -26 ", ""},
        {false, "--text", "1.449", "value 14 ", ""},
        {false, "--text", "5.05", "value 0 ",
         "A binding margin of 5.1 mm is outside the range the printer binds with."},
    });
}

// Both ends of the range are taken and a tenth past either is refused, in
// both fields.
TEST_F(ZqspoolInkControlsTest, TheBindingMarginsRangeHoldsAtBothEndsInBothFields)
{
    ExpectTypedMargins({
        {false, "--text", "5.0", "value 50 ", ""},
        {false, "--text", "5.1", "value 0 ",
         "A binding margin of 5.1 mm is outside the range the printer binds with. Type a binding margin from "
         "-5.0 mm to 5.0 mm."},
        {false, "--text", "-5.0", "value -50 ", ""},
        {false, "--text", "-5.1", "value 0 ",
         "A binding margin of -5.1 mm is outside the range the printer binds with."},
        {true, "--text", "5.0", "value 50 ", ""},
        {true, "--text", "5.1", "value 0 ", "A binding margin of 5.1 mm is outside the range the printer binds with."},
        {true, "--text", "-5.0", "value -50 ", ""},
        {true, "--text", "-5.1", "value 0 ",
         "A binding margin of -5.1 mm is outside the range the printer binds with."},
    });
}

// A number typed into the binding margin field of the main page (1406) that
// is too large for any margin is refused in the words of any margin outside
// the range, naming it as typed, and the margin already chosen stays.
TEST_F(ZqspoolInkControlsTest, ATypedNumberBeyondAnyMarginIsRefusedAndTheMarginStays)
{
    const ProcessResult chosen = Zqspool(
        {"properties", "Ink", "--page", "1", "--click", "1402", "--text", "1406=2.5", "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    ASSERT_NE(DocumentSettings("Ink").find("function 28 \"Binding Margin\": value 25 "), std::string::npos);
    for (const char* typed : {"99999999999", "3000000000", "-3000000000"}) {
        SCOPED_TRACE(typed);
        const ProcessResult refused = Zqspool(
            {"properties", "Ink", "--page", "1", "--text", std::string("1406=") + typed, "--ok"});
        ASSERT_EQ(refused.exitCode, 0) << refused.err;
        EXPECT_NE(refused.out.find(std::string("A binding margin of ") + typed +
                                   " mm is outside the range the printer binds with. Type a binding margin from "
                                   "-5.0 mm to 5.0 mm."),
                  std::string::npos)
            << refused.out;
        const std::string settings = DocumentSettings("Ink");
        EXPECT_NE(settings.find("function 28 \"Binding Margin\": value 25 "), std::string::npos) << settings;
    }
}

// The job separation list of the ink options page (1521, under its label
// 1520 "Job separation:") stores the entry chosen, on and off again.
TEST_F(ZqspoolInkControlsTest, TheJobSeparationListStoresTheEntryChosen)
{
    const ProcessResult listed = Zqspool({"properties", "Ink"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::string page = PageNumber(listed.out, "Ink Options");
    ASSERT_FALSE(page.empty()) << listed.out;

    const ProcessResult label = Zqspool({"properties", "Ink", "--page", page, "--show-text", "1520"});
    ASSERT_EQ(label.exitCode, 0) << label.err;
    EXPECT_NE(label.out.find("text 1520: Job separation:"), std::string::npos) << label.out;

    struct Row {
        const char* index;
        const char* stored;
    };
    for (const Row& row : {Row{"1", "function 465 \"Job Separation\": element 1 \"On\""},
                           Row{"0", "function 465 \"Job Separation\": element 0 \"Off\""}}) {
        SCOPED_TRACE(row.index);
        const ProcessResult chosen = Zqspool(
            {"properties", "Ink", "--page", page, "--select", std::string("1521=") + row.index, "--ok"});
        ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
        EXPECT_NE(chosen.out.find("stored: printing preferences"), std::string::npos) << chosen.out;
        const std::string settings = DocumentSettings("Ink");
        EXPECT_NE(settings.find(row.stored), std::string::npos) << settings;
    }
}
