// The sample printers as the README installs them
// (scripts/add-sample-printer.sh), for the tests of the commands that open
// their UI, and the size of the pictures those commands write.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/TestSupport.h"

namespace zq::test {

// The script installs the modules of the tree named by ZQ_BUILD_DIR (else
// <checkout>/build): it is told this test's own tree, wherever that is and
// whatever the caller's environment says.
inline ProcessResult AddSamplePrinter(const std::string& name, const std::string& line)
{
    return RunProgram("/usr/bin/env", {"ZQ_BUILD_DIR=" ZQ_TEST_BUILD_DIR, "/bin/bash",
                                       ZQ_ROOT "/scripts/add-sample-printer.sh", name, "--line", line});
}

// A test failure when the script refuses the printer.
inline void InstallSamplePrinter(const std::string& name, const std::string& line)
{
    const ProcessResult added = AddSamplePrinter(name, line);
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
}

// "Ink" of the ink line and "Page" of the page line.
inline void InstallBothSamplePrinters()
{
    InstallSamplePrinter("Ink", "ink");
    InstallSamplePrinter("Page", "page");
}

// A test in a system root of its own with both sample printers installed and
// a scratch folder.
class SamplePrintersTest : public ::testing::Test {
protected:
    void SetUp() override { InstallBothSamplePrinters(); }

    ScopedSystemRoot root;
    ScopedTempDir dir;
};

// The width and height of a PNG file (its header chunk); 0x0 for no PNG.
inline std::pair<unsigned, unsigned> PngSize(const std::filesystem::path& file)
{
    const std::string bytes = ReadFileBytes(file);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto word = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

} // namespace zq::test
