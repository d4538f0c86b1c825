// The sample ink and page printers ("Ink" and "Page"), installed by
// scripts/add-sample-printer.sh from this build on one port of the server
// port monitor, whose jobs go to a zqserver on loopback; and a one-line text
// file to print.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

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

} // namespace zq::test
