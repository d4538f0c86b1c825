// zqspool properties on the sample printers of both lines
// (scripts/add-sample-printer.sh) with the print-setting combos on the main
// page: the page is written with the combos filled, a layout chosen in the
// page-layout combo is stored at OK, and a greyed entry of the colour menu
// stores nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UserPreferences.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// The number of distinct colours of the picture; 0 when it cannot be read.
std::size_t Colours(const fs::path& file)
{
    const std::string bytes = zq::test::ReadFileBytes(file);
    zq::PixelBuffer image;
    if (!zq::DecodePng(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), image))
        return 0;
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        colours.insert(static_cast<std::uint32_t>(image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2]));
    return colours.size();
}

class ZqspoolPrintSettingsTest : public zq::test::SamplePrintersTest {};

} // namespace

TEST_F(ZqspoolPrintSettingsTest, TheMainPageIsWrittenWithTheCombosFilled)
{
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const fs::path file = dir.path() / (printer + "-main.png");
        const ProcessResult shown = Zqspool({"properties", printer, "--page", "1", "--screenshot", file.string()});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_GT(Colours(file), 2u) << "the page is not blank";
    }
}

TEST_F(ZqspoolPrintSettingsTest, APageLayoutChosenInTheComboIsStoredAtOk)
{
    const ProcessResult stored = Zqspool({"properties", "Ink", "--select", "1040=1", "--ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(stored.out.find("stored: nothing"), std::string::npos) << stored.out;
}

TEST_F(ZqspoolPrintSettingsTest, AGreyedColourEntryFailsAndLeavesThePreferencesAsTheyWere)
{
    const ProcessResult stored = Zqspool({"properties", "Ink", "--select", "1040=1", "--ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    const std::vector<BYTE> before = zq::test::UserPreferences("Ink");
    ASSERT_FALSE(before.empty()) << "the first run stored the printing preferences";

    // Envelopes (media entry 3) grey the automatic colour mode (entry 2).
    const fs::path shot = dir.path() / "greyed.png";
    const ProcessResult greyed = Zqspool(
        {"properties", "Ink", "--select", "1001=3", "--menu", "1041=2", "--screenshot", shot.string(), "--ok"});
    EXPECT_EQ(greyed.exitCode, 1);
    EXPECT_EQ(greyed.err.rfind("zqspool: properties: ", 0), 0u) << greyed.err;
    EXPECT_NE(greyed.err.find("greyed"), std::string::npos) << greyed.err;
    EXPECT_EQ(greyed.err.find('\n'), greyed.err.size() - 1) << greyed.err;
    EXPECT_FALSE(fs::exists(shot)) << "a failed script writes no picture";
    EXPECT_EQ(zq::test::UserPreferences("Ink"), before) << "nothing was stored";
}

TEST_F(ZqspoolPrintSettingsTest, ACustomSizeEnteredFromTheMainPageIsStoredAtOk)
{
    // The main page's "Custom..." button opens the user paper size dialog; its
    // OK sets the typed size (saved under a name first, or not), and the
    // paper size combo keeps it when the sheet's OK stores the preferences.
    struct Case {
        const char* name;
        std::vector<std::string> save;
        short paper;
    };
    const Case cases[] = {
        {"typed only", {}, DMPAPER_USER},
        {"saved as a user size", {"--text", "2922=Typed", "--click", "2930"}, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"properties", "Ink",    "--page",     "1",      "--click",
                                         "2920",       "--text", "2923=150.0", "--text", "2925=200.0"};
        args.insert(args.end(), c.save.begin(), c.save.end());
        args.push_back("--ok");
        const ProcessResult stored = Zqspool(args);
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        EXPECT_NE(stored.out.find("result: ok\nstored: printing preferences\n"), std::string::npos) << stored.out;
        const std::vector<BYTE> devMode = zq::test::UserPreferences("Ink");
        ASSERT_GE(devMode.size(), sizeof(DEVMODEW));
        const auto* dm = reinterpret_cast<const DEVMODEW*>(devMode.data());
        EXPECT_EQ(dm->dmPaperSize, c.paper);
        EXPECT_EQ(dm->dmPaperWidth, 1500);
        EXPECT_EQ(dm->dmPaperLength, 2000);
    }
}

// The user paper size dialog opened on a named paper and closed with OK
// without a change keeps that paper, which the job names by its id: through
// the main page's "Custom..." button (2920) of both printers and the page
// printer's "Custom Paper Size..." of its paper handling page (8472).
TEST_F(ZqspoolPrintSettingsTest, OkOnTheUserPaperSizeDialogWithoutAChangeKeepsTheNamedPaper)
{
    struct Door {
        const char* printer;
        std::vector<std::string> open;
    };
    const Door doors[] = {
        {"Ink", {"--click", "2920"}},
        {"Page", {"--click", "2920"}},
        {"Page", {"--page", "4", "--click", "8472"}},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(std::string(door.printer) + " " + door.open.back());
        // Letter, the first entry of both paper size lists.
        ASSERT_EQ(Zqspool({"properties", door.printer, "--select", "1006=0", "--ok"}).exitCode, 0);
        std::vector<std::string> args = {"properties", door.printer};
        args.insert(args.end(), door.open.begin(), door.open.end());
        args.insert(args.end(), {"--click", "1", "--ok"});
        const ProcessResult confirmed = Zqspool(args);
        ASSERT_EQ(confirmed.exitCode, 0) << confirmed.err;
        const std::vector<BYTE> devMode = zq::test::UserPreferences(door.printer);
        ASSERT_GE(devMode.size(), sizeof(DEVMODEW));
        const auto* dm = reinterpret_cast<const DEVMODEW*>(devMode.data());
        EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
        EXPECT_EQ(dm->dmPaperWidth, 2159);
        EXPECT_EQ(dm->dmPaperLength, 2794);
    }
}

namespace {

// The paper size lists of the main page (1006) of the sample printers: the
// custom size's entry, and a paper that is only printed
// fitted to another (its logical rule holds), with the entry of the output
// size the fit-to-page dialog's list (4117) offers, with the elements both
// stand for.
struct SamplePaperSizes {
    const char* printer;
    int custom;
    int fitted;
    int fittedElement;
    int output;
    int outputElement;
};
const SamplePaperSizes kSamplePaperSizes[] = {
    {"Ink", 3, 4, 300, 1, 5},
    {"Page", 6, 2, 8, 1, 5},
};

// The settings of a DEVMODE as the printer's model reads them
// ("function N NAME: element E ..." lines).
std::string SettingsOf(const std::string& printer, const std::vector<BYTE>& devMode, const fs::path& file)
{
    zq::test::WriteFileBytes(file, std::string(devMode.begin(), devMode.end()));
    const ProcessResult shown = Zqspool({"settings", printer, "--devmode", file.string()});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    return shown.out;
}

// The line of function `id` in `settings` output; empty when there is none.
std::string FunctionLine(const std::string& settings, int id)
{
    const std::string start = "function " + std::to_string(id) + " ";
    for (std::size_t at = 0; at < settings.size();) {
        const std::size_t end = settings.find('\n', at);
        const std::string line = settings.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(start, 0) == 0)
            return line;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

} // namespace

// The custom size's entry opens the user paper size dialog at once: its
// limits are told when a size outside them is typed, by the dialog.
TEST_F(ZqspoolPrintSettingsTest, TheCustomSizeOpensTheUserPaperSizeDialogWithoutANotice)
{
    for (const SamplePaperSizes& sample : kSamplePaperSizes) {
        SCOPED_TRACE(sample.printer);
        const std::string printer = sample.printer;
        const fs::path dialog = dir.path() / (printer + "-3860.png");
        const ProcessResult plain = Zqspool({"dialog", printer, "3860", "--screenshot", dialog.string()});
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        const fs::path page = dir.path() / (printer + "-page.png");
        ASSERT_EQ(Zqspool({"properties", printer, "--screenshot", page.string()}).exitCode, 0);

        const fs::path custom = dir.path() / (printer + "-custom.png");
        const ProcessResult shown = Zqspool({"properties", printer, "--select", "1006=" + std::to_string(sample.custom),
                                             "--screenshot", custom.string()});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(shown.out.find("message:"), std::string::npos) << shown.out;
        EXPECT_EQ(zq::test::PngSize(custom), zq::test::PngSize(dialog))
            << "the picture is of the user paper size dialog the custom size opened";
        EXPECT_NE(zq::test::PngSize(custom), zq::test::PngSize(page));
        EXPECT_GT(Colours(custom), 2u);
    }
}

// A size outside the sizes the printer takes is refused alike through both
// doors to a custom size: the main page's "Custom..." button (2920) and the
// paper size list's custom entry. OK then answers with one notice, the only
// one of the run, titled as the dialog, that names what was typed and the
// widths and lengths the printer takes; the dialog stays open (a run that ends with OK on it fails, quoting
// the notice) and nothing is stored, the typed numbers are not cut to the
// range. The fields then take a size in range.
TEST_F(ZqspoolPrintSettingsTest, ASizeOutsideTheRangeIsRefusedThroughBothDoorsAndNothingIsStored)
{
    const std::string refusal = "message: User Paper Size: A custom paper size of 10.0 mm x 999.0 mm is outside the "
                                "sizes the printer takes. Type a width from 50.0 mm to 400.0 mm and a length from "
                                "50.0 mm to 400.0 mm. -> ok\n";
    for (const SamplePaperSizes& sample : kSamplePaperSizes) {
        const std::string printer = sample.printer;
        const std::vector<std::vector<std::string>> doors = {
            {"--click", "2920"},
            {"--select", "1006=" + std::to_string(sample.custom)},
        };
        for (const std::vector<std::string>& door : doors) {
            SCOPED_TRACE(printer + " through " + door[0] + " " + door[1]);
            ASSERT_EQ(Zqspool({"properties", printer, "--select", "1006=0", "--ok"}).exitCode, 0);
            const std::vector<BYTE> before = zq::test::UserPreferences(printer);
            ASSERT_GE(before.size(), sizeof(DEVMODEW));

            std::vector<std::string> args = {"properties", printer};
            args.insert(args.end(), door.begin(), door.end());
            args.insert(args.end(), {"--text", "2923=10", "--text", "2925=999", "--click", "1"});
            std::vector<std::string> refused = args;
            refused.push_back("--ok");
            const ProcessResult r = Zqspool(refused);
            EXPECT_EQ(r.exitCode, 1) << r.out;
            // The failure quotes the dialog's own refusal, not only its number.
            const std::string words = refusal.substr(refusal.find("A custom"));
            EXPECT_NE(r.err.find("refuses OK: " + words.substr(0, words.find(" -> ok"))), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("stored: printing preferences"), std::string::npos) << r.out;
            EXPECT_EQ(zq::test::UserPreferences(printer), before) << "nothing is stored";

            // After the refusal the same fields take a size in range.
            args.insert(args.end(), {"--text", "2923=100", "--text", "2925=200", "--click", "1", "--ok"});
            const ProcessResult taken = Zqspool(args);
            ASSERT_EQ(taken.exitCode, 0) << taken.err;
            EXPECT_NE(taken.out.find(refusal), std::string::npos) << taken.out;
            EXPECT_EQ(taken.out.find("message:"), taken.out.find(refusal)) << "no other notice before it\n"
                                                                           << taken.out;
            EXPECT_EQ(taken.out.find("message:", taken.out.find(refusal) + 1), std::string::npos) << "nor after it\n"
                                                                                                  << taken.out;
            const std::vector<BYTE> after = zq::test::UserPreferences(printer);
            ASSERT_GE(after.size(), sizeof(DEVMODEW));
            const auto* dm = reinterpret_cast<const DEVMODEW*>(after.data());
            EXPECT_EQ(dm->dmPaperSize, DMPAPER_USER);
            EXPECT_EQ(dm->dmPaperWidth, 1000);
            EXPECT_EQ(dm->dmPaperLength, 2000);
        }
    }
}

// Each end of the sizes a custom paper takes, through every door to it: the
// main page's "Custom..." button (2920), the paper size list's custom entry
// and, on the page line, the Paper Handling page's "Custom Paper Size..."
// button (8472, whose dialog 8470 checks the paper source's limits). 50.0 and
// 400.0 mm are taken as a width and as a length; a tenth of a millimetre
// beyond either is refused with the dialog's notice, and nothing is stored.
TEST_F(ZqspoolPrintSettingsTest, EachEndOfTheCustomSizeIsTakenAndATenthBeyondItRefusedThroughEveryDoor)
{
    struct Size {
        std::string width;
        std::string length;
        // The size stored, in tenths of a millimetre; 0: refused.
        short storedWidth;
        short storedLength;
    };
    const Size sizes[] = {
        {"50.0", "400.0", 500, 4000}, {"400.0", "50.0", 4000, 500}, {"49.9", "200.0", 0, 0},
        {"400.1", "200.0", 0, 0},     {"200.0", "49.9", 0, 0},      {"200.0", "400.1", 0, 0},
    };
    struct Door {
        std::string printer;
        std::string what;
        std::vector<std::string> opening;
    };
    std::vector<Door> doors;
    for (const SamplePaperSizes& sample : kSamplePaperSizes) {
        doors.push_back({sample.printer, "Custom...", {"--click", "2920"}});
        doors.push_back({sample.printer,
                         "the list's custom entry",
                         {"--select", "1006=" + std::to_string(sample.custom), "--answer", "ok"}});
    }
    doors.push_back({"Page", "Custom Paper Size...", {"--page", "4", "--click", "8472"}});
    for (const Door& door : doors) {
        bool standardPaper = false;
        for (const Size& size : sizes) {
            SCOPED_TRACE(door.printer + " through " + door.what + ": " + size.width + " x " + size.length);
            // A standard paper stored first: the list's custom entry opens
            // its dialog only when chosen anew, and a refusal leaves these.
            if (!standardPaper) {
                ASSERT_EQ(Zqspool({"properties", door.printer, "--select", "1006=0", "--ok"}).exitCode, 0);
            }
            standardPaper = size.storedWidth == 0;
            const std::vector<BYTE> before = zq::test::UserPreferences(door.printer);
            ASSERT_GE(before.size(), sizeof(DEVMODEW));
            std::vector<std::string> args = {"properties", door.printer};
            args.insert(args.end(), door.opening.begin(), door.opening.end());
            args.insert(args.end(),
                        {"--text", "2923=" + size.width, "--text", "2925=" + size.length, "--click", "1", "--ok"});
            const ProcessResult r = Zqspool(args);
            if (size.storedWidth == 0) {
                EXPECT_EQ(r.exitCode, 1) << r.out;
                EXPECT_NE(r.err.find("refuses OK: A custom paper size of " + size.width + " mm x " + size.length +
                                     " mm is outside the sizes the printer takes. Type a width from 50.0 mm to 400.0 "
                                     "mm and a length from 50.0 mm to 400.0 mm.\n"),
                          std::string::npos)
                    << r.err;
                EXPECT_EQ(zq::test::UserPreferences(door.printer), before) << "nothing is stored";
                continue;
            }
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find("stored: printing preferences"), std::string::npos) << r.out;
            const std::vector<BYTE> after = zq::test::UserPreferences(door.printer);
            ASSERT_GE(after.size(), sizeof(DEVMODEW));
            const auto* dm = reinterpret_cast<const DEVMODEW*>(after.data());
            EXPECT_EQ(dm->dmPaperSize, DMPAPER_USER);
            EXPECT_EQ(dm->dmPaperWidth, size.storedWidth);
            EXPECT_EQ(dm->dmPaperLength, size.storedLength);
        }
    }
}

TEST_F(ZqspoolPrintSettingsTest, TheUserPaperSizeDialogOfTheCustomSizeSetsTheSizeAndItsCancelKeepsThePaper)
{
    for (const SamplePaperSizes& sample : kSamplePaperSizes) {
        SCOPED_TRACE(sample.printer);
        const std::string printer = sample.printer;
        const std::string choose = "1006=" + std::to_string(sample.custom);
        ASSERT_EQ(Zqspool({"properties", printer, "--select", "1040=1", "--ok"}).exitCode, 0);
        const std::vector<BYTE> before = zq::test::UserPreferences(printer);
        ASSERT_GE(before.size(), sizeof(DEVMODEW));
        const auto* old = reinterpret_cast<const DEVMODEW*>(before.data());
        ASSERT_NE(old->dmPaperSize, DMPAPER_USER) << "the sample starts with a standard paper";

        const ProcessResult cancelled = Zqspool({"properties", printer, "--select", choose, "--click", "2", "--ok"});
        ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
        EXPECT_EQ(cancelled.out.find("message:"), std::string::npos) << cancelled.out;
        std::vector<BYTE> after = zq::test::UserPreferences(printer);
        ASSERT_GE(after.size(), sizeof(DEVMODEW));
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(after.data())->dmPaperSize, old->dmPaperSize)
            << "the cancelled dialog leaves the paper as it was";

        // --ok ends the dialog with OK, then the sheet.
        const ProcessResult typed = Zqspool(
            {"properties", printer, "--select", choose, "--text", "2923=150.0", "--text", "2925=200.0", "--ok"});
        ASSERT_EQ(typed.exitCode, 0) << typed.err;
        after = zq::test::UserPreferences(printer);
        ASSERT_GE(after.size(), sizeof(DEVMODEW));
        const auto* dm = reinterpret_cast<const DEVMODEW*>(after.data());
        EXPECT_EQ(dm->dmPaperSize, DMPAPER_USER);
        EXPECT_EQ(dm->dmPaperWidth, 1500);
        EXPECT_EQ(dm->dmPaperLength, 2000);
    }
}

TEST_F(ZqspoolPrintSettingsTest, APaperPrintedOnlyFittedOpensTheFitToPageDialogWhoseChoiceIsStored)
{
    for (const SamplePaperSizes& sample : kSamplePaperSizes) {
        SCOPED_TRACE(sample.printer);
        const std::string printer = sample.printer;
        const std::string choose = "1006=" + std::to_string(sample.fitted);
        const fs::path dialog = dir.path() / (printer + "-4115.png");
        ASSERT_EQ(Zqspool({"dialog", printer, "4115", "--screenshot", dialog.string()}).exitCode, 0);

        const fs::path fit = dir.path() / (printer + "-fit.png");
        const ProcessResult shown = Zqspool({"properties", printer, "--select", choose, "--screenshot", fit.string()});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(zq::test::PngSize(fit), zq::test::PngSize(dialog))
            << "the picture is of the fit-to-page dialog the paper opened";
        EXPECT_GT(Colours(fit), 2u);

        ASSERT_EQ(Zqspool({"properties", printer, "--select", "1040=1", "--ok"}).exitCode, 0);
        const std::vector<BYTE> before = zq::test::UserPreferences(printer);
        ASSERT_GE(before.size(), sizeof(DEVMODEW));
        const ProcessResult cancelled = Zqspool({"properties", printer, "--select", choose, "--click", "2", "--ok"});
        ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
        const std::string kept = SettingsOf(printer, zq::test::UserPreferences(printer),
                                            dir.path() / (printer + "-kept.dev"));
        EXPECT_EQ(FunctionLine(kept, 9), FunctionLine(SettingsOf(printer, before, dir.path() / "before.dev"), 9))
            << "the cancelled dialog stores no paper";
        EXPECT_NE(FunctionLine(kept, 34).find(": element 0 "), std::string::npos) << FunctionLine(kept, 34);

        const ProcessResult chosen = Zqspool({"properties", printer, "--select", choose, "--select",
                                              "4117=" + std::to_string(sample.output), "--click", "1", "--ok"});
        ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
        const std::string stored = SettingsOf(printer, zq::test::UserPreferences(printer),
                                              dir.path() / (printer + "-fit.dev"));
        EXPECT_NE(FunctionLine(stored, 9).find(": element " + std::to_string(sample.fittedElement) + " "),
                  std::string::npos)
            << FunctionLine(stored, 9);
        EXPECT_NE(FunctionLine(stored, 34).find(": element 1 "), std::string::npos)
            << "fitted to the output size: " << FunctionLine(stored, 34);
        EXPECT_NE(FunctionLine(stored, 35).find(": element " + std::to_string(sample.outputElement) + " "),
                  std::string::npos)
            << FunctionLine(stored, 35);

        // The closed list names the paper and the size it is fitted to,
        // apart.
        const auto name = [](const std::string& line) {
            const std::size_t open = line.find('"', line.find(": element "));
            return open == std::string::npos ? std::string()
                                             : line.substr(open + 1, line.find('"', open + 1) - open - 1);
        };
        const std::string paper = name(FunctionLine(stored, 9)), output = name(FunctionLine(stored, 35));
        ASSERT_FALSE(paper.empty());
        ASSERT_FALSE(output.empty());
        const ProcessResult closed = Zqspool({"properties", printer, "--show-text", "1006"});
        ASSERT_EQ(closed.exitCode, 0) << closed.err;
        EXPECT_NE(closed.out.find("text 1006: " + paper + " > " + output + "\n"), std::string::npos) << closed.out;
    }
}

namespace {

// The pixels of a picture; empty when it cannot be read.
zq::PixelBuffer Pixels(const fs::path& file)
{
    const std::string bytes = zq::test::ReadFileBytes(file);
    zq::PixelBuffer image;
    if (!zq::DecodePng(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), image))
        return {};
    return image;
}

} // namespace

TEST_F(ZqspoolPrintSettingsTest, TheColourMenusChoiceIsDrawnInTheComboAndStoredByName)
{
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const fs::path first = dir.path() / (printer + "-first.png");
        const fs::path again = dir.path() / (printer + "-again.png");
        const fs::path chosen = dir.path() / (printer + "-automatic.png");
        ASSERT_EQ(Zqspool({"properties", printer, "--screenshot", first.string()}).exitCode, 0);
        ASSERT_EQ(Zqspool({"properties", printer, "--screenshot", again.string()}).exitCode, 0);
        const ProcessResult menu = Zqspool(
            {"properties", printer, "--menu", "1041=2", "--screenshot", chosen.string()});
        ASSERT_EQ(menu.exitCode, 0) << menu.err;

        const zq::PixelBuffer before = Pixels(first);
        const zq::PixelBuffer after = Pixels(chosen);
        ASSERT_FALSE(before.rgba.empty());
        ASSERT_EQ(after.width, before.width);
        ASSERT_EQ(after.height, before.height);
        EXPECT_EQ(Pixels(again).rgba, before.rgba) << "the same page is drawn alike";
        EXPECT_NE(after.rgba, before.rgba) << "the combo draws the chosen colour mode";

        ASSERT_EQ(Zqspool({"properties", printer, "--menu", "1041=2", "--ok"}).exitCode, 0);
        const std::string stored = SettingsOf(printer, zq::test::UserPreferences(printer),
                                              dir.path() / (printer + "-colour.dev"));
        EXPECT_NE(FunctionLine(stored, 6).find(": element 3 \"Automatic\""), std::string::npos)
            << FunctionLine(stored, 6);
    }
}

// The page printer's custom quality is the resolution chosen in its own
// dialog; a cancelled dialog keeps the quality there was.
TEST_F(ZqspoolPrintSettingsTest, TheCustomQualityIsTheResolutionChosenInItsDialog)
{
    const ProcessResult cancelled = Zqspool({"properties", "Page", "--select", "1002=0", "--click", "2", "--ok"});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    std::string stored = SettingsOf("Page", zq::test::UserPreferences("Page"), dir.path() / "custom.dev");
    EXPECT_NE(FunctionLine(stored, 3).find(": element 2 \"Standard\""), std::string::npos) << FunctionLine(stored, 3);

    const ProcessResult chosen = Zqspool({"properties", "Page", "--select", "1002=0", "--select", "5727=2", "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    stored = SettingsOf("Page", zq::test::UserPreferences("Page"), dir.path() / "custom.dev");
    EXPECT_NE(FunctionLine(stored, 3).find(": element 0 \"Custom\""), std::string::npos) << FunctionLine(stored, 3);
    EXPECT_NE(FunctionLine(stored, 5).find(": element 3 \"1200 x 1200 dpi\""), std::string::npos)
        << FunctionLine(stored, 5);
    const ProcessResult reopened = Zqspool({"properties", "Page", "--show-text", "1002"});
    EXPECT_NE(reopened.out.find("text 1002: Custom\n"), std::string::npos) << reopened.out;
}

TEST_F(ZqspoolPrintSettingsTest, TheMainPagesMediaAndQualityEntriesAreNamed)
{
    struct Case {
        const char* printer;
        std::vector<std::string> choose;
        const char* quality;
        const char* shown;
    };
    // On photo paper, the print quality combo (1002) shows the quality that
    // is stored, by the model's name for it.
    const Case cases[] = {
        {"Ink", {"--select", "1001=1"}, ": element 3 \"Fine\"", "text 1002: Fine\n"},
        {"Page", {"--select", "1001=1"}, ": element 2 \"Standard\"", "text 1002: Standard\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        const fs::path shot = dir.path() / (std::string(c.printer) + "-named.png");
        std::vector<std::string> args = {"properties", c.printer};
        args.insert(args.end(), c.choose.begin(), c.choose.end());
        args.insert(args.end(), {"--show-text", "1002", "--screenshot", shot.string(), "--ok"});
        const ProcessResult shown = Zqspool(args);
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_NE(shown.out.find(c.shown), std::string::npos) << shown.out;
        EXPECT_GT(Colours(shot), 2u);
        const std::string stored = SettingsOf(c.printer, zq::test::UserPreferences(c.printer),
                                              dir.path() / "named.dev");
        EXPECT_NE(FunctionLine(stored, 1).find(": element 1 \"Photo Paper\""), std::string::npos)
            << FunctionLine(stored, 1);
        EXPECT_NE(FunctionLine(stored, 3).find(c.quality), std::string::npos) << FunctionLine(stored, 3);
    }
}

// The style image is only a copy of the style XML: the command that finds it
// damaged compiles it again and goes on, for every command that shows the UI.
TEST_F(ZqspoolPrintSettingsTest, TheFirstCommandAfterADamagedStyleImageWorks)
{
    ASSERT_EQ(Zqspool({"dialog", "Ink", "3860", "--screenshot", (dir.path() / "first.png").string()}).exitCode, 0);
    auto damage = [] {
        std::vector<fs::path> images;
        for (const auto& entry : fs::recursive_directory_iterator(zq::SystemRoot())) {
            if (entry.is_regular_file() && entry.path().filename() == "ZQUSTB.BIN")
                images.push_back(entry.path());
        }
        for (const fs::path& image : images) {
            std::string bytes = zq::test::ReadFileBytes(image);
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end(), '\0');
            zq::test::WriteFileBytes(image, bytes);
        }
        return images.size();
    };
    const std::vector<std::vector<std::string>> commands = {
        {"dialog", "Ink", "3860", "--screenshot", (dir.path() / "dialog.png").string()},
        {"ui-template", "Ink"},
        {"properties", "Ink", "--page", "1", "--screenshot", (dir.path() / "page.png").string()},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        ASSERT_GT(damage(), 0u) << "the printer keeps a compiled style image";
        const ProcessResult run = Zqspool(command);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
}
