// The sample printers' sheets used as a user uses them: a choice made in a
// list is what the list shows at once, and what it shows when the sheet is
// opened again after OK.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SettingsListing.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"

namespace {

using zq::test::ProcessResult;
using zq::test::Zqspool;

class ZqspoolSampleSheetsTest : public zq::test::SamplePrintersTest {
protected:
    // The settings of the printer's document DEVMODE, one function a line.
    std::string Stored(const std::string& printer)
    {
        const std::string file = (dir.path() / (printer + ".dev")).string();
        EXPECT_EQ(Zqspool({"devmode", "document", printer, "--out", file}).exitCode, 0);
        return Zqspool({"settings", printer, "--devmode", file}).out;
    }
    // Runs `properties PRINTER ARGS... --ok`, which must succeed.
    void Choose(const std::string& printer, const std::vector<std::string>& args)
    {
        std::vector<std::string> command = {"properties", printer};
        command.insert(command.end(), args.begin(), args.end());
        command.push_back("--ok");
        const ProcessResult r = Zqspool(command);
        ASSERT_EQ(r.exitCode, 0) << printer << ": " << r.err;
    }
};

using zq::test::ElementOf;

} // namespace

// The two-sided lists of the layout page (both printers) and of the page
// printer's paper handling page, chosen while the printer prints one-sided.
TEST_F(ZqspoolSampleSheetsTest, ATwoSidedChoiceIsShownAndKept)
{
    const struct {
        const char* printer;
        const char* page;
        const char* control;
    } lists[] = {{"Ink", "3", "1203"}, {"Page", "3", "1203"}, {"Page", "4", "1631"}};
    for (const auto& list : lists) {
        SCOPED_TRACE(std::string(list.printer) + " " + list.control);
        const std::string control = list.control;
        const ProcessResult chosen = Zqspool({"properties", list.printer, "--page", list.page, "--show-text", control,
                                              "--select", control + "=1", "--show-text", control, "--ok"});
        ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
        EXPECT_NE(chosen.out.find("text " + control + ": Off\ntext " + control + ": Long edge\n"), std::string::npos)
            << chosen.out;
        const ProcessResult reopened = Zqspool({"properties", list.printer, "--page", list.page, "--show-text", control,
                                                "--select", control + "=0", "--ok"});
        EXPECT_NE(reopened.out.find("text " + control + ": Long edge\n"), std::string::npos) << reopened.out;
    }
}

