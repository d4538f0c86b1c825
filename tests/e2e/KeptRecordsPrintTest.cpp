// Records kept under the sample models of version 3 (tests/data/kept, written
// by that tree's driver through its sheets: make-records.sh there) read, show
// and print as they were chosen on both sample printers: a user's printing
// preferences, the printer's default DEVMODE, a DEVMODE an application kept
// and a preset of the driver's user data file. Version 3 numbered two-sided
// printing 1 long edge, 2 short edge, and named the binding edge on the paper
// (0 left, 1 top, 2 right); the job names the edge of the sheet as read. Each
// record lists, function by function, as that tree listed it (the .settings
// and presets.listing beside the records), but for the changes the models
// made on purpose, which the tables here state with the line then and now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"
#include "tests/e2e/SamplePrintersOnServer.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/SettingsListing.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/UserPreferences.h"

namespace zq::test {
namespace {

const std::filesystem::path kKept = std::filesystem::path(ZQ_TEST_DATA_DIR) / "kept";

// What a record of the earlier models reads, shows and prints as now.
struct Chosen {
    std::map<int, long> elements; // function -> element
    const char* listed;           // the layout page's two-sided list
    std::map<std::string, std::string> job;
};

using zq::test::ElementOf;

class KeptRecordsPrintTest : public SamplePrintersOnServerTest {
protected:
    // Stores the record as the spooler keeps a DEVMODE of the level: 9 the
    // user's printing preferences (sealed for the user), 8 the printer's
    // default.
    static void Keep(const std::string& printer, DWORD level, const std::string& record)
    {
        std::string bytes = ReadFileBytes(kKept / record);
        ASSERT_EQ(bytes.size(), 4080u) << record;
        std::u16string name(printer.begin(), printer.end());
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE handle = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &handle, &access)) << printer;
        PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(bytes.data())};
        EXPECT_TRUE(SetPrinterW(handle, level, reinterpret_cast<LPBYTE>(&info), 0)) << printer << " " << level;
        ClosePrinter(handle);
    }

    // The settings of the document DEVMODE an application gets, or of the
    // DEVMODE file given, one function a line.
    std::string Listing(const std::string& printer, const std::string& devMode = {})
    {
        std::string file = devMode;
        if (file.empty()) {
            file = (files_.path() / (printer + ".dev")).string();
            const auto document = Spool({"devmode", "document", printer, "--out", file});
            EXPECT_EQ(document.exitCode, 0) << document.err;
        }
        const auto settings = Spool({"settings", printer, "--devmode", file});
        EXPECT_EQ(settings.exitCode, 0) << settings.err;
        return settings.out;
    }

    // The place of a preset in each printer's list of presets (Ink's on its
    // Ink Options page, Page's icons on its main page): the order `presets`
    // lists them in.
    static std::string PresetEntry(const std::string& printer, const std::string& id)
    {
        const auto listing = Spool({"presets", printer});
        std::size_t index = 0;
        for (std::size_t at = 0; at < listing.out.size(); at = listing.out.find('\n', at) + 1, ++index) {
            if (listing.out.compare(at, id.size() + 1, id + "\t") == 0)
                return std::to_string(index);
            if (listing.out.find('\n', at) == std::string::npos)
                break;
        }
        ADD_FAILURE() << printer << " lists no preset " << id << ": " << listing.out;
        return "0";
    }

    void ExpectRead(const std::string& settings, const Chosen& chosen)
    {
        for (const auto& [fid, element] : chosen.elements)
            EXPECT_EQ(ElementOf(settings, fid), element) << "function " << fid << "\n" << settings;
    }

    void ExpectShown(const std::string& printer, const Chosen& chosen)
    {
        const auto shown = Spool({"properties", printer, "--page", "3", "--show-text", "1203"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_NE(shown.out.find(std::string("text 1203: ") + chosen.listed + "\n"), std::string::npos) << shown.out;
    }

    void ExpectPrinted(const std::string& printer, const Chosen& chosen, const std::vector<std::string>& options = {})
    {
        const auto settings = Print(printer, options);
        for (const auto& [key, value] : chosen.job) {
            const auto found = settings.find(key);
            ASSERT_NE(found, settings.end()) << key;
            EXPECT_EQ(found->second, value) << key;
        }
    }
};

// A change the models made on purpose to how a kept record lists: the line
// the earlier tree's `zqspool settings` wrote for the function (nullptr: it
// listed none) and the line now (nullptr: none), with why.
struct ListingChange {
    int fid;
    const char* then;
    const char* now;
    const char* why;
};

// The records of the models that numbered as version 3 did.
const ListingChange kEarlierNumberingChanges[] = {
    {31, nullptr, R"(function 31 "Binding Switch": element 0 "Off" (selectable))",
     "a function those models did not have, at its default"},
    {32, R"(function 32 "Rotate 180 Degrees": element 0 "Off" (selectable))", nullptr,
     "a function only those models had"},
    {150, R"(function 150 "Paper Thickness Correction": element 0 "Off" (selectable))",
     R"(function 150 "One-Sided Binding": element 0 "As Chosen" (selectable))",
     "150 was the paper thickness correction, which no control showed; it now chooses the binding edge of a "
     "one-sided page, as the record chose it"},
};
// The page printer's records.
const ListingChange kPageModelChanges[] = {
    {167, R"(function 167 "Output Unit": element 0 "Off" (selectable))",
     R"(function 167 "Output Unit": element 0 "None" (selectable))", "the same choice, in the words of the model now"},
};

// Functions whose names now say the units their values count in; a line of
// the earlier listing reads with the name of now, its value unchanged.
struct RenamedFunction {
    int fid;
    const char* then;
    const char* now;
};
const RenamedFunction kRenamedFunctions[] = {
    {10, R"n("Custom Width (mm)")n", R"n("Custom Width (0.1 mm)")n"},
    {11, R"n("Custom Length (mm)")n", R"n("Custom Length (0.1 mm)")n"},
    {12, R"n("Custom Width (in.)")n", R"n("Custom Width (0.01 in.)")n"},
    {13, R"n("Custom Length (in.)")n", R"n("Custom Length (0.01 in.)")n"},
};

// A kept record with the listing the earlier tree wrote of it beside it
// (tests/data/kept/<name>.settings), and how two-sided printing (26) and the
// binding edge (27) of the earlier numbering read now.
struct KeptListing {
    const char* name;
    const char* printer;
    bool earlierNumbering; // false: an interim model's record
    std::vector<ListingChange> binding;
};

constexpr char kOnLine[] = R"(function 26 "Two-Sided Printing": element 1 "On" (selectable))";
constexpr char kLongEdgeThen[] = R"(function 26 "Two-Sided Printing": element 1 "Long Edge" (selectable))";
constexpr char kShortEdgeThen[] = R"(function 26 "Two-Sided Printing": element 2 "Short Edge" (selectable))";
constexpr char kShortEdgeWhy[] = "two-sided on the short edge is two-sided printing on, turned over on the "
                                 "short edge (117, which reads as it did)";
constexpr char kLongEdgeWhy[] = "two-sided on the long edge is two-sided printing on, turned over on the long "
                                "edge (117, which reads as it did)";
constexpr char kTopThen[] = R"(function 27 "Binding Position": element 1 "Top Edge" (selectable))";
constexpr char kRightThen[] = R"(function 27 "Binding Position": element 2 "Right Edge" (selectable))";
constexpr char kRightNow[] = R"(function 27 "Binding Position": element 1 "Right Edge" (selectable))";
constexpr char kTopNow[] = R"(function 27 "Binding Position": element 2 "Top Edge" (selectable))";

const KeptListing kKeptListings[] = {
    {"ink-preferences",
     "Ink",
     true,
     {{26, kShortEdgeThen, kOnLine, kShortEdgeWhy},
      {27, kTopThen, kTopNow, "an upright page: the paper's top is the top as read, numbered 2 now"}}},
    {"page-preferences",
     "Page",
     true,
     {{26, kLongEdgeThen, kOnLine, kLongEdgeWhy},
      {27, kRightThen, kRightNow, "an upright page: the paper's right is the right as read, numbered 1 now"}}},
    {"ink-kept",
     "Ink",
     true,
     {{26, kShortEdgeThen, kOnLine, kShortEdgeWhy},
      {27, kTopThen, kRightNow, "a landscape page: the paper's top is the right as read"}}},
    {"page-kept",
     "Page",
     true,
     {{26, kLongEdgeThen, R"(function 26 "Two-Sided Printing": element 2 "Booklet" (selectable))",
       "a booklet (30 on) is two-sided printing 2 now, turned over on the long edge (117)"},
      {27, R"(function 27 "Binding Position": element 0 "Left Edge" (selectable))", kTopNow,
       "a landscape page: the paper's left is the top as read"}}},
    {"ink-default",
     "Ink",
     true,
     {{26, kLongEdgeThen, kOnLine, kLongEdgeWhy},
      {27, kRightThen, kRightNow,
       "two landscape pages a sheet are upright: the paper's right is the right as read, numbered 1 now"}}},
    {"page-default",
     "Page",
     true,
     {{26, kShortEdgeThen, kOnLine, kShortEdgeWhy},
      {27, kTopThen, kRightNow, "two portrait pages a sheet are turned: the paper's top is the right as read"}}},
    // The interim models numbered as the models do now.
    {"interim-ink-kept", "Ink", false, {}},
    {"interim-page-kept", "Page", false, {}},
};

// The lines of a settings listing by function.
std::map<int, std::string> FunctionLines(const std::string& listing)
{
    std::map<int, std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = listing.substr(start, end - start);
        constexpr char kFunction[] = "function ";
        if (line.rfind(kFunction, 0) == 0)
            lines[std::atoi(line.c_str() + std::size(kFunction) - 1)] = line;
    }
    return lines;
}

