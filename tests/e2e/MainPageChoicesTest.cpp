// Every entry of every list and combo box of the Main page, on both sample
// printers, chosen in the sheet from the printer's defaults and printed
// through a real server: the sheet stores the choice (or refuses it in the
// words of a message), and the job that arrives names what the sheet stored.
// The lists and their entries are read from the sheet itself (--show-controls),
// so that a list or entry the models or the style template add is a row too.
// Each test takes one list of the page, by its place on the page; a test past
// the page's last list checks that there is none there. One machine, server
// and printer serve every test of a product line in a process, the printer's
// preferences put back between rows; a row prints one line at the lowest
// quality, unless the quality or the resolution is what it chooses. Then each
// output size once more, at the printer's default quality, and the banner,
// which the ink model prints at 300 dpi only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"
#include "tests/e2e/SamplePrintersOnServer.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/SettingsListing.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/UserPreferences.h"

namespace zq::test {
namespace {

// More places than either Main page has lists: a list past them fails every
// test of the table, so that no list of the page goes without rows.
constexpr int kListPlaces = 12;
// The functions the job names (the settings engine's ids).
constexpr int kMediaType = 1, kQuality = 3, kResolution = 5, kColour = 6, kSource = 7, kPaper = 9, kWidth = 10,
              kLength = 11, kPagesPerSheet = 20, kScaling = 34, kOutputSize = 35;
constexpr long kCustomSize = 256;
constexpr long kCustomQuality = 0, kBestQuality = 4, kPhotoQuality = 9;

// A list of the page as --show-controls gives it.
struct PageList {
    std::string control;
    int function = -1;
    std::vector<std::string> entries;
};

// The functions of a `zqspool settings` listing: the element and its name,
// or the value.
struct Listed {
    long element = -1;
    std::string text; // the element's name, or the value
};
using Listing = std::map<int, Listed>;

Listing ParseListing(const std::string& out)
{
    Listing listing;
    static const std::regex line(R"re(^function (\d+) "[^"]*": (element (-?\d+) "(.*)"|value (.*)) \([^)]*\)$)re");
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        Listed& listed = listing[std::stoi(m[1])];
        if (m[3].matched) {
            listed.element = std::stol(m[3]);
            listed.text = m[4];
        } else {
            listed.text = m[5];
        }
    }
    return listing;
}

std::vector<PageList> ParseLists(const std::string& out)
{
    std::vector<PageList> lists;
    static const std::regex control(R"(^control (\d+): function (-|\d+), [^,]+, enabled, shown, \d+ entr(y|ies)$)");
    static const std::regex entry(R"(^entry (\d+) \d+: (.*)$)");
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_match(text, m, control))
            lists.push_back({m[1], m[2] == "-" ? -1 : std::stoi(m[2]), {}});
        else if (std::regex_match(text, m, entry) && !lists.empty() && m[1] == lists.back().control)
            lists.back().entries.push_back(m[2]);
    }
    return lists;
}

// The server's id of a record of the driver's resource tables, found by the
// name its line gives ("paper 11 5 A5"); "0" when the tables have none.
std::string TableId(const std::string& kind, const std::string& name)
{
    const std::string id = SampleTableId(kind, name);
    return id.empty() ? "0" : id;
}

// A size of the custom paper (0.1 mm) in dots, as the job gives it.
std::string UserDots(const std::string& tenths, long dpi)
{
    return std::to_string((dpi * std::stol(tenths) + 127) / 254);
}