// The page printer's job name on its paper handling page is a setting of the
// job: typed, confirmed and found again, without a confidential job.
TEST_F(ZqspoolSampleSheetsTest, TheTypedJobNameIsKept)
{
    const ProcessResult typed = Zqspool({"properties", "Page", "--page", "4", "--text", "1620=Report", "--ok"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    const ProcessResult reopened = Zqspool({"properties", "Page", "--page", "4", "--show-text", "1620"});
    EXPECT_NE(reopened.out.find("text 1620: Report\n"), std::string::npos) << reopened.out;
}

// A model preset sets the settings it stands for and stays chosen while they
// are as it set them: chosen in the ink printer's preset list, or in the
// preset icons of the page printer's main page.
TEST_F(ZqspoolSampleSheetsTest, AChosenPresetSetsItsSettingsAndStaysChosen)
{
    const ProcessResult ink = Zqspool({"properties", "Ink", "--page", "4", "--select", "1507=2", "--ok"});
    ASSERT_EQ(ink.exitCode, 0) << ink.err;
    const ProcessResult inkAgain = Zqspool(
        {"properties", "Ink", "--page", "4", "--show-text", "1507", "--show-text", "1506"});
    EXPECT_NE(inkAgain.out.find("text 1507: Quick Printing\ntext 1506: Draft\n"), std::string::npos) << inkAgain.out;

    const ProcessResult page = Zqspool({"properties", "Page", "--select", "1000=2", "--ok"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    const ProcessResult pageAgain = Zqspool({"properties", "Page", "--show-text", "1002"});
    EXPECT_NE(pageAgain.out.find("text 1002: Draft\n"), std::string::npos) << pageAgain.out;
}

// The ink printer's preset list (1507) follows the settings: once the
// quality is no longer the chosen preset's, the list names no preset, OK
// stores that, and the sheet opened again shows the same, on the page of the
// list and beside the preset icons of the main page.
TEST_F(ZqspoolSampleSheetsTest, ThePresetListNamesNoPresetOnceTheSettingsLeaveIt)
{
    constexpr int kPresets = 111, kQuality = 3;
    constexpr long kNoPreset = 20, kDraft = 1;
    const ProcessResult drifted = Zqspool({"properties", "Ink", "--page", "4", "--select", "1507=1", "--show-text",
                                           "1507", "--select", "1506=0", "--show-text", "1507", "--show-text", "1506",
                                           "--ok"});
    ASSERT_EQ(drifted.exitCode, 0) << drifted.err;
    EXPECT_NE(drifted.out.find("text 1507: Everyday Printing\ntext 1507: No Preset\ntext 1506: Draft\n"),
              std::string::npos)
        << drifted.out;
    const std::string stored = Stored("Ink");
    EXPECT_EQ(ElementOf(stored, kPresets), kNoPreset) << stored;
    EXPECT_EQ(ElementOf(stored, kQuality), kDraft) << stored;

    const ProcessResult reopened = Zqspool(
        {"properties", "Ink", "--page", "4", "--show-text", "1507", "--show-text", "1506", "--ok"});
    ASSERT_EQ(reopened.exitCode, 0) << reopened.err;
    EXPECT_NE(reopened.out.find("text 1507: No Preset\ntext 1506: Draft\n"), std::string::npos) << reopened.out;
    EXPECT_EQ(ElementOf(Stored("Ink"), kPresets), kNoPreset) << "the main page's preset icons keep it too";

    // A preset chosen again is named again.
    Choose("Ink", {"--page", "4", "--select", "1507=2"});
    EXPECT_EQ(ElementOf(Stored("Ink"), kPresets), 2);
}

// "Default Settings" sets what the presets set (media and quality) as a new
// user has them: chosen after another preset, or after the quality was
// changed by hand, in the ink printer's preset list or in the preset icons of
// either printer's main page. The preset function then names it, and it is
// still named once the sheet was opened and confirmed again (the main page's
// icons, shown then, would move it to "No Preset" if they did not see it
// chosen).
TEST_F(ZqspoolSampleSheetsTest, DefaultSettingsBringBackWhatANewUserHas)
{
    constexpr int kPresets = 111, kMedia = 1, kQuality = 3;
    struct Row {
        const char* printer;
        std::vector<std::vector<std::string>> steps;
        long quality; // the model's default quality: Fine on the ink printer, Standard on the page printer
    };
    const std::vector<std::string> inkList = {"--page", "4", "--select", "1507=0"};
    const std::vector<std::string> icons = {"--select", "1000=0"};
    const Row rows[] = {
        {"Ink", {{"--page", "4", "--select", "1507=2"}, inkList}, 3},
        {"Ink", {{"--select", "1000=2"}, icons}, 3},
        {"Ink", {{"--page", "4", "--select", "1507=1"}, {"--page", "4", "--select", "1506=0"}, icons}, 3},
        {"Ink", {{"--page", "4", "--select", "1507=1"}, {"--page", "4", "--select", "1506=0"}, inkList}, 3},
        {"Page", {{"--select", "1000=2"}, icons}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.printer) + " " + row.steps.front()[row.steps.front().size() - 1] + " then " +
                     row.steps.back()[row.steps.back().size() - 1]);
        for (const std::vector<std::string>& step : row.steps)
            Choose(row.printer, step);
        std::string stored = Stored(row.printer);
        EXPECT_EQ(ElementOf(stored, kPresets), 0) << stored;
        EXPECT_EQ(ElementOf(stored, kMedia), 0) << stored;
        EXPECT_EQ(ElementOf(stored, kQuality), row.quality) << stored;
        Choose(row.printer, {});
        stored = Stored(row.printer);
        EXPECT_EQ(ElementOf(stored, kPresets), 0) << "the main page's icons see it chosen\n" << stored;
    }
    const ProcessResult shown = Zqspool(
        {"properties", "Ink", "--page", "4", "--show-text", "1507", "--show-text", "1506"});
    EXPECT_NE(shown.out.find("text 1507: Default Settings\ntext 1506: Fine\n"), std::string::npos) << shown.out;
}

// The element that names settings of no preset is no choice: the preset
// icons of the main page and the lists of the user preset dialogs (291 of the
// main page, 8180 of the ink options) offer the model's three presets alone.
// It is shown where the settings match no preset, and the main page's icons,
// shown and confirmed, keep it.
TEST_F(ZqspoolSampleSheetsTest, NoPresetIsShownAndNeverOffered)
{
    struct Row {
        const char* printer;
        std::vector<std::string> open;
        const char* list;
    };
    const Row rows[] = {
        {"Ink", {}, "1000"},
        {"Ink", {"--click", "1042"}, "1850"},
        {"Ink", {"--page", "4", "--click", "8174"}, "1850"},
        {"Page", {}, "1000"},
        {"Page", {"--click", "1042"}, "1850"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.printer) + " " + row.list);
        std::vector<std::string> args = {"properties", row.printer};
        args.insert(args.end(), row.open.begin(), row.open.end());
        args.insert(args.end(), {"--select", std::string(row.list) + "=3"});
        const ProcessResult r = Zqspool(args);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.err.find("it has 3 entries, 0 to 2"), std::string::npos) << r.err;
    }

    constexpr int kPresets = 111;
    constexpr long kNoPreset = 20;
    Choose("Ink", {"--page", "4", "--select", "1507=1", "--select", "1506=0"});
    ASSERT_EQ(ElementOf(Stored("Ink"), kPresets), kNoPreset);
    Choose("Ink", {});
    EXPECT_EQ(ElementOf(Stored("Ink"), kPresets), kNoPreset) << "the main page's icons keep it";
    const ProcessResult shown = Zqspool({"properties", "Ink", "--page", "4", "--show-text", "1507"});
    EXPECT_NE(shown.out.find("text 1507: No Preset\n"), std::string::npos) << shown.out;
}

// The custom size's width and length are named in the units their values
// count: tenths of a millimetre and hundredths of an inch (Letter on the ink
// printer, A4 on the page printer).
TEST_F(ZqspoolSampleSheetsTest, TheCustomSizesFunctionsAreNamedInTheUnitsOfTheirValues)
{
    const struct {
        const char* printer;
        std::vector<std::string> lines;
    } printers[] = {
        {"Ink",
         {"function 10 \"Custom Width (0.1 mm)\": value 2159 ", "function 11 \"Custom Length (0.1 mm)\": value 2794 ",
          "function 12 \"Custom Width (0.01 in.)\": value 850 ",
          "function 13 \"Custom Length (0.01 in.)\": value 1100 "}},
        {"Page",
         {"function 10 \"Custom Width (0.1 mm)\": value 2100 ", "function 11 \"Custom Length (0.1 mm)\": value 2970 ",
          "function 12 \"Custom Width (0.01 in.)\": value 827 ",
          "function 13 \"Custom Length (0.01 in.)\": value 1169 "}},
    };
    for (const auto& printer : printers) {
        const std::string settings = Stored(printer.printer);
        for (const std::string& line : printer.lines)
            EXPECT_NE(settings.find("\n" + line), std::string::npos) << printer.printer << ": " << line << "\n"
                                                                     << settings;
    }
}

// The page printer's retention days slider runs over the days' range (0 to
// 1000): a number of days slid to is what the job's settings carry.
TEST_F(ZqspoolSampleSheetsTest, TheRetentionDaysSliderSetsTheDays)
{
    const ProcessResult slid = Zqspool({"properties", "Page", "--page", "4", "--slide", "1625=30", "--ok"});
    ASSERT_EQ(slid.exitCode, 0) << slid.err;
    const std::string file = (dir.path() / "document.dev").string();
    const ProcessResult document = Zqspool({"devmode", "document", "Page", "--out", file});
    ASSERT_EQ(document.exitCode, 0) << document.err;
    const ProcessResult settings = Zqspool({"settings", "Page", "--devmode", file});
    EXPECT_NE(settings.out.find("function 459 \"Retention Days\": value 30 "), std::string::npos) << settings.out;
}

// The page printer's toner density is a slider over its levels: its position
// is the level's id, the text beside it names the level, and the level chosen
// is what the job's settings carry.
TEST_F(ZqspoolSampleSheetsTest, TheTonerDensitySliderChoosesALevel)
{
    const ProcessResult slid = Zqspool(
        {"properties", "Page", "--page", "4", "--slide", "1634=2", "--show-text", "1635", "--ok"});
    ASSERT_EQ(slid.exitCode, 0) << slid.err;
    EXPECT_NE(slid.out.find("text 1635: High Density\n"), std::string::npos) << slid.out;
    const std::string file = (dir.path() / "document.dev").string();
    const ProcessResult document = Zqspool({"devmode", "document", "Page", "--out", file});
    ASSERT_EQ(document.exitCode, 0) << document.err;
    const ProcessResult settings = Zqspool({"settings", "Page", "--devmode", file});
    EXPECT_NE(settings.out.find("function 301 \"Toner Density\": element 2 \"High Density\""), std::string::npos)
        << settings.out;
}

// The ink printer's second duplex unit is on or off: the two-sided list names
// it once, after the duplex entries, and choosing it is what the list shows,
// what the sheet opens with again and what the job's settings carry.
TEST_F(ZqspoolSampleSheetsTest, TheSecondDuplexUnitIsOneEntryThatIsKept)
{
    const ProcessResult chosen = Zqspool(
        {"properties", "Ink", "--page", "3", "--select", "1203=5", "--show-text", "1203", "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_NE(chosen.out.find("text 1203: Second duplex unit\n"), std::string::npos) << chosen.out;
    const ProcessResult reopened = Zqspool({"properties", "Ink", "--page", "3", "--show-text", "1203"});
    EXPECT_NE(reopened.out.find("text 1203: Second duplex unit\n"), std::string::npos) << reopened.out;
    const ProcessResult beyond = Zqspool({"properties", "Ink", "--page", "3", "--select", "1203=6"});
    EXPECT_NE(beyond.exitCode, 0) << "a second entry of the unit\n" << beyond.out;

    const std::string file = (dir.path() / "document.dev").string();
    ASSERT_EQ(Zqspool({"devmode", "document", "Ink", "--out", file}).exitCode, 0);
    const ProcessResult settings = Zqspool({"settings", "Ink", "--devmode", file});
    EXPECT_NE(settings.out.find("function 202 \"Second Duplex Unit\": element 1 \"On\""), std::string::npos)
        << settings.out;
}

// The main page's poster button opens the tiles of the poster to leave some
// out: greyed while poster printing is off, when there are none, and opening
// them once the layout page's poster box is ticked.
TEST_F(ZqspoolSampleSheetsTest, ThePosterButtonOpensTheTilesOnlyWhilePosterPrintingIsOn)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const ProcessResult off = Zqspool({"properties", printer, "--click", "1702"});
        EXPECT_EQ(off.exitCode, 1);
        EXPECT_NE(off.err.find("the control refuses --click 1702"), std::string::npos) << off.err;

        const ProcessResult ticked = Zqspool({"properties", printer, "--page", "3", "--click", "1202", "--ok"});
        ASSERT_EQ(ticked.exitCode, 0) << ticked.err;
        const ProcessResult on = Zqspool({"properties", printer, "--click", "1702", "--show-text", "3107"});
        EXPECT_EQ(on.exitCode, 0) << on.err;
        EXPECT_NE(on.out.find("text 3107: Poster 1 x 2\n"), std::string::npos) << "the poster's tiles are open\n"
                                                                               << on.out;
    }
}

// The page printer's current retention days are shown as a number beside
// their slider: the days the sheet opens with, the days slid to, and the
// days it opens with again after OK.
TEST_F(ZqspoolSampleSheetsTest, TheCurrentRetentionDaysAreShownBesideTheSlider)
{
    const ProcessResult slid = Zqspool({"properties", "Page", "--page", "4", "--show-text", "1628", "--slide",
                                        "1625=30", "--show-text", "1628", "--ok"});
    ASSERT_EQ(slid.exitCode, 0) << slid.err;
    EXPECT_NE(slid.out.find("text 1628: 0\ntext 1628: 30\n"), std::string::npos) << slid.out;
    const ProcessResult reopened = Zqspool({"properties", "Page", "--page", "4", "--show-text", "1628"});
    EXPECT_NE(reopened.out.find("text 1628: 30\n"), std::string::npos) << reopened.out;
}

// The second duplex unit prints both sides in place of automatic two-sided
// printing, whatever was chosen before: automatic two-sided printing and its
// booklet go off, the unit goes on.
TEST_F(ZqspoolSampleSheetsTest, TheSecondDuplexUnitIsChosenFromEveryTwoSidedState)
{
    const struct {
        const char* name;
        std::vector<std::string> start;
    } starts[] = {
        {"one-sided", {}},
        {"long edge", {"--page", "3", "--select", "1203=1"}},
        {"booklet, short edge", {"--page", "3", "--select", "1203=4"}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        Choose("Ink", {"--page", "3", "--select", "1203=0"});
        if (!start.start.empty())
            Choose("Ink", start.start);
        const ProcessResult chosen = Zqspool(
            {"properties", "Ink", "--page", "3", "--select", "1203=5", "--show-text", "1203", "--ok"});
        ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
        EXPECT_NE(chosen.out.find("text 1203: Second duplex unit\n"), std::string::npos) << chosen.out;
        const std::string settings = Stored("Ink");
        EXPECT_EQ(ElementOf(settings, 202), 1) << settings;
        EXPECT_EQ(ElementOf(settings, 26), 0) << settings;
        EXPECT_EQ(ElementOf(settings, 30), 0) << settings;
    }
}

// A booklet is printed on both sides only: switching two-sided printing off,
// in the list or with the main page's box, switches it off too, and ticking
// the box again prints both sides without a booklet.
TEST_F(ZqspoolSampleSheetsTest, TwoSidedPrintingSwitchedOffLeavesNoBookletBehind)
{
    const std::vector<std::string> ways[] = {{"--page", "3", "--select", "1203=0"}, {"--click", "1402"}};
    for (const char* printer : {"Ink", "Page"}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(printer) + " " + way.back());
            Choose(printer, {"--page", "3", "--select", "1203=3"});
            ASSERT_EQ(ElementOf(Stored(printer), 30), 1) << "booklet, long edge";
            Choose(printer, way);
            std::string settings = Stored(printer);
            EXPECT_EQ(ElementOf(settings, 26), 0) << settings;
            EXPECT_EQ(ElementOf(settings, 30), 0) << settings;
            Choose(printer, {"--click", "1402"});
            settings = Stored(printer);
            EXPECT_EQ(ElementOf(settings, 26), 1) << settings;
            EXPECT_EQ(ElementOf(settings, 30), 0) << settings;
            const ProcessResult shown = Zqspool({"properties", printer, "--page", "3", "--show-text", "1203"});
            EXPECT_NE(shown.out.find("text 1203: Long edge\n"), std::string::npos) << shown.out;
            Choose(printer, {"--click", "1402"});
        }
    }
}