// Ink: portrait on the short edge, which now reads as two-sided printing on
// (not a booklet) turned over on the short edge, bound at the top. Page:
// portrait on the long edge bound on the right, which still binds on the
// right.
const std::map<std::string, Chosen> kPreferences{
    {"Ink",
     {{{26, 1}, {117, 3}, {27, 2}, {30, 0}, {150, 0}},
      "Short edge",
      {{"TwoSidePrinting", "ShortEdge"}, {"BindingPosition", "Top"}, {"PaperDirection", "Portrait"}}}},
    {"Page",
     {{{26, 1}, {117, 2}, {27, 1}, {30, 0}, {150, 0}},
      "Long edge",
      {{"TwoSidePrinting", "LongEdge"}, {"BindingPosition", "Right"}, {"PaperDirection", "Portrait"}}}},
};

TEST_F(KeptRecordsPrintTest, PrintingPreferencesReadShowAndPrintAsChosen)
{
    for (const auto& [printer, chosen] : kPreferences) {
        SCOPED_TRACE(printer);
        Keep(printer, 9, (printer == "Ink" ? "ink" : "page") + std::string("-preferences.devmode"));
        ExpectRead(Listing(printer), chosen);
        ExpectShown(printer, chosen);
        ExpectPrinted(printer, chosen);
    }
}

