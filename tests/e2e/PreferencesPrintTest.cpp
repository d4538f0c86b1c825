// The printing preferences a user stores with zqspool properties reach the
// print-management server with the next zqspool print, on both sample
// printers (scripts/add-sample-printer.sh) on a port of the server port
// monitor: the job starts from the stored settings, the rendering core reads
// them from the job's DEVMODE, and an option of the command line changes only
// what it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

constexpr char kPort[] = "QP1";
const std::string kSampleTables = ZQ_SAMPLES_DIR "/driver/ZQDemo.tables";

// The server's id of a record of the driver's resource tables, found by the
// name its line gives ("paper 11 5 A5"); empty when the tables have none.
std::string TableId(const std::string& kind, const std::string& name)
{
    std::ifstream tables(kSampleTables);
    for (std::string line; std::getline(tables, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string lineKind, id, value, rest;
        if (!(words >> lineKind >> id >> value) || lineKind != kind)
            continue;
        std::getline(words >> std::ws, rest);
        if (rest == name)
            return value;
    }
    return {};
}

class PreferencesPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = RegisterMonitorWithZqspool(ZQ_SPOOL_PATH, root.path());
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        const auto port = Spool({"add-port", kPort, "--monitor", "Orvix_Quillon", "--url", server.serverUrl()});
        ASSERT_EQ(port.exitCode, 0) << port.err;
        for (const auto& [name, line] : {std::pair{"Ink", "ink"}, std::pair{"Page", "page"}}) {
            const auto added = RunProgram("/usr/bin/env", {"ZQ_BUILD_DIR=" ZQ_TEST_BUILD_DIR, "/bin/bash",
                                                           ZQ_ROOT "/scripts/add-sample-printer.sh", name, "--port",
                                                           kPort, "--line", line});
            ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
        }
        text_ = (files_.path() / "hello.txt").string();
        WriteFileBytes(text_, "hello\n");
    }

    static ProcessResult Spool(const std::vector<std::string>& args) { return RunProgram(ZQ_SPOOL_PATH, args); }

    static void StorePreferences(const std::string& printer, const std::vector<std::string>& actions)
    {
        std::vector<std::string> args{"properties", printer};
        args.insert(args.end(), actions.begin(), actions.end());
        args.push_back("--ok");
        const auto stored = Spool(args);
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        ASSERT_NE(stored.out.find("stored: printing preferences"), std::string::npos) << stored.out;
    }

    // Prints the text file with the options given and returns the print
    // settings the server received, member by member; empty after a failure.
    std::map<std::string, std::string> Print(const std::string& printer, const std::vector<std::string>& options = {})
    {
        for (const auto& entry : std::filesystem::directory_iterator(server.store()))
            if (entry.is_directory())
                std::filesystem::remove_all(entry.path());
        std::vector<std::string> args{"print", printer, text_};
        args.insert(args.end(), options.begin(), options.end());
        const auto printed = Spool(args);
        EXPECT_EQ(printed.exitCode, 0) << printed.err;
        std::map<std::string, std::string> settings;
        for (const auto& entry : std::filesystem::directory_iterator(server.store())) {
            if (!entry.is_directory())
                continue;
            const std::string json = ReadFileBytes(entry.path() / "settings.json");
            for (const std::string& key : JsonKeys(json, "PrintSettings"))
                settings[key] = JsonAt(json, "PrintSettings." + key);
        }
        EXPECT_FALSE(settings.empty()) << "no job arrived";
        return settings;
    }

    // The index of a paper in the printer's list of papers.
    static std::string PaperIndex(const std::string& printer, const std::string& paper)
    {
        const auto names = Spool({"caps", printer, "DC_PAPERNAMES"});
        EXPECT_EQ(names.exitCode, 0) << names.err;
        std::istringstream lines(names.out);
        std::string line;
        std::getline(lines, line); // the count
        for (int index = 0; std::getline(lines, line); ++index)
            if (line == paper)
                return std::to_string(index);
        ADD_FAILURE() << printer << " has no paper " << paper << ": " << names.out;
        return "0";
    }

    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root;
    ScopedTempDir files_;
    ServerProcess server;
    std::string text_;
};