// What the job says of each function it names, from the settings the sheet
// stored.
std::map<std::string, std::string> JobOf(const Listing& stored)
{
    const auto name = [&stored](int function) {
        const auto found = stored.find(function);
        return found == stored.end() ? std::string() : found->second.text;
    };
    const auto element = [&stored](int function) {
        const auto found = stored.find(function);
        return found == stored.end() ? -1 : found->second.element;
    };
    static const std::map<std::string, std::string> kSources = {
        {"Tray 1", "Front1"}, {"Tray 2", "Front2"}, {"Automatically Select", "Auto"}, {"Manual Feed", "MP"}};
    std::map<std::string, std::string> job;
    job["MediaTypeId"] = TableId("media", name(kMediaType));
    // "600 x 1200 dpi": across, then down the page.
    std::smatch dots;
    const std::string resolution = name(kResolution);
    const bool read = std::regex_search(resolution, dots, std::regex(R"((\d+) x (\d+) dpi)"));
    const long dpi = read ? std::stol(dots[1]) : 0;
    const long dpiDown = read ? std::stol(dots[2]) : 0;
    job["Resolution"] = std::to_string(dpi);
    const long quality = element(kQuality);
    // The best and the photo quality, a resolution finer than 600 dpi, and a
    // custom quality of 600 dpi or more.
    const bool high = quality == kBestQuality || quality == kPhotoQuality || dpi > 600 || dpiDown > 600 ||
                      (quality == kCustomQuality && dpi >= 600);
    job["PrintQuality"] = high ? "High" : "Normal";
    job["ColorMode"] = name(kColour) == "Grayscale" ? "Mono" : "Color";
    const auto source = kSources.find(name(kSource));
    job["PaperSource"] = source == kSources.end() ? "(" + name(kSource) + ")" : source->second;
    const std::string pages = name(kPagesPerSheet);
    job["MultiPage"] = pages == "1 page per sheet" ? "None" : pages.substr(0, pages.find(' ')) + "up";
    const bool scaled = element(kScaling) != 0;
    job["Scale"] = scaled ? "true" : "false";
    job["MediaSizeId"] = element(kPaper) == kCustomSize ? "0" : TableId("paper", name(kPaper));
    const long sheet = scaled ? element(kOutputSize) : element(kPaper);
    job["OutputMediaSizeId"] = scaled ? (sheet == kCustomSize ? "0" : TableId("paper", name(kOutputSize)))
                                      : job["MediaSizeId"];
    job["UserDefineSizeWidth"] = sheet == kCustomSize ? UserDots(name(kWidth), dpi) : "0";
    job["UserDefineSizeHeight"] = sheet == kCustomSize ? UserDots(name(kLength), dpi) : "0";
    return job;
}

// The sample printer of one product line on a port of a zqserver of its own,
// for every test of the line in this process.
struct Machine {
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root;
    ScopedTempDir files;
    ServerProcess server;
    std::string printer;
    std::string text;
    // The preferences the rows start from: the printer's defaults, and the
    // same at the lowest quality; the Main page's lists.
    std::vector<BYTE> defaults;
    std::vector<BYTE> lowest;
    std::vector<PageList> lists;
    std::string failure;
};

class MainPageChoicesTest : public ::testing::TestWithParam<int> {
protected:
    static ProcessResult Spool(const std::vector<std::string>& args) { return RunProgram(ZQ_SPOOL_PATH, args); }

    static std::unique_ptr<Machine> Install(const std::string& printer, const std::string& line)
    {
        auto machine = std::make_unique<Machine>();
        machine->printer = printer;
        const auto fail = [&machine](const std::string& what, const ProcessResult& r) {
            machine->failure = what + ": " + r.out + r.err;
            return std::move(machine);
        };
        if (const auto r = RegisterMonitorWithZqspool(ZQ_SPOOL_PATH, machine->root.path()); r.exitCode != 0)
            return fail("the monitor", r);
        if (const auto r = Spool(
                {"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", machine->server.serverUrl()});
            r.exitCode != 0)
            return fail("the port", r);
        if (const auto r = RunProgram("/usr/bin/env", {"ZQ_BUILD_DIR=" ZQ_TEST_BUILD_DIR, "/bin/bash",
                                                       ZQ_ROOT "/scripts/add-sample-printer.sh", printer, "--port",
                                                       "QP1", "--line", line});
            r.exitCode != 0)
            return fail("the printer", r);
        machine->text = (machine->files.path() / "line.txt").string();
        WriteFileBytes(machine->text, "one line\n");
        const auto controls = Spool({"properties", printer, "--show-controls", "--ok"});
        if (controls.exitCode != 0)
            return fail("the Main page", controls);
        machine->defaults = UserPreferences(printer);
        machine->lists = ParseLists(controls.out);
        const PageList* resolutions = ListOf(*machine, kResolution);
        const PageList* qualities = ListOf(*machine, kQuality);
        if (!resolutions || !qualities || resolutions->entries.empty()) {
            machine->failure = "the Main page has no quality and resolution lists";
            return machine;
        }
        // The lowest quality: the first of the quality list that prints at the
        // first resolution of the resolution list, which runs from the lowest.
        for (std::size_t index = 0; index < qualities->entries.size() && machine->lowest.empty(); ++index) {
            if (!Restore(*machine, machine->defaults)) {
                machine->failure = "the printer's defaults cannot be stored again";
                return machine;
            }
            const auto chosen = Spool(
                {"properties", printer, "--select", qualities->control + "=" + std::to_string(index), "--ok"});
            if (chosen.exitCode != 0)
                return fail("the quality " + qualities->entries[index], chosen);
            if (Stored(*machine)[kResolution].text == resolutions->entries.front())
                machine->lowest = UserPreferences(printer);
        }
        if (machine->defaults.empty() || machine->lowest.empty() || !Restore(*machine, machine->defaults))
            machine->failure = "the printer's preferences at the lowest quality cannot be read";
        return machine;
    }

