// The sample driver installed the one way the README gives
// (scripts/add-sample-printer.sh): each queue gets its own folder with the
// copies of the configuration and style template, and carries the site's
// configuration difference with its custom version in printer data.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// Printer data as zqspool prints it: text values as they are, binary ones
// as hexadecimal bytes.
std::string PrinterDataText(const std::string& printer, const std::string& value)
{
    const ProcessResult read = Zqspool({"get-data", printer, value});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    return read.out.substr(0, read.out.find('\n'));
}

std::string PrinterDataBytes(const std::string& printer, const std::string& value)
{
    const std::string read = PrinterDataText(printer, value) + " ";
    std::string bytes;
    for (std::size_t at = 0; at + 2 < read.size(); at += 3)
        bytes += static_cast<char>(std::stoi(read.substr(at, 2), nullptr, 16));
    return bytes;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The output of a zqspool run that must succeed.
std::string Output(const std::vector<std::string>& args)
{
    const ProcessResult run = Zqspool(args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << " " << args[1] << ": " << run.out << run.err;
    return run.out;
}

class ZqspoolSampleInstallTest : public ::testing::Test {
protected:
    fs::path DataFolder() const { return root.path() / "c/ProgramData/ORVIX/ORVIX Universal Driver"; }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
};

} // namespace

TEST_F(ZqspoolSampleInstallTest, EveryQueueCarriesTheSitesConfigurationDifference)
{
    for (const auto& [printer, line] : {std::pair{"Ink", "ink"}, std::pair{"Page", "page"}}) {
        SCOPED_TRACE(printer);
        const ProcessResult added = zq::test::AddSamplePrinter(printer, line);
        ASSERT_EQ(added.exitCode, 0) << added.out << added.err;

        // The delta's version 1 stamped into the configuration as 10000.
        EXPECT_EQ(PrinterDataBytes(printer, "ZQCFGXFileInfo"), std::string("\x10\x27\x00\x00", 4));
        const std::string difference = PrinterDataBytes(printer, "ZQCFGXFileData");
        EXPECT_EQ(difference.rfind("<?xml", 0), 0u) << difference;
        EXPECT_NE(difference.find("ctmver=\"10000\""), std::string::npos) << difference;

        const std::string guid = PrinterDataText(printer, "ZQPQGUID");
        ASSERT_EQ(guid.size(), 38u) << guid;
        for (const char* copy : {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQUSTX.XML"})
            EXPECT_TRUE(fs::exists(DataFolder() / guid / copy)) << copy;
    }
}

// The queue keeps the device-property record its installation wrote, with the
// product line of the script's choice, starts with the driver's default
// DEVMODE, as a queue the spooler makes does, and finds the base
// configuration of its line that a stored configuration is taken against.
TEST_F(ZqspoolSampleInstallTest, TheQueuesStartWithTheirInstalledRecordsSettingsAndBaseConfiguration)
{
    for (const auto& [printer, line, code, stamp] :
         {std::tuple{"Ink", "ink", 1, "40"}, std::tuple{"Page", "page", 2, "411"}}) {
        SCOPED_TRACE(printer);
        const ProcessResult added = zq::test::AddSamplePrinter(printer, line);
        ASSERT_EQ(added.exitCode, 0) << added.out << added.err;

        const std::string record = PrinterDataBytes(printer, "ZQDeviceProperty");
        ASSERT_EQ(record.size(), 1616u);
        EXPECT_EQ(static_cast<unsigned char>(record[70]), code);
        EXPECT_EQ(record[71], 0);
        EXPECT_NE(record.substr(0, 4), std::string(4, '\0')) << "the record keeps its size field";
        EXPECT_EQ(Output({"caps", printer, "DC_PRINTERMEM"}), "65536\n");

        // The queue's own settings serve where no DEVMODE is given.
        const fs::path ticketFile = root.path() / (std::string(printer) + "-ticket.xml");
        Output({"ticket", "from-devmode", printer, "--out", ticketFile.string()});
        const std::string ticket = zq::test::ReadFileBytes(ticketFile);
        EXPECT_NE(ticket.find("psf:PrintTicket"), std::string::npos) << ticket;
        // The duplex unit is installed: two-sided printing is offered.
        const fs::path capabilities = root.path() / (std::string(printer) + "-caps.xml");
        Output({"ticket", "caps", printer, "--out", capabilities.string()});
        const std::string offered = zq::test::ReadFileBytes(capabilities);
        EXPECT_NE(offered.find("psk:TwoSidedLongEdge"), std::string::npos) << offered;
        const fs::path document = root.path() / (std::string(printer) + ".dev");
        Output({"devmode", "document", printer, "--out", document.string()});
        const std::string bytes = zq::test::ReadFileBytes(document);
        ASSERT_GE(bytes.size(), 236u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[232]), 10 + code) << "the product code of the printer's line";

        // A configuration folder of the machine, holding the models it edits.
        const fs::path config = root.path() / "c" / (std::string(printer) + "-config");
        fs::create_directories(config);
        for (const char* model : {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML", "ZQUSTX.XML"})
            fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / model, config / model, fs::copy_options::overwrite_existing);
        Output({"cfgx", printer, "--config", config.string(), "--hide", stamp, "--store"});
    }
}

// What a user of the sample printers reads: a stamp setting reaches the job's
// DEVMODE, and every paper, paper source and setting has a name.
TEST_F(ZqspoolSampleInstallTest, StampsReachTheDevModeAndEverySettingHasAName)
{
    for (const auto& [printer, line, angle] : {std::tuple{"Ink", "ink", "49"}, std::tuple{"Page", "page", "416"}}) {
        SCOPED_TRACE(printer);
        const ProcessResult added = zq::test::AddSamplePrinter(printer, line);
        ASSERT_EQ(added.exitCode, 0) << added.out << added.err;

        const fs::path devmode = root.path() / (std::string(printer) + "-stamp.dev");
        Output({"zqdi2", printer, angle, "30", "--devmode-out", devmode.string()});
        const std::string settings = Output({"settings", printer, "--devmode", devmode.string()});
        EXPECT_NE(settings.find("function " + std::string(angle) + " \"Stamp Angle\": value 30 "), std::string::npos)
            << settings;

        for (const std::string& row : Lines(Output({"settings", printer}))) {
            EXPECT_EQ(row.find(" -: "), std::string::npos) << "a function without a name: " << row;
            EXPECT_EQ(row.find("\" \"\""), std::string::npos) << "an empty name: " << row;
            const std::size_t element = row.find(": element ");
            if (element != std::string::npos) {
                EXPECT_EQ(row.find(": element -"), std::string::npos) << row;
                EXPECT_NE(row.find('"', element), std::string::npos) << "an element without a name: " << row;
            }
        }

        const std::vector<std::string> papers = Lines(Output({"caps", printer, "DC_PAPERS"}));
        const std::vector<std::string> paperNames = Lines(Output({"caps", printer, "DC_PAPERNAMES"}));
        ASSERT_FALSE(papers.empty());
        EXPECT_EQ(paperNames.size(), papers.size());
        for (const std::string& name : paperNames)
            EXPECT_FALSE(name.empty()) << "a paper without a name";
        const std::vector<std::string> bins = Lines(Output({"caps", printer, "DC_BINNAMES"}));
        ASSERT_FALSE(bins.empty());
        for (const std::string& name : bins)
            EXPECT_FALSE(name.empty()) << "a paper source without a name";
    }
}

// The poster dialog keeps the tiles left out of the print as a bit mask:
// every tile of the largest poster (4 x 4) can be left out but one, and the
// mask reaches the job's DEVMODE.
TEST_F(ZqspoolSampleInstallTest, EveryTileOfTheLargestPosterCanBeLeftOut)
{
    for (const auto& [printer, line] : {std::pair{"Ink", "ink"}, std::pair{"Page", "page"}}) {
        SCOPED_TRACE(printer);
        const ProcessResult added = zq::test::AddSamplePrinter(printer, line);
        ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
        // The layout page's pages-per-sheet list ends with the 4 x 4 poster.
        Output({"properties", printer, "--page", "3", "--select", "1201=10", "--ok"});
        for (const char* mask : {"1", "4096", "32767", "65534"}) {
            SCOPED_TRACE(mask);
            const fs::path devmode = root.path() / (std::string(printer) + "-poster.dev");
            Output({"zqdi2", printer, "24", mask, "--devmode-out", devmode.string()});
            const std::string settings = Output({"settings", printer, "--devmode", devmode.string()});
            EXPECT_NE(settings.find("function 24 \"Poster Tiles Left Out\": value " + std::string(mask) + " "),
                      std::string::npos)
                << settings;
        }
    }
}

// The printer information dialog of the device sheet keeps the installed
// optional paper sources chosen in its list: none, then Tray 2 again.
TEST_F(ZqspoolSampleInstallTest, TheInstalledPaperSourcesChosenInThePrinterInformationAreKept)
{
    for (const auto& [printer, line] : {std::pair{"Ink", "ink"}, std::pair{"Page", "page"}}) {
        SCOPED_TRACE(printer);
        const ProcessResult added = zq::test::AddSamplePrinter(printer, line);
        ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
        for (const auto& [item, value] : {std::pair{"2454=0", "0"}, std::pair{"2454=1", "2"}}) {
            SCOPED_TRACE(item);
            const std::string out = Output({"properties", printer, "--device", "--page", "1", "--click", "2241",
                                            "--select", item, "--click", "2456", "--ok"});
            EXPECT_NE(out.find("stored: device properties"), std::string::npos) << out;
            const std::string settings = Output({"settings", printer});
            EXPECT_NE(settings.find("function 166 \"Installed Paper Sources\": value " + std::string(value) + " "),
                      std::string::npos)
                << settings;
        }
    }
}