TEST_F(PreferencesPrintTest, PhotoPaperA5AndTwentyFiveCopiesChosenInTheSheetArriveWithTheTablesIds)
{
    const std::string photo = TableId("media", "Photo Paper");
    const std::string a5 = TableId("paper", "A5");
    ASSERT_FALSE(photo.empty());
    ASSERT_FALSE(a5.empty());
    // Photo Paper, A5, 25 copies.
    StorePreferences("Ink", {"--select", "1001=1", "--select", "1006=2", "--text", "1007=25"});
    const auto settings = Print("Ink");
    EXPECT_EQ(settings.at("MediaTypeId"), photo);
    EXPECT_EQ(settings.at("MediaSizeId"), a5);
    EXPECT_EQ(settings.at("Copies"), "25");
}

TEST_F(PreferencesPrintTest, WithoutPreferencesTheJobPrintsOnThePrintersStoredPaper)
{
    const std::string plain = TableId("media", "Plain Paper");
    struct Case {
        const char* printer;
        const char* paper;
        const char* width; // of the page at 300 dpi
    };
    // The ink printer's default paper is Letter, the page printer's A4.
    const Case cases[] = {{"Ink", "Letter", "2550"}, {"Page", "A4", "2480"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        const auto settings = Print(c.printer);
        EXPECT_EQ(settings.at("MediaSizeId"), TableId("paper", c.paper));
        EXPECT_EQ(settings.at("PrintDataWidth"), c.width);
        EXPECT_EQ(settings.at("MediaTypeId"), plain);
        EXPECT_EQ(settings.at("Copies"), "1");
        EXPECT_EQ(settings.at("PaperDirection"), "Portrait");
    }
}

TEST_F(PreferencesPrintTest, EveryKindOfPreferenceArrivesOnBothLinesAndCopiesOverridesOnlyTheCopies)
{
    const std::map<std::string, std::string> wanted{
        {"MediaTypeId", TableId("media", "Photo Paper")},
        {"MediaSizeId", TableId("paper", "A5")},
        {"ColorMode", "Mono"},
        {"PrintJobColorMode", "Mono"},
        {"Copies", "3"},
        {"Collate", "true"},
        {"PaperDirection", "Landscape"},
        {"MultiPage", "2up"},
        {"TwoSidePrinting", "LongEdge"},
        // A5 at 300 dpi, as the paper lies in the printer.
        {"PrintDataWidth", "1748"},
        {"PrintDataHeight", "2480"},
    };
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        // Photo Paper, Grayscale, A5, 3 copies, collated, landscape, 2 pages
        // per sheet, two-sided.
        StorePreferences(printer, {"--select", "1001=1", "--select", "1003=0", "--select",
                                   "1006=" + PaperIndex(printer, "A5"), "--text", "1007=3", "--click", "1009",
                                   "--click", "1013", "--select", "1040=1", "--click", "1402"});
        const auto stored = Print(printer);
        for (const auto& [key, value] : wanted)
            EXPECT_EQ(stored.at(key), value) << key;

        auto overridden = Print(printer, {"--copies", "9"});
        EXPECT_EQ(overridden.at("Copies"), "9");
        overridden["Copies"] = stored.at("Copies");
        EXPECT_EQ(overridden, stored) << "--copies changed more than the copies";
        // The stored preferences are the user's: the command line did not change them.
        EXPECT_EQ(Print(printer), stored);
    }
}

