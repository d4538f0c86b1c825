// The driver's user data file (ZQUCFB.BIN) is one file for every user and
// program of the driver, rewritten whole by each Save. Programs that save
// user paper sizes and presets, and delete sizes, all at the same moment
// keep every one of their changes: none is lost to another's write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/BackgroundRun.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::BackgroundRun;
using zq::test::ProcessResult;
using zq::test::Zqspool;

class ZqspoolUserDataTogetherTest : public zq::test::SamplePrintersTest {
protected:
    // A zqspool run as the given user, started now.
    std::unique_ptr<BackgroundRun> Start(const std::string& user, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"ZQ_USER=" + user, ZQSPOOL_PATH});
        const fs::path errors = dir.path() / ("run" + std::to_string(++runs_) + ".err");
        return std::make_unique<BackgroundRun>(BackgroundRun::Program{"/usr/bin/env"}, args, errors);
    }
    // The main page's user paper size dialog (2920): a name, a width, a
    // length and Save (2930), then the dialog and the sheet closed with OK,
    // as a user does it.
    std::unique_ptr<BackgroundRun> SaveSize(const std::string& user, const std::string& name, int width)
    {
        return Start(user, {"properties", "Ink", "--click", "2920", "--text", "2922=" + name, "--text",
                            "2923=" + std::to_string(width) + ".0", "--text", "2925=200.0", "--click", "2930", "--key",
                            "esc", "--ok"});
    }
    // Deletes (2931, confirmed) the size at the place in the dialog's list
    // (1 the first saved size, after the custom size).
    std::unique_ptr<BackgroundRun> DeleteSize(const std::string& user, int place)
    {
        return Start(user, {"properties", "Ink", "--click", "2920", "--select", "2921=" + std::to_string(place),
                            "--answer", "ok", "--click", "2931", "--key", "esc", "--ok"});
    }
    // The preset dialog (1042): a name, a comment and Save (1856).
    std::unique_ptr<BackgroundRun> SavePreset(const std::string& user, const std::string& name)
    {
        return Start(user, {"properties", "Ink", "--page", "1", "--click", "1042", "--text", "1852=" + name, "--text",
                            "1853=Saved together", "--click", "1856", "--ok"});
    }
    static void AllEndWell(std::vector<std::unique_ptr<BackgroundRun>>& runs)
    {
        for (auto& run : runs)
            EXPECT_EQ(run->Wait(), 0) << run->ErrorText();
        runs.clear();
    }

    // The names of the user paper sizes listed, one each, with their ids.
    static std::set<std::string> SizeNames(std::set<std::string>* ids = nullptr)
    {
        const ProcessResult listed = Zqspool({"user-papers", "Ink"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        std::set<std::string> names;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) {
            const auto open = line.find('"');
            const auto close = line.find('"', open + 1);
            if (open == std::string::npos || close == std::string::npos)
                continue;
            EXPECT_TRUE(names.insert(line.substr(open + 1, close - open - 1)).second) << "listed twice: " << line;
            if (ids) {
                EXPECT_TRUE(ids->insert(line.substr(0, open)).second) << "an id held twice: " << listed.out;
            }
        }
        return names;
    }
    static std::string PresetList()
    {
        const ProcessResult listed = Zqspool({"presets", "Ink"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        return listed.out;
    }

    int runs_ = 0;
};

// Eight programs at once, as eight users and as one user, in two rounds: the
// first round saves eight sizes; the second saves four more and two presets
// while two programs delete the first and the second size of their lists.
// Every size and preset saved is listed, each under an id of its own, and
// exactly the two sizes deleted are gone.
TEST_F(ZqspoolUserDataTogetherTest, EightProgramsSavingAtOnceKeepEveryChange)
{
    for (const bool oneUser : {false, true}) {
        SCOPED_TRACE(oneUser ? "one user" : "eight users");
        std::error_code ignored;
        fs::remove(root.path() / "c/ProgramData/ORVIX/ORVIX Universal Driver/ZQUCFB.BIN", ignored);
        const auto user = [oneUser](int i) { return oneUser ? std::string("user1") : "user" + std::to_string(i); };
        const std::string round = oneUser ? "U" : "M";

        std::vector<std::unique_ptr<BackgroundRun>> runs;
        std::set<std::string> first;
        for (int i = 1; i <= 8; ++i) {
            first.insert(round + "1-" + std::to_string(i));
            runs.push_back(SaveSize(user(i), round + "1-" + std::to_string(i), 100 + i));
        }
        AllEndWell(runs);
        ASSERT_EQ(SizeNames(), first) << "every size of the first round is kept";

        std::set<std::string> second;
        for (int i = 1; i <= 4; ++i) {
            second.insert(round + "2-" + std::to_string(i));
            runs.push_back(SaveSize(user(i), round + "2-" + std::to_string(i), 110 + i));
        }
        runs.push_back(SavePreset(user(5), round + "P-1"));
        runs.push_back(SavePreset(user(6), round + "P-2"));
        runs.push_back(DeleteSize(user(7), 1));
        runs.push_back(DeleteSize(user(8), 2));
        AllEndWell(runs);

        std::set<std::string> ids;
        const std::set<std::string> names = SizeNames(&ids);
        for (const std::string& name : second)
            EXPECT_EQ(names.count(name), 1u) << name << " of the second round is kept";
        const auto kept = std::count_if(first.begin(), first.end(), [&](const auto& n) { return names.count(n); });
        EXPECT_EQ(kept, 6) << "two of the first round's sizes are deleted, the others kept";
        EXPECT_EQ(names.size(), 10u);
        const std::string presets = PresetList();
        for (const std::string& name : {round + "P-1", round + "P-2"})
            EXPECT_NE(presets.find(name), std::string::npos) << name << " is kept: " << presets;
    }
}

// A saved preset holds the sample models' real values (2.5, 1.25), which a
// single-precision float holds exactly: the file is written in the first
// format, which every reader of user data takes, on either sample printer.
TEST_F(ZqspoolUserDataTogetherTest, APresetSavedOnEitherPrinterIsWrittenInTheFirstFormat)
{
    const fs::path file = root.path() / "c/ProgramData/ORVIX/ORVIX Universal Driver/ZQUCFB.BIN";
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        std::error_code ignored;
        fs::remove(file, ignored);
        const ProcessResult saved = Zqspool({"properties", printer, "--page", "1", "--click", "1042", "--text",
                                             "1852=Mine", "--text", "1853=x", "--click", "1856", "--ok"});
        ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
        const std::string bytes = zq::test::ReadFileBytes(file);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x10\x10\x10\x10\x1b\x00\x01\x00", 8)) << "magic, root d, format 1";
        const ProcessResult listed = Zqspool({"presets", printer});
        ASSERT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_NE(listed.out.find("Mine"), std::string::npos) << listed.out;
    }
}

// With a folder in the place of the user data file, the printing
// preferences still open and store, and the run names the folder once, as
// the other commands that meet it do.
TEST_F(ZqspoolUserDataTogetherTest, PropertiesNameAFolderInThePlaceOfTheFileOnce)
{
    const fs::path file = root.path() / "c/ProgramData/ORVIX/ORVIX Universal Driver/ZQUCFB.BIN";
    std::error_code ignored;
    fs::remove(file, ignored);
    ASSERT_TRUE(fs::create_directory(file));
    const std::string line = "zqspool: warning: the driver's user data file " + file.string() +
                             " is a folder: its user paper sizes and presets cannot be read or saved (put the file "
                             "back or remove what stands in its place)\n";
    const ProcessResult r = Zqspool({"properties", "Ink", "--ok"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "named once: " << r.err;
    EXPECT_NE(r.out.find("result: ok\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_directory(file));
}

} // namespace
