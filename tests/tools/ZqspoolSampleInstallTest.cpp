// The sample driver installed the one way the README gives
// (scripts/add-sample-printer.sh): each queue gets its own folder with the
// copies of the configuration and style template, and carries the site's
// configuration difference with its custom version in printer data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