// Each kept record lists now, function by function, as the earlier tree
// listed it when it was written (the .settings beside it), but for the
// changes the models made on purpose: those are the tables above, each
// with the line then and the line now.
TEST_F(KeptRecordsPrintTest, EveryFunctionOfAKeptRecordListsAsTheEarlierTreeListedIt)
{
    for (const KeptListing& kept : kKeptListings) {
        SCOPED_TRACE(kept.name);
        std::vector<ListingChange> changes;
        if (kept.earlierNumbering)
            changes.assign(std::begin(kEarlierNumberingChanges), std::end(kEarlierNumberingChanges));
        if (std::string(kept.printer) == "Page")
            changes.insert(changes.end(), std::begin(kPageModelChanges), std::end(kPageModelChanges));
        changes.insert(changes.end(), kept.binding.begin(), kept.binding.end());

        std::map<int, std::string> then = FunctionLines(ReadFileBytes(kKept / (kept.name + std::string(".settings"))));
        std::map<int, std::string> now = FunctionLines(
            Listing(kept.printer, (kKept / (kept.name + std::string(".devmode"))).string()));
        ASSERT_GT(then.size(), 100u) << "the listing kept beside the record";
        for (const RenamedFunction& renamed : kRenamedFunctions) {
            std::string& line = then[renamed.fid];
            const std::size_t at = line.find(renamed.then);
            ASSERT_NE(at, std::string::npos) << "function " << renamed.fid << " as the earlier tree named it: " << line;
            line.replace(at, std::strlen(renamed.then), renamed.now);
        }
        for (const ListingChange& change : changes) {
            SCOPED_TRACE(change.why);
            const auto wasListed = then.find(change.fid), isListed = now.find(change.fid);
            EXPECT_EQ(wasListed == then.end() ? "(none)" : wasListed->second, change.then ? change.then : "(none)");
            EXPECT_EQ(isListed == now.end() ? "(none)" : isListed->second, change.now ? change.now : "(none)");
            then.erase(change.fid);
            now.erase(change.fid);
        }
        for (const auto& [fid, line] : then) {
            const auto found = now.find(fid);
            EXPECT_EQ(found == now.end() ? "(none)" : found->second, line) << "function " << fid;
        }
        for (const auto& [fid, line] : now)
            EXPECT_TRUE(then.count(fid)) << "listed now, not then: " << line;
    }
}

