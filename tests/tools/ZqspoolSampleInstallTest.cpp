// The sample driver installed the one way the README gives
// (scripts/add-sample-printer.sh): each queue gets its own folder with the
// copies of the configuration and style template, and carries the site's
// configuration difference with its custom version in printer data.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/BackgroundRun.h"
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

namespace {

// The script's command line: installs `name` of the line from the build
// `build` (this test's own by default).
std::vector<std::string> InstallArgs(const std::string& name, const std::string& line,
                                     const std::string& build = ZQ_TEST_BUILD_DIR)
{
    return {"ZQ_BUILD_DIR=" + build, "/bin/bash", ZQ_ROOT "/scripts/add-sample-printer.sh", name, "--line", line};
}

const zq::test::BackgroundRun::Program kEnv{"/usr/bin/env"};

// The files the script installs into the driver folder, by name, with their
// sizes (a log the language module keeps there is no installed file).
std::map<std::string, std::uintmax_t> InstalledFiles(const fs::path& folder)
{
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() != ".LOG")
            files[entry.path().filename().string()] = entry.file_size();
    }
    return files;
}

// Each installed file that is missing or not whole now, as a process that
// loads it would find it.
void LookForPartialFiles(const fs::path& folder, const std::map<std::string, std::uintmax_t>& files,
                         std::set<std::string>& seen)
{
    for (const auto& [name, size] : files) {
        const int fd = ::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0)
            seen.insert(name + " missing");
        else if (::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) != size)
            seen.insert(name + " of " + std::to_string(st.st_size) + " bytes, not " + std::to_string(size));
        if (fd >= 0)
            ::close(fd);
    }
}

// The product line a printer's device-property record names (u16 at byte
// 70); 0 without the record.
int RecordedLine(const std::string& printer)
{
    const ProcessResult read = Zqspool({"get-data", printer, "ZQDeviceProperty"});
    if (read.exitCode != 0 || read.out.size() < 72 * 3)
        return 0;
    return std::stoi(read.out.substr(70 * 3, 2), nullptr, 16) | std::stoi(read.out.substr(71 * 3, 2), nullptr, 16) << 8;
}

} // namespace

// Installing more printers never takes a file from under a printer at work:
// each installed file is at every moment the old one or the new one, whole,
// and the prints running beside the installations all succeed.
TEST_F(ZqspoolSampleInstallTest, InstallationsBesidePrintsNeverShowAFileHalfWritten)
{
    const ProcessResult first = zq::test::AddSamplePrinter("Ink", "ink");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const fs::path driver = root.path() / "c/Windows/System32/spool/drivers/x64/3";
    const std::map<std::string, std::uintmax_t> files = InstalledFiles(driver);
    ASSERT_GT(files.size(), 20u);
    zq::test::ScopedTempDir dir;
    const fs::path document = dir.path() / "page.txt";
    zq::test::WriteFileBytes(document, "a page\n");

    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Other " + std::to_string(i);
        zq::test::BackgroundRun install(kEnv, InstallArgs(name, i % 2 == 0 ? "page" : "ink"),
                                        dir.path() / ("install" + std::to_string(i)));
        std::vector<std::unique_ptr<zq::test::BackgroundRun>> prints;
        for (int k = 0; k < 2; ++k)
            prints.push_back(std::make_unique<zq::test::BackgroundRun>(
                std::vector<std::string>{"print", "Ink", document.string()},
                dir.path() / ("print" + std::to_string(i) + "-" + std::to_string(k))));
        while (!install.Ended())
            LookForPartialFiles(driver, files, seen);
        EXPECT_EQ(install.Wait(), 0) << name << ": " << install.ErrorText();
        for (const auto& print : prints)
            EXPECT_EQ(print->Wait(), 0) << print->ErrorText();
    }
    EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
}

// Installations of different printers at once on one root wait for each
// other: each ends whole, with its printer and the record of its line, and
// nothing of their work is left beside the installed files.
TEST_F(ZqspoolSampleInstallTest, InstallationsAtOnceEachEndWhole)
{
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    zq::test::ScopedTempDir dir;
    std::map<std::string, int> printers;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::pair<std::string, std::unique_ptr<zq::test::BackgroundRun>>> installs;
        for (int i = 0; i < 8; ++i) {
            const std::string name = "P" + std::to_string(round) + "-" + std::to_string(i);
            printers[name] = i % 2 == 0 ? 1 : 2;
            installs.emplace_back(name, std::make_unique<zq::test::BackgroundRun>(
                                            kEnv, InstallArgs(name, i % 2 == 0 ? "ink" : "page"), dir.path() / name));
        }
        for (auto& [name, install] : installs)
            EXPECT_EQ(install->Wait(), 0) << name << ": " << install->ErrorText();
    }
    std::set<std::string> listed;
    for (const std::string& line : Lines(Output({"list"})))
        listed.insert(line.substr(0, line.find('\t')));
    std::set<std::string> expected;
    for (const auto& [name, line] : printers) {
        expected.insert(name);
        EXPECT_EQ(RecordedLine(name), line) << name;
    }
    EXPECT_EQ(listed, expected);
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".new"), std::string::npos) << entry.path() << " was left behind";
        EXPECT_EQ(name.find("add-sample-printer.new"), std::string::npos) << entry.path() << " was left behind";
    }
}

