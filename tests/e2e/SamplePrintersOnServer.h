// The sample ink and page printers ("Ink" and "Page"), installed by
// scripts/add-sample-printer.sh from this build on one port of the server
// port monitor, whose jobs go to a zqserver on loopback; and a one-line text
// file to print.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

// The server's id of a record of the sample driver's resource tables, found by
// the name its line gives ("paper 11 5 A5"); empty when the tables have none.
inline std::string SampleTableId(const std::string& kind, const std::string& name)
{
    std::ifstream tables(ZQ_SAMPLES_DIR "/driver/ZQDemo.tables");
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

// Takes away the jobs a server stored, so that the next job is the only one.
inline void ClearReceivedJobs(const std::filesystem::path& store)
{
    for (const auto& entry : std::filesystem::directory_iterator(store))
        if (entry.is_directory())
            std::filesystem::remove_all(entry.path());
}

// The print settings of the jobs a server stored, member by member.
inline std::map<std::string, std::string> ReceivedPrintSettings(const std::filesystem::path& store)
{
    std::map<std::string, std::string> settings;
    for (const auto& entry : std::filesystem::directory_iterator(store)) {
        if (!entry.is_directory())
            continue;
        const std::string json = ReadFileBytes(entry.path() / "settings.json");
        for (const std::string& key : JsonKeys(json, "PrintSettings"))
            settings[key] = JsonAt(json, "PrintSettings." + key);
    }
    return settings;
}

class SamplePrintersOnServerTest : public ::testing::Test {
protected:
    static constexpr char kPort[] = "QP1";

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

    // Prints the text file with the options given and returns the print
    // settings the server received, member by member; empty after a failure.
    std::map<std::string, std::string> Print(const std::string& printer, const std::vector<std::string>& options = {})
    {
        ClearReceivedJobs(server.store());
        std::vector<std::string> args{"print", printer, text_};
        args.insert(args.end(), options.begin(), options.end());
        const auto printed = Spool(args);
        EXPECT_EQ(printed.exitCode, 0) << printed.err;
        const std::map<std::string, std::string> settings = ReceivedPrintSettings(server.store());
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

} // namespace zq::test