// The binding radios name edges of the sheet as it is read (left, right,
// top); two-sided printing turns the sheet over on the long edge or on the
// short one (function 117). Each choice brings the other along, by the
// engine's binding-edge rule: on an upright sheet the short edge binds on
// the top and the top edge turns the sheet over on the short edge; on a
// sheet wider than long (a custom size of 297 x 210 mm) the top is a long
// edge and the left and right edges are short ones.
TEST_F(ZqspoolSampleSheetsTest, TheTwoSidedEdgeAndTheBindingEdgeAgree)
{
    struct Row {
        const char* name;
        std::vector<std::string> choice;
        long edge, turnedOver;
        const char* listed;
    };
    const Row upright[] = {
        {"short edge in the list", {"--page", "3", "--select", "1203=2"}, 2, 3, "Short edge"},
        {"the left edge on the main page", {"--click", "1403"}, 0, 2, "Long edge"},
        {"the top edge on the main page", {"--click", "1405"}, 2, 3, "Short edge"},
        {"long edge in the list", {"--page", "3", "--select", "1203=1"}, 0, 2, "Long edge"},
        {"the right edge on the main page", {"--click", "1404"}, 1, 2, "Long edge"},
        {"booklet, short edge in the list", {"--page", "3", "--select", "1203=4"}, 2, 3, "Booklet, short edge"},
    };
    const Row wide[] = {
        {"long edge in the list", {"--page", "3", "--select", "1203=1"}, 2, 2, "Long edge"},
        {"short edge in the list", {"--page", "3", "--select", "1203=2"}, 0, 3, "Short edge"},
        {"the top edge on the main page", {"--click", "1405"}, 2, 2, "Long edge"},
        {"the right edge on the main page", {"--click", "1404"}, 1, 3, "Short edge"},
        {"the left edge on the main page", {"--click", "1403"}, 0, 3, "Short edge"},
    };
    const struct {
        const char* printer;
        int custom; // the custom size's entry in the paper size list
    } printers[] = {{"Ink", 3}, {"Page", 6}};
    for (const auto& printer : printers) {
        for (const bool wider : {false, true}) {
            if (wider) {
                Choose(printer.printer, {"--click", "1402"});
                Choose(printer.printer, {"--select", "1006=" + std::to_string(printer.custom), "--answer", "ok",
                                         "--text", "2923=297.0", "--text", "2925=210.0"});
            }
            Choose(printer.printer, {"--click", "1402"});
            ASSERT_EQ(ElementOf(Stored(printer.printer), 26), 1);
            for (const Row& row : wider ? std::vector<Row>(std::begin(wide), std::end(wide))
                                        : std::vector<Row>(std::begin(upright), std::end(upright))) {
                SCOPED_TRACE(std::string(printer.printer) + (wider ? ", wider sheet: " : ": ") + row.name);
                Choose(printer.printer, row.choice);
                const std::string settings = Stored(printer.printer);
                EXPECT_EQ(ElementOf(settings, 27), row.edge) << settings;
                EXPECT_EQ(ElementOf(settings, 117), row.turnedOver) << settings;
                const ProcessResult shown = Zqspool(
                    {"properties", printer.printer, "--page", "3", "--show-text", "1203"});
                EXPECT_NE(shown.out.find(std::string("text 1203: ") + row.listed + "\n"), std::string::npos)
                    << shown.out;
            }
        }
    }
}