// An installation that fails after its printer was added takes the printer
// away again: no printer is left listed without the records it is made of.
TEST_F(ZqspoolSampleInstallTest, AFailedInstallationLeavesNoPrinter)
{
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    // A build whose printer interface module does not load: the printer is
    // added, but its installation writes none of its records.
    zq::test::ScopedTempDir build;
    fs::create_directories(build.path() / "lib");
    fs::create_directories(build.path() / "tools/zqspool");
    for (const auto& entry : fs::directory_iterator(ZQ_BUILD_LIB_DIR))
        fs::create_symlink(entry.path(), build.path() / "lib" / entry.path().filename());
    fs::remove(build.path() / "lib/libZQUnivDDI64.so");
    zq::test::WriteFileBytes(build.path() / "lib/libZQUnivDDI64.so", "not a library");
    fs::create_symlink(ZQSPOOL_PATH, build.path() / "tools/zqspool/zqspool");

    const ProcessResult failed = zq::test::RunProgram("/usr/bin/env", InstallArgs("Broken", "page", build.path()));
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_NE(failed.err.find("wrote no device-property record"), std::string::npos) << failed.err;
    const std::string listed = Output({"list"});
    EXPECT_EQ(listed.find("Broken"), std::string::npos) << listed;

    // A printer of that name that was there before stays.
    const ProcessResult installed = zq::test::AddSamplePrinter("Kept", "page");
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    const ProcessResult again = zq::test::RunProgram("/usr/bin/env", InstallArgs("Kept", "page", build.path()));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(Output({"list"}).find("Kept\t"), std::string::npos);
}

namespace {

// Whether a value (or, with an empty name, the key) of a printer is in the
// machine's registry, read by this process as the spooler keeps it.
bool PrinterHas(const std::string& printer, const char16_t* value)
{
    const std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + zq::Utf8ToWide(printer) +
                               (value ? u"\\PrinterDriverData" : u"");
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    const bool has = !value || RegQueryValueExW(h, value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(h);
    return has;
}

// Whether a process of the process group still runs (one that ended but was
// not reaped yet does not).
bool GroupRuns(pid_t group)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string stat = zq::test::ReadFileBytes(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long long parent = 0, pgrp = 0;
        fields >> state >> parent >> pgrp;
        if (pgrp == group && state != "Z" && state != "X")
            return true;
    }
    return false;
}

// The line `list` gives the printer, empty when it lists none.
std::string ListedLine(const std::string& printer)
{
    for (const std::string& line : Lines(Output({"list"})))
        if (line.rfind(printer + "\t", 0) == 0)
            return line;
    return {};
}

} // namespace

// An installation stopped on its way (killed, or ended by SIGTERM, whose trap
// runs before the script knows its printer) at several moments: `list` never
// shows a printer as whole without its device-property record, one left
// half-made is named so by `list` and by what tries to use it, and the next
// installation of the name makes it whole.
TEST_F(ZqspoolSampleInstallTest, AnInstallationStoppedOnItsWayLeavesNoPrinterThatLooksWhole)
{
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    zq::test::ScopedEnv admin("ZQ_USER", "root");
    zq::test::ScopedTempDir dir;
    const fs::path document = dir.path() / "page.txt";
    zq::test::WriteFileBytes(document, "one page\n");
    struct Moment {
        const char* what;
        const char16_t* value; // null: the printer's key
        int signal;
    };
    const Moment moments[] = {
        {"its first record, SIGKILL", nullptr, SIGKILL},
        {"its first record, SIGTERM", nullptr, SIGTERM},
        {"its device-property record, SIGKILL", u"ZQDeviceProperty", SIGKILL},
    };
    int halfMade = 0;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        const std::string name = "K";
        std::vector<std::string> args{"/usr/bin/setsid", "/usr/bin/env"};
        for (const std::string& word : InstallArgs(name, "page"))
            args.push_back(word);
        zq::test::BackgroundRun install(kEnv, args, dir.path() / "install.err");
        bool reached = false;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
             !reached && !install.Ended() && std::chrono::steady_clock::now() < deadline;)
            reached = PrinterHas(name, moment.value);
        ASSERT_TRUE(reached) << "the installation never came to " << moment.what << ": " << install.ErrorText();
        // The whole installation (the script and the zqspool it runs) at once.
        ::kill(-install.Pid(), moment.signal);
        install.Wait();
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             GroupRuns(install.Pid()) && std::chrono::steady_clock::now() < deadline;) {
        }
        ASSERT_FALSE(GroupRuns(install.Pid()));

        const std::string listed = ListedLine(name);
        if (listed.find("\tunfinished: its installation did not finish") != std::string::npos) {
            ++halfMade;
            const ProcessResult print = Zqspool({"print", name, document.string()});
            EXPECT_EQ(print.exitCode, 1);
            EXPECT_NE(print.err.find("zqspool: print: K: the printer's installation did not finish"), std::string::npos)
                << print.err;
            EXPECT_NE(print.err.find("install the printer again under its name"), std::string::npos) << print.err;
            const ProcessResult properties = Zqspool({"properties", name});
            EXPECT_EQ(properties.exitCode, 1);
            EXPECT_NE(properties.err.find("the printer's installation did not finish"), std::string::npos)
                << properties.err;
        } else if (!listed.empty()) {
            // Listed as whole: it is.
            EXPECT_EQ(RecordedLine(name), 2) << listed;
        }

        const ProcessResult again = zq::test::AddSamplePrinter(name, "page");
        ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
        EXPECT_EQ(ListedLine(name).find("unfinished"), std::string::npos);
        EXPECT_EQ(RecordedLine(name), 2);
        const ProcessResult print = Zqspool({"print", name, document.string()});
        EXPECT_EQ(print.exitCode, 0) << print.err;
        ASSERT_EQ(Zqspool({"delete-printer", name}).exitCode, 0);
    }
    // Stopped at its first record by SIGKILL, nothing finished it.
    EXPECT_GE(halfMade, 1);
}
