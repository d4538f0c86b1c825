// The printing preferences a user stores with zqspool properties reach the
// print-management server with the next zqspool print, on both sample
// printers (scripts/add-sample-printer.sh) on a port of the server port
// monitor: the job starts from the stored settings, the rendering core reads
// them from the job's DEVMODE, and an option of the command line changes only
// what it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/SamplePrintersOnServer.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/UserPreferences.h"

namespace zq::test {
namespace {

class PreferencesPrintTest : public SamplePrintersOnServerTest {
protected:
    static void StorePreferences(const std::string& printer, const std::vector<std::string>& actions)
    {
        std::vector<std::string> args{"properties", printer};
        args.insert(args.end(), actions.begin(), actions.end());
        args.push_back("--ok");
        const auto stored = Spool(args);
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        ASSERT_NE(stored.out.find("stored: printing preferences"), std::string::npos) << stored.out;
    }

    // The width and height in dots of every page the server received for
    // the last job, from the PNG header.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> PageSizes() const
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
        for (const auto& job : std::filesystem::directory_iterator(server.store())) {
            if (!job.is_directory())
                continue;
            for (int n = 1;; ++n) {
                char name[32];
                std::snprintf(name, sizeof(name), "page-%03d.png", n);
                if (!std::filesystem::exists(job.path() / name))
                    break;
                const std::string png = ReadFileBytes(job.path() / name);
                auto word = [&png](std::size_t at) {
                    return static_cast<std::uint32_t>(
                        static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
                        static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
                };
                EXPECT_GE(png.size(), 24u) << name;
                if (png.size() >= 24)
                    sizes.emplace_back(word(16), word(20));
            }
        }
        return sizes;
    }
};

TEST_F(PreferencesPrintTest, PhotoPaperA5AndTwentyFiveCopiesChosenInTheSheetArriveWithTheTablesIds)
{
    const std::string photo = SampleTableId("media", "Photo Paper");
    const std::string a5 = SampleTableId("paper", "A5");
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
    const std::string plain = SampleTableId("media", "Plain Paper");
    struct Case {
        const char* printer;
        const char* paper;
        const char* width; // of the page at 600 dpi, both printers' default resolution
    };
    // The ink printer's default paper is Letter, the page printer's A4.
    const Case cases[] = {{"Ink", "Letter", "5100"}, {"Page", "A4", "4961"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        const auto settings = Print(c.printer);
        EXPECT_EQ(settings.at("MediaSizeId"), SampleTableId("paper", c.paper));
        EXPECT_EQ(settings.at("PrintDataWidth"), c.width);
        EXPECT_EQ(settings.at("MediaTypeId"), plain);
        EXPECT_EQ(settings.at("Copies"), "1");
        EXPECT_EQ(settings.at("PaperDirection"), "Portrait");
    }
}

TEST_F(PreferencesPrintTest, EveryKindOfPreferenceArrivesOnBothLinesAndCopiesOverridesOnlyTheCopies)
{
    const std::map<std::string, std::string> wanted{
        {"MediaTypeId", SampleTableId("media", "Photo Paper")},
        {"MediaSizeId", SampleTableId("paper", "A5")},
        {"ColorMode", "Mono"},
        {"PrintJobColorMode", "Mono"},
        {"Copies", "3"},
        {"Collate", "true"},
        {"PaperDirection", "Landscape"},
        {"MultiPage", "2up"},
        {"TwoSidePrinting", "LongEdge"},
        // A5 at 600 dpi, as the paper lies in the printer.
        {"PrintDataWidth", "3496"},
        {"PrintDataHeight", "4961"},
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

// Every member of the job's print settings that the sample sheets can change
// reaches the server as chosen, and the pages' size in dots follows the paper
// and the resolution. Each row starts from the printer's default preferences,
// makes its choice in the sheet and prints; the members it names take the
// values given, every other member of the list stays as the default job had
// it (Staple and Punch, which no sheet offers, stay "None" throughout), and
// every page is PrintDataWidth x PrintDataHeight dots.
TEST_F(PreferencesPrintTest, EveryMemberTheSheetsChangeReachesTheJobAsChosen)
{
    const std::vector<std::string> members{"PaperSource",
                                           "MediaTypeId",
                                           "MediaSizeId",
                                           "OutputMediaSizeId",
                                           "Scale",
                                           "ScaleSize",
                                           "Resolution",
                                           "PrintQuality",
                                           "TwoSidePrinting",
                                           "BindingPosition",
                                           "Booklet",
                                           "MultiPage",
                                           "PaperDirection",
                                           "Copies",
                                           "Collate",
                                           "ColorMode",
                                           "PrintJobColorMode",
                                           "Staple",
                                           "Punch",
                                           "PrintDataWidth",
                                           "PrintDataHeight"};
    struct Row {
        const char* name;
        const char* printer;
        std::vector<std::string> actions;
        std::map<std::string, std::string> wanted;
        // Members that follow from the choice by rules of their own (the
        // binding edge of a short-edge booklet follows the orientation).
        std::set<std::string> unchecked = {};
    };
    const std::string letter = SampleTableId("paper", "Letter"), a4 = SampleTableId("paper", "A4"),
                      a5 = SampleTableId("paper", "A5");
    const std::vector<Row> rows{
        {"Ink: Tray 1", "Ink", {"--select", "1005=0"}, {{"PaperSource", "Front1"}}},
        {"Ink: Tray 2", "Ink", {"--select", "1005=1"}, {{"PaperSource", "Front2"}}},
        {"Ink: Manual Feed", "Ink", {"--select", "1005=3"}, {{"PaperSource", "MP"}}},
        {"Ink: Automatically Select", "Ink", {"--select", "1005=2"}, {{"PaperSource", "Auto"}}},
        {"Ink: Photo Paper", "Ink", {"--select", "1001=1"}, {{"MediaTypeId", SampleTableId("media", "Photo Paper")}}},
        {"Ink: Matte Paper", "Ink", {"--select", "1001=2"}, {{"MediaTypeId", SampleTableId("media", "Matte Paper")}}},
        {"Ink: Envelope", "Ink", {"--select", "1001=3"}, {{"MediaTypeId", SampleTableId("media", "Envelope")}}},
        {"Ink: A5",
         "Ink",
         {"--select", "1006=" + PaperIndex("Ink", "A5")},
         {{"MediaSizeId", a5}, {"OutputMediaSizeId", a5}, {"PrintDataWidth", "3496"}, {"PrintDataHeight", "4961"}}},
        {"Ink: Letter fitted to A5",
         "Ink",
         {"--select", "1401=3"},
         {{"MediaSizeId", letter},
          {"OutputMediaSizeId", a5},
          {"Scale", "true"},
          {"ScaleSize", "67"},
          {"PrintDataWidth", "3496"},
          {"PrintDataHeight", "4961"}}},
        {"Ink: 1200 x 1200 dpi",
         "Ink",
         {"--select", "1415=3"},
         {{"Resolution", "1200"}, {"PrintQuality", "High"}, {"PrintDataWidth", "10200"}, {"PrintDataHeight", "13200"}}},
        {"Ink: 300 x 300 dpi",
         "Ink",
         {"--select", "1415=0"},
         {{"Resolution", "300"}, {"PrintDataWidth", "2550"}, {"PrintDataHeight", "3300"}}},
        {"Ink: two-sided", "Ink", {"--click", "1402"}, {{"TwoSidePrinting", "LongEdge"}, {"BindingPosition", "Left"}}},
        {"Ink: two-sided, right edge",
         "Ink",
         {"--click", "1402", "--click", "1404"},
         {{"TwoSidePrinting", "LongEdge"}, {"BindingPosition", "Right"}}},
        {"Ink: booklet, short edge",
         "Ink",
         {"--page", "3", "--select", "1203=4"},
         {{"TwoSidePrinting", "ShortEdge"}, {"Booklet", "1"}},
         {"BindingPosition"}},
        {"Ink: 2 pages per sheet", "Ink", {"--select", "1040=1"}, {{"MultiPage", "2up"}}, {"PaperDirection"}},
        // The page is sent as the paper lies in the printer.
        {"Ink: landscape", "Ink", {"--click", "1013"}, {{"PaperDirection", "Landscape"}}},
        {"Ink: 4 collated copies",
         "Ink",
         {"--text", "1007=4", "--click", "1009"},
         {{"Copies", "4"}, {"Collate", "true"}}},
        {"Ink: grayscale", "Ink", {"--select", "1003=0"}, {{"ColorMode", "Mono"}, {"PrintJobColorMode", "Mono"}}},
        {"Page: Tray 1", "Page", {"--select", "1005=0"}, {{"PaperSource", "Front1"}}},
        {"Page: Tray 2", "Page", {"--select", "1005=1"}, {{"PaperSource", "Front2"}}},
        {"Page: Manual Feed", "Page", {"--select", "1005=3"}, {{"PaperSource", "MP"}}},
        {"Page: Photo Paper", "Page", {"--select", "1001=1"}, {{"MediaTypeId", SampleTableId("media", "Photo Paper")}}},
        {"Page: A5",
         "Page",
         {"--select", "1006=" + PaperIndex("Page", "A5")},
         {{"MediaSizeId", a5}, {"OutputMediaSizeId", a5}, {"PrintDataWidth", "3496"}, {"PrintDataHeight", "4961"}}},
        {"Page: two-sided, top edge",
         "Page",
         {"--click", "1402", "--click", "1405"},
         {{"TwoSidePrinting", "ShortEdge"}, {"BindingPosition", "Top"}}},
        {"Page: booklet, short edge",
         "Page",
         {"--page", "3", "--select", "1203=4"},
         {{"TwoSidePrinting", "ShortEdge"}, {"Booklet", "1"}},
         {"BindingPosition"}},
        {"Page: grayscale", "Page", {"--select", "1003=0"}, {{"ColorMode", "Mono"}, {"PrintJobColorMode", "Mono"}}},
    };
    std::map<std::string, std::map<std::string, std::string>> defaults;
    std::map<std::string, std::vector<BYTE>> defaultPreferences;
    for (const std::string printer : {"Ink", "Page"}) {
        StorePreferences(printer, {});
        defaultPreferences[printer] = UserPreferences(printer);
        ASSERT_FALSE(defaultPreferences[printer].empty()) << printer;
        defaults[printer] = Print(printer);
    }
    // The default jobs: automatic paper selection, plain paper on the
    // printer's paper at 600 dpi, one-sided, not scaled, no finishing.
    EXPECT_EQ(defaults["Ink"].at("MediaSizeId"), letter);
    EXPECT_EQ(defaults["Page"].at("MediaSizeId"), a4);
    for (const auto& [printer, job] : defaults) {
        SCOPED_TRACE(printer);
        EXPECT_EQ(job.at("PaperSource"), "Auto");
        EXPECT_EQ(job.at("MediaTypeId"), SampleTableId("media", "Plain Paper"));
        EXPECT_EQ(job.at("Resolution"), "600");
        EXPECT_EQ(job.at("PrintQuality"), "Normal");
        EXPECT_EQ(job.at("TwoSidePrinting"), "None");
        EXPECT_EQ(job.at("Booklet"), "0");
        EXPECT_EQ(job.at("Scale"), "false");
        EXPECT_EQ(job.at("ScaleSize"), "100");
        EXPECT_EQ(job.at("OutputMediaSizeId"), job.at("MediaSizeId"));
        EXPECT_EQ(job.at("Staple"), "None");
        EXPECT_EQ(job.at("Punch"), "None");
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::u16string name(row.printer, row.printer + std::strlen(row.printer));
            HANDLE handle = nullptr;
            ASSERT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
            PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(defaultPreferences[row.printer].data())};
            const BOOL reset = SetPrinterW(handle, 9, reinterpret_cast<LPBYTE>(&nine), 0);
            ClosePrinter(handle);
            ASSERT_TRUE(reset) << "the default preferences cannot be stored again";
        }
        StorePreferences(row.printer, row.actions);
        const auto job = Print(row.printer);
        if (job.empty())
            continue;
        for (const std::string& member : members) {
            if (row.unchecked.count(member) != 0)
                continue;
            const auto wanted = row.wanted.find(member);
            EXPECT_EQ(job.at(member), wanted != row.wanted.end() ? wanted->second : defaults[row.printer].at(member))
                << member;
        }
        const auto sizes = PageSizes();
        ASSERT_FALSE(sizes.empty());
        for (const auto& [width, height] : sizes) {
            EXPECT_EQ(std::to_string(width), job.at("PrintDataWidth"));
            EXPECT_EQ(std::to_string(height), job.at("PrintDataHeight"));
        }
    }
}

TEST_F(PreferencesPrintTest, PaperTakesThePrintersOwnPapersOnly)
{
    StorePreferences("Ink", {"--select", "1001=1", "--text", "1007=4"});
    const auto settings = Print("Ink", {"--paper", "a5"});
    EXPECT_EQ(settings.at("MediaSizeId"), SampleTableId("paper", "A5"));
    EXPECT_EQ(settings.at("MediaTypeId"), SampleTableId("media", "Photo Paper")) << "the stored media stays";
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
    EXPECT_EQ(Print("Page", {"--paper", "A3"}).at("MediaSizeId"), SampleTableId("paper", "A3"));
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
    // The standard quality prints at 600 dpi; the highest the driver merges
    // --quality high into is its best, at 1200 dpi.
    EXPECT_EQ(normal.at("PrintQuality"), "Normal");
    EXPECT_EQ(normal.at("Resolution"), "600");
    const auto high = Print("Ink", {"--quality", "high"});
    EXPECT_EQ(high.at("PrintQuality"), "High");
    EXPECT_EQ(high.at("Resolution"), "1200");
    EXPECT_EQ(high.at("PrintDataWidth"), "10200") << "Letter at 1200 dpi";
    EXPECT_EQ(withoutResolution(high), withoutResolution(normal));
    EXPECT_EQ(Print("Ink", {"--quality", "normal"}), normal) << "the quality was normal already";

    // The best quality (the fourth of the ink printer's qualities) stored in
    // the sheet prints at high quality, unless the command line says normal.
    StorePreferences("Ink", {"--select", "1002=3"});
    const auto best = Print("Ink");
    EXPECT_EQ(best.at("PrintQuality"), "High");
    EXPECT_EQ(best.at("Resolution"), "1200");
    const auto lowered = Print("Ink", {"--quality", "normal"});
    EXPECT_EQ(lowered.at("PrintQuality"), "Normal");
    EXPECT_EQ(lowered.at("Resolution"), "600");
    EXPECT_EQ(withoutResolution(lowered), withoutResolution(best));
}

// The ink printer's banner prints in Draft quality at 300 dpi only: --quality
// high on a banner, stored in the sheet or chosen with --paper, prints it so
// and says in one warning line that the quality asked for was replaced; a
// quality the job takes gets no word.
TEST_F(PreferencesPrintTest, AQualityTheJobsOtherSettingsRuleOutIsReplacedWithAWarning)
{
    const std::string replaced = "zqspool: print: Ink: warning: --quality high: the printer's settings for this job do "
                                 "not take that quality, which the driver replaced; the job prints in normal quality "
                                 "at 300 x 300 dpi\n";
    struct Case {
        const char* what;
        std::vector<std::string> sheet;   // what the sheet stores, from its defaults
        std::vector<std::string> options; // the print command's options
        bool warned;
    };
    const Case cases[] = {
        {"the defaults", {"--click", "1011", "--answer", "ok"}, {"--quality", "high"}, false},
        {"a banner chosen with --paper",
         {"--click", "1011", "--answer", "ok"},
         {"--paper", "Banner", "--quality", "high"},
         true},
        {"a banner output size stored",
         {"--click", "1011", "--answer", "ok", "--select", "1401=5", "--answer", "ok"},
         {"--quality", "high"},
         true},
        {"a banner output size stored, normal asked",
         {"--click", "1011", "--answer", "ok", "--select", "1401=5", "--answer", "ok"},
         {"--quality", "normal"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StorePreferences("Ink", c.sheet);
        for (const auto& entry : std::filesystem::directory_iterator(server.store()))
            if (entry.is_directory())
                std::filesystem::remove_all(entry.path());
        std::vector<std::string> args{"print", "Ink", text_};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto printed = Spool(args);
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        EXPECT_EQ(printed.err.find(replaced) != std::string::npos, c.warned) << printed.err;
        std::size_t warnings = 0;
        for (std::size_t at = printed.err.find("warning: "); at != std::string::npos;
             at = printed.err.find("warning: ", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, c.warned ? 1u : 0u) << printed.err;
        std::string json;
        for (const auto& entry : std::filesystem::directory_iterator(server.store()))
            if (entry.is_directory())
                json = ReadFileBytes(entry.path() / "settings.json");
        ASSERT_FALSE(json.empty()) << "no job arrived";
        EXPECT_EQ(JsonAt(json, "PrintSettings.PrintQuality"), c.warned || c.options[1] == "normal" ? "Normal" : "High");
        EXPECT_EQ(JsonAt(json, "PrintSettings.Resolution"), c.sheet.size() == 4 && !c.warned ? "1200" : "300");
    }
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
    EXPECT_EQ(now.at("MediaTypeId"), SampleTableId("media", "Plain Paper"));
    EXPECT_EQ(now.at("ColorMode"), "Color");
    EXPECT_EQ(now.at("PaperDirection"), "Portrait");

    const auto fromFile = Print("Page", {"--devmode", file, "--copies", "2"});
    EXPECT_EQ(fromFile.at("MediaTypeId"), SampleTableId("media", "Photo Paper"));
    EXPECT_EQ(fromFile.at("ColorMode"), "Mono");
    EXPECT_EQ(fromFile.at("PaperDirection"), "Landscape");
    EXPECT_EQ(fromFile.at("Copies"), "2");
}

} // namespace
} // namespace zq::test