// Envelopes are not printed on both sides: with Envelope chosen every control
// of two-sided printing is greyed, not only the layout page's list, and
// Envelope chosen while two-sided printing is on (on either edge) asks to
// print on one side.
TEST_F(ZqspoolSampleSheetsTest, NoControlPrintsAnEnvelopeOnBothSides)
{
    const struct {
        const char* printer;
        std::vector<std::string> twoSided;
    } controls[] = {
        {"Ink", {"--click", "1402"}},
        {"Ink", {"--page", "3", "--select", "1203=1"}},
        {"Ink", {"--page", "4", "--click", "8160", "--click", "8161"}},
        {"Page", {"--click", "1402"}},
        {"Page", {"--page", "3", "--select", "1203=1"}},
        {"Page", {"--page", "4", "--select", "1631=1"}},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(std::string(control.printer) + " " + control.twoSided.back());
        Choose(control.printer, {"--select", "1001=0"});
        Choose(control.printer, {"--page", "3", "--select", "1203=0"});
        Choose(control.printer, {"--select", "1001=3"});
        std::vector<std::string> command = {"properties", control.printer};
        command.insert(command.end(), control.twoSided.begin(), control.twoSided.end());
        command.push_back("--ok");
        const ProcessResult r = Zqspool(command);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.err.find("refuses"), std::string::npos) << r.err;
        EXPECT_EQ(ElementOf(Stored(control.printer), 26), 0);
    }
    for (const char* printer : {"Ink", "Page"}) {
        for (const char* edge : {"1203=1", "1203=3"}) {
            SCOPED_TRACE(std::string(printer) + " " + edge);
            Choose(printer, {"--select", "1001=0"});
            Choose(printer, {"--page", "3", "--select", edge});
            const ProcessResult r = Zqspool({"properties", printer, "--select", "1001=3", "--answer", "ok", "--ok"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find("Envelopes cannot be printed on both sides"), std::string::npos) << r.out;
            const std::string settings = Stored(printer);
            EXPECT_EQ(ElementOf(settings, 1), 3) << settings;
            EXPECT_EQ(ElementOf(settings, 26), 0) << settings;
        }
    }
}