TEST_F(PreferencesPrintTest, PaperTakesThePrintersOwnPapersOnly)
{
    StorePreferences("Ink", {"--select", "1001=1", "--text", "1007=4"});
    const auto settings = Print("Ink", {"--paper", "a5"});
    EXPECT_EQ(settings.at("MediaSizeId"), TableId("paper", "A5"));
    EXPECT_EQ(settings.at("MediaTypeId"), TableId("media", "Photo Paper")) << "the stored media stays";
    EXPECT_EQ(settings.at("Copies"), "4");

    const auto names = Spool({"caps", "Ink", "DC_PAPERNAMES"});
    ASSERT_EQ(names.exitCode, 0) << names.err;
    std::string papers;
    std::istringstream lines(names.out.substr(names.out.find('\n') + 1));
    for (std::string line; std::getline(lines, line);)
        papers += (papers.empty() ? "" : ", ") + line;
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        // A3 is a paper of the page printer and of the rendering core, not of the ink printer.
        {{"--paper", "A3"}, "zqspool: print: Ink: --paper A3 is not a paper of Ink: its papers are " + papers + "\n"},
        {{"--paper", "A5", "--paper", "Letter"},
         "zqspool: print: --paper is given twice: it takes one NAME (usage: zqspool print PRINTER FILE... "
         "[--keep-spool OUT] [--paper NAME] [--color color|mono] [--quality normal|high] [--copies N] "
         "[--duplex none|long|short] [--devmode FILE] [--auth-user NAME | --auth-cancel] [--auth-screenshot FILE])\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args{"print", "Ink", text_};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto refused = Spool(args);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err, c.message);
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_EQ(Print("Page", {"--paper", "A3"}).at("MediaSizeId"), TableId("paper", "A3"));
}

TEST_F(PreferencesPrintTest, QualityChangesTheQualityAndTheResolutionOnly)
{
    // What a change of resolution changes besides: the page in dots and the
    // margin the module gives in dots.
    const std::vector<std::string> ofResolution{"PrintQuality", "Resolution", "PrintDataWidth", "PrintDataHeight",
                                                "PrintMargin"};
    auto withoutResolution = [&ofResolution](std::map<std::string, std::string> settings) {
        for (const std::string& key : ofResolution)
            settings.erase(key);
        return settings;
    };
    StorePreferences("Ink", {"--select", "1001=1"});
    const auto normal = Print("Ink");
    EXPECT_EQ(normal.at("PrintQuality"), "Normal");
    EXPECT_EQ(normal.at("Resolution"), "300");
    const auto high = Print("Ink", {"--quality", "high"});
    EXPECT_EQ(high.at("PrintQuality"), "High");
    EXPECT_EQ(high.at("Resolution"), "600");
    EXPECT_EQ(high.at("PrintDataWidth"), "5100") << "Letter at 600 dpi";
    EXPECT_EQ(withoutResolution(high), withoutResolution(normal));
    EXPECT_EQ(Print("Ink", {"--quality", "normal"}), normal) << "the quality was normal already";

    // The best quality (the fourth of the ink printer's qualities) stored in
    // the sheet prints at high quality, unless the command line says normal.
    StorePreferences("Ink", {"--select", "1002=3"});
    const auto best = Print("Ink");
    EXPECT_EQ(best.at("PrintQuality"), "High");
    EXPECT_EQ(best.at("Resolution"), "600");
    const auto lowered = Print("Ink", {"--quality", "normal"});
    EXPECT_EQ(lowered.at("PrintQuality"), "Normal");
    EXPECT_EQ(lowered.at("Resolution"), "300");
    EXPECT_EQ(withoutResolution(lowered), withoutResolution(best));
}

TEST_F(PreferencesPrintTest, ADevmodeFileReplacesTheStoredPreferences)
{
    StorePreferences("Page", {"--select", "1001=1", "--select", "1003=0", "--click", "1013"});
    const std::string file = (files_.path() / "photo.dev").string();
    const auto saved = Spool({"devmode", "document", "Page", "--out", file});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    // The user changes the preferences back to plain paper in colour, portrait.
    StorePreferences("Page", {"--select", "1001=0", "--select", "1003=1", "--click", "1010"});
    const auto now = Print("Page");
    EXPECT_EQ(now.at("MediaTypeId"), TableId("media", "Plain Paper"));
    EXPECT_EQ(now.at("ColorMode"), "Color");
    EXPECT_EQ(now.at("PaperDirection"), "Portrait");

    const auto fromFile = Print("Page", {"--devmode", file, "--copies", "2"});
    EXPECT_EQ(fromFile.at("MediaTypeId"), TableId("media", "Photo Paper"));
    EXPECT_EQ(fromFile.at("ColorMode"), "Mono");
    EXPECT_EQ(fromFile.at("PaperDirection"), "Landscape");
    EXPECT_EQ(fromFile.at("Copies"), "2");
}

} // namespace
} // namespace zq::test
