// The sample driver installed the one way the README gives
// (scripts/add-sample-printer.sh): each queue gets its own folder with the
// copies of the configuration and style template, and carries the site's
// configuration difference with its custom version in printer data.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "platform/Registry.h"
#include "platform/Synch.h"
#include "platform/WideString.h"
#include "services/AudFileStore.h"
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
// nothing of their work is left beside the installed files. Each round
// starts two installations of each line together, on an empty root and then
// on the driver the first round installed.
TEST_F(ZqspoolSampleInstallTest, InstallationsAtOnceEachEndWhole)
{
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    zq::test::ScopedTempDir dir;
    std::map<std::string, int> printers;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::pair<std::string, std::unique_ptr<zq::test::BackgroundRun>>> installs;
        for (int i = 0; i < 4; ++i) {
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

namespace {

// Waits (looking every 20 ms) until the condition holds, at most a deadline
// far beyond what the machine needs: whether it came.
template <typename Condition>
bool WaitUntil(Condition condition)
{
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         std::chrono::steady_clock::now() < deadline;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// Whether every process of the process group is stopped (and one is there).
bool GroupStopped(pid_t group)
{
    bool any = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string stat = zq::test::ReadFileBytes(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long long parent = 0, pgrp = 0;
        fields >> state >> parent >> pgrp;
        if (pgrp != group || state == "Z" || state == "X")
            continue;
        if (state != "T" && state != "t")
            return false;
        any = true;
    }
    return any;
}

// Whether the process has the file open.
bool HasOpen(pid_t pid, const fs::path& file)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code link;
        if (fs::read_symlink(entry.path(), link) == file)
            return true;
    }
    return false;
}

// The settings store held by this test: the driver's set-up of a queue waits
// at the store, with the printer's first records written and its
// device-property record not yet, for as long as the hold lasts.
class StoreHold {
public:
    StoreHold() : mutex_(CreateMutexW(nullptr, FALSE, AUDF::kAudMutexName))
    {
        held_ = mutex_ && WaitForSingleObject(mutex_, INFINITE) == WAIT_OBJECT_0;
    }
    ~StoreHold() { Release(); }
    StoreHold(const StoreHold&) = delete;
    StoreHold& operator=(const StoreHold&) = delete;
    bool Held() const { return held_; }
    void Release()
    {
        if (held_)
            ReleaseMutex(mutex_);
        held_ = false;
        if (mutex_)
            CloseHandle(mutex_);
        mutex_ = nullptr;
    }

private:
    HANDLE mutex_;
    bool held_ = false;
};

// The machine's registry held for writing by this test: every write of
// another process waits at it for as long as the hold lasts.
class RegistryHold {
public:
    explicit RegistryHold(const fs::path& root)
    {
        if (sqlite3_open((root / ".machine/registry.db").c_str(), &db_) == SQLITE_OK) {
            sqlite3_busy_timeout(db_, 60000);
            held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~RegistryHold()
    {
        if (held_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    RegistryHold(const RegistryHold&) = delete;
    RegistryHold& operator=(const RegistryHold&) = delete;
    bool Held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

// Whether the printer's record carries the mark of the process installing it.
bool BeingInstalled(const std::string& printer)
{
    const std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + zq::Utf8ToWide(printer);
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    const bool marked = RegQueryValueExW(h, u"Installing Process", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(h);
    return marked;
}

} // namespace

// An installation stopped on its way at a point it cannot pass (the
// settings store or the registry held by the test), then killed or ended by
// SIGTERM, whose trap runs before the script knows its printer: `list` never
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
    // The driver is installed by a whole installation first: what follows
    // stops only the installation of a queue.
    const ProcessResult base = zq::test::RunProgram("/usr/bin/env", InstallArgs("Base", "page"));
    ASSERT_EQ(base.exitCode, 0) << base.err;
    enum class Hold { Store, Registry };
    struct Moment {
        const char* what;
        Hold hold;
        int signal;
    };
    const Moment moments[] = {
        {"held at the settings store in the driver's set-up of the queue, killed", Hold::Store, SIGKILL},
        {"held at the settings store in the driver's set-up of the queue, ended by SIGTERM", Hold::Store, SIGTERM},
        {"held at its first registry write after its device-property record, killed", Hold::Registry, SIGKILL},
    };
    const std::string name = "K";
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        std::optional<StoreHold> store;
        if (moment.hold == Hold::Store) {
            store.emplace();
            ASSERT_TRUE(store->Held());
        }
        std::vector<std::string> args{"/usr/bin/setsid", "/usr/bin/env"};
        for (const std::string& word : InstallArgs(name, "page"))
            args.push_back(word);
        const auto start = [&] {
            return std::make_unique<zq::test::BackgroundRun>(kEnv, args, dir.path() / "install.err");
        };
        std::unique_ptr<zq::test::BackgroundRun> running = start();
        std::optional<RegistryHold> registry;
        bool reached = false;
        if (moment.hold == Hold::Store) {
            reached = WaitUntil([&] { return PrinterHas(name, nullptr) || running->Ended(); }) && !running->Ended();
        } else {
            // The installation's writes go on until the test holds the
            // registry; one that ended first, or whose add-printer was done
            // by then (on a loaded machine the script may be at its later
            // steps), has passed the moment, and is made again.
            for (int attempt = 0; attempt < 10 && !reached; ++attempt) {
                if (!WaitUntil([&] { return PrinterHas(name, u"ZQDeviceProperty") || running->Ended(); }))
                    break;
                registry.emplace(root.path());
                ASSERT_TRUE(registry->Held());
                reached = !running->Ended() && BeingInstalled(name);
                if (reached)
                    break;
                registry.reset();
                running->Wait();
                ASSERT_EQ(Zqspool({"delete-printer", name}).exitCode, 0);
                running = start();
            }
        }
        zq::test::BackgroundRun& install = *running;
        ASSERT_TRUE(reached) << "the installation never came to the moment: " << install.ErrorText();

        // Stop: every process of the installation at once.
        ::kill(-install.Pid(), SIGSTOP);
        ASSERT_TRUE(WaitUntil([&] { return GroupStopped(install.Pid()); }));
        // Look.
        const bool marked = BeingInstalled(name);
        const bool recorded = PrinterHas(name, u"ZQDeviceProperty");
        const std::string listed = ListedLine(name);
        if (moment.hold == Hold::Store) {
            EXPECT_TRUE(marked);
            EXPECT_FALSE(recorded);
        } else {
            EXPECT_TRUE(recorded);
        }
        if (marked)
            EXPECT_EQ(listed.substr(listed.rfind('\t')), "\tbeing installed") << listed;
        else
            EXPECT_EQ(std::count(listed.begin(), listed.end(), '\t'), 3) << "listed as whole: " << listed;
        // Kill: the signal, then the way on, for a trap to run.
        ::kill(-install.Pid(), moment.signal);
        ::kill(-install.Pid(), SIGCONT);
        store.reset();
        registry.reset();
        install.Wait();
        ASSERT_TRUE(WaitUntil([&] { return !GroupRuns(install.Pid()); }));

        const std::string left = ListedLine(name);
        if (moment.signal == SIGTERM) {
            // The script's trap took away the printer its add-printer left.
            EXPECT_EQ(left, "") << install.ErrorText();
        } else if (marked) {
            EXPECT_NE(left.find("\tunfinished: its installation did not finish"), std::string::npos) << left;
            const ProcessResult print = Zqspool({"print", name, document.string()});
            EXPECT_EQ(print.exitCode, 1);
            EXPECT_NE(print.err.find("zqspool: print: K: the printer's installation did not finish"), std::string::npos)
                << print.err;
            EXPECT_NE(print.err.find("install the printer again under its name"), std::string::npos) << print.err;
            const ProcessResult properties = Zqspool({"properties", name});
            EXPECT_EQ(properties.exitCode, 1);
            EXPECT_NE(properties.err.find("the printer's installation did not finish"), std::string::npos)
                << properties.err;
        } else {
            EXPECT_EQ(left.find("unfinished"), std::string::npos) << left;
            EXPECT_EQ(RecordedLine(name), 2) << left;
        }

        const ProcessResult again = zq::test::AddSamplePrinter(name, "page");
        ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
        const std::string whole = ListedLine(name);
        EXPECT_EQ(std::count(whole.begin(), whole.end(), '\t'), 3) << whole;
        EXPECT_EQ(RecordedLine(name), 2);
        const ProcessResult print = Zqspool({"print", name, document.string()});
        EXPECT_EQ(print.exitCode, 0) << print.err;
        ASSERT_EQ(Zqspool({"delete-printer", name}).exitCode, 0);
    }
}

namespace {

// A zqspool run in the background whose output goes to BASE.out and its
// errors to BASE.err.
std::unique_ptr<zq::test::BackgroundRun> RunKeepingOutput(const std::vector<std::string>& args, const fs::path& base)
{
    std::string command = "exec \"$0\"";
    for (std::size_t i = 0; i < args.size(); ++i)
        command += " \"$" + std::to_string(i + 1) + "\"";
    command += " >'" + base.string() + ".out'";
    std::vector<std::string> words{"-c", command, ZQSPOOL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return std::make_unique<zq::test::BackgroundRun>(zq::test::BackgroundRun::Program{"/bin/sh"}, words,
                                                     base.string() + ".err");
}

} // namespace

// Commands that meet a printer whose installation runs (held at the settings
// store) wait for it and then use the whole printer: its device-property
// record is read once it is written, its settings are those of its line, and
// a deletion deletes the printer once it is whole, so the installation
// succeeds. A printer whose record is deleted under its installation is
// said to be deleted.
TEST_F(ZqspoolSampleInstallTest, CommandsWaitForAnInstallationUnderWay)
{
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    zq::test::ScopedEnv admin("ZQ_USER", "root");
    zq::test::ScopedTempDir dir;
    const ProcessResult base = zq::test::RunProgram("/usr/bin/env", InstallArgs("Base", "page"));
    ASSERT_EQ(base.exitCode, 0) << base.err;
    const fs::path database = root.path() / ".machine/registry.db";
    const std::vector<std::string> addK{"add-printer", "K", "--driver", "ORVIX Universal Driver", "--port", "FILE:"};
    // Starts add-printer K held at the store, then the commands, each of
    // which has opened the registry before the installation goes on.
    const auto during = [&](const std::vector<std::vector<std::string>>& commands, const std::string& round) {
        std::vector<std::unique_ptr<zq::test::BackgroundRun>> runs;
        StoreHold store;
        EXPECT_TRUE(store.Held());
        runs.push_back(RunKeepingOutput(addK, dir.path() / (round + "-add")));
        EXPECT_TRUE(WaitUntil([&] { return PrinterHas("K", nullptr) || runs[0]->Ended(); }) && !runs[0]->Ended())
            << runs[0]->ErrorText();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            runs.push_back(RunKeepingOutput(commands[i], dir.path() / (round + "-" + std::to_string(i))));
            EXPECT_TRUE(WaitUntil([&] { return runs.back()->Ended() || HasOpen(runs.back()->Pid(), database); }));
        }
        store.Release();
        std::vector<int> codes;
        for (auto& run : runs)
            codes.push_back(run->Wait());
        return codes;
    };
    const auto out = [&](const std::string& name) { return zq::test::ReadFileBytes(dir.path() / (name + ".out")); };
    const auto err = [&](const std::string& name) { return zq::test::ReadFileBytes(dir.path() / (name + ".err")); };

    // Read and used while it is installed: the whole page printer answers.
    const std::string baseSettings = Output({"settings", "Base"});
    const std::vector<int> used = during({{"get-data", "K", "ZQDeviceProperty"}, {"settings", "K"}}, "use");
    EXPECT_EQ(used, (std::vector<int>{0, 0, 0})) << err("use-add") << err("use-0") << err("use-1");
    EXPECT_EQ(out("use-add"), "added printer K\n");
    EXPECT_EQ(out("use-0").size(), 1616u * 3) << out("use-0");
    EXPECT_EQ(RecordedLine("K"), 2);
    // The page line's settings, as the whole printer's beside it has them.
    EXPECT_NE(out("use-1").find("function 158 \"Product Line\": element 2 \"Page\""), std::string::npos);
    EXPECT_TRUE(out("use-1") == baseSettings);
    ASSERT_EQ(Zqspool({"delete-printer", "K"}).exitCode, 0);

    // Deleted while it is installed: the deletion waits for the printer.
    const std::vector<int> deleted = during({{"delete-printer", "K"}}, "delete");
    EXPECT_EQ(deleted, (std::vector<int>{0, 0})) << err("delete-add") << err("delete-0");
    EXPECT_EQ(out("delete-add"), "added printer K\n");
    EXPECT_EQ(out("delete-0"), "deleted printer K\n");
    EXPECT_EQ(ListedLine("K"), "");

    // Its record deleted under its installation: the installation says so.
    const std::vector<int> gone = during(
        {{"reg", "delete", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\K"}}, "gone");
    EXPECT_EQ(gone, (std::vector<int>{1, 0})) << err("gone-add") << err("gone-0");
    EXPECT_EQ(err("gone-add"),
              "zqspool: add-printer: K: the printer was deleted while it was being installed, so it was not added\n");
    EXPECT_EQ(ListedLine("K"), "");
}

// A print that meets the deletion of its printer as it starts (held at the
// settings store while the printer goes) says that the printer was deleted,
// and nothing of the printer stays in the spool.
TEST_F(ZqspoolSampleInstallTest, APrintWhosePrinterIsDeletedAsItStartsSaysSo)
{
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    zq::test::ScopedEnv admin("ZQ_USER", "root");
    zq::test::ScopedTempDir dir;
    const fs::path document = dir.path() / "page.txt";
    zq::test::WriteFileBytes(document, "one page\n");
    const ProcessResult added = zq::test::RunProgram("/usr/bin/env", InstallArgs("K", "page"));
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const fs::path storeLock = root.path() / ".machine/locks/global-ZQMUTEX_ZQAUDFSR0211_ZQAUDL02.lock";

    StoreHold store;
    ASSERT_TRUE(store.Held());
    auto print = RunKeepingOutput({"print", "K", document.string()}, dir.path() / "print");
    ASSERT_TRUE(WaitUntil([&] { return print->Ended() || HasOpen(print->Pid(), storeLock); }));
    ASSERT_FALSE(print->Ended()) << print->ErrorText();
    const ProcessResult deleted = Zqspool(
        {"reg", "delete", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\K"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    store.Release();
    EXPECT_EQ(print->Wait(), 1);
    const std::string said = zq::test::ReadFileBytes(dir.path() / "print.err");
    EXPECT_EQ(said.rfind("zqspool: print: K: ", 0), 0u) << said;
    EXPECT_NE(said.find("printer K was deleted"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(ListedLine("K"), "");
    EXPECT_FALSE(fs::exists(root.path() / ".machine/spool/K"));
}

// A driver installed again over an earlier version of itself upgrades its
// printers: a printer added under the earlier driver keeps its own copies of
// the earlier models (version 3, without the manual scaling) until then, and
// reads the new models once installing another printer brings them, for each
// line; the new printer starts from them too.
TEST_F(ZqspoolSampleInstallTest, APrinterOfAnEarlierDriverReadsTheNewModelsOnceTheDriverIsUpgraded)
{
    const std::pair<const char*, const char*> printers[] = {{"Ink", "ink"}, {"Page", "page"}};
    for (const auto& [printer, line] : printers) {
        const ProcessResult added = zq::test::AddSamplePrinter(printer, line);
        ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    }
    // The earlier driver: its models, in the driver's folders and in each
    // printer's own folder, are of version 3 and have no manual scaling.
    const std::string manual = "<E e=\"2\"><N li=\"1033\">Manual Scaling</N></E>";
    auto makeEarlier = [&](const fs::path& model) {
        std::string text = zq::test::ReadFileBytes(model);
        const std::size_t version = text.find(" z=\"4\"");
        const std::size_t element = text.find(manual);
        ASSERT_NE(version, std::string::npos) << model;
        ASSERT_NE(element, std::string::npos) << model;
        text.erase(element, manual.size());
        text.replace(version, 6, " z=\"3\"");
        zq::test::WriteFileBytes(model, text);
    };
    std::vector<fs::path> folders = {root.path() / "c/Windows/System32/spool/drivers/x64/3", DataFolder()};
    for (const auto& [printer, line] : printers)
        folders.push_back(DataFolder() / PrinterDataText(printer, "ZQPQGUID"));
    for (const fs::path& folder : folders)
        for (const char* model : {"ZQCFGXI.XML", "ZQCFGXP.XML"})
            ASSERT_NO_FATAL_FAILURE(makeEarlier(folder / model));
    fs::remove_all(DataFolder() / "ConvBinData");
    for (const auto& [printer, line] : printers)
        EXPECT_NE(Output({"zqdi2", printer, "34"}).find("range: 0 1\n"), std::string::npos) << printer;

    const ProcessResult upgraded = zq::test::AddSamplePrinter("Later", "ink");
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.out << upgraded.err;
    for (const char* printer : {"Ink", "Page", "Later"}) {
        SCOPED_TRACE(printer);
        EXPECT_NE(Output({"zqdi2", printer, "34"}).find("range: 0 1 2\n"), std::string::npos);
        const fs::path copy = DataFolder() / PrinterDataText(printer, "ZQPQGUID") / "ZQCFGXI.XML";
        EXPECT_NE(zq::test::ReadFileBytes(copy).find(" z=\"4\""), std::string::npos) << copy;
    }
}

// A printer that someone deletes while the script installs it: the
// installation ends saying so in one line, not that a record is missing nor
// that the printer is left half installed, for nothing of it is left; and the
// next installation of the name makes it whole.
TEST_F(ZqspoolSampleInstallTest, APrinterDeletedWhileItIsInstalledIsSaidToBeDeleted)
{
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    zq::test::ScopedEnv admin("ZQ_USER", "root");
    // A build whose zqspool deletes the printer just before the installation's
    // command named by ZQ_TEST_DELETE_BEFORE reaches it.
    zq::test::ScopedTempDir build;
    fs::create_directories(build.path() / "tools/zqspool");
    fs::create_directory_symlink(ZQ_BUILD_LIB_DIR, build.path() / "lib");
    const fs::path zqspool = build.path() / "tools/zqspool/zqspool";
    zq::test::WriteFileBytes(zqspool, "#!/bin/bash\n"
                                      "if [ \"$1\" = \"$ZQ_TEST_DELETE_BEFORE\" ]; then\n"
                                      "  \"" ZQSPOOL_PATH "\" delete-printer \"$2\" >/dev/null || exit 99\n"
                                      "fi\n"
                                      "exec \"" ZQSPOOL_PATH "\" \"$@\"\n");
    fs::permissions(zqspool, fs::perms::owner_all);
    for (const std::string command : {"get-data", "set-data"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = InstallArgs("Gone", "page", build.path());
        args.insert(args.begin(), "ZQ_TEST_DELETE_BEFORE=" + command);
        const ProcessResult r = zq::test::RunProgram("/usr/bin/env", args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(r.err, "add-sample-printer: the printer Gone was deleted while it was being installed; nothing of "
                         "it is left (install it again to have it)\n");
        EXPECT_EQ(ListedLine("Gone"), "");
    }
    const ProcessResult again = zq::test::AddSamplePrinter("Gone", "page");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(RecordedLine("Gone"), 2);
}
