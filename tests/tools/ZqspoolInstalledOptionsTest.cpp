// The installed options of the sample printers (scripts/add-sample-printer.sh):
// an optional element of a model (a paper source the printer may lack) that
// the device sheet's printer information says is not installed is named by
// no list of the sheet, no capability answer, no PrintTicket and no DEVMODE
// the driver gives, on both printers; a choice of it stored while it was
// installed (the user's printing preferences, a DEVMODE kept by an
// application, a user preset) gives the element that prints instead, and the
// sheet shows that one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UserPreferences.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Zqspool;

// One optional element of a sample model, on the printer of its line.
struct OptionalElement {
    const char* printer;
    const char* line;
    const char* model; // the model file of the line under samples/driver
    unsigned fid;
    unsigned eid;
    const char* name;    // as the lists and the capabilities name it
    const char* control; // the printing preferences' list of the function (page 1)
    const char* bin;     // its DC_BINS id
    const char* option;  // its PrintTicket option
    const char* instead; // the element that prints once it is not installed (the model's default)
    unsigned insteadEid;
};
const OptionalElement kOptionalElements[] = {
    {"Ink", "ink", "ZQCFGXI.XML", 7, 2, "Tray 2", "1005", "2", "ZQSourceTray2", "Automatically Select", 7},
    {"Page", "page", "ZQCFGXP.XML", 7, 2, "Tray 2", "1005", "2", "ZQSourceTray2", "Automatically Select", 7},
};

// The device sheet's printer information (its button on the first page)
// with no optional paper source installed.
const std::vector<std::string> kNoneInstalled = {"--device", "--page", "1",       "--click", "2241",
                                                 "--select", "2454=0", "--click", "2456",    "--ok"};

void PrintTo(const OptionalElement& e, std::ostream* out)
{
    *out << e.printer << ": function " << e.fid << " element " << e.eid << " \"" << e.name << "\"";
}