// The main page's page-order buttons (across, down, reverse) choose the order
// of the pages on the sheet. On a 2-up sheet they choose among its own orders,
// which the orientation decides: left then right or right then left on an
// upright page, top then bottom on a turned one; the others are greyed.
// Leaving the 2-up layout takes the order of the same way.
TEST_F(ZqspoolSampleSheetsTest, ThePageOrderButtonsChooseTheOrdersOfTheLayout)
{
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> layout;
        long orders[3]; // across, down, reverse; -1 where greyed
    } layouts[] = {
        {"four pages", {{"--page", "3", "--select", "1201=2"}}, {0, 1, 2}},
        {"two pages upright", {{"--page", "3", "--select", "1201=1"}}, {4, -1, 5}},
        {"two pages turned", {{"--page", "3", "--select", "1201=1"}, {"--click", "1013"}}, {-1, 6, -1}},
    };
    const char* buttons[] = {"1409", "1410", "1411"};
    for (const char* printer : {"Ink", "Page"}) {
        for (const auto& layout : layouts) {
            Choose(printer, {"--click", "1010"});
            for (const auto& step : layout.layout)
                Choose(printer, step);
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(std::string(printer) + " " + layout.name + " " + buttons[i]);
                const long before = ElementOf(Stored(printer), 21);
                const ProcessResult r = Zqspool({"properties", printer, "--click", buttons[i], "--ok"});
                const std::string settings = Stored(printer);
                if (layout.orders[i] < 0) {
                    EXPECT_EQ(r.exitCode, 1) << "a button that changes nothing is greyed\n" << r.out;
                    EXPECT_EQ(ElementOf(settings, 21), before) << settings;
                } else {
                    EXPECT_EQ(r.exitCode, 0) << r.err;
                    EXPECT_EQ(ElementOf(settings, 21), layout.orders[i]) << settings;
                }
            }
        }
        // Right then left on the 2-up sheet is right to left on four pages.
        Choose(printer, {"--click", "1010"});
        Choose(printer, {"--page", "3", "--select", "1201=1"});
        Choose(printer, {"--click", "1411"});
        Choose(printer, {"--page", "3", "--select", "1201=2"});
        EXPECT_EQ(ElementOf(Stored(printer), 21), 2) << printer;
        const ProcessResult shown = Zqspool({"properties", printer, "--page", "3", "--select", "1201=0", "--ok"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
    }
}