// OK on a sheet opened on such preferences, with nothing changed, stores a
// record that holds the same choice in this version's numbering, marked with
// the models' version, and reads as it did.
TEST_F(KeptRecordsPrintTest, OkWithoutAChangeStoresTheChoiceInTheNewNumbering)
{
    for (const auto& [printer, chosen] : kPreferences) {
        SCOPED_TRACE(printer);
        Keep(printer, 9, (printer == "Ink" ? "ink" : "page") + std::string("-preferences.devmode"));
        const auto ok = Spool({"properties", printer, "--ok"});
        ASSERT_EQ(ok.exitCode, 0) << ok.err;
        const std::vector<BYTE> stored = UserPreferences(printer);
        ASSERT_EQ(stored.size(), 4080u);
        const std::string file = (files_.path() / (printer + "-stored.dev")).string();
        WriteFileBytes(file, std::string(stored.begin(), stored.end()));
        const auto shown = Spool({"devmode", "show", file});
        EXPECT_NE(shown.out.find("\nmodelVersion=4\n"), std::string::npos) << shown.out;
        const auto kept = Spool(
            {"devmode", "show",
             (kKept / (printer == "Ink" ? "ink-preferences.devmode" : "page-preferences.devmode")).string()});
        EXPECT_NE(kept.out.find("\nmodelVersion=0\n"), std::string::npos) << kept.out;
        ExpectRead(Listing(printer, file), chosen);
        ExpectPrinted(printer, chosen);
    }
}

// Ink: landscape on the short edge, which the sheet then named "Right edge"
// (the paper's top). Page: landscape as a booklet on the long edge.
TEST_F(KeptRecordsPrintTest, ADevmodeAnApplicationKeptReadsAndPrintsAsChosen)
{
    const std::map<std::string, Chosen> kept{
        {"Ink",
         {{{16, 2}, {26, 1}, {117, 3}, {27, 1}, {30, 0}},
          "Short edge",
          {{"TwoSidePrinting", "ShortEdge"}, {"BindingPosition", "Right"}, {"PaperDirection", "Landscape"}}}},
        {"Page",
         {{{16, 2}, {26, 2}, {117, 2}, {27, 2}, {30, 1}},
          "Booklet, long edge",
          {{"TwoSidePrinting", "LongEdge"},
           {"BindingPosition", "Top"},
           {"Booklet", "1"},
           {"PaperDirection", "Landscape"}}}},
    };
    for (const auto& [printer, chosen] : kept) {
        SCOPED_TRACE(printer);
        const std::string record = (kKept / ((printer == "Ink" ? "ink" : "page") + std::string("-kept.devmode")));
        ExpectRead(Listing(printer, record), chosen);
        ExpectPrinted(printer, chosen, {"--devmode", record});
        // The record given to the sheet as the application's, and stored.
        const auto document = Spool({"devmode", "document", printer, "--in", record, "--out",
                                     (files_.path() / (printer + "-document.dev")).string()});
        ASSERT_EQ(document.exitCode, 0) << document.err;
        ExpectRead(Listing(printer, (files_.path() / (printer + "-document.dev")).string()), chosen);
    }
}