    // Puts the printer's preferences back as they were stored.
    static bool Restore(const Machine& machine, std::vector<BYTE> preferences)
    {
        std::u16string name(machine.printer.begin(), machine.printer.end());
        HANDLE handle = nullptr;
        if (!OpenPrinterW(name.data(), &handle, nullptr))
            return false;
        PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(preferences.data())};
        const BOOL stored = SetPrinterW(handle, 9, reinterpret_cast<LPBYTE>(&nine), 0);
        ClosePrinter(handle);
        return stored != FALSE;
    }

    // The settings the printer's preferences hold, function by function.
    static Listing Stored(const Machine& machine)
    {
        const std::string devMode = (machine.files.path() / "document.dev").string();
        const auto document = Spool({"devmode", "document", machine.printer, "--out", devMode});
        EXPECT_EQ(document.exitCode, 0) << document.err;
        const auto settings = Spool({"settings", machine.printer, "--devmode", devMode});
        EXPECT_EQ(settings.exitCode, 0) << settings.err;
        return ParseListing(settings.out);
    }

    // Prints the line and gives the print settings the server received.
    static std::map<std::string, std::string> Print(const Machine& machine)
    {
        ClearReceivedJobs(machine.server.store());
        const auto printed = Spool({"print", machine.printer, machine.text});
        EXPECT_EQ(printed.exitCode, 0) << printed.err;
        const std::map<std::string, std::string> settings = ReceivedPrintSettings(machine.server.store());
        EXPECT_FALSE(settings.empty()) << "no job arrived";
        return settings;
    }

    // The text the list shows selected when the sheet opens.
    static std::string SelectedText(const Machine& machine, const PageList& list)
    {
        const auto shown = Spool({"properties", machine.printer, "--show-text", list.control});
        const std::string selected = "\ntext " + list.control + ": ";
        const std::size_t at = shown.out.find(selected);
        EXPECT_NE(at, std::string::npos) << shown.out << shown.err;
        if (at == std::string::npos)
            return {};
        const std::size_t from = at + selected.size();
        return shown.out.substr(from, shown.out.find('\n', from) - from);
    }

    // Chooses each entry of the list from the preferences `start`, with the
    // answers given to the sheet's questions, and prints: the sheet stores
    // the entry (or, unless `mustStore`, refuses it in the words of a
    // message), and the job names what it stored.
    static void ChooseEachEntry(const Machine& machine, const PageList& list, const std::vector<BYTE>& start,
                                const std::vector<std::string>& answers, bool mustStore)
    {
        ASSERT_FALSE(list.entries.empty()) << "control " << list.control;
        ASSERT_NE(list.function, -1) << "control " << list.control;
        ASSERT_TRUE(Restore(machine, start));
        const Listing before = Stored(machine);
        const std::string current = SelectedText(machine, list);
        const auto was = [&before](int function) {
            const auto found = before.find(function);
            return found == before.end() ? Listed{} : found->second;
        };
        for (std::size_t index = 0; index < list.entries.size(); ++index) {
            const std::string& entry = list.entries[index];
            SCOPED_TRACE(machine.printer + ", control " + list.control + " (function " + std::to_string(list.function) +
                         "), entry " + std::to_string(index) + " \"" + entry + "\"");
            ASSERT_TRUE(Restore(machine, start));
            std::vector<std::string> args{"properties", machine.printer, "--select",
                                          list.control + "=" + std::to_string(index)};
            args.insert(args.end(), answers.begin(), answers.end());
            args.push_back("--ok");
            const auto chosen = Spool(args);
            ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
            const Listing stored = Stored(machine);
            // The sheet stored the entry: its function holds the element of
            // that name (a poster is the page layout's own function), and the
            // entry shown at the start changes nothing.
            bool named = stored.count(list.function) != 0 && stored.at(list.function).text == entry;
            for (const auto& [function, listed] : stored)
                named = named || (listed.text == entry && was(function).element != listed.element);
            if (entry == current) {
                for (const auto& [function, listed] : stored)
                    EXPECT_EQ(listed.text, was(function).text) << "function " << function;
            } else if (!named) {
                ASSERT_FALSE(mustStore) << "not stored\n" << chosen.out;
                // Refused in words: a message with a caption and a text, and
                // the function keeps what it had.
                const std::size_t message = chosen.out.find("\nmessage: ");
                ASSERT_NE(message, std::string::npos) << "neither stored nor refused\n" << chosen.out;
                const std::string said = chosen.out.substr(message + 1, chosen.out.find('\n', message + 1) - message);
                EXPECT_TRUE(std::regex_search(said, std::regex(R"(^message: [^:]+: .{20,} -> )"))) << said;
                EXPECT_EQ(stored.at(list.function).element, was(list.function).element) << chosen.out;
                continue;
            }
            const auto job = Print(machine);
            const auto expected = JobOf(stored);
            for (const auto& [key, value] : expected) {
                const auto arrived = job.find(key);
                EXPECT_EQ(arrived == job.end() ? "(none)" : arrived->second, value) << key;
            }
            // A sheet of a name has its id in the tables, for the job to name
            // it; the custom size is named by its size.
            EXPECT_TRUE(expected.at("OutputMediaSizeId") != "0" || expected.at("UserDefineSizeWidth") != "0")
                << "the job names no sheet";
        }
    }

    // The list in its place on the page, each entry chosen from the
    // printer's defaults (at the lowest quality, unless the quality or the
    // resolution is chosen) without answering the sheet's questions.
    static void ChooseEachEntry(const Machine& machine, int place)
    {
        ASSERT_EQ(machine.failure, "");
        ASSERT_LE(machine.lists.size(), static_cast<std::size_t>(kListPlaces))
            << "the Main page has more lists than the table has places";
        if (static_cast<std::size_t>(place) >= machine.lists.size())
            return; // checked above: the page has no list in this place
        const PageList& list = machine.lists[place];
        const bool qualityChosen = list.function == kQuality || list.function == kResolution;
        ChooseEachEntry(machine, list, qualityChosen ? machine.defaults : machine.lowest, {}, false);
    }

    static const PageList* ListOf(const Machine& machine, int function)
    {
        for (const PageList& list : machine.lists)
            if (list.function == function)
                return &list;
        return nullptr;
    }
};