std::string Output(const std::vector<std::string>& args)
{
    const ProcessResult run = Zqspool(args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << " " << args[1] << ": " << run.out << run.err;
    return run.out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The entries of a capability list (its count first, one entry a line).
std::vector<std::string> CapsList(const std::string& printer, const std::string& index, const std::string& devMode = {})
{
    std::vector<std::string> args{"caps", printer, index};
    if (!devMode.empty())
        args.insert(args.end(), {"--devmode", devMode});
    std::vector<std::string> lines = Lines(Output(args));
    if (lines.empty()) {
        ADD_FAILURE() << index << " answered nothing";
        return lines;
    }
    EXPECT_EQ(lines.front(), std::to_string(lines.size() - 1)) << index << ": the count";
    lines.erase(lines.begin());
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& entry)
{
    for (const std::string& line : lines)
        if (line == entry)
            return true;
    return false;
}

// The one "text CTRLID: ..." line of a zqspool run; empty when there is none.
std::string ShownText(const std::string& out, const std::string& control)
{
    const std::string prefix = "text " + control + ": ";
    const std::size_t at = out.find(prefix);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + prefix.size();
    return out.substr(start, out.find('\n', start) - start);
}

// The line "function F ..." of zqspool settings.
std::string SettingLine(const std::string& settings, unsigned fid)
{
    for (const std::string& line : Lines(settings))
        if (line.rfind("function " + std::to_string(fid) + " ", 0) == 0)
            return line;
    return {};
}

// Stores the DEVMODE as the user's printing preferences of the printer, as
// the spooler keeps them (level 9).
bool StoreUserPreferences(const std::string& printer, std::vector<BYTE> devMode)
{
    std::u16string name(printer.begin(), printer.end());
    HANDLE handle = nullptr;
    if (devMode.empty() || !OpenPrinterW(name.data(), &handle, nullptr))
        return false;
    PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(devMode.data())};
    const bool stored = SetPrinterW(handle, 9, reinterpret_cast<BYTE*>(&info), 0) != FALSE;
    ClosePrinter(handle);
    return stored;
}

class ZqspoolInstalledOptionsTest : public ::testing::TestWithParam<OptionalElement> {
protected:
    void SetUp() override
    {
        zq::test::InstallSamplePrinter(GetParam().printer, GetParam().line);
        ASSERT_FALSE(HasFatalFailure());
    }
    std::string File(const std::string& name) const { return (dir.path() / name).string(); }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

// Every list, capability, ticket and DEVMODE leaves the element out once the
// device sheet says it is not installed, also over the user's stored choice
// of it, which gives the element that prints instead.
TEST_P(ZqspoolInstalledOptionsTest, AnElementNotInstalledIsNamedNowhereAndAStoredChoiceOfItPrintsAnother)
{
    const OptionalElement& e = GetParam();
    const std::string printer = e.printer;
    const std::string element = "element " + std::to_string(e.eid) + " \"" + e.name + "\"";
    const std::string instead = "element " + std::to_string(e.insteadEid) + " \"" + e.instead + "\"";

    // Installed: offered, and chosen in the printing preferences.
    const std::vector<std::string> names = CapsList(printer, "DC_BINNAMES");
    ASSERT_TRUE(Contains(names, e.name)) << "installed after the installation";
    const std::size_t index = static_cast<std::size_t>(std::find(names.begin(), names.end(), e.name) - names.begin());
    const std::string chosen = Output({"properties", printer, "--select",
                                       std::string(e.control) + "=" + std::to_string(index), "--show-text", e.control,
                                       "--ok"});
    ASSERT_EQ(ShownText(chosen, e.control), e.name) << chosen;
    const std::string stale = File("stale.devmode");
    Output({"devmode", "document", printer, "--out", stale});
    ASSERT_NE(SettingLine(Output({"settings", printer, "--devmode", stale}), e.fid).find(element), std::string::npos);
    const std::vector<BYTE> preferences = zq::test::UserPreferences(printer);
    ASSERT_FALSE(preferences.empty());

    // Not installed any more; the user's stored record still names it.
    const std::string device = Output([&] {
        std::vector<std::string> args{"properties", printer};
        args.insert(args.end(), kNoneInstalled.begin(), kNoneInstalled.end());
        return args;
    }());
    ASSERT_NE(device.find("stored: device properties"), std::string::npos) << device;
    ASSERT_TRUE(StoreUserPreferences(printer, preferences));

    // The capabilities, with and without the DEVMODE that names it.
    for (const std::string& devMode : {std::string(), stale}) {
        SCOPED_TRACE(devMode.empty() ? "caps without a DEVMODE" : "caps over the DEVMODE naming it");
        const std::vector<std::string> left = CapsList(printer, "DC_BINNAMES", devMode);
        EXPECT_FALSE(Contains(left, e.name));
        EXPECT_EQ(left.size() + 1, names.size());
        const std::vector<std::string> bins = CapsList(printer, "DC_BINS", devMode);
        EXPECT_FALSE(Contains(bins, e.bin));
        EXPECT_EQ(bins.size(), left.size());
    }

    // The PrintTicket provider: neither offered nor in a ticket.
    const std::string options = Output({"ticket", "options", printer, "psk:PageInputBin"});
    EXPECT_EQ(options.find(e.option), std::string::npos) << options;
    EXPECT_NE(options.find(e.instead), std::string::npos) << options;
    Output({"ticket", "caps", printer, "--out", File("caps.xml")});
    const std::string caps = zq::test::ReadFileBytes(File("caps.xml"));
    EXPECT_EQ(caps.find(e.option), std::string::npos) << "the PrintCapabilities offer it";
    EXPECT_NE(caps.find("PageInputBin"), std::string::npos);
    Output({"ticket", "from-devmode", printer, "--devmode", stale, "--out", File("ticket.xml")});
    const std::string ticket = zq::test::ReadFileBytes(File("ticket.xml"));
    EXPECT_EQ(ticket.find(e.option), std::string::npos) << "the ticket of the DEVMODE naming it";
    EXPECT_NE(ticket.find("PageInputBin"), std::string::npos);

    // The DEVMODE an application gets, from the user's record and merged
    // from the one it kept: the element that prints instead.
    const std::string fromRecord = File("document.devmode");
    Output({"devmode", "document", printer, "--out", fromRecord});
    const std::string merged = File("merged.devmode");
    Output({"devmode", "document", printer, "--in", stale, "--out", merged});
    for (const std::string& devMode : {fromRecord, merged}) {
        SCOPED_TRACE(devMode);
        const std::string line = SettingLine(Output({"settings", printer, "--devmode", devMode}), e.fid);
        EXPECT_NE(line.find(instead), std::string::npos) << line;
    }

    // The sheet on the user's record shows the element that prints, and
    // its list no longer offers the one not installed.
    const std::string shown = Output({"properties", printer, "--show-text", e.control});
    EXPECT_EQ(ShownText(shown, e.control), e.instead) << shown;
    const ProcessResult refused = Zqspool(
        {"properties", printer, "--select", std::string(e.control) + "=" + std::to_string(names.size() - 1)});
    EXPECT_NE(refused.exitCode, 0) << "the list offers " << names.size() << " entries: " << refused.out;
}

// A user preset saved with the element while it was installed, chosen once
// it is not: the sheet shows, and the preferences keep, the element that
// prints instead.
TEST_P(ZqspoolInstalledOptionsTest, AUserPresetSavedWithAnElementNotInstalledNowGivesTheOneThatPrints)
{
    const OptionalElement& e = GetParam();
    const std::string printer = e.printer;
    const std::vector<std::string> names = CapsList(printer, "DC_BINNAMES");
    const std::size_t index = static_cast<std::size_t>(std::find(names.begin(), names.end(), e.name) - names.begin());
    ASSERT_LT(index, names.size());
    // The preset's name, Save in the dialog the page's button opens.
    const std::string saved = Output({"properties", printer, "--page", "1", "--select",
                                      std::string(e.control) + "=" + std::to_string(index), "--click", "1042", "--text",
                                      "1852=Mine", "--click", "1856", "--ok"});
    ASSERT_NE(saved.find("stored: printing preferences"), std::string::npos) << saved;
    const std::vector<std::string> presets = Lines(Output({"presets", printer}));
    ASSERT_FALSE(presets.empty());
    ASSERT_NE(presets.back().find("Mine"), std::string::npos) << presets.back();

    std::vector<std::string> args{"properties", printer};
    args.insert(args.end(), kNoneInstalled.begin(), kNoneInstalled.end());
    Output(args);

    // The preset list of the first page, whose last entry is the user's
    // preset, chosen over another element of the function.
    const std::string chosen = Output({"properties", printer, "--select", std::string(e.control) + "=0", "--show-text",
                                       e.control, "--select", "1000=" + std::to_string(presets.size() - 1),
                                       "--show-text", e.control, "--ok"});
    const std::size_t first = chosen.find("text " + std::string(e.control) + ": ");
    ASSERT_NE(first, std::string::npos) << chosen;
    EXPECT_NE(ShownText(chosen, e.control), e.instead) << "before the preset: " << chosen;
    EXPECT_EQ(ShownText(chosen.substr(first + 1), e.control), e.instead) << "with the preset: " << chosen;
    const std::string document = File("document.devmode");
    Output({"devmode", "document", printer, "--out", document});
    const std::string line = SettingLine(Output({"settings", printer, "--devmode", document}), e.fid);
    EXPECT_NE(line.find("element " + std::to_string(e.insteadEid) + " "), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(SampleModels, ZqspoolInstalledOptionsTest, testing::ValuesIn(kOptionalElements),
                         [](const testing::TestParamInfo<OptionalElement>& info) {
                             return std::string(info.param.printer) + "Function" + std::to_string(info.param.fid) +
                                    "Element" + std::to_string(info.param.eid);
                         });

// The table above names every optional element of the sample models.
TEST(ZqspoolInstalledOptionsTable, NamesEveryOptionalElementOfTheSampleModels)
{
    const std::regex function(R"re(<F f="(\d+)")re"), optional(R"re(<E e="(\d+)"[^>]*\bop="t")re");
    for (const char* model : {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML"}) {
        SCOPED_TRACE(model);
        std::ifstream file(fs::path(ZQ_ROOT) / "samples" / "driver" / model);
        ASSERT_TRUE(file.good());
        unsigned fid = 0;
        std::size_t found = 0;
        for (std::string line; std::getline(file, line);) {
            std::smatch m;
            if (std::regex_search(line, m, function))
                fid = static_cast<unsigned>(std::stoul(m[1]));
            if (!std::regex_search(line, m, optional))
                continue;
            ++found;
            const unsigned eid = static_cast<unsigned>(std::stoul(m[1]));
            bool listed = false;
            for (const OptionalElement& row : kOptionalElements)
                listed = listed || (row.model == std::string(model) && row.fid == fid && row.eid == eid);
            EXPECT_TRUE(listed) << "function " << fid << " element " << eid << " is optional and has no row";
        }
        std::size_t rows = 0;
        for (const OptionalElement& row : kOptionalElements)
            rows += row.model == std::string(model) ? 1 : 0;
        EXPECT_EQ(rows, found) << "rows of elements that are not optional";
    }
}

} // namespace
