// zqspool's own words: the usage of every command on --help, the options each
// command reads against what its usage lists, one line of what a command did,
// and errors that name their cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;
using zq::test::Zqspool;

// Runs zqspool as a separate process and holds its exit code, output and error text against fixed
// wording. The help tests use the tool's help as their data: CommandNames takes the commands from
// it, UsageOf and OptionsIn take the options of a command, and these go back to the tool as
// command lines, so a newly listed command is covered without an edit here. The later tests pin
// the line a successful command prints and, through ExpectOneLineError, the single line a failed
// one prints. State lives in a scoped system root per test, within which the order of the commands
// matters.
constexpr char kMonitor[] = "Orvix_Quillon";

// The command names `zqspool help` lists, from its lines "  NAME ...".
std::vector<std::string> CommandNames()
{
    // The exit code is not looked at here. A failed help gives an empty list, over which a
    // caller's loop would pass without checking anything; the callers therefore ask for a minimum
    // count.
    const ProcessResult help = Zqspool({"help"});
    std::vector<std::string> names;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        // The third character must not be blank, which leaves out lines indented deeper. For "
        // jobs PRINTER" the next blank is at 6, so 6 - 2 = 4 characters, "jobs", are taken; with
        // no blank after the name, the rest of the line is.
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

// The usage line of one command as `zqspool help NAME` prints it.
std::string UsageOf(const std::string& name)
{
    const ProcessResult help = Zqspool({"help", name});
    // The line comes without its newline, which callers add where they compare whole output. Text
    // without a newline is taken entire.
    const std::string first = help.out.substr(0, help.out.find('\n'));
    return first;
}

// Every --option of a text.
std::set<std::string> OptionsIn(const std::string& text)
{
    // A letter must follow the two dashes, so a bare "--" is no option. "[--file-answer
    // FILE|cancel]" gives "--file-answer", as the match stops at the blank, and the set keeps one
    // copy of an option named twice.
    static const std::regex option("--[a-z][a-z0-9-]*");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// Tells a refused option from any other failure by the two wordings of the refusal. A command that
// fails for a missing printer or file has still read its option, which is what lets the usage test
// below run with made-up names.
bool RefusedAsUnknown(const ProcessResult& r, const std::string& option)
{
    return r.err.find("unknown option " + option) != std::string::npos ||
           r.err.find(option + " is not an option") != std::string::npos;
}

// The fragment may stand anywhere in the line. Standard output is not checked, so a test that
// needs it empty says so itself.
void ExpectOneLineError(const ProcessResult& r, const std::string& fragment)
{
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.rfind("zqspool: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
}

TEST(ZqspoolHelpTest, EveryCommandAnswersHelpWithItsUsageAndExitZero)
{
    // No system root is needed to read the usage.
    ScopedEnv noRoot("ZQ_SYSTEM_ROOT", "/nonexistent/zq-root");
    const ProcessResult all = Zqspool({"--help"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const std::vector<std::string> names = CommandNames();
    // Keeps the loop below from passing on an empty or badly parsed list.
    ASSERT_GT(names.size(), 20u) << all.out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The help word is tried before and after the command name, in its long, short and command
        // form; all must give the same kind of answer.
        const std::vector<std::vector<std::string>> asks = {
            {"help", name}, {name, "--help"}, {"--help", name}, {name, "-h"}, {"-h", name}};
        for (const auto& ask : asks) {
            const ProcessResult r = Zqspool(ask);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind("usage: zqspool " + name, 0), 0u) << r.out;
        }
    }
}

TEST(ZqspoolHelpTest, HelpOfHelpAndTheVersion)
{
    ScopedEnv noRoot("ZQ_SYSTEM_ROOT", "/nonexistent/zq-root");
    for (const std::vector<std::string>& ask :
         std::vector<std::vector<std::string>>{{"help", "help"}, {"help", "--help"}, {"help", "-h"}, {"-h", "help"}}) {
        const ProcessResult r = Zqspool(ask);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.rfind("usage: zqspool help [COMMAND]\n", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const ProcessResult version = Zqspool({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    // regex_match has to fit the entire output, so anything beyond the three numbers and the
    // closing newline fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("zqspool [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    EXPECT_EQ(version.err, "");
    EXPECT_NE(Zqspool({"help"}).out.find("zqspool --version"), std::string::npos);
}

// A command line that does not fit its command is answered with the usage
// line --help prints, whole: one text makes both.
TEST(ZqspoolHelpTest, TheUsageOfAnErrorIsTheUsageOfHelp)
{
    ScopedSystemRoot root;
    // The first word must be the command name, because the loop fetches the usage by it. The
    // printers P and Q do not exist in this root, so a command that went on past its command line
    // would complain of something other than its usage.
    const std::vector<std::vector<std::string>> lines = {
        {"add-printer", "Lobby"},
        {"dialog", "P"},
        {"properties", "P", "Q"},
        {"jobs"},
        {"job-data", "P"},
        {"cancel-job", "P"},
        {"delete-port"},
        {"delete-printer"},
        {"delete-driver"},
        {"set-data", "P"},
        {"get-data", "P"},
        {"ticket", "caps", "P"},
        {"devmode", "default", "P"},
        {"store", "get"},
        {"reg", "query"},
        {"send-raw", "P"},
        {"add-port", "P"},
        {"add-monitor", "P"},
        {"configure-port"},
        {"cfgx"},
        {"caps", "P"},
        {"settings"},
        {"stamp-bitmap", "P"},
        {"ui-template"},
        {"user-papers"},
        {"presets"},
        {"messages"},
        {"password-dialog"},
        {"zqdi2"},
        {"screenshots", "P"},
        {"print"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line[0]);
        const ProcessResult r = Zqspool(line);
        const std::string usage = UsageOf(line[0]);
        // Checked before the comparison, since an empty usage would be found in any error text and
        // prove nothing.
        ASSERT_EQ(usage.rfind("usage: zqspool " + line[0], 0), 0u) << usage;
        ExpectOneLineError(r, usage);
        // The usage must also close the error line. The 3 counts what surrounds it: two characters
        // of ": " in front and the newline behind.
        EXPECT_EQ(r.err.substr(r.err.size() - usage.size() - 3), ": " + usage + "\n") << r.err;
    }
    // The options the usage lines of these commands once left out.
    EXPECT_NE(UsageOf("add-printer").find("[--driver-path FILE] [--data-file FILE] [--config-file FILE]"),
              std::string::npos);
    for (const char* name : {"dialog", "properties"})
        EXPECT_NE(UsageOf(name).find("[--file-answer FILE|cancel]..."), std::string::npos) << UsageOf(name);
}

// "--" ends the options and is no name itself; an option that takes one
// value is refused when given twice, before the command runs.
TEST(ZqspoolHelpTest, DoubleDashEndsTheOptionsAndAValueIsGivenOnce)
{
    ScopedSystemRoot root;
    ASSERT_EQ(Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"}).exitCode, 0);
    // Names are taken from both sides of "--": Demo before it and Note after it.
    ASSERT_EQ(Zqspool({"set-data", "Demo", "--string", "one", "--", "Note"}).exitCode, 0);
    const ProcessResult read = Zqspool({"get-data", "--", "Demo", "Note"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "one\n");
    // After "--" a word that looks like an option is a name.
    const ProcessResult named = Zqspool({"get-data", "Demo", "--", "--help"});
    // get-data looks for a value called --help and fails on it; had the word been read as a
    // request for help, the exit code would be 0 with a usage on standard output.
    ExpectOneLineError(named, "--help");
    EXPECT_EQ(named.out, "");

    ExpectOneLineError(Zqspool({"set-data", "Demo", "Note", "--string", "a", "--string", "b"}),
                       "set-data: --string is given twice: it takes one S (usage: zqspool set-data");
    // The stored value is still the one from before, so neither "a" nor "b" was written by the
    // refused command.
    EXPECT_EQ(Zqspool({"get-data", "Demo", "Note"}).out, "one\n");
    // The file does not exist either, so an error about the option shows that the command line is
    // judged before the file is opened.
    ExpectOneLineError(Zqspool({"print", "Demo", "/nonexistent/a.txt", "--paper", "A4", "--paper", "Letter"}),
                       "print: --paper is given twice: it takes one NAME");
    // A value that reads as an option is data, and counts as no second option.
    ASSERT_EQ(Zqspool({"set-data", "Demo", "Note", "--string", "--string"}).exitCode, 0);
    EXPECT_EQ(Zqspool({"get-data", "Demo", "Note"}).out, "--string\n");
}

TEST(ZqspoolHelpTest, HelpIsNeverReadAsAName)
{
    ScopedSystemRoot root;
    // The help word stands where a name would be expected, in set-data even before another word. P
    // is no printer in this root, yet the answer is the usage and not an error about P.
    const std::vector<std::vector<std::string>> asks = {
        {"jobs", "--help"},         {"delete-printer", "--help"}, {"delete-driver", "--help"},
        {"delete-port", "--help"},  {"get-data", "P", "--help"},  {"caps", "P", "--help"},
        {"presets", "--help"},      {"user-papers", "--help"},    {"screenshots", "P", "--help"},
        {"set-data", "--help", "V"}};
    for (const auto& ask : asks) {
        SCOPED_TRACE(ask[0]);
        const ProcessResult r = Zqspool(ask);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.rfind("usage: zqspool " + ask[0], 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    ExpectOneLineError(Zqspool({"help", "no-such-command"}), "there is no command no-such-command");
}

TEST(ZqspoolHelpTest, AnOptionsValueThatReadsHelpIsData)
{
    ScopedSystemRoot root;
    ASSERT_EQ(Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"}).exitCode, 0);
    const ProcessResult set = Zqspool({"set-data", "Demo", "Note", "--string", "--help"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // Reading the value back is what decides: printing the usage would also have ended with exit
    // code 0, so the success of set-data alone does not show that --help was stored.
    EXPECT_EQ(Zqspool({"get-data", "Demo", "Note"}).out, "--help\n");
}

// Leading words that bring each command to the reading of its options; a
// command missing here gets one word.
const std::map<std::string, std::vector<std::vector<std::string>>>& LeadingWords()
{
    // A command has several entries where its options belong to different subcommands; it is
    // enough that one of them reads the option. The map is static and returned by reference, so
    // the find and end calls of the caller work on the same map.
    static const std::map<std::string, std::vector<std::vector<std::string>>> words = {
        {"ticket",
         {{"caps", "P"}, {"to-devmode", "P"}, {"from-devmode", "P"}, {"validate", "P", "T"}, {"options", "P"}}},
        {"devmode", {{"convert", "P"}, {"document", "P"}, {"default", "P"}}},
        {"reg", {{"query", "HKCU\\Software\\ZqUsage", "V"}}},
        {"store", {{"get", "HKLM\\SOFTWARE\\ZqUsage", "V"}}},
        {"dialog", {{"P", "1"}}},
        {"send-raw", {{"NOPORT", "/nonexistent/job.bin"}}},
    };
    return words;
}

TEST(ZqspoolUsageTest, EveryOptionTheUsageListsIsReadByItsCommand)
{
    ScopedSystemRoot root;
    std::size_t checked = 0;
    for (const std::string& name : CommandNames()) {
        const std::string usage = UsageOf(name);
        const auto found = LeadingWords().find(name);
        // A command without an entry gets the single word P. One that needs more words before it
        // reads its options has to be added to LeadingWords, or its options may never be reached.
        const std::vector<std::vector<std::string>> leads = found != LeadingWords().end()
                                                                ? found->second
                                                                : std::vector<std::vector<std::string>>{{"P"}};
        for (const std::string& option : OptionsIn(usage)) {
            SCOPED_TRACE(name + " " + option);
            bool read = false;
            std::string refusals;
            for (const auto& lead : leads) {
                std::vector<std::string> args{name};
                args.insert(args.end(), lead.begin(), lead.end());
                // The "1" serves as the value of an option that takes one. For an option that
                // takes none it is a surplus word, and a complaint about that is not a refusal of
                // the option.
                args.insert(args.end(), {option, "1"});
                const ProcessResult r = Zqspool(args);
                // One lead that is not refused settles the option; the errors of all leads are
                // gathered so that a failure shows what each of them met.
                read = read || !RefusedAsUnknown(r, option);
                refusals += r.err;
            }
            EXPECT_TRUE(read) << usage << "\n" << refusals;
            ++checked;
        }
        // One the usage does not list is refused by name, before anything runs.
        const ProcessResult unknown = Zqspool({name, "--no-such-option", "1"});
        ExpectOneLineError(unknown, "--no-such-option");
        EXPECT_TRUE(RefusedAsUnknown(unknown, "--no-such-option")) << name << ": " << unknown.err;
    }
    // A lower bound on the options tried, as a usage that could not be read would yield none and
    // let the loops pass.
    EXPECT_GT(checked, 80u);
}

TEST(ZqspoolUsageTest, TheUsageListsTheOptionsTheGuideAndScriptsUse)
{
    // Written out by hand on purpose: the test above starts from the usage and cannot notice an
    // option that has vanished from it. This one starts from the options in use and asks for them
    // in the usage.
    const std::map<std::string, std::vector<std::string>> used = {
        {"add-printer", {"--driver", "--port", "--driver-path", "--data-file", "--config-file"}},
        {"dialog", {"--file-answer", "--save-answer", "--print-answer", "--folder-answer", "--click", "--ok"}},
        {"properties",
         {"--file-answer", "--save-answer", "--print-answer", "--folder-answer", "--device", "--page", "--press",
          "--popup-screenshot", "--click", "--select", "--text"}},
        {"print", {"--auth-cancel", "--auth-user", "--keep-spool"}},
        {"cfgx", {"--store", "--prohibit", "--save"}},
        {"ticket", {"--select", "--devmode", "--ticket", "--out"}},
    };
    const ProcessResult all = Zqspool({"help"});
    for (const auto& [name, options] : used) {
        const std::set<std::string> listed = OptionsIn(UsageOf(name));
        for (const std::string& option : options) {
            EXPECT_EQ(listed.count(option), 1u) << name << " " << option << ": " << UsageOf(name);
            // The overview's line of the command lists it too.
            const std::size_t at = all.out.find("\n  " + name + " ");
            ASSERT_NE(at, std::string::npos) << all.out;
            // The search stops on the newline before the line, hence the + 1. With that newline at
            // 10 and the next at 50, the line starts at 11 and has 50 - 10 - 1 = 39 characters.
            const std::string line = all.out.substr(at + 1, all.out.find('\n', at + 1) - at - 1);
            EXPECT_EQ(OptionsIn(line).count(option), 1u) << line;
        }
    }
}

// A job record stream of `pages` pages, as the PNG job output module writes it.
std::string RecordStream(int pages)
{
    std::string bytes;
    // Appends one record: a header of four 32-bit words, 16 bytes in all, then as many zero bytes
    // as its size field states. The leading 1 is the version that send-raw asks of a record, as
    // the error test further down shows.
    auto record = [&](std::uint32_t type, std::uint32_t size) {
        const std::uint32_t header[4] = {1, type, size, 0};
        bytes.append(reinterpret_cast<const char*>(header), sizeof header);
        bytes.append(size, '\0');
    };
    // One record opens the stream, two follow for each page and one closes it. Four pages give
    // 2064 + 4 * (24 + 20) + 20 = 2260 bytes; zero pages leave the opening and closing records,
    // 2084 bytes.
    record(0, 2048);
    for (int page = 0; page < pages; ++page) {
        record(1, 8);
        record(3, 4);
    }
    record(5, 4);
    return bytes;
}

// Gives a test an initialised system root, root as the user and a folder for input files. The
// members are built before SetUp runs, so init already works inside the scoped root, and a failed
// init keeps the test body from running.
class ZqspoolSaysWhatItDidTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Zqspool({"init"}).exitCode, 0); }

    // Adds the monitor and port QP1 with the printer Office on it.
    void AddPortAndPrinter()
    {
        // The order is fixed by what refers to what: the port names the monitor, and the printer
        // names the port.
        ASSERT_EQ(Zqspool({"add-monitor", kMonitor, "--library", Library()}).exitCode, 0);
        ASSERT_EQ(
            Zqspool({"add-port", "QP1", "--monitor", kMonitor, "--url", "http://127.0.0.1:9/QuillonWeb"}).exitCode, 0);
        ASSERT_EQ(Zqspool({"add-printer", "Office", "--driver", "ORVIX Test", "--port", "QP1"}).exitCode, 0);
    }
    static std::string Library() { return std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"; }
    // Returns the path as text, ready for a command line. The file lasts as long as the fixture's
    // folder, so it can be used up to the end of the test.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const auto file = dir.path() / name;
        zq::test::WriteFileBytes(file, bytes);
        return file.string();
    }

    ScopedSystemRoot root;
    ScopedEnv admin{"ZQ_USER", "root"};
    zq::test::ScopedTempDir dir;
};

TEST_F(ZqspoolSaysWhatItDidTest, MonitorPortAndPortConfiguration)
{
    const ProcessResult monitor = Zqspool({"add-monitor", kMonitor, "--library", Library()});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err;
    EXPECT_EQ(monitor.out.rfind("installed print monitor Orvix_Quillon (library " + Library(), 0), 0u) << monitor.out;
    EXPECT_NE(monitor.out.find("port UI library zqcpui.dll"), std::string::npos) << monitor.out;
    // Installing the same monitor twice is no failure: the exit code stays 0 and the wording tells
    // that it was there before.
    const ProcessResult again = Zqspool({"add-monitor", kMonitor, "--library", Library()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out.rfind("print monitor Orvix_Quillon was installed already", 0), 0u) << again.out;

    const ProcessResult port = Zqspool(
        {"add-port", "QP1", "--monitor", kMonitor, "--url", "http://print.example:8080/QuillonWeb"});
    ASSERT_EQ(port.exitCode, 0) << port.err;
    EXPECT_EQ(port.out,
              "added port QP1 of print monitor Orvix_Quillon: server URL http://print.example:8080/QuillonWeb\n");
    const ProcessResult configured = Zqspool(
        {"configure-port", "QP1", "--url", "https://srv:8443", "--domain", "corp"});
    ASSERT_EQ(configured.exitCode, 0) << configured.err;
    EXPECT_EQ(configured.out, "configured port QP1: server URL https://srv:8443/QuillonWeb, domain corp\n");

    // A free port goes, and the line says so.
    const ProcessResult deleted = Zqspool({"delete-port", "QP1"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "deleted port QP1 of print monitor Orvix_Quillon\n");
    EXPECT_EQ(deleted.err, "");
    // The same command a second time must fail, which shows that the port is really gone and not
    // merely reported so.
    ExpectOneLineError(Zqspool({"delete-port", "QP1"}), "QP1: unknown port");
}

TEST_F(ZqspoolSaysWhatItDidTest, ValuesSetAndDeleted)
{
    ASSERT_EQ(Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // The cases share one root and run in this order: the second "reg add" needs the key of the
    // first, the value goes before its key, and TraceMode is set before it is deleted. The lines
    // repeat values as they were understood, so 0x10 reads as 16 and the file "abc" as 3 bytes.
    const Case cases[] = {
        {{"set-data", "Demo", "Mode", "--dword", "0x10"}, "set printer data Mode of Demo to REG_DWORD 16\n"},
        {{"set-data", "Demo", "Blob", "--binary-file", Write("blob.bin", "abc")},
         "set printer data Blob of Demo to REG_BINARY 3 bytes\n"},
        {{"reg", "add", "HKCU\\Software\\ZqTest"}, "added key HKCU\\Software\\ZqTest\n"},
        {{"reg", "add", "HKCU\\Software\\ZqTest"}, "key HKCU\\Software\\ZqTest exists already; nothing changed\n"},
        {{"reg", "add", "HKCU\\Software\\ZqTest", "Name", "--string", "me"},
         "set Name in HKCU\\Software\\ZqTest to REG_SZ me\n"},
        {{"reg", "delete", "HKCU\\Software\\ZqTest", "Name"}, "deleted Name from HKCU\\Software\\ZqTest\n"},
        {{"reg", "delete", "HKCU\\Software\\ZqTest"}, "deleted key HKCU\\Software\\ZqTest with everything below it\n"},
        {{"store", "set", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode", "--dword", "3"},
         "set TraceMode in HKLM\\SOFTWARE\\ORVIX\\PRINTER of the settings store to REG_DWORD 3\n"},
        {{"store", "delete", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode"},
         "deleted TraceMode from HKLM\\SOFTWARE\\ORVIX\\PRINTER of the settings store\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ProcessResult r = Zqspool(c.args);
        // Stops at the first failure, since later cases build on what earlier ones stored.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.line);
    }
}

TEST_F(ZqspoolSaysWhatItDidTest, EmptyListsSaySoAndJobsShowTheirPagesAndStatusInWords)
{
    // Asked before any printer is added, while the root holds nothing but what init made.
    EXPECT_EQ(Zqspool({"list"}).out, "no printers (add-printer adds one)\n");
    ASSERT_EQ(Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"}).exitCode, 0);
    EXPECT_EQ(Zqspool({"jobs", "Demo"}).out, "no jobs on Demo\n");

    // A four-page job record stream, spooled as print spools it: through
    // WritePrinter alone.
    const std::string stream = RecordStream(4);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Demo"), &printer, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
    // The job number is needed again below, to pause the job, to find its line and to cancel it; 0
    // means that the job was not started.
    const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u);
    DWORD written = 0;
    // The count of written bytes is not compared here; the size in the job listing below shows
    // whether the whole stream arrived.
    ASSERT_TRUE(WritePrinter(printer, const_cast<char*>(stream.data()), static_cast<DWORD>(stream.size()), &written));
    ASSERT_TRUE(EndDocPrinter(printer));
    // Pausing gives the job a known status and holds it in the queue for the listing and the
    // cancellation. Level 0 with a null buffer changes no job details and just passes the control
    // code.
    ASSERT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_PAUSE));
    ClosePrinter(printer);

    const ProcessResult jobs = Zqspool({"jobs", "Demo"});
    ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
    // For this stream the fields read size=2260 and pages=4. The tab after the 4 is part of the
    // match, so a count such as 40 would not pass.
    EXPECT_NE(
        jobs.out.find(std::to_string(id) + "\tstatus=paused\tsize=" + std::to_string(stream.size()) + "\tpages=4\t"),
        std::string::npos)
        << jobs.out;

    // The number as it was read, not as it was typed.
    const ProcessResult cancelled = Zqspool({"cancel-job", "Demo", "00" + std::to_string(id)});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    EXPECT_EQ(cancelled.out, "cancelled job " + std::to_string(id) + " of Demo\n");
}

TEST_F(ZqspoolSaysWhatItDidTest, ErrorsNameTheirCause)
{
    AddPortAndPrinter();
    // The explicit length 8 takes the PNG signature whole. Read as a little-endian number, its
    // first four bytes 89 50 4E 47 are 0x474E5089, the 1196314761 in the expected message. The 64
    // further bytes make the file longer than one 16-byte record header, so the version is what it
    // fails on.
    const std::string notAStream = Write("photo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x'));
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    };
    // The bad printer names come with the driver and port that Office was added with, so the name
    // is the one thing to object to. The first case relies on QP1 existing already, and the
    // TraceMode case on nothing having stored it in this root.
    const Case cases[] = {
        {{"add-port", "QP1", "--monitor", kMonitor, "--url", "http://127.0.0.1:9/QuillonWeb"},
         "QP1: the port exists already"},
        {{"add-printer", "a/b", "--driver", "ORVIX Test", "--port", "QP1"}, "a printer name cannot hold '/'"},
        {{"add-printer", "a,b", "--driver", "ORVIX Test", "--port", "QP1"}, "a printer name cannot hold ','"},
        {{"add-printer", "a\\b", "--driver", "ORVIX Test", "--port", "QP1"}, "a printer name cannot hold '\\'"},
        {{"add-printer", "", "--driver", "ORVIX Test", "--port", "QP1"}, "the name is empty"},
        {{"add-printer", "..", "--driver", "ORVIX Test", "--port", "QP1"}, "a printer cannot be named .."},
        {{"send-raw", "QP1", notAStream},
         notAStream + " is not a job record stream (its first record header has version 1196314761, where a "
                      "record has version 1)"},
        {{"configure-port", "QP1", "--url", "http://srv/Other"},
         "a port's server URL is http://SERVER/QuillonWeb (the path is always /QuillonWeb), so it cannot end in "
         "/Other"},
        {{"store", "get", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode"}, "nothing is stored"},
        // An empty name is no printer, not the print server.
        {{"delete-printer", ""}, "delete-printer: no printer named: the printer name is empty"},
        {{"set-data", "", "Mode", "--dword", "1"}, "set-data: no printer named: the printer name is empty"},
        {{"jobs", ""}, "jobs: no printer named: the printer name is empty"},
        {{"cancel-job", "", "1"}, "cancel-job: no printer named: the printer name is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        const ProcessResult r = Zqspool(c.args);
        ExpectOneLineError(r, c.fragment);
        // The cause has to be given in words, without an "error" and its number.
        EXPECT_EQ(r.err.find("error "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // None of those names made a printer, nor a job.
    const ProcessResult list = Zqspool({"list"});
    // Office at the start and a single newline together mean that the list holds this one printer
    // and no other.
    EXPECT_EQ(list.out.rfind("Office\t", 0), 0u) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << list.out;
    EXPECT_EQ(Zqspool({"jobs", "Office"}).out, "no jobs on Office\n");
}

TEST(ZqspoolAddPrinterTest, ADriverThatIsNotInstalledIsNamed)
{
    ScopedSystemRoot root;
    ScopedEnv admin{"ZQ_USER", "root"};
    // Puts ORVIX Universal Driver in place, the one name the message below lists as installed.
    zq::test::InstallSamplePrinter("Ink", "ink");
    const ProcessResult added = Zqspool({"add-printer", "Office", "--driver", "No Such Driver", "--port", "FILE:"});
    // The message has to tell both steps: the driver was not found by name, and the attempt to
    // make it from the module and data file was refused.
    ExpectOneLineError(added,
                       "add-printer: Office: there was no driver No Such Driver (installed were: ORVIX Universal "
                       "Driver); made from the module ZQUnivDDI64.dll and the data file ZQUnivDDI.ini, it "
                       "refused the printer, so no printer was added");
    EXPECT_EQ(added.err.find("error "), std::string::npos) << added.err;
    const ProcessResult list = Zqspool({"list"});
    // The failed command may leave no half-added printer behind; the name is searched for in the
    // whole list.
    EXPECT_EQ(list.out.find("Office"), std::string::npos) << list.out;
}

} // namespace