class InkMainPageChoicesTest : public MainPageChoicesTest {
protected:
    static void SetUpTestSuite() { machine_ = Install("Ink", "ink"); }
    static void TearDownTestSuite() { machine_.reset(); }
    static inline std::unique_ptr<Machine> machine_;
};

class PageMainPageChoicesTest : public MainPageChoicesTest {
protected:
    static void SetUpTestSuite() { machine_ = Install("Page", "page"); }
    static void TearDownTestSuite() { machine_.reset(); }
    static inline std::unique_ptr<Machine> machine_;
};

std::string PlaceName(const ::testing::TestParamInfo<int>& info) { return "List" + std::to_string(info.param + 1); }

// A printer of the line given, of its own for each test.
class OutputSizeTest : public MainPageChoicesTest {};
class BannerTest : public MainPageChoicesTest {};

const char* const kPrinters[][2] = {{"Ink", "ink"}, {"Page", "page"}};

} // namespace

TEST_P(InkMainPageChoicesTest, EachEntryIsStoredAndNamedByTheJob) { ChooseEachEntry(*machine_, GetParam()); }
TEST_P(PageMainPageChoicesTest, EachEntryIsStoredAndNamedByTheJob) { ChooseEachEntry(*machine_, GetParam()); }

INSTANTIATE_TEST_SUITE_P(MainPage, InkMainPageChoicesTest, ::testing::Range(0, kListPlaces), PlaceName);
INSTANTIATE_TEST_SUITE_P(MainPage, PageMainPageChoicesTest, ::testing::Range(0, kListPlaces), PlaceName);