// Ink: landscape at 2 pages a sheet on the long edge bound on the right. Page:
// portrait at 2 pages a sheet on the short edge, which the sheet named "Right
// edge" (the paper's top). A user without preferences prints with them.
TEST_F(KeptRecordsPrintTest, ThePrintersDefaultDevmodeReadsShowsAndPrintsAsChosen)
{
    const std::map<std::string, Chosen> defaults{
        {"Ink",
         {{{16, 2}, {20, 1}, {26, 1}, {117, 2}, {27, 1}},
          "Long edge",
          {{"TwoSidePrinting", "LongEdge"}, {"BindingPosition", "Right"}, {"MultiPage", "2up"}}}},
        {"Page",
         {{{16, 1}, {20, 1}, {26, 1}, {117, 3}, {27, 1}},
          "Short edge",
          {{"TwoSidePrinting", "ShortEdge"}, {"BindingPosition", "Right"}, {"MultiPage", "2up"}}}},
    };
    for (const auto& [printer, chosen] : defaults) {
        SCOPED_TRACE(printer);
        Keep(printer, 8, (printer == "Ink" ? "ink" : "page") + std::string("-default.devmode"));
        ASSERT_TRUE(UserPreferences(printer).empty());
        ExpectRead(Listing(printer), chosen);
        ExpectShown(printer, chosen);
        ExpectPrinted(printer, chosen);
    }
}