// Envelope chosen while two-sided printing is on asks to print on one side
// only: Cancel keeps the sheet as it was, two-sided and on its paper.
TEST_F(ZqspoolSampleSheetsTest, CancellingTheEnvelopeQuestionKeepsTwoSidedPrinting)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        Choose(printer, {"--page", "3", "--select", "1203=3"});
        const ProcessResult r = Zqspool(
            {"properties", printer, "--select", "1001=3", "--answer", "cancel", "--show-text", "1001", "--ok"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("Print on one side only? "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("text 1001: Plain Paper\n"), std::string::npos) << r.out;
        const std::string settings = Stored(printer);
        EXPECT_EQ(ElementOf(settings, 1), 0) << settings;
        EXPECT_EQ(ElementOf(settings, 26), 2) << settings;
    }
}

// The ink printer's edited stamp chosen on the stamp page after a built-in
// stamp is that stamp made the user's own: a stamp of the user's text with
// the built-in stamp's words, which the stamp dialog then takes at OK.
TEST_F(ZqspoolSampleSheetsTest, TheEditedStampChosenAfterABuiltInStampIsAStampWithItsWords)
{
    Choose("Ink", {"--page", "2", "--select", "1101=1"});
    Choose("Ink", {"--page", "2", "--select", "1101=3", "--show-text", "1101"});
    const std::string settings = Stored("Ink");
    EXPECT_EQ(ElementOf(settings, 40), 9999) << settings;
    EXPECT_EQ(ElementOf(settings, 43), 2) << settings;
    EXPECT_NE(settings.find("function 41 \"Stamp Text\": value \"DRAFT\""), std::string::npos) << settings;

    const ProcessResult dialog = Zqspool(
        {"properties", "Ink", "--page", "2", "--click", "1103", "--show-text", "3002", "--click", "3003"});
    ASSERT_EQ(dialog.exitCode, 0) << dialog.err;
    EXPECT_NE(dialog.out.find("text 3002: DRAFT\n"), std::string::npos) << dialog.out;
    EXPECT_EQ(dialog.out.find("message:"), std::string::npos) << "the stamp dialog takes it\n" << dialog.out;
}