// Each output size the list offers, chosen from the printer's defaults (at
// its default quality) and answering OK to what the sheet asks, is stored and
// prints, the job naming it.
TEST_P(OutputSizeTest, EachOutputSizeFromTheDefaultsPrintsNamedByTheJob)
{
    const auto machine = Install(kPrinters[GetParam()][0], kPrinters[GetParam()][1]);
    ASSERT_EQ(machine->failure, "");
    const PageList* sizes = ListOf(*machine, kOutputSize);
    ASSERT_NE(sizes, nullptr) << "the Main page has no output size list";
    ChooseEachEntry(*machine, *sizes, machine->defaults, {"--answer", "ok"}, true);
}

INSTANTIATE_TEST_SUITE_P(BothPrinters, OutputSizeTest, ::testing::Range(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return kPrinters[info.param][0]; });

// The banner is 4,000 mm across, which prints at 300 dpi only: chosen at the
// ink printer's default quality the sheet asks, in words, to print it in
// Draft quality; Cancel keeps what was chosen, OK chooses the banner in Draft
// quality at 300 x 300 dpi and greys the finer qualities, and the job names
// the banner, its sheet 4,000 mm across at 300 dpi.
TEST_F(BannerTest, TheBannerAsksToPrintInDraftQuality)
{
    const auto machine = Install("Ink", "ink");
    ASSERT_EQ(machine->failure, "");
    const PageList* sizes = ListOf(*machine, kOutputSize);
    ASSERT_NE(sizes, nullptr);
    std::size_t banner = 0;
    while (banner < sizes->entries.size() && sizes->entries[banner] != "Banner")
        ++banner;
    ASSERT_LT(banner, sizes->entries.size());
    const std::string select = sizes->control + "=" + std::to_string(banner);
    const std::string asked = "message: Banner: A banner is 4,000 mm across and prints at 300 x 300 dpi only, in Draft "
                              "quality. Print it in Draft quality? -> ";
    const Listing defaults = Stored(*machine);

    const auto cancelled = Spool({"properties", "Ink", "--select", select, "--ok"});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    EXPECT_NE(cancelled.out.find("\n" + asked + "cancel\n"), std::string::npos) << cancelled.out;
    const Listing kept = Stored(*machine);
    for (const int function : {kQuality, kResolution, kScaling, kOutputSize})
        EXPECT_EQ(kept.at(function).text, defaults.at(function).text) << function;

    const auto taken = Spool({"properties", "Ink", "--select", select, "--answer", "ok", "--ok"});
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_NE(taken.out.find("\n" + asked + "ok\n"), std::string::npos) << taken.out;
    const Listing stored = Stored(*machine);
    EXPECT_EQ(stored.at(kOutputSize).text, "Banner");
    EXPECT_EQ(stored.at(kQuality).text, "Draft");
    EXPECT_EQ(stored.at(kResolution).text, "300 x 300 dpi");
    const auto controls = Spool({"properties", "Ink", "--show-controls"});
    const PageList* quality = nullptr;
    for (const PageList& list : ParseLists(controls.out))
        quality = list.function == kQuality ? &list : quality;
    EXPECT_EQ(quality, nullptr) << "the quality list is offered\n" << controls.out;
    EXPECT_NE(controls.out.find("function 3, ComboBox, disabled"), std::string::npos) << controls.out;

    const auto job = Print(*machine);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(job.at("OutputMediaSizeId"), TableId("paper", "Banner"));
    EXPECT_NE(job.at("OutputMediaSizeId"), "0");
    EXPECT_EQ(job.at("Scale"), "true");
    EXPECT_EQ(job.at("Resolution"), "300");
    EXPECT_EQ(job.at("PrintDataWidth"), "47244");
    EXPECT_EQ(job.at("PrintDataHeight"), "2480");
}

} // namespace zq::test