// The driver's user data file of the earlier models with "Short edge" saved
// on Ink (portrait) and "Landscape short edge" saved on Page: listed, chosen
// on each printer's sheet, and printed.
TEST_F(KeptRecordsPrintTest, APresetOfTheUserDataFileIsChosenAndPrintsAsSaved)
{
    // The driver's data folder, where scripts/add-sample-printer.sh puts the
    // models and the driver keeps its user data file.
    const std::filesystem::path dataFolder = root.path() / "c/ProgramData/ORVIX/ORVIX Universal Driver";
    ASSERT_TRUE(std::filesystem::exists(dataFolder / "ZQCFGXI.XML"));
    std::filesystem::copy_file(kKept / "ZQUCFB.BIN", dataFolder / "ZQUCFB.BIN",
                               std::filesystem::copy_options::overwrite_existing);

    const auto listed = Spool({"presets", "Ink"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("10000\tShort edge\tuser"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("10001\tLandscape short edge\tuser"), std::string::npos) << listed.out;
    // As the earlier tree listed them with the file (presets.listing): the
    // element the ink model added since, which names the settings that match
    // none of its presets, is shown, never offered.
    EXPECT_EQ(listed.out, ReadFileBytes(kKept / "presets.listing"));
    EXPECT_EQ(listed.out.find("No Preset"), std::string::npos) << listed.out;

    const struct {
        const char* printer;
        std::vector<std::string> choose;
        Chosen chosen;
    } presets[] = {
        {"Ink",
         {"--page", "4", "--select", "1507=" + PresetEntry("Ink", "10000")},
         {{{16, 1}, {26, 1}, {117, 3}, {27, 2}, {30, 0}, {111, 10000}},
          "Short edge",
          {{"TwoSidePrinting", "ShortEdge"}, {"BindingPosition", "Top"}, {"PaperDirection", "Portrait"}}}},
        {"Page",
         {"--select", "1000=" + PresetEntry("Page", "10001")},
         {{{16, 2}, {26, 1}, {117, 3}, {27, 1}, {30, 0}, {111, 10001}},
          "Short edge",
          {{"TwoSidePrinting", "ShortEdge"}, {"BindingPosition", "Right"}, {"PaperDirection", "Landscape"}}}},
    };
    for (const auto& preset : presets) {
        SCOPED_TRACE(preset.printer);
        std::vector<std::string> args{"properties", preset.printer};
        args.insert(args.end(), preset.choose.begin(), preset.choose.end());
        args.push_back("--ok");
        const auto chosen = Spool(args);
        ASSERT_EQ(chosen.exitCode, 0) << chosen.out << chosen.err;
        ExpectRead(Listing(preset.printer), preset.chosen);
        ExpectShown(preset.printer, preset.chosen);
        ExpectPrinted(preset.printer, preset.chosen);
    }
    // Read and chosen, not written: the file holds the presets as they were.
    EXPECT_TRUE(SameBytes(ReadFileBytes(dataFolder / "ZQUCFB.BIN"), ReadFileBytes(kKept / "ZQUCFB.BIN")));
}

// The models after version 3's that already numbered as this version but were
// still marked 3 (make-interim-records.sh) wrote records that read, show and
// print as they are: Ink portrait on the short edge bound at the top, Page
// portrait as a booklet on the long edge bound on the right, and a preset saved
// on Ink on the short edge. Read in the earlier numbering, the short edge would
// turn over on the long edge bound on the right, and the booklet bound on the
// right would be bound at the top and turned over on the short edge.
TEST_F(KeptRecordsPrintTest, RecordsOfTheInterimModelsReadShowAndPrintAsTheyAre)
{
    const std::map<std::string, Chosen> kept{
        {"Ink",
         {{{16, 1}, {26, 1}, {117, 3}, {27, 2}, {30, 0}, {150, 0}},
          "Short edge",
          {{"TwoSidePrinting", "ShortEdge"}, {"BindingPosition", "Top"}, {"PaperDirection", "Portrait"}}}},
        {"Page",
         {{{16, 1}, {26, 2}, {117, 2}, {27, 1}, {30, 1}, {150, 0}},
          "Booklet, long edge",
          {{"TwoSidePrinting", "LongEdge"},
           {"BindingPosition", "Right"},
           {"Booklet", "1"},
           {"PaperDirection", "Portrait"}}}},
    };
    for (const auto& [printer, chosen] : kept) {
        SCOPED_TRACE(printer);
        const std::string file = (printer == "Ink" ? "interim-ink" : "interim-page") + std::string("-kept.devmode");
        const std::string record = (kKept / file).string();
        ExpectRead(Listing(printer, record), chosen);
        ExpectPrinted(printer, chosen, {"--devmode", record});
        // Kept as the user's printing preferences: the sheet shows it too.
        Keep(printer, 9, file);
        ExpectRead(Listing(printer), chosen);
        ExpectShown(printer, chosen);
        ExpectPrinted(printer, chosen);
    }

    const std::filesystem::path dataFolder = root.path() / "c/ProgramData/ORVIX/ORVIX Universal Driver";
    ASSERT_TRUE(std::filesystem::exists(dataFolder / "ZQCFGXI.XML"));
    std::filesystem::copy_file(kKept / "interim-ZQUCFB.BIN", dataFolder / "ZQUCFB.BIN",
                               std::filesystem::copy_options::overwrite_existing);
    const auto listed = Spool({"presets", "Ink"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    ASSERT_NE(listed.out.find("10000\tInterim short edge\tuser"), std::string::npos) << listed.out;
    const Chosen preset{{{16, 1}, {26, 1}, {117, 3}, {27, 2}, {30, 0}, {111, 10000}},
                        "Short edge",
                        {{"TwoSidePrinting", "ShortEdge"}, {"BindingPosition", "Top"}, {"PaperDirection", "Portrait"}}};
    const auto chosen = Spool(
        {"properties", "Ink", "--page", "4", "--select", "1507=" + PresetEntry("Ink", "10000"), "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.out << chosen.err;
    ExpectRead(Listing("Ink"), preset);
    ExpectShown("Ink", preset);
    ExpectPrinted("Ink", preset);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dataFolder / "ZQUCFB.BIN"), ReadFileBytes(kKept / "interim-ZQUCFB.BIN")));
}

} // namespace
} // namespace zq::test
